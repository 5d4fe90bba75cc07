#pragma once
// The server's inner parts, shared by its source files only.

#include "database/compact_bytes.h"
#include "database/entry_keys.h"
#include "database/key_entries.h"
#include "database/record_tables.h"
#include "database/server.h"
#include "records/warehouse.h"

#include <algorithm>
#include <array>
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
    bool importing = false;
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
    struct Ahead
    {
        int32_t id = 0;
        size_t key_at = 0, key_size = 0;   // its key in `keys`
        size_t data_at = 0, data_size = 0; // its record in `records`, when the key carries it
        Result failure = 0;                // its record could not be read: the step to it fails
    };
    std::vector<Ahead> ahead;
    size_t ahead_size = 0;
    size_t ahead_next = 0;
    uint64_t generation = 0;
    // The batch's keys and records, each after the one before: two buffers
    // written in order, rather than two strings for each record.
    Bytes keys, records;
    Bytes key; // the one a step answers, as a position wants it

    std::string_view key_of(const Ahead& slot) const
    {
        return std::string_view(keys).substr(slot.key_at, slot.key_size);
    }
    std::string_view data_of(const Ahead& slot) const
    {
        return std::string_view(records).substr(slot.data_at, slot.data_size);
    }
    // The entry last stepped to, once the batch is dropped: copied out only then.
    const Entry* last() const { return last_kept ? &*last_kept : nullptr; }
    void stepped_to(size_t n) { last_ahead = n; }
    void set_last(Entry entry)
    {
        last_kept = std::move(entry);
        last_ahead = none;
    }
    void drop_ahead()
    {
        if (last_ahead != none) {
            const Ahead& slot = ahead[last_ahead];
            if (!last_kept)
                last_kept.emplace();
            last_kept->key.assign(key_of(slot));
            last_kept->id = slot.id;
        }
        last_ahead = none;
        ahead_size = ahead_next = 0;
        keys.clear();
        records.clear();
    }

private:
    static constexpr size_t none = SIZE_MAX;
    std::optional<Entry> last_kept;
    size_t last_ahead = none;
};

// One key's list as a record's entries move in it.
struct Server::ListChange
{
    EntryList list;
    bool covering = false;
    RankIndex* rank = nullptr;
    bool deferred = false; // its moves wait for the end of a rewrite
    bool fresh_id = false; // the record's id was never handed out before
};

struct Server::Context
{
    const ArchiveDesc* desc = nullptr;
    int64_t company = 0; // the record set: 0 shared, else a company number
    int32_t company_number = 1;
    uint16_t warehouse = 0;
    int32_t client = 0;
    bool importing = false; // the client's import mode
    int32_t rolls = 0;      // the record set's new years, with a rolled year (rolled_years.cpp)
};

struct Server::Statements
{
    // `writer`: the connection that writes, whose entries keep what they change.
    Statements(sqlite3* connection, bool writer);
    RecordStatements records;
    KeyEntries entries;
    sql::Statement sequence_get, sequence_set, count_get, count_add;
    sql::Statement stock_get, stock_of_record, stock_put, stock_delete, notes_get, notes_put, notes_delete;
    sql::Statement stock_put_run; // of put_run_rows rows
    sql::Statement sets_with_records;
    sql::Statement savepoint, release, rollback_to;
    sql::Statement read_begin, read_end; // a short read's transaction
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
    // In a transaction of one level, no savepoint of its own, neither SQLite's nor
    // memory's: a call that rewrites most of the file would copy each page it
    // touches into the statement journal, and each entry it moves into memory.
    // Its failure then loses the whole transaction.
    void guarded_by_transaction();
    Result finish(Result result);

private:
    bool open_ = false;
    bool transaction_guards_ = false;
};

// As much of a record as the caller's buffer takes. A copy of chars into
// unsigned chars would go a byte at a time.
inline void copy_out(std::string_view record, std::span<unsigned char> out)
{
    size_t size = std::min(record.size(), out.size());
    if (size > 0)
        std::memcpy(out.data(), record.data(), size);
}

// The entries a find answers: into `result`, the first also into `first`
// when given; the count, or no_memory.
Result answer_found(std::span<const ListEntry> matches, DDSBuffer* result, ListEntry* first);

// A character's digit in an archive's code, or 0xFF for one a tag may not hold.
inline constexpr auto archive_digits = [] {
    std::array<uint8_t, 256> digits{};
    digits.fill(0xFF);
    for (int c = 'A'; c <= 'Z'; ++c)
        digits[static_cast<size_t>(c)] = static_cast<uint8_t>(c - 'A');
    for (int c = '0'; c <= '9'; ++c)
        digits[static_cast<size_t>(c)] = static_cast<uint8_t>(26 + c - '0');
    return digits;
}();

// A tag of capitals and digits as a number below 36^4, which fits 21 bits.
// Every row key and key entry works one out, so it takes a table, not tests.
inline std::optional<uint32_t> archive_code(Tag tag)
{
    uint32_t a = archive_digits[tag.value >> 24], b = archive_digits[tag.value >> 16 & 0xFF],
             c = archive_digits[tag.value >> 8 & 0xFF], d = archive_digits[tag.value & 0xFF];
    if ((a | b | c | d) & 0x80)
        return std::nullopt;
    return ((a * 36 + b) * 36 + c) * 36 + d;
}

// Companies are numbered below this; the record sets of one record lie together.
inline constexpr int64_t company_limit = 2048;

// A record's row in the store: its archive, its id, and the company whose set
// holds it (0: the shared set), so that every company's copy of a record, and
// each company's figures of it, lie side by side.
// The bytes kept in the records table: all but the warehouse part, with the
// company's figures cleared, since they are kept apart (records.cpp).
void main_part(const ArchiveDesc& desc, const Bytes& record, Bytes& main);

inline int64_t row_key(Tag tag, int64_t company, int32_t id)
{
    uint64_t code = archive_code(tag).value_or(0);
    return static_cast<int64_t>(code << archive_shift | uint64_t{static_cast<uint32_t>(id)} << 11 |
                                static_cast<uint64_t>(company));
}

// Every row of an archive, all companies: [first, last].
inline std::pair<int64_t, int64_t> rows_of_archive(Tag tag)
{
    return {row_key(tag, 0, 0), row_key(tag, company_limit - 1, -1)};
}

// The record id a row key holds.
inline int32_t id_of_row_key(int64_t rid)
{
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(rid) >> 11));
}

// The rows of every company's copy of a record: [first, last].
inline std::pair<int64_t, int64_t> row_keys_of_all_companies(Tag tag, int32_t id)
{
    return {row_key(tag, 0, id), row_key(tag, company_limit - 1, id)};
}

// Where the stock table keeps a company's figures of a record, beside its
// warehouses, and the revisions of its guarded groups: the company's, and
// those of each warehouse below `warehouse_revisions_slot`.
inline constexpr int64_t company_figures_slot = -1;
inline constexpr int64_t company_revisions_slot = -2;
// What a rule keeps beside a record (an entry as its client sent it).
inline constexpr int64_t rule_aside_slot = -3;
inline constexpr int64_t warehouse_revisions_slot = -0x10000;

// Fields a stale write must not undo: a record's group of parts, whose
// revision is that of its last change.
struct GuardGroup
{
    std::vector<RecordPart> parts;
    bool per_warehouse = false;
};
// The guarded groups of an archive, or none.
const std::vector<GuardGroup>* guarded_groups(Tag tag);
// Zeros them: what an import adds carries no figures.
void clear_guarded_groups(Tag tag, Bytes& record);
// The revision a write of a guarded record gives it: the stored one's next.
int32_t next_revision(const Bytes& stored);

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

inline ConstBuffer bytes_of(std::string_view bytes)
{
    return {reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()};
}

// Archives numbered within a year of their own (asset_numbers.cpp).
bool is_numbered_by_year(Tag tag);
// The key of the number alone, in which a number must be free to be handed out (numbers.cpp).
std::vector<KeyDesc>::const_iterator number_key(const ArchiveDesc& desc);

// The refusal of a key another record holds: tables and archives say it apart.
inline Result duplicate_of(Tag tag)
{
    bool table = tag.value >> 16 == (uint32_t{'T'} << 8 | 'B');
    return table ? msg::code_in_table : msg::duplicate_code;
}

// The one record common to every company.
inline constexpr Tag common_tag = Tag("CMMN");
inline constexpr Tag user_tag = Tag("TBPU");

// A row's number follows its master's id.
inline constexpr size_t row_number_offset = 4;

// The warehouse table: its code, as a number first character high, is the
// warehouse reference (REF). "01" is the warehouse before any is declared.
inline constexpr Tag warehouse_tag = velto::Warehouse::tag;
inline constexpr size_t warehouse_code_offset = offsetof(velto::Warehouse, code);
inline constexpr uint16_t default_warehouse = 0x3031;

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

template <typename Takes, typename Visit>
Result Server::walk_logged(sql::Statement& walk, int64_t first, int64_t last, int data, Takes&& takes,
                           Visit&& visit)
{
    const KeyEntries::LoggedRows* logged = nullptr;
    TRY(statements_->entries.logged_rows(logged));
    auto at = logged->lower_bound({WriteBack::Table::records, first, INT64_MIN});
    bool more = true;
    // The logged rows up to `rid`, and whether one of them is its.
    auto logged_until = [&](int64_t rid, bool& replaced) -> Result {
        replaced = false;
        for (; more && at != logged->end() && at->first.table == WriteBack::Table::records &&
               at->first.first <= std::min(rid, last);
             ++at) {
            replaced = replaced || at->first.first == rid; // the table's row is older
            if (takes(at->second.number))
                TRY(visit(at->first.first, bytes_of(at->second.stored), more));
        }
        return 0;
    };
    while (more && walk.step()) {
        int64_t rid = walk.integer(0);
        bool replaced = false;
        TRY(logged_until(rid, replaced));
        if (more && !replaced)
            TRY(visit(rid, walk.blob(data), more));
    }
    if (walk.error())
        return sql::result_of(walk.error());
    bool replaced = false;
    return logged_until(last, replaced);
}

} // namespace velto::db
