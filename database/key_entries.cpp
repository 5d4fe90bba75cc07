#include "database/key_entries.h"

#include "database/log_rows.h"
#include "database/packed_entries.h"
#include "database/results.h"
#include "database/stored_check.h"

#include <algorithm>
#include <limits>
#include <sqlite3.h>
#include <utility>

namespace velto::db {

using namespace log_rows;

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
