#pragma once
// The in-process archive server: one archive file, the descriptions of its
// archives, the clients, their scans, locks and transactions. The VDX calls
// are its public face; tests may drive a Server of their own.

#include "database/archive_desc.h"
#include "database/archive_file.h"
#include "database/clients.h"
#include "database/key_codec.h"
#include "database/rank_index.h"
#include "database/recent_reads.h"
#include "database/request.h"
#include "database/results.h"
#include "database/rules/rule.h"
#include "database/sql.h"
#include "database/write_back.h"
#include "platform/dates/day_number.h"
#include "platform/files/buffer.h"
#include "storage/layout/field_desc.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
#include <tuple>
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
using KeyVisit = std::function<bool(int32_t id, ConstBuffer key)>;

// 2: a record's row names its company set.
// 3: a key entry is one ordered blob; the bytes of records, stock, notes and
// carried records are stored compacted.
// 4: a key entry's bytes are stored as text, which SQLite compares faster.
// 5: the key entries are stored in blocks of consecutive entries (entry_blocks.h).
// 6: each archive's records lie in a table of their own (record_tables.h).
// 7: the key entries' blocks lie in a table of their own ids, found through
// the index on their key (archive_file.cpp).
// 8: blocks and records carry a check of their bytes (stored_check.h).
// 9: each block names the block after it (entry_blocks.h).
// 10: the key entries' recent changes lie in a log beside the blocks (key_entries.h).
// 11: a row of that log holds every change of one write, and a write that leaves
// an article's row as it stood keeps the revision it gives the record beside the
// company's revisions of its groups (guard.cpp).
// 12: a key of rows may carry parts of their master after the row (archive_desc.h).
// 13: the archives' last ids and counts of records lie in one table.
// 14: a durable commit's records, stock and tallies lie in a log beside their
// tables (key_entries.h).
inline constexpr int32_t schema_version = 14;

enum class GetMode : int32_t
{
    first = 44,
    at_rank = 14,
    after_position = 17,
    data_at_rank = 27,
    data_next = 26,
};

namespace starter {
struct Record;
struct Table;
} // namespace starter

class KeyEntries;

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
    // The archive of the last damaged key block or page a read met (its tag's value), or 0.
    uint32_t damaged_archive() const { return damaged_archive_; }
    // Archives must be described before they are used; describing again replaces.
    // An archive whose key lists a record by listings of unequal lengths is refused.
    [[nodiscard]] Result describe(ArchiveDesc desc);
    // The archive is kept no more, as in a file of a version before it; its rows stay.
    void withdraw(Tag tag);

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
    // Records of `ids` written back as `put` would, `records` holding them one
    // after another: one call, all of them or none.
    [[nodiscard]] Result put_each(Tag tag, std::span<const int32_t> ids, Buffer records, size_t record_size);
    // Every record of the caller's set as `change` leaves it, in one pass of the
    // archive: all of them or none. A change keeps the header, a row's master and
    // number, and every unique key; a record it leaves as it was is not written.
    using RecordChange = std::function<Result(std::span<unsigned char> record)>;
    [[nodiscard]] Result rewrite_each(Tag tag, const RecordChange& change);
    [[nodiscard]] Result kill(Tag tag, int32_t id);
    // One more new year for the caller's company: every record of an archive with a
    // rolled year (archive_desc.h) reads a year older, none of them rewritten.
    [[nodiscard]] Result roll_years();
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
    // 0, or damaged_record when a row of figures or stock is not where its
    // record's would lie (kept_writes.cpp); `read` as db::check_stock_rows.
    [[nodiscard]] Result check_stock_rows(std::span<const Tag> read);
    // The records of `ids` in the record set `ref` names, one after another into
    // `out`, with each one's result: 0, no_record, or the failure of its read.
    [[nodiscard]] Result read_each(Tag tag, std::span<const int32_t> ids, uint16_t ref, size_t record_size,
                                   std::vector<unsigned char>& out, std::vector<Result>& results);
    // Up to `most` records of a key in its order, from `from` on, or after the
    // entry `resume` holds when it is not empty, which is left at the last one
    // given: a covering key's without a look-up. The count given, 0 at the
    // list's end or when `each` answers false. `each` may not call the server.
    [[nodiscard]] Result walk_records(Tag tag, int32_t key_number, ConstBuffer from, Bytes& resume,
                                      size_t most, const std::function<bool(ConstBuffer record)>& each);
    // Each entry of the key from `from` on, its id and key in search form, no record read;
    // `each` answers false to stop, and may not call the server.
    [[nodiscard]] Result walk_keys(Tag tag, int32_t key_number, ConstBuffer from, const KeyVisit& each);
    // The records that pass a stored selection (find_from_selection.cpp), in key 1 order.
    [[nodiscard]] Result find_selected(Tag tag, ConstBuffer selection, DDSBuffer* result, ListEntry* first);

    // ---- The status record, fixed codes and common record: read and written whole
    [[nodiscard]] Result read_status(Tag tag, Buffer out);
    [[nodiscard]] Result write_status(Tag tag, Buffer record);
    // The last automatic code: which -1 articles, 0 parties.
    [[nodiscard]] Result update_last_code(int32_t number, int32_t which);

    // ---- Locks, marks, notes
    [[nodiscard]] Result lock(Tag tag, int32_t id, int32_t* holder);
    [[nodiscard]] Result unlock(Tag tag, int32_t id);
    [[nodiscard]] Result clear_deletion_mark(Tag tag, int32_t id);
    [[nodiscard]] Result read_notes(Tag tag, ConstBuffer key, DDSBuffer* notes);
    [[nodiscard]] Result write_notes(Tag tag, int32_t id, ConstBuffer notes);

    // The change word of an archive: it moves at every change, rollbacks included.
    uint32_t change_word(Tag tag) const;

    // ---- Requests: a card's master and rows, checked and written as one (requests.cpp).
    [[nodiscard]] Result process(Request& request);
    // 0 may go, 3 in use (it would only be marked), negative refused.
    [[nodiscard]] Result ask_delete(Tag tag, int32_t id);
    // Deletes a card with its rows and notes, or marks it when it is in use.
    [[nodiscard]] Result delete_card(Tag tag, int32_t id);
    // The archives' own tests and derived writes; filled at start, before any request.
    RuleTable& rules() { return rules_; }
    // The common flags bracket the carry-forwards. Only clearing a set flag 2
    // (accounts) or 8 (warehouse) does anything: what the rules registered.
    [[nodiscard]] Result set_common_flag(uint32_t flag);
    [[nodiscard]] Result clear_common_flag(uint32_t flag);

    // ---- Clients and users (clients.cpp)
    [[nodiscard]] Result set_user(int32_t user);
    [[nodiscard]] Result declare_state(Tag busy);
    [[nodiscard]] Result set_client_type(int32_t type);
    [[nodiscard]] Result client_count();
    // The n-th client from 1, or with `by_id` the client whose id is n.
    [[nodiscard]] Result client_data(int32_t n, bool by_id, ClientData& out);
    // Logs a client out; -1 all of them.
    [[nodiscard]] Result remove_client(int32_t id);
    // For one client, or -1 every one; delivered with the list of archives.
    [[nodiscard]] Result send_message(std::string_view text, int32_t id);
    [[nodiscard]] Result authenticate(std::string_view name, std::string_view password, int32_t* id);

    // ---- Service and backups (automatic_backup.cpp)
    // The server's settings block; only the automatic backup's count.
    [[nodiscard]] Result configure(ConstBuffer block);
    void start_service(int32_t port);
    int32_t port() const;
    // The open archive's file, or empty.
    std::string archive_path() const;
    // A copy of the open archive while it stays in use; never over a file.
    [[nodiscard]] Result backup_to(const std::string& target);
    // Restores a copy over any file but the open archive's.
    [[nodiscard]] Result restore_over(const std::string& backup, const std::string& target);
    [[nodiscard]] Result set_last_backup_day(DayNumber day);
    // The automatic backup: the day's copy, once its time has come.
    [[nodiscard]] Result idle();

    // ---- The change file (change_file.cpp): the application's writer makes a
    // record's line; lines go to the file in `folder` after each commit.
    using ChangeLineWriter = std::function<std::string(Tag tag, ConstBuffer record)>;
    void set_change_writer(ChangeLineWriter writer, const std::string& folder);
    // Whether this client's changes are recorded.
    [[nodiscard]] Result set_change_recording(bool on);
    // Held, the lines wait in the archive so that the file can be sent.
    void hold_changes(bool held);
    // Empties the article change log and starts its ids again.
    [[nodiscard]] Result clear_article_changes();

    // ---- Repairs (rebuild.cpp)
    // Lists the archives' records again in every key and counts them again:
    // every company's, or the current company's and the shared ones.
    [[nodiscard]] Result rebuild_indexes(const std::vector<Tag>& tags, bool all_companies);
    // The calling client's company number.
    [[nodiscard]] Result current_company();
    std::vector<Tag> described_archives();
    std::vector<Tag> described_tables();
    std::vector<Tag> rows_of_archives(const std::vector<Tag>& masters);
    // SQLite's own check of the file; a failure is logged.
    [[nodiscard]] Result check_store(bool thorough);

    // ---- Whole archives read out (record_walk.cpp)
    // Each record of the archive as `company` reads it, in id order, to `visit`,
    // whose failure ends the walk and is given back. Outside a transaction only.
    using RecordVisit = std::function<Result(int32_t id, const Bytes& record)>;
    [[nodiscard]] Result each_record(Tag tag, int32_t company, const RecordVisit& visit);

    // ---- Logs (activity_log.cpp): stored with day, time, company and user, and
    // kept even when the work they tell of is rolled back.
    [[nodiscard]] Result add_journal_entry(Tag context, int32_t flags, int32_t first, int32_t second,
                                           int32_t result, std::string_view text);
    [[nodiscard]] Result add_internal_error(Tag context, int32_t code, int32_t second_code,
                                            std::string_view text);
    // Whether card adds, updates and deletes are journalled.
    void set_journal_mode(bool on);
    // Writes what waits for the end of a transaction.
    [[nodiscard]] Result flush_logs();

private:
    struct Client;
    struct Scan;
    struct Context;
    class Call;
    class ReadCall;
    class WriteCall;
    struct Statements;
    struct RequestRun;
    enum class CardChange : uint8_t
    {
        added = 1,
        updated,
        deleted,
    };
    struct PendingLog
    {
        Tag tag;
        Bytes record;
    };

    // The store's tables through the writes kept for the transaction (kept_writes.cpp).
    bool keeps_writes() const;
    // 0, no_record or a failure.
    Result read_row(int64_t rid, Bytes& data);
    using Row = WriteBack::Row;
    // `compact`: the row's stored form, where the writer made it already.
    Result keep_row(int64_t rid, int64_t company, Bytes data, Row row, const Bytes* compact = nullptr);
    Result remove_row(int64_t rid);
    Result read_part(int64_t rid, int64_t slot, Bytes& data);
    // The stored parts of one row, read in one pass while a record is loaded: a
    // warehouse record's read wants its figures, its stock and its revisions.
    struct PartsRead
    {
        int64_t rid = 0;
        bool on = false;
        bool whole = false;                           // else a slot not read ahead may still be stored
        std::vector<std::pair<int64_t, Bytes>> parts; // slot, bytes as stored
        size_t count = 0; // the parts read: those after them only keep their memory for the next read
        std::span<const std::pair<int64_t, Bytes>> read() const { return {parts.data(), count}; }
    } parts_read_;
    void read_parts_ahead(int64_t rid);
    void warehouse_revisions_ahead(const Context& context, int32_t id);
    Result keep_part(int64_t rid, int64_t slot, Bytes data, Row row = Row::added);
    // Every slot of the rows in [first, last].
    Result remove_parts(int64_t first, int64_t last);
    Result count_records(Tag tag, int64_t company, int64_t delta);
    Result counted_records(Tag tag, int64_t company, int64_t& count);
    Result keep_last_id(Tag tag, int64_t last);
    const int64_t* kept_last_id(Tag tag) const;
    Result keep_write(const WriteBack::Slot& slot, WriteBack::Value value, Row row = Row::added);
    Result write_slot(const WriteBack::Slot& slot, const WriteBack::Value& value);
    // A drain's slots, runs of stock or of one archive's records in one statement each.
    Result write_slots(std::span<const WriteBack::Drained> slots, size_t& written);
    Result write_run(std::span<const WriteBack::Drained> run);
    // While a record set is rewritten whole its rows, each set once, go to the
    // store a run at a time as they come: kept, they would only wait in the
    // write-back's table until the call ends. A read or a removal meets them first.
    struct RewrittenRows
    {
        int64_t first = 0, last = -1; // the set's row keys
        std::vector<WriteBack::Slot> places;
        std::vector<WriteBack::Value> values;
        bool takes(int64_t rid) const { return rid >= first && rid <= last; }
    } rewritten_;
    Result write_rewritten_rows();
    // Inside a transaction a call sets its savepoint only before its first write
    // to the store: until then what it changes is kept, and undone, in memory
    // (call_undo.cpp).
    void start_call();
    // Rolls the whole transaction back, as when its end cannot be written.
    void abandon_transaction();
    // After a failure: the store may have ended the open transaction itself, as
    // a full disk may. Then what memory kept of it goes, and every write until
    // its end fails.
    void note_lost_transaction(Result cause);
    // Why the open transaction is lost, or 0: what a write or inner level gets then.
    Result lost_transaction() const { return depth_ > 0 ? lost_ : Result{Result{Result{0}}}; }
    Result end_lost_level();
    // Before a write to the store.
    Result guard_call();
    bool call_guarded() const { return !call_unguarded_; }
    void end_call();
    // The kept writes and the kept entry blocks, whose savepoints go together.
    KeyEntries* kept_entries();
    void set_kept_savepoint();
    void release_kept_savepoint();
    void undo_kept_savepoint();
    void end_own_transaction(Result committed);
    void clear_kept();
    // After a commit: what was only read of the store is read afresh next time.
    void end_kept();
    // At a commit.
    Result write_kept();
    // Before a read of the store's records that the kept ones would escape.
    Result write_kept_records();
    // Between the calls of a transaction, so that they stay few.
    Result write_kept_if_large();
    // The rows' log (key_entries.h): a small durable commit's rows go there,
    // and reach their tables, in slot order, once it has grown or before
    // anything writes or steps the tables themselves.
    Result log_kept_rows(KeyEntries& entries);
    Result merge_logged_rows();
    // Merges the log first when it holds a row of `table` in [low, high].
    Result merge_logged_rows(WriteBack::Table table, int64_t low, int64_t high);
    // The rows in [first, last] that `walk` steps in their order (the row
    // first, its stored bytes at `data`), with the current connection's rows'
    // log laid over them: those of a set that `takes` (the record's company),
    // while `visit(rid, stored)` sets `more` (server_detail.h).
    template <typename Takes, typename Visit>
    Result walk_logged(sql::Statement& walk, int64_t first, int64_t last, int data, Takes&& takes,
                       Visit&& visit);
    // The row the current connection's log holds in `slot`, or null.
    Result logged_row(const WriteBack::Slot& slot, const TableRow*& row);
    // The same after a call in a transaction: answers the call's result, or the
    // failure that ended the transaction.
    Result write_kept_between_calls(Result call);

    // Helpers shared by the record, scan and position calls (records.cpp, lists.cpp).
    Result context(Tag tag, uint16_t ref, Context& out);
    // Rolled years (rolled_years.cpp): a record leaves the store in the form shown
    // and enters it in the form stored; search keys and keys read back likewise.
    Result rolls_of(int64_t company, int32_t& rolls);
    Result set_rolls(Context& context);
    void shown_years(const Context& context, std::span<unsigned char> record) const;
    void shown_years(const Context& context, Bytes& record) const;
    // `record` itself when the two forms are one.
    const Bytes& stored_years(const Context& context, const Bytes& record, Bytes& scratch) const;
    void search_key(const Context& context, const KeyDesc& key, ConstBuffer search, Match match,
                    Bytes& out) const;
    Bytes search_key(const Context& context, const KeyDesc& key, ConstBuffer search, Match match) const;
    void shown_key(const Context& context, const KeyDesc& key, Bytes& raw) const;
    // The search form of the entry that lists `record`, as shown.
    Bytes position_key(const Context& context, const KeyDesc& key, const Bytes& record,
                       const Bytes& entry) const;
    // A call's start: the archive is loaded, the thread has a client, the tag is known.
    Result enter(const Call& call, Tag tag, uint16_t ref, Context& out);
    Result key_of(const Context& context, int32_t key_number, const KeyDesc*& key);
    int64_t company_of(const ArchiveDesc& desc, int32_t company);
    enum class Remember : bool
    {
        no,
        yes, // kept with the writer's recent reads
    };
    // A pass over an archive reads each record once, and keeps none of them.
    Result load_record(const Context& context, int32_t id, Bytes& record, Remember remember = Remember::yes);
    Result deliver(const Context& context, int32_t id, const Bytes* stored, Buffer out);
    // The client's company's status record with its worked-out fields, kept while their sources
    // stay as they are; as stored when they cannot be worked out (status_figures.cpp).
    void fill_status_figures(const Context& context, Bytes& record);
    // The first entry of a key from `from` on (before `end`) into `found`, empty when there is
    // none; a failed read is the result, never an empty answer.
    Result first_entry(const Context& context, int32_t key_number, const Bytes& from,
                       const std::optional<Bytes>& end, std::optional<Entry>& found);
    // The same for the first entry whose key begins with `prefix`: a look-up by code.
    Result first_listed(const Context& context, int32_t key_number, const Bytes& prefix,
                        std::optional<Entry>& found);
    // Its id alone, 0 for none: what a code's check or a search by code needs.
    Result first_listed_id(const Context& context, int32_t key_number, const Bytes& prefix, int32_t& id);
    // How a look-up's range ends: with the list, before a bound, or past the keys that begin as it does.
    enum class RangeEnd : uint8_t
    {
        list,
        bound,
        prefix,
    };
    Result first_in(const Context& context, int32_t key_number, const Bytes& from, RangeEnd until,
                    const Bytes* bound, std::optional<Entry>& found);
    // The same read from the store, past the look-ups kept.
    Result first_stored(const Context& context, int32_t key_number, const Bytes& from, RangeEnd until,
                        const Bytes* bound, std::optional<Entry>& found);
    // The ids of the stored entries in [from, end) in order, until `take` answers false.
    Result entry_ids(const Bytes& from, const Bytes& end, const std::function<bool(int32_t)>& take);
    // `new_main`, when given, is the new record's main part, which its covering keys carry;
    // `fresh_id`: the new record's id was never handed out before, so no stored entry carries it.
    Result index_record(const Context& context, int32_t id, const Bytes* old_record, const Bytes* new_record,
                        const Bytes* new_main = nullptr, bool fresh_id = false);
    struct ListChange;
    Result index_key(const Context& context, size_t k, int32_t id, const Bytes* old_record,
                     const Bytes* new_record);
    // Adds the entry with `data` (the stored record for a key that carries it, else empty),
    // or erases it without; `replaces`: in place of the entry the record had under that key.
    Result index_entry(const ListChange& target, std::string_view key, int32_t id, const Bytes* data,
                       bool replaces = false);
    // What a rows' key carries of their master (`KeyDesc::master_parts`), kept
    // true as rows and masters change.
    Result append_master_parts(const Context& context, const KeyDesc& key, const Bytes& row, Bytes& out);
    Result carry_to_rows(const Context& context, int32_t id, const Bytes* old_record,
                         const Bytes* new_record);
    Result recarry_row(const Context& context, size_t k, int32_t id, const Bytes& shown);
    void link_masters();
    Result open_file(const std::string& path, int32_t& version);
    Result carry_masters();
    Result rewrite_set(const Context& context, const RecordChange& change);
    // While one record set is rewritten whole its entries' moves wait, and then go
    // in the order of their lists: one record after another they would land in
    // blocks all over the file. Nothing reads the set's lists meanwhile.
    struct DeferredEntries
    {
        struct Move
        {
            uint64_t high = 0, middle = 0, low = 0; // 24 bytes of the key past what every key shares
            uint32_t at = 0, key_size = 0, data_size = 0;
            bool added = false;
            bool replaces = false;
        };
        Tag tag;
        int64_t company = -1;
        bool on = false;
        bool rewriting = false; // its records, which no read asks for meanwhile, go uncached
        std::vector<Move> moves;
        Bytes bytes;
    } deferred_;
    Result add_deferred_entries();
    // What a new record holds that no other record can: an id never handed out before, and
    // for a card's rows, the number the card gave each under a master with no other rows.
    enum class Fresh : uint8_t
    {
        nothing,
        id,
        id_and_row,
    };
    Result check_unique(const Context& context, int32_t id, const Bytes& record,
                        const Bytes* stored = nullptr, Fresh fresh = Fresh::nothing);
    bool known_free(const Context& context, int32_t key_number, std::string_view listed);
    Result check_unique_key(const Context& context, size_t k, int32_t id, const Bytes& record,
                            const Bytes* stored);
    static bool holds_fresh(const ArchiveDesc& desc, const KeyDesc& key, Fresh fresh);
    Result add_record(const Context& context, Bytes& record, Fresh fresh = Fresh::id);
    // `as_stored`, when given, is the record as `load_record` gives it now.
    Result update_record(const Context& context, int32_t id, Buffer sent, Bytes& record,
                         const Bytes* as_stored = nullptr);
    // `fresh_id`: an added record's id is one `next_id` handed out for it.
    Result store_record(const Context& context, int32_t id, const Bytes* old_record, const Bytes& record,
                        bool fresh_id = false);
    Result check_login(std::string_view name, std::string_view password, int32_t& id, bool& older_strength);
    Result strengthen_password(int32_t id, std::string_view password);
    Result remove_record(const Context& context, int32_t id);
    Result remove_with_rows(const Context& context, int32_t id);
    Result adjust_count(const Context& context, int64_t delta);
    Result rows_of(const Context& context, int32_t master, std::vector<int32_t>& ids);
    Result next_row_number(const Context& context, int32_t master);
    void fill_header(const Context& context, int32_t id, Bytes& record);
    // Numbering (numbers.cpp, asset_numbers.cpp).
    Result next_id(Tag tag);
    Result stored_last_id(Tag tag, int64_t& last);
    // Numbers from `from` on that no record of the set holds, while the archive's
    // change word stays at `word`: a run of adds takes them without a look-up each.
    struct FreeNumbers
    {
        int64_t company = 0;
        int32_t from = 0;
        uint32_t word = 0;
    };
    // `next`, when given, learns what is free once the record numbered is stored.
    Result assign_number(const Context& context, Bytes& record, int32_t proposed,
                         FreeNumbers* next = nullptr);
    Result numbers_free_from(const Context& context, int32_t key_number, int32_t number, bool& free);
    // The counters a card's add moves: a sale numbers its entry and its open item, and each
    // would write the whole status record. While a card is added they wait here and reach
    // the store once, at its end, or before anything else reads or writes that record.
    struct HeldCounters
    {
        const ArchiveDesc* desc = nullptr; // of the status or common archive
        int64_t company = 0;
        int32_t company_number = 0, client = 0, id = 0;
        Bytes before, record;
    };
    Result counters_record(const Context& context, int32_t id, Bytes& record, bool& held);
    // Before the record is read or written otherwise.
    Result write_held_counters(const ArchiveDesc& desc)
    {
        return held_counters_ && held_counters_->desc == &desc ? write_held_counters()
                                                               : Result{Result{Result{0}}};
    }
    Result write_held_counters();
    void note_free_numbers(Tag tag, const FreeNumbers& next);
    Result assign_asset_number(const Context& context, Bytes& record, int32_t proposed);
    // Stock, figures and warehouses: kept per calling company, whichever set holds the record.
    Result read_stock(const Context& context, int32_t id, Bytes& record);
    Result write_stock(const Context& context, int32_t id, const Bytes& record, Row row);
    Result read_figures(const Context& context, int32_t id, Bytes& record);
    Result write_figures(const Context& context, int32_t id, const Bytes& record, Row row);
    int64_t figures_key(const Context& context, int32_t id) const;
    Result first_warehouse(int32_t company, uint16_t& first);
    Result look_up_first_warehouse(int32_t company, uint16_t& first);
    bool warehouse_exists(const Context& context);
    // A new company's status, fixed codes and first warehouse (new_company.cpp).
    Result add_company_records(const Context& context, int32_t company, const Bytes& company_record);
    Result add_company_table(const Context& context, int32_t company, const starter::Table& table,
                             const std::vector<const starter::Record*>& records, DayNumber year_start);
    Result add_numbered_by_company(const Context& context, int32_t company, Bytes& record);
    Result add_unless_kept(const Context& context, Bytes& record);
    Result add_first_warehouse(const Context& context, int32_t company);
    // Status records (status.cpp).
    Result status_record_id(const Context& context, int32_t& id);
    Result find_status_id(Tag tag, int32_t& id);
    Result first_free_party_number(int32_t& number);
    Result store_field_of(const Context& context, int32_t id, size_t offset, int32_t value);
    // Stale records (guard.cpp).
    int64_t revisions_slot(const Context& context, bool per_warehouse) const;
    // A record's revisions of one kind: the writer's kept ones, which a write changes
    // in place, or when it keeps none, as read into `spare`.
    Result revisions_of(const Context& context, int32_t id, bool per_warehouse, std::vector<int32_t>& spare,
                        std::vector<int32_t>*& out);
    Result keep_newer_groups(const Context& context, int32_t id, int32_t sent_revision, const Bytes& stored,
                             Bytes& record);
    // `row_stays`: the write leaves the record's own row as it stood, and keeps its revision apart.
    Result note_changed_groups(const Context& context, int32_t id, const Bytes& stored, const Bytes& record,
                               bool row_stays);
    // The record's revision as the last write that left its row gave it, where that is newer.
    Result take_kept_revision(const Context& context, int32_t id, Bytes& record);
    // Record sets (sharing.cpp).
    Result records_in_set(Tag tag, int64_t company, int64_t& count);
    Result change_sharing(int32_t company, uint16_t before, uint16_t after);
    Result copy_shared_set(const ArchiveDesc& desc, int32_t company);
    Result copy_notes(int64_t from, int64_t to);
    // Deletion through the cards (deletion.cpp) and notes (marks.cpp).
    // Negative refuses, `in_use_answer` when a delete could only mark it, else 0.
    Result deletion_check(const Context& context, int32_t id);
    // A record that posts figures elsewhere, which only its archive's rule can reverse.
    static bool posts_figures(Tag tag);
    Result named_elsewhere(const Context& context, int32_t id, const Bytes& record, bool& named);
    Result field_names(const Context& context, int32_t id, const ArchiveDesc& archive, const FieldDesc& field,
                       const Bytes& code, bool& named);
    Result sets_naming(const Context& context, const ArchiveDesc& archive, std::vector<int64_t>& sets);
    Result scan_names(const Context& context, int32_t id, const ArchiveDesc& archive, const FieldDesc& field,
                      const Bytes& code, bool& named);
    Result has_lower_levels(const Context& context, int32_t id, const Bytes& record, bool& lower);
    Result store_notes(const Context& context, int32_t id, const Bytes& notes);
    // Gives a card's new record the notes its client wrote before the add, if any.
    // Scans and positions (lists.cpp).
    // A key's positions; a read that fails on the way is in the index's error().
    RankIndex* ranks(const Context& context, int32_t key_number);
    Result position_at(const Context& context, int32_t key_number, int64_t rank, KeyPosition* position,
                       Buffer out);
    Result fill_position(const Context& context, int32_t key_number, const Entry& entry, int64_t rank,
                         KeyPosition* position, Buffer out);
    Result fill_ahead(Scan& scan, const Context& context);
    Result scan_step(Scan& scan, const Context& context, Buffer out, KeyPosition* position);
    // An archive changed: its change word moves and what was read of it is forgotten.
    void changed(Tag tag);
    // The same after a write that forgot the records and look-ups it touched.
    void note_change(Tag tag);
    // What the writer read lately (read_cache.cpp): a rule reads the same causals,
    // codes, accounts and parties again and again, within a request and from one to
    // the next. A record is kept as it is updated (a new one once it is read), a key's
    // look-ups are forgotten when its list changes, everything of an archive when it
    // changes otherwise.
    bool reads_cached() const;
    const Bytes* cached_record(const Context& context, int32_t id) const;
    void cache_record(const Context& context, int32_t id, const Bytes& record);
    void forget_record(Tag tag, int32_t id);
    void forget_revisions(Tag tag, int32_t id);
    const std::optional<Entry>* cached_lookup(const Context& context, int32_t key_number, const Bytes& from,
                                              RangeEnd until, const Bytes* bound) const;
    void cache_lookup(const Context& context, int32_t key_number, const Bytes& from, RangeEnd until,
                      const Bytes* bound, const std::optional<Entry>& found);
    std::vector<int32_t>* cached_revisions(const Context& context, int32_t id, int64_t slot);
    // The kept copy, or none when the call's reads are not kept.
    std::vector<int32_t>* cache_revisions(const Context& context, int32_t id, int64_t slot,
                                          const std::vector<int32_t>& revisions);
    void forget_reads(Tag tag);
    // What a rule keeps from one request to the next (read_cache.cpp), by kind and
    // company: it lasts while the change words of the archives it was read from stay.
    struct Lasting
    {
        const void* kind = nullptr;
        int64_t company = 0;
        std::vector<std::pair<Tag, uint32_t>> words;
        std::shared_ptr<void> value;
    };
    std::shared_ptr<void>* lasting_slot(const void* kind, int64_t company, std::span<const Tag> sources);
    // Logs (activity_log.cpp); a card's write leaves its line in the journal.
    Result record_card_change(const Context& context, CardChange change, const Card& card);
    void describe_own_archives();
    // A damaged key block met by a read: the archive whose lists it holds.
    void heard_damage(std::string_view first);
    // A read's answer; a damaged page it met is remembered as the archive's.
    Result noted_damage(Result read, const ArchiveDesc& desc);
    struct ClientStamp client_view();
    Result write_log(Tag tag, Bytes record);
    Result write_pending_logs();
    Result store_log(Tag tag, Bytes& record);
    void log_storage_failure(std::string_view cause);
    Result log_error(Tag context, int32_t code, int32_t second_code, std::string_view text);
    // The server's own work as one step outside any transaction.
    Result own_step(const std::function<Result()>& work);
    void report_backup_failure(Result result, const std::string& target);
    // The change file and the article log (change_file.cpp); every write ends in after_write.
    void open_change_queue();
    uint16_t change_flags(int32_t company);
    Result after_write(const Context& context, int32_t id, const Bytes* before, const Bytes* after);
    // What the rules watch of every write of the archive (requests.cpp).
    Result watch_write(const Context& context, const Bytes* before, const Bytes* after);
    Result queue_change(const Context& context, int change, const Bytes& record);
    Result log_article_change(const Context& context, int change, const Bytes* before, const Bytes* after);
    Result move_changes();
    Result rebuild_archive(const ArchiveDesc& desc, int64_t company);
    Result drop_damaged_blocks(bool& dropped);
    std::vector<Tag> described_tags() const;
    // Clients and users (clients.cpp).
    Bytes next_message();
    void note_activity();
    std::string client_name(const Client& client);
    Result enciphered_copy(const Context& context, ConstBuffer sent, std::optional<Bytes>& out);
    Result mark_enciphered(const Context& context, int32_t id);
    void forget_derived_state();
    Client* current_client();
    Result finish_write(Result result);

    using RankMap = std::map<std::tuple<Tag, int64_t, int32_t>, std::unique_ptr<RankIndex>>;
    // What a call reads through: the writer's state, or the last committed one
    // while another thread's transaction is open.
    void use_committed(bool committed);
    // The connection the current call reads through.
    sqlite3* reading_connection() const;

    mutable std::mutex mutex_;
    std::condition_variable idle_;
    std::unique_ptr<ArchiveConnections> files_;
    sql::Connection* connection_ = nullptr; // the writer
    std::unique_ptr<Statements> writer_statements_, reader_statements_;
    Statements* statements_ = nullptr; // the current call's
    std::unordered_map<Tag, ArchiveDesc> archives_;
    std::atomic<uint32_t> damaged_archive_{0};
    std::map<int32_t, Client> clients_;
    int32_t last_client_ = 0;
    std::map<int32_t, std::unique_ptr<Scan>> scans_;
    int32_t last_scan_ = 0;
    std::map<std::pair<Tag, int32_t>, int32_t> locks_;
    RankMap ranks_, committed_ranks_;
    RankMap* active_ranks_ = &ranks_;
    std::unordered_map<Tag, uint32_t> change_words_;
    std::unordered_map<Tag, FreeNumbers> free_numbers_; // the writer's view
    std::optional<HeldCounters> held_counters_;
    int32_t holding_counters_ = 0; // cards being added
    std::unordered_map<int32_t, uint16_t> sharing_words_, committed_sharing_words_;
    std::unordered_map<int32_t, uint16_t>* active_sharing_words_ = &sharing_words_;
    std::unordered_map<int32_t, uint16_t> first_warehouses_; // by company, the writer's view
    std::unordered_map<int64_t, int32_t> roll_counts_, committed_roll_counts_; // by record set
    std::unordered_map<int64_t, int32_t>* active_roll_counts_ = &roll_counts_;
    std::unordered_map<Tag, int64_t> issued_ids_; // the last id handed out, rollbacks included
    std::unordered_map<Tag, int64_t> stored_ids_; // the last id the store holds
    // A record's set, company and warehouse.
    using RecordSlot = std::tuple<int64_t, int32_t, uint16_t>;
    std::unordered_map<Tag, RecentReads<RecordSlot, Bytes>> cached_records_;
    // By the record set, key and range of the look-up, as one string (read_cache.cpp).
    std::unordered_map<Tag, RecentMap<Bytes, std::optional<Entry>>> cached_lookups_;
    mutable Bytes lookup_slot_;                       // the last one's, built in place
    using RevisionSlot = std::pair<int64_t, int64_t>; // figures, slot
    std::unordered_map<Tag, RecentReads<RevisionSlot, std::vector<int32_t>>> cached_revisions_;
    std::vector<Lasting> lasting_; // a few kinds: a short list
    uint64_t generation_ = 0;
    // Moves whenever a context worked out before may not hold: a record set's
    // sharing or a company's first warehouse changed, or the view read through.
    uint64_t context_epoch_ = 0;
    RuleTable rules_;
    WriteBack kept_;
    // A logged commit's rows in their stored form, whose room serves the next commit.
    std::vector<std::pair<WriteBack::Slot, TableRow>> logging_;
    bool call_unguarded_ = false;
    bool opening_ = false;                 // the opening lists keys again: its failure is told, not logged
    bool transaction_guards_call_ = false; // the call writes with no savepoint of its own
    // What the key writes and reads work out, in buffers kept from one call to the next.
    struct KeyScratch
    {
        StoredKeys before, after;
        Bytes entry, low, high, search;
        Bytes unique;                    // a key checked unique, as a look-up's range
        Bytes carried;                   // the stored record that covering keys carry
        const Bytes* new_main = nullptr; // the new record's main part, when the writer has it
        Bytes main, old_main;
        Bytes master, joined, with_master; // a row's master, and the row with its parts carried
        bool carried_known = false;
        bool carried_same = false;      // and their entries already carry it
        bool lookups_forgotten = false; // the archive's, once a record's first entry moves
        bool fresh_id = false;          // as `index_record` was told
    } key_scratch_;
    struct StatusFiguresCache
    {
        std::vector<uint32_t> words; // the change words of the status and of the sources
        Bytes record;
    };
    std::map<int32_t, StatusFiguresCache> status_figures_cache_; // by company
    std::vector<PendingLog> pending_logs_;
    bool journal_cards_ = true;
    uint32_t common_flags_ = 0;
    int32_t port_ = 0;
    ChangeLineWriter change_writer_;
    std::string change_folder_;
    bool changes_held_ = false;
    bool changes_waiting_ = false;                       // lines may be queued in the archive
    std::unordered_map<int32_t, uint16_t> change_flags_; // per company, from its status record
    int32_t deriving_ = 0;                               // inside a rule: what it writes is derived
    bool backup_enabled_ = false;
    uint32_t backup_time_ = 0; // milliseconds of the day
    DayNumber backup_tried_;
    std::string path_;
    int32_t depth_ = 0; // open transaction levels
    Result lost_ = 0;   // why the store ended the open transaction, if it did
    int32_t transaction_client_ = 0;
    std::thread::id transaction_thread_;
};

} // namespace velto::db
