#pragma once
// The in-process archive server: one archive file, the descriptions of its
// archives, the clients, their scans, locks and transactions. The VDX calls
// are its public face; tests may drive a Server of their own.

#include "database/archive_desc.h"
#include "database/archive_file.h"
#include "database/key_codec.h"
#include "database/rank_index.h"
#include "database/results.h"
#include "database/sql.h"
#include "platform/files/buffer.h"
#include "storage/layout/field_desc.h"

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
#include <unordered_map>

namespace velto::db {

// Where a key's list stands: what positions and scans hand back.
struct KeyPosition
{
    int32_t zero = 0;
    int32_t id = 0;
    int32_t rank = 0; // from 1; scans leave it 0
    unsigned char key[100]{};
};
static_assert(sizeof(KeyPosition) == 112);

struct ListEntry
{
    int32_t id = 0;
    int32_t rank = 0;
};

// One key of an archive, as VDXGetKeyInfo lists them from key 1.
struct KeyInfo
{
    enum Flags : uint16_t
    {
        unique = 0x1,
        omits_empty = 0x2,  // leaves out records whose key is blank or zero
        listed_again = 0x4, // lists each record more than once, by other fields
        not_kept = 0x8,     // a number no key uses
    };
    int16_t length = 0; // bytes of a whole search key
    int16_t segments = 0;
    uint16_t flags = 0;
    int16_t reserved = 0;
};
static_assert(sizeof(KeyInfo) == 8);

struct DBStatus
{
    int32_t reserved = 0;
    int32_t records = 0;
};

// A key argument: number from 1, the caller's raw bytes.
struct KeyArg
{
    int32_t number = 0;
    std::span<const unsigned char> bytes;
};

using Buffer = std::span<unsigned char>;
using ConstBuffer = std::span<const unsigned char>;

// 2: a record's row names its company set.
inline constexpr int32_t schema_version = 2;

enum class GetMode : int32_t
{
    first = 44,
    at_rank = 14,
    after_position = 17,
    data_at_rank = 27,
    data_next = 26,
};

class Server
{
public:
    Server();
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // The server behind the VDX calls.
    static Server& instance();

    // ---- The file
    [[nodiscard]] static Result create_archive(const std::string& path);
    [[nodiscard]] Result load(const std::string& path);
    void unload();
    // Caps the file at `pages` pages of 4 KB, as a full disk would.
    [[nodiscard]] Result limit_size(int64_t pages);
    // Archives must be described before they are used; describing again replaces.
    void describe(ArchiveDesc desc);

    // ---- Clients: the calling thread's client is the one it logged in last.
    [[nodiscard]] Result login();
    [[nodiscard]] Result logout();
    [[nodiscard]] Result set_company(int32_t company);
    [[nodiscard]] Result set_warehouse(uint16_t ref);
    // While on, an add keeps the number it is sent when free, and figures sent are ignored.
    [[nodiscard]] Result set_import_mode(bool on);

    // ---- Transactions
    [[nodiscard]] Result begin();
    [[nodiscard]] Result commit();
    [[nodiscard]] Result rollback();

    // ---- Records
    [[nodiscard]] Result read_by_key(Tag tag, KeyArg key, uint16_t ref, Buffer out, int32_t* id);
    [[nodiscard]] Result read_by_id(Tag tag, int32_t id, uint16_t ref, Buffer out);
    [[nodiscard]] Result read_row(Tag rows, int32_t master, int32_t number, Buffer out);
    [[nodiscard]] Result key_id(Tag tag, KeyArg key);
    [[nodiscard]] Result put(Tag tag, int32_t id, uint16_t ref, Buffer record);
    [[nodiscard]] Result kill(Tag tag, int32_t id);
    [[nodiscard]] Result status(Tag tag, DBStatus* status);
    // The number of keys; `out` takes a KeyInfo for each, `length` the bytes they need.
    [[nodiscard]] Result key_info(Tag tag, Buffer out, int32_t* length);

    // ---- Scans
    [[nodiscard]] Result scan_open(Tag tag, int32_t key_number, uint16_t ref);
    [[nodiscard]] Result scan_locate(Tag tag, int32_t handle, ConstBuffer key, Buffer out,
                                     KeyPosition* position);
    [[nodiscard]] Result scan_next(Tag tag, int32_t handle, Buffer out, KeyPosition* position);
    [[nodiscard]] Result scan_close(int32_t handle);

    // ---- Positions in a key's list
    [[nodiscard]] Result get_key(Tag tag, int32_t key_number, GetMode mode, int32_t rank,
                                 KeyPosition* position, Buffer out);
    [[nodiscard]] Result get_cache(Tag tag, int32_t key_number, int32_t first_rank, KeyPosition* position,
                                   unsigned char* out, int32_t record_size, int32_t capacity);
    [[nodiscard]] Result key_entry(Tag tag, KeyArg key, Match match, ListEntry* entry);
    [[nodiscard]] Result find_partial(Tag tag, KeyArg key, bool begins, DDSBuffer* result, ListEntry* first);

    // ---- The status record, fixed codes and common record: read and written whole
    [[nodiscard]] Result read_status(Tag tag, Buffer out);
    [[nodiscard]] Result write_status(Tag tag, Buffer record);
    // The last automatic code: which -1 articles, 0 parties.
    [[nodiscard]] Result update_last_code(int32_t number, int32_t which);

    // ---- Locks, marks, notes
    [[nodiscard]] Result lock(Tag tag, int32_t id, int32_t* holder);
    [[nodiscard]] Result unlock(Tag tag, int32_t id);
    [[nodiscard]] Result clear_deletion_mark(Tag tag, int32_t id);
    // Whether a card may delete the record: negative refuses, `in_use_answer` when it can only be marked.
    [[nodiscard]] Result ask_delete(Tag tag, int32_t id);
    // Removes the record with its rows and notes, or only marks it while it is in use.
    [[nodiscard]] Result delete_record(Tag tag, int32_t id);
    [[nodiscard]] Result read_notes(Tag tag, ConstBuffer key, DDSBuffer* notes);
    [[nodiscard]] Result write_notes(Tag tag, int32_t id, ConstBuffer notes);

    // The change word of an archive: it moves at every change, rollbacks included.
    uint32_t change_word(Tag tag) const;

private:
    struct Client;
    struct Scan;
    struct Context;
    class Call;
    class ReadCall;
    class WriteCall;
    struct Statements;

    // Helpers shared by the record, scan and position calls (records.cpp, lists.cpp).
    Result context(Tag tag, uint16_t ref, Context& out);
    // A call's start: the archive is loaded, the thread has a client, the tag is known.
    Result enter(const Call& call, Tag tag, uint16_t ref, Context& out);
    Result key_of(const Context& context, int32_t key_number, const KeyDesc*& key);
    int64_t company_of(const ArchiveDesc& desc, int32_t company);
    Result load_record(const Context& context, int32_t id, Bytes& record);
    Result deliver(const Context& context, int32_t id, const Bytes* stored, Buffer out);
    std::optional<Entry> first_entry(const Context& context, int32_t key_number, const Bytes& from,
                                     const std::optional<Bytes>& end);
    Result index_record(const Context& context, int32_t id, const Bytes* old_record, const Bytes* new_record);
    // Adds the entry with `data` (empty for a key that carries no record), or erases it without.
    Result index_entry(const Context& context, int32_t key_number, const Entry& entry, const Bytes* data,
                       RankIndex* rank);
    Result check_unique(const Context& context, int32_t id, const Bytes& record);
    Result add_record(const Context& context, Bytes& record);
    Result update_record(const Context& context, int32_t id, Buffer sent, Bytes& record);
    Result store_record(const Context& context, int32_t id, const Bytes* old_record, const Bytes& record);
    Result remove_record(const Context& context, int32_t id);
    Result remove_with_rows(const Context& context, int32_t id);
    Result adjust_count(const Context& context, int64_t delta);
    Result rows_of(const Context& context, int32_t master, std::vector<int32_t>& ids);
    Result next_row_number(const Context& context, int32_t master);
    void fill_header(const Context& context, int32_t id, Bytes& record);
    // Numbering (records.cpp, asset_numbers.cpp).
    Result next_id(Tag tag);
    Result assign_number(const Context& context, Bytes& record, int32_t proposed);
    Result assign_asset_number(const Context& context, Bytes& record, int32_t proposed);
    // Stock, figures and warehouses: kept per calling company, whichever set holds the record.
    Result read_stock(const Context& context, int32_t id, Bytes& record);
    Result write_stock(const Context& context, int32_t id, const Bytes& record);
    Result read_figures(const Context& context, int32_t id, Bytes& record);
    Result write_figures(const Context& context, int32_t id, const Bytes& record);
    int64_t figures_key(const Context& context, int32_t id) const;
    uint16_t first_warehouse(int32_t company);
    uint16_t look_up_first_warehouse(int32_t company);
    bool warehouse_exists(const Context& context);
    // Status records (status.cpp).
    Result status_record_id(const Context& context, int32_t& id);
    Result first_free_party_number(int32_t& number);
    Result store_field_of(const Context& context, int32_t id, size_t offset, int32_t value);
    // Stale records (guard.cpp).
    int64_t revisions_slot(const Context& context, bool per_warehouse) const;
    Result load_revisions(const Context& context, int32_t id, bool per_warehouse, std::vector<int32_t>& out);
    Result save_revisions(const Context& context, int32_t id, bool per_warehouse,
                          const std::vector<int32_t>& revisions);
    Result keep_newer_groups(const Context& context, int32_t id, int32_t sent_revision, const Bytes& stored,
                             Bytes& record);
    Result note_changed_groups(const Context& context, int32_t id, const Bytes& stored, Bytes& record);
    // Record sets (sharing.cpp).
    Result records_in_set(Tag tag, int64_t company, int64_t& count);
    Result change_sharing(int32_t company, uint16_t before, uint16_t after);
    Result copy_shared_set(const ArchiveDesc& desc, int32_t company);
    Result copy_notes(int64_t from, int64_t to);
    // Deletion through the cards (deletion.cpp) and notes (marks.cpp).
    Result deletion_check(const Context& context, int32_t id);
    Result named_elsewhere(const Context& context, int32_t id, const Bytes& record, bool& named);
    Result field_names(const Context& context, int32_t id, const ArchiveDesc& archive, const FieldDesc& field,
                       const Bytes& code, bool& named);
    Result scan_names(const Context& context, int32_t id, const ArchiveDesc& archive, const FieldDesc& field,
                      const Bytes& code, bool& named);
    Result has_lower_levels(const Context& context, int32_t id, const Bytes& record, bool& lower);
    Result mark_for_deletion(const Context& context, int32_t id);
    Result store_notes(const Context& context, int32_t id, const Bytes& notes);
    // Gives a card's new record the notes its client wrote before the add, if any.
    Result attach_pending_notes(const Context& context, int32_t id);
    // Scans and positions (lists.cpp).
    RankIndex* ranks(const Context& context, int32_t key_number);
    Result position_at(const Context& context, int32_t key_number, int64_t rank, KeyPosition* position,
                       Buffer out);
    Result fill_position(const Context& context, int32_t key_number, const Entry& entry, int64_t rank,
                         KeyPosition* position, Buffer out);
    Result fill_ahead(Scan& scan, const Context& context);
    Result scan_step(Scan& scan, const Context& context, Buffer out, KeyPosition* position);
    void changed(Tag tag);
    void forget_derived_state();
    Client* current_client();
    Result finish_write(Result result);

    using RankMap = std::map<std::tuple<Tag, int64_t, int32_t>, std::unique_ptr<RankIndex>>;
    // What a call reads through: the writer's state, or the last committed one
    // while another thread's transaction is open.
    void use_committed(bool committed);

    mutable std::mutex mutex_;
    std::condition_variable idle_;
    std::unique_ptr<ArchiveConnections> files_;
    sql::Connection* connection_ = nullptr; // the writer
    std::unique_ptr<Statements> writer_statements_, reader_statements_;
    Statements* statements_ = nullptr; // the current call's
    std::unordered_map<Tag, ArchiveDesc> archives_;
    std::map<int32_t, Client> clients_;
    int32_t last_client_ = 0;
    std::map<int32_t, std::unique_ptr<Scan>> scans_;
    int32_t last_scan_ = 0;
    std::map<std::pair<Tag, int32_t>, int32_t> locks_;
    RankMap ranks_, committed_ranks_;
    RankMap* active_ranks_ = &ranks_;
    std::unordered_map<Tag, uint32_t> change_words_;
    std::unordered_map<int32_t, uint16_t> sharing_words_, committed_sharing_words_;
    std::unordered_map<int32_t, uint16_t>* active_sharing_words_ = &sharing_words_;
    std::unordered_map<int32_t, uint16_t> first_warehouses_; // by company, the writer's view
    uint64_t generation_ = 0;
    int32_t depth_ = 0; // open transaction levels
    int32_t transaction_client_ = 0;
    std::thread::id transaction_thread_;
};

} // namespace velto::db
