#include "database/key_entries.h"

#include "database/packed_entries.h"
#include "database/results.h"
#include "database/stored_check.h"

#include <algorithm>
#include <limits>
#include <sqlite3.h>
#include <utility>

namespace velto::db {

namespace {

// A log row holds the changes of one write, each as whether the entry is
// there, then its key and its data as a block packs them; then the check of
// them all, begun from the row's number. The row's key is the first change's,
// to name it should the row be damaged.
enum class Logged : char
{
    removed = 0,
    added = 1,
};

// Low byte first, as the rows of both logs store their numbers.
void put_word(Bytes& out, uint64_t word, size_t width)
{
    char bytes[sizeof word];
    for (size_t n = 0; n < width; ++n)
        bytes[n] = static_cast<char>(word >> (8 * n));
    out.append(bytes, width); // one append: a commit logs a few dozen rows of four words
}

// The word at `at`, which then moves past it.
uint64_t next_word(std::string_view bytes, size_t& at, size_t width)
{
    uint64_t word = 0;
    for (size_t n = width; n-- > 0;)
        word = word << 8 | static_cast<unsigned char>(bytes[at + n]);
    at += width;
    return word;
}

uint64_t row_seed(int64_t seq)
{
    Bytes bytes;
    put_word(bytes, static_cast<uint64_t>(seq), sizeof(int64_t));
    return check_of(bytes);
}

void put_change(Bytes& out, std::string_view key, const std::optional<Bytes>& data)
{
    std::string_view bytes = data ? std::string_view(*data) : std::string_view();
    size_t at = out.size();
    out.resize(at + 1 + packed::entry_size(key, bytes));
    out[at] = char(data ? Logged::added : Logged::removed);
    packed::put_one(out.data() + at + 1, key, bytes);
}

// The change at `at`, which then moves past it; false where the bytes are damaged.
bool read_change(std::string_view row, size_t& at, Logged& kind, std::string_view& key,
                 std::string_view& data)
{
    if (at >= row.size())
        return false;
    kind = Logged(row[at++]);
    if (kind != Logged::added && kind != Logged::removed)
        return false;
    return packed::read_one(row, at, key, data) && (kind == Logged::added || data.empty());
}

// The changes of a stored row, when its check holds and every change reads.
bool sound_row(int64_t seq, std::string_view stored, std::string_view& changes)
{
    if (!without_check(stored, changes, row_seed(seq)) || changes.empty())
        return false;
    Logged kind{};
    std::string_view key, data;
    for (size_t at = 0; at < changes.size();)
        if (!read_change(changes, at, kind, key, data))
            return false;
    return true;
}

// A row of the rows' log holds each row as its table, slot and number, then
// the stored bytes with their length; then the check of them all, begun from
// the row's number.
constexpr size_t row_head_size = 1 + 3 * sizeof(int64_t) + sizeof(uint32_t);

void put_row(Bytes& out, const WriteBack::Slot& slot, const KeyEntries::LoggedRow& row)
{
    out.push_back(static_cast<char>(slot.table));
    put_word(out, static_cast<uint64_t>(slot.first), sizeof(int64_t));
    put_word(out, static_cast<uint64_t>(slot.second), sizeof(int64_t));
    put_word(out, static_cast<uint64_t>(row.number), sizeof(int64_t));
    put_word(out, row.stored.size(), sizeof(uint32_t));
    out.append(row.stored);
}

// The row at `at`, which then moves past it; false where the bytes are damaged.
bool read_row(std::string_view rows, size_t& at, WriteBack::Slot& slot, int64_t& number,
              std::string_view& stored)
{
    if (rows.size() - at < row_head_size)
        return false;
    auto table = static_cast<WriteBack::Table>(rows[at]);
    if (table > WriteBack::Table::sequences)
        return false;
    slot.table = table;
    ++at;
    slot.first = static_cast<int64_t>(next_word(rows, at, sizeof(int64_t)));
    slot.second = static_cast<int64_t>(next_word(rows, at, sizeof(int64_t)));
    number = static_cast<int64_t>(next_word(rows, at, sizeof(int64_t)));
    size_t size = next_word(rows, at, sizeof(uint32_t));
    if (rows.size() - at < size)
        return false;
    stored = rows.substr(at, size);
    at += size;
    return true;
}

bool sound_rows(int64_t seq, std::string_view stored, std::string_view& rows)
{
    if (!without_check(stored, rows, row_seed(seq)) || rows.empty())
        return false;
    WriteBack::Slot slot;
    int64_t number = 0;
    std::string_view bytes;
    for (size_t at = 0; at < rows.size();)
        if (!read_row(rows, at, slot, number, bytes))
            return false;
    return true;
}

} // namespace

KeyEntries::KeyEntries(sqlite3* connection, bool keeps, size_t merge_rows)
    : blocks_(connection, keeps), keeps_(keeps), merge_rows_(merge_rows),
      read_log_(connection, "SELECT seq, k, data FROM entry_log WHERE seq >= ?1 ORDER BY seq"),
      put_log_(connection, "INSERT INTO entry_log(seq, k, data) VALUES(?1, ?2, ?3)"),
      clear_log_(connection, "DELETE FROM entry_log"), data_version_(connection, "PRAGMA data_version"),
      read_rows_(connection, "SELECT seq, data FROM row_log WHERE seq >= ?1 ORDER BY seq"),
      put_rows_(connection, "INSERT INTO row_log(seq, data) VALUES(?1, ?2)"),
      clear_rows_(connection, "DELETE FROM row_log"), records_(connection)
{}

KeyEntries::Reading::Reading(KeyEntries& entries) : entries_(entries)
{
    if (entries_.read_version_)
        return; // inside another
    held_.emplace(entries_.connection(), entries_.data_version_);
    // Inside a transaction each walk asks as it does there; a failure each meets itself.
    if (!held_->answered()) {
        held_.reset();
        return;
    }
    entries_.read_version_ = entries_.data_version_.integer(0);
    entries_.blocks_.hold_version(entries_.read_version_);
}

KeyEntries::Reading::~Reading()
{
    if (!held_)
        return;
    entries_.read_version_.reset();
    entries_.blocks_.hold_version(std::nullopt);
}

void KeyEntries::set_guard(std::function<Result()> guard)
{
    guard_ = guard;
    blocks_.set_guard(std::move(guard));
}

void KeyEntries::set_damage_hook(std::function<void(std::string_view first)> hook)
{
    damage_hook_ = hook;
    blocks_.set_damage_hook(std::move(hook));
}

Result KeyEntries::refuse_damaged(std::string_view key)
{
    if (damage_hook_)
        damage_hook_(key);
    return damaged_index;
}

// Other connections commit only while this one has nothing of its own in
// hand: the writer asks between its transactions, the reader at every read.
Result KeyEntries::follow_store()
{
    if (loaded_ && rows_loaded_ && in_hand_)
        return 0;
    int64_t version = read_version_.value_or(-1);
    if (!read_version_) {
        sql::Use ask(data_version_);
        if (ask->step())
            version = ask->integer(0);
        if (ask->error())
            return sql::result_of(ask->error());
    }
    bool moved = version != store_version_;
    if (loaded_ && rows_loaded_ && !moved) {
        in_hand_ = sqlite3_txn_state(connection(), "main") == SQLITE_TXN_WRITE;
        return 0;
    }
    sql::ReadTransaction reading(connection()); // both logs from one snapshot
    if (!loaded_ || moved)
        TRY(follow_log());
    if (!rows_loaded_ || moved)
        TRY(follow_rows());
    store_version_ = version;
    in_hand_ = sqlite3_txn_state(connection(), "main") == SQLITE_TXN_WRITE;
    return 0;
}

namespace {

// A log's rows go only all at once, by a merge, and a connection never numbers
// a row as one it wrote or read before; the owner's lock lets one writer at a
// time at the file, and a new one opens with its readers anew. So while the
// last row held is there, as it was, every row before it is too, and only the
// rows after it are new.
bool still_held(int64_t seq, std::string_view stored, int64_t held_seq, std::string_view held_check)
{
    return seq == held_seq && stored.size() >= check_size &&
           stored.substr(stored.size() - check_size) == held_check;
}

void hold_row(int64_t seq, std::string_view stored, int64_t& held_seq, Bytes& held_check)
{
    held_seq = seq;
    held_check.assign(stored.substr(stored.size() - std::min(stored.size(), check_size)));
}

} // namespace

Result KeyEntries::load()
{
    loaded_ = false;
    return follow_log();
}

Result KeyEntries::follow_log()
{
    if (loaded_ && held_seq_ > 0) {
        bool held = false;
        TRY(read_log(held_seq_, held));
        if (held)
            return 0;
    }
    // Merged since, or never read: afresh.
    recent_.clear();
    ++generation_;
    rows_ = 0;
    held_seq_ = 0;
    loaded_ = false;
    bool held = false;
    TRY(read_log(0, held));
    loaded_ = true;
    return 0;
}

// The rows from `from` on, the first of them the last one held unless `from`
// is 0; `held` false, and nothing read, where it is not.
Result KeyEntries::read_log(int64_t from, bool& held)
{
    held = from == 0;
    sql::Use rows(read_log_);
    rows->bind(1, held ? std::numeric_limits<int64_t>::min() : from);
    Bytes& first = row_first_;
    Bytes& stored = row_bytes_;
    std::string_view changes, key, data;
    while (rows->step()) {
        int64_t seq = rows->integer(0);
        rows->bytes_into(2, stored);
        if (!held) {
            held = still_held(seq, stored, held_seq_, held_check_);
            if (!held)
                return 0;
            continue;
        }
        next_seq_ = std::max(next_seq_, seq + 1);
        rows->bytes_into(1, first);
        if (!sound_row(seq, stored, changes)) {
            loaded_ = false; // read afresh next time, and refused again
            return refuse_damaged(first);
        }
        hold_row(seq, stored, held_seq_, held_check_);
        Logged kind{};
        for (size_t at = 0; at < changes.size(); ++rows_) {
            (void)read_change(changes, at, kind, key, data);
            if (kind == Logged::added)
                recent_.insert_or_assign(Bytes(key), Bytes(data));
            else
                recent_.insert_or_assign(Bytes(key), std::nullopt);
        }
        ++generation_;
    }
    if (rows->error()) {
        loaded_ = false;
        return sql::result_of(rows->error());
    }
    return 0;
}

Result KeyEntries::follow_rows()
{
    if (!read_rows_) { // a file of an earlier layout, as a conversion reads it
        rows_loaded_ = true;
        return 0;
    }
    if (rows_loaded_ && !rows_damaged_ && held_row_seq_ > 0) {
        bool held = false;
        TRY(read_row_log(held_row_seq_, held));
        if (held)
            return 0;
    }
    rows_logged_.clear();
    row_bytes_logged_ = rows_stored_ = row_bytes_stored_ = 0;
    ++row_changes_;
    held_row_seq_ = 0;
    rows_loaded_ = rows_damaged_ = false;
    bool held = false;
    TRY(read_row_log(0, held));
    rows_loaded_ = true;
    return 0;
}

Result KeyEntries::read_row_log(int64_t from, bool& held)
{
    held = from == 0;
    sql::Use rows(read_rows_);
    rows->bind(1, held ? std::numeric_limits<int64_t>::min() : from);
    Bytes& stored = row_bytes_;
    std::string_view logged, bytes;
    WriteBack::Slot slot;
    int64_t number = 0;
    while (rows->step()) {
        int64_t seq = rows->integer(0);
        rows->bytes_into(1, stored);
        if (!held) {
            held = still_held(seq, stored, held_row_seq_, held_row_check_);
            if (!held)
                return 0;
            continue;
        }
        next_row_seq_ = std::max(next_row_seq_, seq + 1);
        // What it held is lost, and the rows after it may lie over it: every
        // read the log answers fails, and nothing merges it, until a backup
        // is restored. The key entries read on.
        if (!sound_rows(seq, stored, logged)) {
            rows_logged_.clear();
            ++row_changes_;
            rows_damaged_ = true;
            return 0;
        }
        hold_row(seq, stored, held_row_seq_, held_row_check_);
        row_bytes_stored_ += stored.size();
        for (size_t at = 0; at < logged.size(); ++rows_stored_) {
            (void)read_row(logged, at, slot, number, bytes);
            LoggedRow& row = rows_logged_[slot];
            row_bytes_logged_ += bytes.size() - row.stored.size();
            row.number = slot.table == WriteBack::Table::counts ? row.number + number : number;
            row.stored.assign(bytes);
        }
        ++row_changes_;
    }
    if (rows->error()) {
        rows_loaded_ = false;
        return sql::result_of(rows->error());
    }
    return 0;
}

Result KeyEntries::logged_rows(const LoggedRows*& rows)
{
    TRY(follow_store());
    if (rows_damaged_)
        return damaged_record;
    rows = &rows_logged_;
    return 0;
}

Result KeyEntries::logged_row(const WriteBack::Slot& slot, const LoggedRow*& row)
{
    row = nullptr;
    TRY(follow_store());
    if (rows_damaged_)
        return damaged_record;
    if (rows_logged_.empty())
        return 0;
    auto found = rows_logged_.find(slot);
    if (found != rows_logged_.end())
        row = &found->second;
    return 0;
}

Result KeyEntries::log_rows(std::span<const std::pair<WriteBack::Slot, LoggedRow>> rows)
{
    if (rows.empty())
        return 0;
    TRY(follow_store());
    if (rows_damaged_)
        return damaged_record;
    if (guard_)
        TRY(guard_());
    Bytes& stored = row_bytes_;
    stored.clear();
    for (const auto& [slot, row] : rows)
        put_row(stored, slot, row);
    append_check(stored, stored, row_seed(next_row_seq_));
    sql::Use step(put_rows_);
    step->bind(1, next_row_seq_).bind(2, stored);
    step->step();
    if (step->error())
        return sql::result_of(step->error());
    hold_row(next_row_seq_++, stored, held_row_seq_, held_row_check_);
    ++row_changes_;
    rows_stored_ += rows.size();
    row_bytes_stored_ += stored.size();
    in_hand_ = true;
    for (const auto& [slot, row] : rows) {
        LoggedRow& logged = rows_logged_[slot];
        row_bytes_logged_ += row.stored.size() - logged.stored.size();
        logged.number = slot.table == WriteBack::Table::counts ? logged.number + row.number : row.number;
        logged.stored = row.stored;
    }
    return 0;
}

// How many of `rows`, from the first, one statement can write at once: stock,
// or records of one archive.
size_t KeyEntries::run_at(std::span<const LoggedRows::value_type* const> rows)
{
    const WriteBack::Slot& first = rows.front()->first;
    auto joins = [&](const WriteBack::Slot& slot) {
        return slot.table == first.table && (first.table == WriteBack::Table::stock ||
                                             (first.table == WriteBack::Table::records &&
                                              archive_of_row(slot.first) == archive_of_row(first.first)));
    };
    if (first.table != WriteBack::Table::stock && first.table != WriteBack::Table::records)
        return 1;
    size_t run = 1;
    while (run < std::min(rows.size(), put_run_rows) && joins(rows[run]->first))
        ++run;
    return run;
}

sql::Statement& KeyEntries::prepared(sql::Statement& statement, const std::string& text)
{
    if (!statement)
        statement = sql::Statement(connection(), text.c_str());
    return statement;
}

// One statement, so a failure leaves none of its rows written.
Result KeyEntries::put_run(std::span<const LoggedRows::value_type* const> run)
{
    bool stock = run.front()->first.table == WriteBack::Table::stock;
    sql::Use put(stock
                     ? prepared(stock_put_run_, "INSERT OR REPLACE INTO stock(rid, warehouse, data) VALUES" +
                                                    sql::values_rows(put_run_rows, 3))
                     : records_.put_run(run.front()->first.first));
    for (size_t row = 0; row < run.size(); ++row) {
        auto first = static_cast<int>(row * 3 + 1);
        const auto& [slot, logged] = *run[row];
        put->bind(first, slot.first)
            .bind(first + 1, stock ? slot.second : logged.number)
            .bind(first + 2, logged.stored);
    }
    put->step();
    return sql::result_of(put->error());
}

Result KeyEntries::put_one(const WriteBack::Slot& slot, const LoggedRow& row)
{
    sql::Statement* statement = nullptr;
    switch (slot.table) {
    case WriteBack::Table::records:
        statement = &records_.put(slot.first);
        break;
    case WriteBack::Table::stock:
        statement =
            &prepared(stock_put_, "INSERT OR REPLACE INTO stock(rid, warehouse, data) VALUES(?1, ?2, ?3)");
        break;
    case WriteBack::Table::counts:
        statement = &prepared(count_add_,
                              "INSERT INTO tallies(archive, kind, company, value) VALUES(?1, 1, ?2, ?3) "
                              "ON CONFLICT(archive, kind, company) DO UPDATE SET value=value+excluded.value");
        break;
    case WriteBack::Table::sequences:
        statement =
            &prepared(sequence_set_,
                      "INSERT OR REPLACE INTO tallies(archive, kind, company, value) VALUES(?1, 0, 0, ?2)");
        break;
    }
    sql::Use put(*statement);
    put->bind(1, slot.first);
    if (slot.table == WriteBack::Table::records)
        put->bind(2, row.number).bind(3, row.stored);
    else if (slot.table == WriteBack::Table::stock)
        put->bind(2, slot.second).bind(3, row.stored);
    else if (slot.table == WriteBack::Table::counts)
        put->bind(2, slot.second).bind(3, row.number);
    else
        put->bind(2, row.number);
    put->step();
    return sql::result_of(put->error());
}

// In slot order, so that the rows of one page are written together.
Result KeyEntries::merge_rows()
{
    TRY(follow_store());
    if (rows_damaged_)
        return damaged_record;
    if (rows_logged_.empty())
        return 0;
    sqlite3* c = connection();
    // The rows and their leaving the log go together: a count's change merged
    // twice would count twice.
    if (sqlite3_get_autocommit(c)) {
        if (int began = sqlite3_exec(c, "BEGIN", nullptr, nullptr, nullptr); began != SQLITE_OK)
            return sql::result_of(began);
        Result merged = merge_rows();
        int ended = sqlite3_exec(c, succeeded(merged) ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr);
        if (failed(merged) || ended != SQLITE_OK) {
            if (!sqlite3_get_autocommit(c))
                (void)sqlite3_exec(c, "ROLLBACK", nullptr, nullptr, nullptr);
            rows_loaded_ = false; // read again as the store kept it
        }
        in_hand_ = false; // its transaction ended: other connections' commits are followed again
        return failed(merged) ? merged : sql::result_of(ended);
    }
    if (guard_)
        TRY(guard_());
    std::vector<const LoggedRows::value_type*> rows(rows_logged_.size());
    std::transform(rows_logged_.begin(), rows_logged_.end(), rows.begin(),
                   [](const auto& row) { return &row; });
    for (size_t at = 0, singly_until = 0; at < rows.size();) {
        size_t run = at < singly_until ? 1 : run_at(std::span(rows).subspan(at));
        if (run == put_run_rows) {
            Result written = put_run(std::span(rows).subspan(at, run));
            if (succeeded(written)) {
                at += run;
                continue;
            }
            // A run refused goes again row by row, so that a full disk fails it as one row.
            if (sqlite3_get_autocommit(c))
                return written;
            singly_until = at + run;
        }
        TRY(put_one(rows[at]->first, rows[at]->second));
        ++at;
    }
    sql::Use step(clear_rows_);
    step->step();
    if (step->error())
        return sql::result_of(step->error());
    rows_logged_.clear();
    row_bytes_logged_ = rows_stored_ = row_bytes_stored_ = 0;
    held_row_seq_ = 0;
    ++row_changes_;
    in_hand_ = true;
    return 0;
}

// The stock of 20,000 articles lies on about a thousand pages, and a merge of
// a thousand movements' rows rewrites most of them once: a page or two a
// movement, where each wrote ten. What the log's rows store is what every
// opening reads and checks whole, some 3 ms a megabyte (a connection that
// follows another reads only what each commit added), and what memory holds;
// so it is bounded as it is stored: a slot rewritten at every commit (a
// counter, a balance) adds a stored row each time. A movement's rows take
// some 3 KB; a year's durable entries, whose records are larger, merge sooner.
bool KeyEntries::rows_due() const
{
    constexpr size_t merged_rows = 65536, merged_bytes = 4 << 20;
    return rows_stored_ >= merged_rows || row_bytes_stored_ >= merged_bytes;
}

// Outside a savepoint nothing is undone but the whole transaction, after
// which the log is read again as the store kept it.
void KeyEntries::set(Recent::iterator at, Bytes&& key, std::optional<Bytes>&& data)
{
    bool there = at != recent_.end() && at->first == key;
    if (!savepoints_.empty()) {
        Undo step;
        step.key = key;
        step.was_there = there;
        if (there)
            step.was = std::exchange(at->second, std::move(data));
        undos_.push_back(std::move(step));
    } else if (there) {
        at->second = std::move(data);
    }
    if (!there)
        at = recent_.emplace_hint(at, std::move(key), std::move(data));
    ++generation_;
    in_hand_ = true;
    pending_.push_back(at->first);
}

Result KeyEntries::in_blocks(std::string_view key, bool& there)
{
    // Every key a write adds is asked for: buffers of its own, not two new strings each time.
    Bytes& next = probe_.next;
    next.assign(key).push_back('\0');
    bool found = false;
    TRY(blocks_.last(key, next, found, probe_.last));
    there = found;
    return 0;
}

Result KeyEntries::add(std::string_view key, std::string_view data, Stored stored)
{
    if (direct_)
        return blocks_.add(key, data);
    TRY(follow_store());
    // A visit may hand views of the log's own bytes.
    Bytes own_key(key);
    std::optional<Bytes> own_data(std::in_place, data);
    auto at = recent_.lower_bound(std::string_view(own_key));
    bool there = false;
    if (at != recent_.end() && at->first == own_key)
        there = at->second.has_value();
    else if (stored == Stored::maybe)
        TRY(in_blocks(own_key, there)); // which reads the blocks alone: `at` holds
    if (there)
        return sql::result_of(SQLITE_CONSTRAINT_PRIMARYKEY);
    set(at, std::move(own_key), std::move(own_data));
    return grown();
}

// A transaction that changes more than a merge would take merges, and changes
// the blocks themselves from then on: it rewrites them in batches anyway. What
// the merge changed is written with the rest, not now and again at the commit.
Result KeyEntries::grown()
{
    if (pending_.size() - written_ < 2 * merge_rows_)
        return 0;
    TRY(merge_into_blocks());
    direct_ = true;
    return 0;
}

Result KeyEntries::remove(std::string_view key)
{
    if (direct_)
        return blocks_.remove(key);
    TRY(follow_store());
    Bytes own_key(key);
    auto at = recent_.lower_bound(std::string_view(own_key));
    if (at != recent_.end() && at->first == own_key && !at->second)
        return 0;
    // A removal is logged whether or not the blocks hold the entry: the merge
    // takes out only what is there.
    set(at, std::move(own_key), std::nullopt);
    return grown();
}

Result KeyEntries::remove_range(std::string_view low, std::string_view high)
{
    Bytes own_low(low), own_high(high);
    TRY(merge());
    return blocks_.remove_range(own_low, own_high);
}

Result KeyEntries::apply(std::span<const Change> changes)
{
    TRY(merge());
    return blocks_.apply(changes);
}

Result KeyEntries::last(std::string_view low, std::string_view high, std::optional<Bytes>& key)
{
    bool found = false;
    Bytes last_key;
    Result read = last(low, high, found, last_key);
    key.reset();
    if (found)
        key.emplace(std::move(last_key));
    return read;
}

Result KeyEntries::last(std::string_view low, std::string_view high, bool& found, Bytes& key)
{
    found = false;
    sql::ReadTransaction reading(connection());
    TRY(follow_store());
    Bytes &own_low = probe_.low, &own_high = probe_.high;
    own_low.assign(low);
    own_high.assign(high);
    // The last logged entry that is there.
    bool logged = false;
    for (auto at = recent_.lower_bound(std::string_view(own_high)); at != recent_.begin();) {
        --at;
        if (at->first < std::string_view(own_low))
            break;
        if (at->second) {
            probe_.logged.assign(at->first);
            logged = true;
            break;
        }
    }
    // The blocks' last that the log has not removed.
    Bytes& bound = probe_.next;
    bound.assign(own_high);
    for (;;) {
        bool in_blocks = false;
        TRY(blocks_.last(own_low, bound, in_blocks, key));
        if (!in_blocks)
            break;
        auto at = recent_.find(std::string_view(key));
        if (at == recent_.end() || at->second) {
            found = true;
            break;
        }
        bound = key;
    }
    if (logged && (!found || probe_.logged > key)) {
        key.assign(probe_.logged);
        found = true;
    }
    return 0;
}

// ---- Writing ----------------------------------------------------------------------

Result KeyEntries::write_rows()
{
    if (written_ >= pending_.size())
        return 0;
    if (guard_)
        TRY(guard_());
    // Each key once, as it stands now, in one row: a later change of a key
    // wins at the reading.
    std::vector<std::string_view> keys(pending_.begin() + std::ptrdiff_t(written_), pending_.end());
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    Bytes& stored = row_bytes_;
    stored.clear();
    size_t changes = 0;
    for (std::string_view key : keys) {
        auto at = recent_.find(key);
        if (at == recent_.end())
            continue; // merged meanwhile
        if (changes++ == 0)
            row_first_.assign(key);
        put_change(stored, key, at->second);
    }
    if (changes > 0) {
        append_check(stored, stored, row_seed(next_seq_));
        sql::Use step(put_log_);
        step->bind(1, next_seq_).bind_key(2, row_first_).bind(3, stored);
        step->step();
        if (step->error())
            return sql::result_of(step->error());
        hold_row(next_seq_++, stored, held_seq_, held_check_);
        rows_ += changes;
    }
    written_ = pending_.size();
    return 0;
}

Result KeyEntries::write()
{
    TRY(write_rows());
    if (rows_ >= merge_rows_)
        TRY(merge());
    return blocks_.write();
}

Result KeyEntries::merge()
{
    TRY(merge_into_blocks());
    return blocks_.write();
}

Result KeyEntries::merge_into_blocks()
{
    TRY(follow_store());
    if (recent_.empty() && rows_ == 0)
        return 0;
    std::vector<Change> changes;
    changes.reserve(recent_.size() * 2);
    for (const auto& [key, data] : recent_) {
        // A key logged with data may be in the blocks with other data.
        if (data)
            changes.push_back({key, *data, true, true});
        else
            changes.push_back({key, {}, false});
    }
    TRY(blocks_.apply(changes));
    if (rows_ > 0) {
        if (guard_)
            TRY(guard_());
        sql::Use step(clear_log_);
        step->step();
        if (step->error())
            return sql::result_of(step->error());
    }
    keep_for_undo();
    rows_ = 0;
    held_seq_ = 0;
    return 0;
}

void KeyEntries::keep_for_undo()
{
    if (!savepoints_.empty()) {
        Undo step;
        step.merged = std::make_unique<Recent>(std::move(recent_));
        step.merged_pending = std::move(pending_);
        step.merged_written = written_;
        step.merged_rows = rows_;
        undos_.push_back(std::move(step));
    }
    recent_.clear();
    pending_.clear();
    written_ = 0;
    ++generation_;
}

// ---- Savepoints -------------------------------------------------------------------

void KeyEntries::set_savepoint()
{
    savepoints_.push_back(
        {undos_.size(), pending_.size(), written_, rows_, row_changes_, held_seq_, held_check_});
    blocks_.set_savepoint();
}

void KeyEntries::release_savepoint()
{
    if (!savepoints_.empty())
        savepoints_.pop_back();
    if (savepoints_.empty())
        undos_.clear(); // only the transaction's rollback undoes them now
    blocks_.release_savepoint();
}

void KeyEntries::undo(Undo& step)
{
    ++generation_;
    if (step.merged) {
        direct_ = false; // what was changed directly since is undone by the blocks
        recent_ = std::move(*step.merged);
        pending_ = std::move(step.merged_pending);
        written_ = step.merged_written;
        rows_ = step.merged_rows;
        return;
    }
    if (step.was_there)
        recent_.insert_or_assign(step.key, std::move(step.was));
    else
        recent_.erase(step.key);
}

void KeyEntries::undo_savepoint()
{
    if (savepoints_.empty()) {
        clear();
        return;
    }
    Savepoint mark = savepoints_.back();
    savepoints_.pop_back();
    while (undos_.size() > mark.undos) {
        undo(undos_.back());
        undos_.pop_back();
    }
    // The store undid the rows written since, and the merge's removal of them.
    pending_.resize(std::min(pending_.size(), mark.pending));
    written_ = std::min(written_, mark.written);
    rows_ = mark.rows;
    held_seq_ = mark.held_seq;
    held_check_ = std::move(mark.held_check);
    // The store undid the rows logged or merged since: read again at the next use.
    if (row_changes_ != mark.row_changes)
        rows_loaded_ = false;
    blocks_.undo_savepoint();
}

// The store undid the transaction: its log is read again at the next use.
void KeyEntries::clear()
{
    undos_.clear();
    pending_.clear();
    written_ = 0;
    savepoints_.clear();
    recent_.clear();
    ++generation_;
    loaded_ = rows_loaded_ = in_hand_ = direct_ = false;
    blocks_.clear();
}

void KeyEntries::ended()
{
    in_hand_ = direct_ = false;
    undos_.clear();
    pending_.clear();
    written_ = 0;
    savepoints_.clear();
    blocks_.ended();
}

// ---- Damage -----------------------------------------------------------------------

Result KeyEntries::pack_earlier_log(sqlite3* connection)
{
    Bytes packed_changes, first;
    std::vector<int64_t> sound;
    int64_t last_seq = 0;
    {
        sql::Statement all(connection, "SELECT seq, k, data FROM entry_log ORDER BY seq");
        Bytes key, stored;
        std::string_view bytes;
        while (all.step()) {
            last_seq = all.integer(0);
            all.bytes_into(1, key);
            all.bytes_into(2, stored);
            // The earlier row: whether the entry is there, its data, then the check of both and the key.
            if (!without_check(stored, bytes, check_of(key)) || bytes.empty() ||
                (bytes[0] != char(Logged::added) && bytes[0] != char(Logged::removed)))
                continue;
            if (sound.empty())
                first = key;
            sound.push_back(last_seq);
            // Each change in the order logged, so that a later one of a key still wins.
            put_change(packed_changes, key,
                       bytes[0] == char(Logged::added) ? std::optional<Bytes>(Bytes(bytes.substr(1)))
                                                       : std::nullopt);
        }
        if (all.error())
            return sql::result_of(all.error());
    }
    if (sound.empty())
        return 0;
    sql::Statement erase(connection, "DELETE FROM entry_log WHERE seq=?1");
    for (int64_t seq : sound) {
        sql::Use one(erase);
        one->bind(1, seq).step();
        if (one->error())
            return sql::result_of(one->error());
    }
    append_check(packed_changes, packed_changes, row_seed(last_seq + 1));
    sql::Statement put(connection, "INSERT INTO entry_log(seq, k, data) VALUES(?1, ?2, ?3)");
    put.bind(1, last_seq + 1).bind_key(2, first).bind(3, packed_changes).step();
    return sql::result_of(put.error());
}

Result KeyEntries::drop_damaged(size_t& dropped)
{
    TRY(blocks_.drop_damaged(dropped));
    TRY(write_rows());
    std::vector<int64_t> damaged;
    {
        sql::Statement all(connection(), "SELECT seq, data FROM entry_log");
        Bytes stored;
        std::string_view changes;
        while (all.step()) {
            all.bytes_into(1, stored);
            if (!sound_row(all.integer(0), stored, changes))
                damaged.push_back(all.integer(0));
        }
        if (all.error())
            return sql::result_of(all.error());
    }
    sql::Statement erase(connection(), "DELETE FROM entry_log WHERE seq=?1");
    for (int64_t seq : damaged) {
        sql::Use one(erase);
        one->bind(1, seq).step();
        if (one->error())
            return sql::result_of(one->error());
    }
    dropped += damaged.size();
    // Read again from what is left, as a merge would be undone should the
    // savepoint around it be.
    keep_for_undo();
    TRY(load());
    return merge();
}

} // namespace velto::db
