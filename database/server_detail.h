#pragma once
// The server's inner parts, shared by its source files only.

#include "database/server.h"

#include <cstring>
#include <vector>

namespace velto::db {

// Who a log line is written for.
struct ClientStamp
{
    int32_t company = 1;
    int32_t user = 0;
};

struct Server::Client
{
    int32_t id = 0;
    int32_t company = 1;
    uint16_t warehouse = 0;
    int32_t user = 0;
    int32_t type = 0;
    Tag busy;                           // what it declared it is doing, or none
    bool records_changes = true;        // its changes go to the change file
    std::vector<Bytes> messages;        // for it alone, oldest first
    std::map<Tag, Bytes> pending_notes; // for the card it adds next in that archive
    int32_t requests = 0;
    uint16_t login_day = 0, activity_day = 0;
    uint32_t login_time = 0, activity_time = 0;
};

// A scan remembers only its last entry; the batch ahead is a cache that the
// next change anywhere throws away. Its slots are reused, so that a long walk
// allocates nothing per record.
struct Server::Scan
{
    Tag tag;
    int32_t key_number = 0;
    uint16_t ref = 0;
    std::optional<Entry> last;
    struct Ahead
    {
        Entry entry;
        Bytes data; // the record, when the key carries it
    };
    std::vector<Ahead> ahead;
    size_t ahead_size = 0;
    size_t ahead_next = 0;
    uint64_t generation = 0;

    void drop_ahead() { ahead_size = ahead_next = 0; }
};

struct Server::Context
{
    const ArchiveDesc* desc = nullptr;
    int64_t company = 0; // the record set: 0 shared, else a company number
    int32_t company_number = 1;
    uint16_t warehouse = 0;
    int32_t client = 0;
};

struct Server::Statements
{
    explicit Statements(sqlite3* connection);
    sql::Statement record_get, record_put, record_delete;
    sql::Statement entry_add, entry_delete, entry_other, entry_first, entry_first_before, entry_after;
    sql::Statement entry_range, rank_count, rank_count_to, rank_at, rank_walk;
    sql::Statement sequence_get, sequence_set, count_get, count_add;
    sql::Statement stock_get, stock_put, stock_delete, notes_get, notes_put, notes_delete;
    sql::Statement savepoint, release, rollback_to;
};

// Holds the server for one call; waits while another thread's transaction is open.
class Server::Call
{
public:
    explicit Call(Server& server);
    ~Call();
    // not_loaded, or bad_argument when the thread has no client.
    Result ready() const;

protected:
    struct NoWait
    {};
    Call(Server& server, NoWait);
    Server& server_;
    std::unique_lock<std::mutex> lock_;
};

// A call that only reads, or keeps only clients and locks: it never waits for
// another thread's transaction, and meanwhile sees the last committed state.
class Server::ReadCall : public Call
{
public:
    explicit ReadCall(Server& server);
};

// A call that writes: all of it or nothing, durable when it ends outside a transaction.
class Server::WriteCall : public Call
{
public:
    explicit WriteCall(Server& server) : Call(server) {}
    ~WriteCall();
    Result open();
    Result finish(Result result);

private:
    bool open_ = false;
};

// The record id of an archive's record in the one records table.
inline int64_t row_key(Tag tag, int32_t id)
{
    return static_cast<int64_t>(tag.value) << 32 | static_cast<uint32_t>(id);
}

template <typename T>
T load_field(const Bytes& record, size_t offset)
{
    T value{};
    if (offset + sizeof(T) <= record.size())
        std::memcpy(&value, record.data() + offset, sizeof(T));
    return value;
}

template <typename T>
void store_field(Bytes& record, size_t offset, T value)
{
    if (offset + sizeof(T) <= record.size())
        std::memcpy(record.data() + offset, &value, sizeof(T));
}

inline ConstBuffer bytes_of(const Bytes& bytes)
{
    return {reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()};
}

// Header bytes the server owns.
namespace header {
inline constexpr size_t id = 0;
inline constexpr size_t revision = 4;
inline constexpr size_t warehouse = 8;
inline constexpr size_t flags = 10;
inline constexpr size_t added_at = 12;
inline constexpr size_t user = 22;
inline constexpr uint16_t has_notes = 0x8000;
inline constexpr uint16_t marked_for_deletion = 0x4000;
} // namespace header

// Sets and clears header flags; a change of the flags is a new revision.
inline void change_header_flags(Bytes& record, uint16_t set, uint16_t clear)
{
    auto flags = load_field<uint16_t>(record, header::flags);
    store_field<uint16_t>(record, header::flags, static_cast<uint16_t>((flags | set) & ~clear));
    store_field<int32_t>(record, header::revision, load_field<int32_t>(record, header::revision) + 1);
}

// Rows begin with their master's id and their number.
namespace row_prefix {
inline constexpr size_t master = 0;
inline constexpr size_t number = 4;
} // namespace row_prefix

} // namespace velto::db
