#pragma once
// The key entries as every reader sees them: the blocks (entry_blocks.h) with
// the log of recent changes laid over them. A durable write of a few records
// changes a few dozen lists, each in a block of its own in a full archive,
// and rewriting each of those blocks at every commit grew with the archive.
// The changes go instead to the end of `entry_log`, a page or two a commit,
// and are merged into the blocks a batch at a time, when the blocks a batch
// changes are fewer than its commits would have rewritten one by one.
//
// The log holds one row for each write of a transaction, with each key it
// changed: the entry's data, or that it was removed; a later row of a key
// wins. One row, not one for each change, keeps a commit's insertions and an
// opening's reading few. The row and the merge are written in the transaction
// of the change, so that a crash at any point leaves the log and the blocks as
// the last commit left them. A file with no rows in its log reads as its
// blocks alone.
//
// The rows a durable commit writes to records, stock and tallies are logged
// the same way, in `row_log` beside it: a movement's stock rows lie each on a
// page of its own, and a merge of a few thousand of them rewrites each page
// of the table once. Every read by id or slot lays them over their tables.

#include "database/entry_blocks.h"
#include "database/record_tables.h"
#include "database/write_back.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velto::db {

class KeyEntries
{
public:
    using Change = EntryBlocks::Change;
    // Changes held in the log beyond which a commit merges it into the
    // blocks. A transaction whose own changes reach twice as many merges, and
    // goes on in the blocks themselves.
    static constexpr size_t default_merge_rows = 4096;

    KeyEntries(sqlite3* connection, bool keeps, size_t merge_rows = default_merge_rows);

    // One read of the log and the blocks over a scope, outside a transaction:
    // the store's version asked once for both, not by each at every walk, and
    // the statement that asked it kept pending (sql::PendingRead), which holds
    // the file's lock for the scope without a BEGIN and a COMMIT.
    class Reading
    {
    public:
        explicit Reading(KeyEntries& entries);
        ~Reading();
        Reading(const Reading&) = delete;
        Reading& operator=(const Reading&) = delete;

    private:
        KeyEntries& entries_;
        std::optional<sql::PendingRead> held_;
    };

    void set_guard(std::function<Result()> guard);
    void set_damage_hook(std::function<void(std::string_view first)> hook);

    // The blocks' damage dropped, and the log's rows whose check fails; the
    // rest of the log is merged. `dropped` counts both.
    Result drop_damaged(size_t& dropped);
    static Result link_rows(sqlite3* connection, bool unlinked = false, size_t* mended = nullptr)
    {
        return EntryBlocks::link_rows(connection, unlinked, mended);
    }
    // A log of the earlier layout, a row for each change, put in one row of
    // this one, in a transaction the caller holds. A row whose check fails
    // stays as it is, and fails the reads as it did until it is dropped.
    static Result pack_earlier_log(sqlite3* connection);

    // Whether the blocks may hold an entry being added: one that carries an id
    // never handed out before cannot, unless the file is damaged.
    enum class Stored : bool
    {
        maybe,
        never,
    };
    // A failure when the entry is there already. An entry added as never
    // stored is not looked for in the blocks: should damage have put it there,
    // the merge keeps one copy.
    Result add(std::string_view key, std::string_view data, Stored stored = Stored::maybe);
    // Nothing to do when it is not there.
    Result remove(std::string_view key);
    // These two go to the blocks themselves, once the log is merged.
    Result remove_range(std::string_view low, std::string_view high);
    Result apply(std::span<const Change> changes);

    // The entries in [low, high) in order, while `visit(key, data)` gives true.
    // A change by the visit is seen past the last entry given, as the blocks' walk sees it;
    // the key and data given hold until that change, as there.
    template <typename Visit>
    Result walk(std::string_view low, std::string_view high, Visit&& visit);
    Result last(std::string_view low, std::string_view high, std::optional<Bytes>& key);
    Result last(std::string_view low, std::string_view high, bool& found, Bytes& key);

    // Writes the log's new rows, merging it when it has grown, and the blocks changed.
    Result write();
    // The whole log into the blocks, written, and its rows gone.
    Result merge();
    Result make_room_ahead() { return blocks_.make_room_ahead(); }
    sqlite3* connection() const { return blocks_.connection(); }
    bool changed() const { return blocks_.changed() || written_ < pending_.size(); }
    // The changes the log holds that the blocks do not.
    size_t logged() const { return recent_.size(); }

    // ---- The rows' log
    // A row of it damaged held acknowledged writes: these answer
    // damaged_record while it is there, and nothing here drops it.
    using LoggedRow = TableRow;
    using LoggedRows = std::map<WriteBack::Slot, LoggedRow>;
    // The rows logged and not yet merged, as the store holds them now; valid
    // until the next change.
    Result logged_rows(const LoggedRows*& rows);
    // The one logged in `slot`, or null.
    Result logged_row(const WriteBack::Slot& slot, const LoggedRow*& row);
    // One row of the log holding these, each over what the slot held; a
    // count's change adds to the one logged.
    Result log_rows(std::span<const std::pair<WriteBack::Slot, LoggedRow>> rows);
    // Every logged row to its table, in slot order, and the log's rows gone.
    Result merge_rows();
    size_t logged_row_count() const { return rows_logged_.size(); }
    // Whether the log has grown enough to go to its tables.
    bool rows_due() const;

    void set_savepoint();
    void release_savepoint();
    void undo_savepoint();
    void clear();
    void ended();
    void forget_unchanged() { blocks_.forget_unchanged(); }

private:
    // A key's latest change: its data, or none when removed.
    using Recent = std::map<Bytes, std::optional<Bytes>, std::less<>>;
    // What undoes one change of `recent_`: the key's earlier state, or the
    // whole log as it stood before a merge.
    struct Undo
    {
        Bytes key;
        bool was_there = false;
        std::optional<Bytes> was;
        std::unique_ptr<Recent> merged;
        std::vector<Bytes> merged_pending;
        size_t merged_written = 0, merged_rows = 0;
    };
    struct Savepoint
    {
        size_t undos = 0, pending = 0, written = 0, rows = 0;
        uint64_t row_changes = 0;
        int64_t held_seq = 0;
        Bytes held_check;
    };

    // The log as the store holds it, followed when another connection wrote
    // the store: only the rows past those held, unless a merge took them.
    Result follow_store();
    Result follow_log();
    Result read_log(int64_t from, bool& held);
    Result follow_rows();
    Result read_row_log(int64_t from, bool& held);
    // The key entries' log afresh.
    Result load();
    // What a merge of the rows' log writes: runs of one table's rows, one statement a run.
    static size_t run_at(std::span<const LoggedRows::value_type* const> rows);
    sql::Statement& prepared(sql::Statement& statement, const std::string& text);
    Result put_run(std::span<const LoggedRows::value_type* const> run);
    Result put_one(const WriteBack::Slot& slot, const LoggedRow& row);
    // The whole log into the blocks, its rows gone; the blocks changed are
    // written with the others, by the commit or as room is made.
    Result merge_into_blocks();
    // `at`: the key's place in the log, or the first key above it.
    void set(Recent::iterator at, Bytes&& key, std::optional<Bytes>&& data);
    Result grown();
    Result write_rows();
    void undo(Undo& step);
    // The log as it stands goes, kept to be put back should a savepoint be undone.
    void keep_for_undo();
    Result refuse_damaged(std::string_view key);
    // Whether the blocks hold `key`.
    Result in_blocks(std::string_view key, bool& there);

    EntryBlocks blocks_;
    bool keeps_;
    size_t merge_rows_;
    std::function<Result()> guard_;
    std::function<void(std::string_view)> damage_hook_;
    sql::Statement read_log_, put_log_, clear_log_, data_version_;
    sql::Statement read_rows_, put_rows_, clear_rows_;
    RecordStatements records_; // what a merge writes, prepared when first used
    sql::Statement stock_put_, stock_put_run_, count_add_, sequence_set_;
    LoggedRows rows_logged_;
    size_t row_bytes_logged_ = 0;
    // What the log's rows hold, a slot counted as often as it was logged.
    size_t rows_stored_ = 0, row_bytes_stored_ = 0;
    // The next row's number never falls, so that no row is numbered as one
    // held before; the last row held, and the check it ends with.
    int64_t next_row_seq_ = 1;
    int64_t held_row_seq_ = 0;
    Bytes held_row_check_;
    uint64_t row_changes_ = 0; // moves with every change of the rows' log
    bool rows_loaded_ = false;
    bool rows_damaged_ = false; // a row of the log failed its check
    Recent recent_;
    uint64_t generation_ = 0; // moves with every change of `recent_`
    // The keys changed in this transaction in order; those before `written_` have their rows.
    std::vector<Bytes> pending_;
    size_t written_ = 0;
    size_t rows_ = 0; // the changes the log's rows hold in the store, this transaction's included
    int64_t next_seq_ = 1;
    int64_t held_seq_ = 0;
    Bytes held_check_;
    Bytes row_bytes_, row_first_; // the row being written, kept for its room
    struct Probe
    {
        Bytes low, high, next, last, logged;
    } probe_; // what `in_blocks` and `last` ask the blocks for, and what they answer
    int64_t store_version_ = -1;
    std::optional<int64_t> read_version_; // as a Reading found it
    bool loaded_ = false;
    bool in_hand_ = false; // changed or asked in the write transaction still open
    bool direct_ = false;  // a large transaction changes the blocks themselves
    std::vector<Undo> undos_;
    std::vector<Savepoint> savepoints_;
};

template <typename Visit>
Result KeyEntries::walk(std::string_view low, std::string_view high, Visit&& visit)
{
    sql::ReadTransaction reading(connection());
    TRY(follow_store());
    Bytes given; // the last entry given, copied: a visit may change what it lay in
    auto at = recent_.lower_bound(low);
    if (recent_.empty() || at == recent_.end() || at->first >= high) {
        // Nothing logged in the range: the blocks alone, unless a visit logs something.
        uint64_t before = generation_;
        bool moved = false;
        TRY(blocks_.walk(
            low, high,
            [&](std::string_view key, std::string_view data) {
                if (!visit(key, data))
                    return false;
                moved = generation_ != before;
                return !moved;
            },
            &given));
        if (!moved)
            return 0;
        // The rest, log and blocks together, after the last entry given.
        given.push_back('\0'); // the least key above it
        return walk(given, high, visit);
    }
    uint64_t seen = generation_;
    bool gave = false, stop = false;
    // The next logged entry after the last one given; a visit may have changed the log.
    auto refind = [&] {
        if (seen != generation_) {
            at = gave ? recent_.upper_bound(std::string_view(given)) : recent_.lower_bound(low);
            seen = generation_;
        }
    };
    auto give = [&](std::string_view key, std::string_view data) {
        given.assign(key);
        gave = true;
        if (!visit(key, data))
            stop = true;
        refind();
        return !stop;
    };
    TRY(blocks_.walk(low, high, [&](std::string_view key, std::string_view data) {
        if (gave && key <= std::string_view(given))
            return true; // given from the log already
        refind();
        while (at != recent_.end() && at->first < key) {
            auto logged = at++;
            if (logged->second && !give(logged->first, *logged->second))
                return false;
        }
        if (at != recent_.end() && at->first == key) {
            auto logged = at++;
            return !logged->second || give(logged->first, *logged->second);
        }
        return give(key, data);
    }));
    for (refind(); !stop && at != recent_.end() && at->first < high;) {
        auto logged = at++;
        if (logged->second && (!gave || logged->first > std::string_view(given)))
            (void)give(logged->first, *logged->second);
    }
    return 0;
}

} // namespace velto::db
