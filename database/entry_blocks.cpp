#include "database/entry_blocks.h"

#include "database/packed_entries.h"
#include "database/results.h"
#include "database/stored_check.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <sqlite3.h>
#include <utility>

namespace velto::db {

using namespace packed;

namespace {

// The undo notes' room kept from one transaction to the next, and the images'.
constexpr size_t kept_undos = 1024, kept_undo_bytes = 64 * 1024, kept_images = 64;

} // namespace

EntryBlocks::EntryBlocks(sqlite3* connection, bool keeps, size_t budget)
    : connection_(connection), keeps_(keeps), budget_(budget),
      at_or_below_(connection,
                   "SELECT k, data, rowid FROM entries WHERE k<=CAST(?1 AS TEXT) ORDER BY k DESC LIMIT 1"),
      after_(connection, "SELECT k, data, rowid FROM entries WHERE k>CAST(?1 AS TEXT) ORDER BY k LIMIT 1"),
      before_(connection,
              "SELECT k, data, rowid FROM entries WHERE k<CAST(?1 AS TEXT) ORDER BY k DESC LIMIT 1"),
      next_first_(connection, "SELECT k FROM entries WHERE k>CAST(?1 AS TEXT) ORDER BY k LIMIT 1"),
      put_(connection, "INSERT OR REPLACE INTO entries(k, data) VALUES(?1, ?2)"),
      update_(connection, "UPDATE entries SET data=?2 WHERE k=CAST(?1 AS TEXT)"),
      update_row_(connection, "UPDATE entries SET data=?2 WHERE rowid=?3 AND k=CAST(?1 AS TEXT)"),
      erase_(connection, "DELETE FROM entries WHERE k=CAST(?1 AS TEXT)"),
      erase_range_(connection, "DELETE FROM entries WHERE k>=CAST(?1 AS TEXT) AND k<CAST(?2 AS TEXT)"),
      data_version_(connection, "PRAGMA data_version"),
      following_(connection, "SELECT k, data, rowid FROM entries WHERE k>CAST(?1 AS TEXT) ORDER BY k")
{}

// The version moves only with the commits of other connections, which cannot
// commit while this one writes: it is asked once in a write transaction, once
// a call outside one, and at every read outside a call.
Result EntryBlocks::check_store()
{
    // Asked in this call, writing: whether it still writes makes no difference.
    uint32_t call = savepoint_serial();
    if (call != 0 && call == asked_in_ && asked_writing_)
        return 0;
    bool writing = sqlite3_txn_state(connection_, "main") == SQLITE_TXN_WRITE;
    if (writing && asked_writing_) {
        asked_in_ = call;
        return 0;
    }
    if (!writing && call != 0 && call == asked_in_)
        return 0;
    if (!blocks_.empty()) {
        int64_t version = held_version_.value_or(-1);
        if (!held_version_) {
            sql::Use ask(data_version_);
            bool answered = ask->step();
            if (ask->error())
                return sql::result_of(ask->error()); // asked again next time
            version = answered ? ask->integer(0) : -1;
        }
        if (version != store_version_)
            forget_unchanged();
        store_version_ = version;
    }
    asked_in_ = call;
    asked_writing_ = writing;
    return 0;
}

// ---- Changes --------------------------------------------------------------------

Result EntryBlocks::before_change()
{
    TRY(check_store());
    return blocks_.size() > budget_ ? make_room() : Result{0};
}

// A quarter of the blocks go at a time, those changed written first: those
// only read, then those a split left on the side its list has left, which a
// load mostly changes no more, then the rest, each the least lately used
// first. A long transaction that keeps every list's last block writes each
// block once. The hot ones (a party's list, an account's last rows, an open
// item's balance key) stay, changed or not, from one transaction to the next,
// until the store says another connection wrote it (check_store).
Result EntryBlocks::make_room()
{
    // One walk of the map: the second goes through its blocks in the same order.
    in_order_.clear();
    stamps_.clear();
    for (auto block = blocks_.begin(); block != blocks_.end(); ++block) {
        in_order_.push_back(block);
        stamps_.push_back(eviction_order(block->second));
    }
    auto coldest = stamps_.begin() + static_cast<ptrdiff_t>(stamps_.size() / 4);
    std::nth_element(stamps_.begin(), coldest, stamps_.end());
    uint64_t cold = *coldest;
    erased();
    // Until every cold one is written, the changed ones are found as before.
    still_dirty_.clear();
    for (Blocks::iterator block : in_order_) {
        if (eviction_order(block->second) > cold) {
            if (block->second.changed)
                still_dirty_.push_back(block->first);
            continue;
        }
        if (block->second.changed)
            TRY(write_one(block));
        blocks_.erase(block);
    }
    std::swap(dirty_, still_dirty_);
    return 0;
}

Result EntryBlocks::add(std::string_view key, std::string_view data)
{
    if (may_hand_kept()) {
        key = changing_key_.assign(key);
        data = changing_data_.assign(data);
    }
    Blocks::iterator block;
    TRY(block_for_change(key, block));
    if (block == blocks_.end())
        TRY(new_block(block));
    Block& kept = block->second;
    Place place = place_in(kept, key);
    if (place.damaged)
        return refuse_damaged(block->first);
    if (place.there)
        return sql::result_of(SQLITE_CONSTRAINT_PRIMARYKEY);
    bool at_end = place.at == kept.packed.size();
    put_one(room_at(kept, place, entry_size(key, data)), key, data);
    note(Undo::Kind::added, key);
    mark_changed(block);
    if (kept.packed.size() > block_room)
        if (auto right = split(block, at_end); right != blocks_.end()) {
            Blocks::iterator holder = key < right->first ? block : right;
            // A large entry among others may leave one side too large still:
            // a second cut gives it a block of its own.
            if (Blocks::iterator over = kept.packed.size() > block_room ? block : right;
                over->second.packed.size() > block_room && split(over, false) != blocks_.end())
                holder = holding(key);
            // The list's next keys mostly follow this one, wherever it now lies.
            hint_at(key, holder);
            // The side the list has left: a load changes it no more.
            (holder == block ? right : block)->second.settled = true;
        }
    return write_through();
}

Result EntryBlocks::remove(std::string_view key)
{
    key = changing_key_.assign(key);
    Blocks::iterator block;
    TRY(block_for_change(key, block));
    if (block == blocks_.end())
        return 0;
    Block& kept = block->second;
    Place place = place_in(kept, key);
    if (place.damaged)
        return refuse_damaged(block->first);
    if (!place.there)
        return 0;
    if (!savepoints_.empty())
        next_undo(Undo::Kind::removed, entry_at(kept.packed, place.at));
    erase_at(kept, place);
    mark_changed(block);
    if (kept.packed.empty() && !block->first.empty())
        TRY(unlink(block));
    return write_through();
}

Result EntryBlocks::unlink(Blocks::iterator block)
{
    Blocks::iterator before;
    TRY(block_before(block, before));
    // Its row goes now: a block split off later may take the same first.
    if (block->second.stored) {
        if (guard_)
            TRY(guard_());
        int64_t row = 0;
        TRY(write_block(block->first, nullptr, true, row));
    }
    image(before);
    before->second.next = block->second.next;
    reach_by_link(before->second);
    mark_changed(before);
    image(block);
    if (block->second.changed)
        --changed_blocks_;
    blocks_.erase(block);
    erased();
    return 0;
}

Result EntryBlocks::block_before(Blocks::iterator block, Blocks::iterator& out)
{
    auto kept = block == blocks_.begin() ? blocks_.end() : std::prev(block);
    if (kept != blocks_.end() && kept->second.next == block->first) {
        out = used(kept);
        return 0;
    }
    Row& row = row_;
    TRY(read_row(before_, block->first, row, Side::below));
    // A kept block between the two would link to it.
    if (!row.found || row.next != block->first || (kept != blocks_.end() && row.first <= kept->first))
        return refuse_damaged(block->first);
    out = keep_stored(row, false);
    return 0;
}

void EntryBlocks::reach_by_link(Block& block)
{
    block.limit = block.next;
    block.reach = block.next.empty() ? Reach::to_end : Reach::to_limit;
}

// The store deletes the rows that begin within the range; the block before it
// and the last one within it keep what lies outside, and the one before links
// to what is left after it.
Result EntryBlocks::remove_range(std::string_view low, std::string_view high)
{
    TRY(write());
    blocks_.clear(); // all written: the store's rows say it all
    erased();
    Row& row = row_;
    TRY(read_row(before_, high, row, Side::below));
    bool within = row.found && row.first >= low;
    Bytes after; // the first the range's blocks give way to
    if (within) {
        after.assign(row.next);
        keep_outside(row.packed, low, high);
        std::string_view kept_first, data;
        size_t at = 0;
        // The block of the empty first stays, emptied or not.
        if (read_one(row.packed, at, kept_first, data) || low.empty()) {
            Bytes first(low.empty() ? std::string_view() : kept_first); // before the bytes it lies in move
            Block block;
            block.packed = std::move(row.packed);
            block.changed = true;
            block.next = std::exchange(after, first);
            reach_by_link(block);
            note(Undo::Kind::created, first);
            now_changed(first);
            blocks_.emplace(First(std::move(first)), std::move(block));
        }
    }
    if (guard_)
        TRY(guard_());
    {
        sql::Use erase(erase_range_);
        key_.assign(low);
        erase->bind_key(1, key_).bind_key(2, Bytes(high)).step();
        if (erase->error())
            return sql::result_of(erase->error());
    }
    if (low.empty())
        return 0;
    TRY(read_row(at_or_below_, low, row, Side::at_or_below));
    if (!row.found)
        return 0;
    if (!within && !row.next.empty() && row.next <= low)
        return refuse_damaged(row.next);
    Blocks::iterator block = keep_stored(row, false);
    image(block);
    keep_outside(block->second.packed, low, high);
    block->second.indexed = false;
    if (within)
        block->second.next = after;
    reach_by_link(block->second);
    mark_changed(block);
    if (block->second.packed.empty() && !block->first.empty())
        TRY(unlink(block));
    return 0;
}

// What lies past damaged bytes goes too.
void EntryBlocks::keep_outside(Bytes& packed, std::string_view low, std::string_view high)
{
    Bytes kept;
    for (size_t at = 0; at < packed.size();) {
        size_t start = at;
        std::string_view key, data;
        if (!read_one(packed, at, key, data))
            break;
        if (key < low || key >= high)
            kept.append(packed, start, at - start);
    }
    packed = std::move(kept);
}

// ---- Batches ----------------------------------------------------------------------

Result EntryBlocks::apply(std::span<const Change> changes)
{
    // Inside a savepoint each change notes its own undo.
    if (!savepoints_.empty()) {
        for (const Change& change : changes)
            TRY(apply_one(change));
        return 0;
    }
    for (size_t at = 0; at < changes.size();) {
        const Change& change = changes[at];
        Blocks::iterator block;
        TRY(block_for_change(change.key, block));
        if (block == blocks_.end() && !change.added) {
            ++at; // an empty store: nothing to remove
            continue;
        }
        if (block == blocks_.end())
            TRY(new_block(block));
        size_t taken = 0;
        TRY(merge_into(block, changes.subspan(at), taken));
        // A block that the change's key lies past: the change goes alone.
        if (taken == 0) {
            TRY(apply_one(change));
            taken = 1;
        }
        at += taken;
    }
    return write_through();
}

Result EntryBlocks::apply_one(const Change& change)
{
    if (!change.added || change.replaces)
        TRY(remove(change.key));
    return change.added ? add(change.key, change.data) : Result{0};
}

Result EntryBlocks::merge_into(Blocks::iterator block, std::span<const Change> changes, size_t& taken)
{
    Block& kept = block->second;
    std::string_view packed = kept.packed, next = kept.next;
    Bytes& merged = merged_;
    merged.clear();
    // The stored entry not yet taken: it begins at `start`, and `at` lies past it.
    size_t start = 0, at = 0;
    std::string_view listed, listed_data;
    bool more = false;
    auto step = [&] {
        start = at;
        more = at < packed.size();
        return !more || read_one(packed, at, listed, listed_data);
    };
    if (!step())
        return refuse_damaged(block->first);
    // The last entry the batch put, which a later removal of its key takes out.
    size_t put_at = 0;
    std::string_view put_key;
    bool changed = false;
    size_t n = 0;
    for (; n < changes.size() && (next.empty() || changes[n].key < next); ++n) {
        const Change& change = changes[n];
        while (more && listed < change.key) {
            merged.append(packed, start, at - start);
            if (!step())
                return refuse_damaged(block->first);
        }
        bool stored = more && listed == change.key;
        bool put = !put_key.empty() && put_key == change.key;
        if (change.added) {
            if (change.replaces && put) {
                merged.resize(put_at);
            } else if (change.replaces && stored) {
                if (!step())
                    return refuse_damaged(block->first);
            } else if (stored || put) {
                return sql::result_of(SQLITE_CONSTRAINT_PRIMARYKEY);
            }
            put_at = merged.size();
            merged.resize(put_at + entry_size(change.key, change.data));
            put_one(merged.data() + put_at, change.key, change.data);
            put_key = change.key;
            changed = true;
        } else if (put) {
            merged.resize(put_at);
            put_key = {};
        } else if (stored) {
            if (!step())
                return refuse_damaged(block->first);
            changed = true;
        }
    }
    taken = n;
    if (!changed)
        return 0;
    // What lies after the last change is read too: damaged bytes fail here as an add's search would.
    while (more) {
        merged.append(packed, start, at - start);
        if (!step())
            return refuse_damaged(block->first);
    }
    image(block);
    if (merged.size() > block_room)
        cut_full(block, merged);
    else
        kept.packed.assign(merged);
    kept.starts.clear();
    kept.indexed = false;
    kept.placed = 0;
    mark_changed(block);
    if (kept.packed.empty() && !block->first.empty())
        TRY(unlink(block));
    return 0;
}

void EntryBlocks::cut_full(Blocks::iterator block, const Bytes& packed)
{
    Block& left = block->second;
    // Where each block after the first begins: each holds as many entries as fit,
    // and at least one.
    std::vector<size_t> cuts;
    for (size_t at = 0, begun = 0; at < packed.size();) {
        size_t start = at;
        std::string_view key, data;
        if (!read_one(packed, at, key, data))
            break; // the merge read every entry
        if (at - begun > block_room && start > begun) {
            cuts.push_back(start);
            begun = start;
        }
    }
    if (cuts.empty()) {
        left.packed.assign(packed); // one entry, larger than a block
        return;
    }
    auto hint = std::next(block);
    for (size_t n = cuts.size(); n-- > 0;) {
        size_t end = n + 1 < cuts.size() ? cuts[n + 1] : packed.size();
        Bytes first(key_at(packed, cuts[n]));
        Block right;
        right.packed.assign(packed, cuts[n], end - cuts[n]);
        right.next = n + 1 < cuts.size() ? Bytes(hint->first) : std::move(left.next);
        reach_by_link(right);
        right.changed = true;
        right.settled = n + 1 < cuts.size();
        right.used = left.used;
        note(Undo::Kind::split, first);
        now_changed(first);
        hint = blocks_.emplace_hint(hint, First(std::move(first)), std::move(right));
    }
    left.next = hint->first;
    reach_by_link(left);
    left.packed.assign(packed, 0, cuts.front());
    ++left.splits;
    ++split_stamp_;
    erased();
}

Result EntryBlocks::write_through()
{
    return keeps_ ? Result{0} : write();
}

Result EntryBlocks::block_for_change(std::string_view key, Blocks::iterator& out)
{
    TRY(before_change());
    bool holds_key = false;
    auto kept = kept_holding(key, holds_key);
    if (holds_key) {
        out = used(kept);
        return 0;
    }
    Row& row = row_;
    TRY(read_row(at_or_below_, key, row, Side::at_or_below));
    if (kept != blocks_.end() && (!row.found || row.first <= kept->first)) {
        // Met again: from now on it is known where it ends. A block a read
        // kept counts as met at its first change only.
        if (kept->second.reach == Reach::unknown && !std::exchange(kept->second.read, false))
            TRY(set_reach(kept->second, kept->first, std::next(kept)));
        out = used(kept);
        return 0;
    }
    if (!row.found) {
        out = blocks_.end();
        return 0;
    }
    if (!row.next.empty() && row.next <= key_)
        return refuse_damaged(row.next);
    out = keep_stored(row, false);
    return 0;
}

EntryBlocks::Blocks::iterator EntryBlocks::keep_stored(Row& row, bool read)
{
    Block block;
    block.packed = std::move(row.packed);
    block.next = std::move(row.stored_next);
    reach_by_link(block);
    block.stored = true;
    block.row = row.row;
    block.read = read;
    auto above = blocks_.upper_bound(Probe(row.first)); // before the first's bytes move
    return used(blocks_.emplace_hint(above, First(std::move(row.stored_first)), std::move(block)));
}

void EntryBlocks::keep_copy(const Row& row)
{
    Block block;
    block.packed.assign(row.entries);
    block.next.assign(row.next);
    reach_by_link(block);
    block.stored = true;
    block.row = row.row;
    block.read = true;
    used(blocks_.emplace_hint(blocks_.upper_bound(Probe(row.first)), First(row.first), std::move(block)));
}

// Where some block lies above the key and none below it, the block of the
// empty first is missing.
Result EntryBlocks::new_block(Blocks::iterator& out)
{
    Block block;
    TRY(set_reach(block, {}, blocks_.begin()));
    if (!blocks_.empty())
        return refuse_damaged(blocks_.begin()->first);
    if (block.reach != Reach::to_end)
        return refuse_damaged(block.limit);
    note(Undo::Kind::created, {});
    out = used(blocks_.emplace(First(std::string_view()), std::move(block)).first);
    return 0;
}

// A block's reach: up to the next kept block or the next stored one, whichever
// comes first.
Result EntryBlocks::set_reach(Block& block, std::string_view first, Blocks::const_iterator next_kept)
{
    sql::Use next(next_first_);
    next->bind_key(1, Bytes(first));
    bool stored = next->step();
    if (next->error())
        return sql::result_of(next->error());
    if (stored)
        next->bytes_into(0, block.limit);
    if (next_kept != blocks_.end() && (!stored || next_kept->first < block.limit)) {
        block.limit = next_kept->first;
        stored = true;
    }
    block.reach = stored ? Reach::to_limit : Reach::to_end;
    return 0;
}

// The index of the first entry that a full block gives the block split off.
// Entries added in order fill a block and start the next. One that goes on a
// run of keys that begin alike (a party's or an account's, ids rising), with
// another run after it, ends the block it was added to, so that the run's next
// entries fill a block of their own, where halves would leave both half empty.
// Others split it in halves. The add has indexed the block and placed its entry.
size_t EntryBlocks::cut_of(const Block& block, bool at_end)
{
    const std::vector<uint32_t>& starts = block.starts;
    if (at_end)
        return starts.size() - 1;
    size_t added = block.placed;
    if (added > 0 && added + 1 < starts.size() && starts[added + 1] <= block_room) {
        auto shared = [&](size_t a, size_t b) {
            std::string_view one = key_at(block.packed, starts[a]), other = key_at(block.packed, starts[b]);
            return std::mismatch(one.begin(), one.end(), other.begin(), other.end()).first - one.begin();
        };
        if (shared(added - 1, added) > shared(added, added + 1))
            return added + 1;
    }
    // A list that grows at its end, a little out of order there (an entry's
    // rows), keeps the block full and its tail apart.
    if (added > 0 && added < starts.size() && block.packed.size() - starts[added] <= block_room / 4)
        return added;
    // Of the cuts either side of the half, the one that leaves the larger side
    // smaller: where one entry is most of the block, it goes alone.
    size_t size = block.packed.size();
    auto half = static_cast<uint32_t>(size / 2);
    auto cut = static_cast<size_t>(std::lower_bound(starts.begin() + 1, starts.end(), half) - starts.begin());
    auto larger = [&](size_t at) { return std::max<size_t>(starts[at], size - starts[at]); };
    if (cut == starts.size() || (cut > 1 && larger(cut - 1) < larger(cut)))
        --cut;
    return cut;
}

// The add has indexed the block.
EntryBlocks::Blocks::iterator EntryBlocks::split(Blocks::iterator block, bool at_end)
{
    Block& left = block->second;
    std::vector<uint32_t>& starts = left.starts;
    if (!left.indexed || starts.size() < 2)
        return blocks_.end(); // one entry, larger than a block
    auto first_right = starts.begin() + static_cast<ptrdiff_t>(cut_of(left, at_end));
    if (first_right == starts.end())
        return blocks_.end();
    uint32_t cut = *first_right;
    Bytes first(key_at(left.packed, cut)); // before the bytes it lies in are cut
    Block right;
    right.packed.reserve(split_room);
    right.packed.assign(left.packed, cut);
    right.starts.reserve(static_cast<size_t>(starts.end() - first_right));
    for (auto start = first_right; start != starts.end(); ++start)
        right.starts.push_back(*start - cut);
    right.indexed = true;
    auto moved = static_cast<uint32_t>(first_right - starts.begin());
    right.placed = left.placed >= moved ? left.placed - moved : 0;
    starts.erase(first_right, starts.end());
    right.limit = std::move(left.limit);
    right.reach = left.reach;
    right.changed = true;
    right.used = left.used;
    left.packed.resize(cut);
    right.next = std::move(left.next);
    left.next = first;
    left.limit = first;
    left.reach = Reach::to_limit;
    ++left.splits;
    ++split_stamp_;
    note(Undo::Kind::split, first);
    now_changed(first);
    return blocks_.emplace_hint(std::next(block), First(std::move(first)), std::move(right));
}

void EntryBlocks::mark_changed(Blocks::iterator block)
{
    ++changes_;
    block->second.settled = false;
    if (!block->second.changed) {
        note(Undo::Kind::marked, block->first);
        now_changed(block->first);
    }
    block->second.changed = true;
}

void EntryBlocks::now_changed(std::string_view first)
{
    ++changed_blocks_;
    dirty_.emplace_back(first);
}

// ---- Writing ----------------------------------------------------------------------

Result EntryBlocks::write()
{
    if (changed_blocks_ == 0)
        return 0;
    // In order, each once: some named there were written or dropped since.
    std::sort(dirty_.begin(), dirty_.end());
    dirty_.erase(std::unique(dirty_.begin(), dirty_.end()), dirty_.end());
    for (const Bytes& first : dirty_) {
        auto block = blocks_.find(Probe(first));
        if (block == blocks_.end() || !block->second.changed)
            continue;
        TRY(write_one(block));
        if (block->second.packed.empty() && !block->first.empty()) {
            erased();
            blocks_.erase(block);
        }
    }
    dirty_.clear();
    return 0;
}

// Written, the block is as the store holds it; an empty one is no longer stored.
Result EntryBlocks::write_one(Blocks::iterator block)
{
    if (guard_)
        TRY(guard_());
    Block& kept = block->second;
    image(block);
    bool gone = kept.packed.empty() && !block->first.empty();
    if (gone ? kept.stored : true)
        TRY(write_block(block->first, gone ? nullptr : &kept, kept.stored, kept.row));
    --changed_blocks_;
    kept.changed = false;
    kept.stored = !gone;
    return 0;
}

// A stored block is updated where it lies, found by its row's id when that is
// known and the row still holds its first, else by the first; should its row be
// missing, it is put.
Result EntryBlocks::write_block(const Bytes& first, const Block* block, bool stored, int64_t& row)
{
    bool by_row = block && stored && row != 0;
    sql::Statement& statement = !block ? erase_ : by_row ? update_row_ : stored ? update_ : put_;
    if (block) {
        stored_.assign(block->packed);
        put_link(stored_, block->next);
        append_check(stored_, stored_, check_of(first));
    }
    {
        sql::Use step(statement);
        step->bind_key(1, first);
        if (block)
            step->bind(2, stored_);
        if (by_row)
            step->bind(3, row);
        step->step();
        if (step->error())
            return sql::result_of(step->error());
    }
    bool missed = (&statement == &update_row_ || &statement == &update_) && sqlite3_changes(connection_) == 0;
    if (missed) {
        row = 0;
        return write_block(first, block, &statement == &update_row_, row);
    }
    if (&statement == &put_)
        row = sqlite3_last_insert_rowid(connection_);
    return 0;
}

// ---- Savepoints -------------------------------------------------------------------

void EntryBlocks::next_undo(Undo::Kind kind, std::string_view bytes)
{
    undos_.push_back({kind, static_cast<uint32_t>(undo_bytes_.size()), static_cast<uint32_t>(bytes.size())});
    undo_bytes_.append(bytes);
}

// The slot keeps the room of the image it last held.
EntryBlocks::Block& EntryBlocks::next_image(std::string_view first)
{
    next_undo(Undo::Kind::image, first);
    if (images_used_ == images_.size())
        images_.emplace_back();
    return images_[images_used_++];
}

void EntryBlocks::image(Blocks::iterator block)
{
    if (!savepoints_.empty())
        next_image(block->first) = block->second;
}

void EntryBlocks::set_savepoint()
{
    savepoints_.push_back({undos_.size(), ++serial_});
}

void EntryBlocks::release_savepoint()
{
    if (savepoints_.empty())
        return;
    savepoints_.pop_back();
    // Beneath the last savepoint lies only the transaction, which undoes all or nothing.
    if (savepoints_.empty())
        forget_undos();
}

void EntryBlocks::undo_savepoint()
{
    stop_following();
    if (savepoints_.empty())
        return;
    for (size_t start = savepoints_.back().undos; undos_.size() > start;) {
        undo(undos_.back());
        undo_bytes_.resize(undos_.back().at);
        undos_.pop_back();
    }
    // The store's undo may bring back rows a block kept meanwhile had reached over.
    for (auto& [first, block] : blocks_)
        block.reach = Reach::unknown;
    erased();
    savepoints_.pop_back();
    if (savepoints_.empty())
        forget_undos();
}

// A block a later change wrote and dropped is back by now, put back by the
// image its write noted.
void EntryBlocks::undo(const Undo& step)
{
    ++changes_;
    std::string_view bytes = bytes_of(step);
    if (step.kind == Undo::Kind::added || step.kind == Undo::Kind::removed) {
        std::string_view key = step.kind == Undo::Kind::added ? bytes : key_at(bytes, 0);
        auto block = holding(key);
        if (block == blocks_.end())
            return;
        Place place = place_in(block->second, key);
        if (place.damaged || place.there != (step.kind == Undo::Kind::added))
            return;
        if (place.there)
            erase_at(block->second, place);
        else
            insert_at(block->second, place, bytes);
        return;
    }
    auto block = blocks_.find(Probe(bytes));
    if (step.kind == Undo::Kind::image) {
        if (block == blocks_.end())
            block = blocks_.emplace(First(bytes), Block{}).first;
        else if (block->second.changed)
            --changed_blocks_;
        std::swap(block->second, images_[--images_used_]);
        if (block->second.changed)
            now_changed(block->first);
        return;
    }
    if (block == blocks_.end())
        return;
    if (step.kind == Undo::Kind::split) {
        merge_into_previous(block);
        return;
    }
    if (block->second.changed)
        --changed_blocks_;
    block->second.changed = false;
    if (step.kind == Undo::Kind::created)
        blocks_.erase(block);
}

// The block split off goes back to the end of the one it came from.
void EntryBlocks::merge_into_previous(Blocks::iterator right)
{
    if (right == blocks_.begin())
        return;
    Block& left = std::prev(right)->second;
    Block& gone = right->second;
    auto offset = static_cast<uint32_t>(left.packed.size());
    left.packed.append(gone.packed);
    if (left.indexed && gone.indexed)
        for (uint32_t start : gone.starts)
            left.starts.push_back(start + offset);
    else
        left.indexed = false;
    left.limit = std::move(gone.limit);
    left.next = std::move(gone.next);
    left.reach = gone.reach;
    if (gone.changed)
        --changed_blocks_;
    blocks_.erase(right);
}

void EntryBlocks::forget_undos()
{
    undos_.clear();
    undo_bytes_.clear();
    images_used_ = 0;
    // What a long savepoint grew goes.
    if (undos_.capacity() > kept_undos)
        std::vector<Undo>().swap(undos_);
    if (undo_bytes_.capacity() > kept_undo_bytes)
        Bytes().swap(undo_bytes_);
    if (images_.size() > kept_images)
        images_.resize(kept_images);
}

void EntryBlocks::forget_unchanged()
{
    erased();
    std::erase_if(blocks_, [](const auto& block) { return !block.second.changed; });
}

void EntryBlocks::clear()
{
    stop_following();
    asked_writing_ = false;
    erased();
    blocks_.clear();
    changed_blocks_ = 0;
    dirty_.clear();
    savepoints_.clear();
    forget_undos();
}

// ---- Reading ----------------------------------------------------------------------

Result EntryBlocks::seek(std::string_view low, Cursor& cursor)
{
    cursor_given_ = cursor_given_ || !walking_;
    TRY(check_store());
    cursor.blocks_ = this;
    cursor.resume_.assign(low);
    cursor.resumes_after_ = false;
    return cursor.seek();
}

// At the entry to resume from, in the block that holds it now.
Result EntryBlocks::Cursor::seek()
{
    at_ = 0;
    changes_ = blocks_->changes_;
    place_.generation = 0;
    gave_ = resumes_after_;
    previous_ = resume_;
    TRY(blocks_->read_holding(resume_, row_));
    // The writer keeps a copy of the block a walk begins in: a list is mostly
    // looked into just before it gains an entry. The walk goes on in its own
    // bytes, which a visit's changes leave as they were given.
    if (blocks_->keeps_ && row_.found && !row_.kept && blocks_->blocks_.size() < blocks_->budget_)
        blocks_->keep_copy(row_);
    // Every block begins above it: the block of the empty first is missing,
    // or the store's index skips it.
    if (!row_.found) {
        TRY(blocks_->read_after({}, row_));
        return row_.found ? blocks_->refuse_damaged(row_.first) : Result{0};
    }
    bool there = false;
    if (row_.kept) {
        Place place = blocks_->place_in(*row_.kept, resume_);
        if (place.damaged)
            return blocks_->refuse_damaged(row_.first);
        at_ = place.at;
        there = place.there;
    } else {
        at_ = position_of(row_.entries, resume_, there);
        if (at_ == damaged)
            return blocks_->refuse_damaged(row_.first);
    }
    if (there && resumes_after_) {
        std::string_view key, data;
        if (!read_one(row_.entries, at_, key, data))
            return blocks_->refuse_damaged(row_.first);
    }
    return 0;
}

Result EntryBlocks::Cursor::next(bool& found, std::string_view& key, std::string_view& data)
{
    for (;;) {
        found = false;
        // A kept block read where it lies may have changed since the last entry.
        if (row_.found && row_.kept && changes_ != blocks_->changes_)
            TRY(seek());
        if (!row_.found)
            return 0;
        if (at_ < row_.entries.size()) {
            // Past the first entry given from a block, each lies above the one before, and so above its
            // first.
            bool begins = at_ == 0 || !gave_;
            if (!read_one(row_.entries, at_, key, data) || (begins && key < row_.first) ||
                (gave_ && key <= previous_))
                return blocks_->refuse_damaged(row_.first);
            previous_ = key;
            gave_ = true;
            if (row_.kept) {
                resume_.assign(key);
                resumes_after_ = true;
            }
            found = true;
            return 0;
        }
        at_ = 0;
        changes_ = blocks_->changes_;
        if (gave_ && previous_.data() != previous_kept_.data())
            previous_ = previous_kept_.assign(previous_);
        expected_.assign(row_.next);
        TRY(blocks_->read_after(row_.first, row_, &place_));
        // The block the one before links to, or none after the last: the
        // store's index may skip a sound block.
        if (row_.found ? row_.first != expected_ : !expected_.empty())
            return blocks_->refuse_damaged(expected_.empty() ? row_.first : std::string_view(expected_));
    }
}

Result EntryBlocks::last(std::string_view low, std::string_view high, std::optional<Bytes>& key)
{
    bool found = false;
    Bytes last_key;
    Result read = last(low, high, found, last_key);
    key.reset();
    if (found)
        key.emplace(std::move(last_key));
    return read;
}

Result EntryBlocks::last(std::string_view low, std::string_view high, bool& found, Bytes& key)
{
    found = false;
    sql::ReadTransaction reading(connection_);
    TRY(check_store());
    Row& row = row_;
    TRY(read_holding(high, row, keeps_));
    while (row.found) {
        std::optional<std::string_view> below; // the last entry below `high`
        TRY(last_below(row, high, below));
        if (below) {
            if (*below >= low) {
                key.assign(*below);
                found = true;
            }
            return 0;
        }
        if (row.first <= low)
            return 0;
        link_.assign(row.first);
        TRY(read_before(row.first, row));
        if (!row.found || row.next != link_)
            return refuse_damaged(link_);
    }
    return 0;
}

// A kept block is searched by halves, a stored one read from its first entry.
Result EntryBlocks::last_below(Row& row, std::string_view high, std::optional<std::string_view>& below)
{
    if (row.kept) {
        Place place = place_in(*row.kept, high);
        if (place.damaged)
            return refuse_damaged(row.first);
        if (place.index > 0)
            below = key_at(row.entries, row.kept->starts[place.index - 1]);
        return 0;
    }
    for (size_t at = 0; at < row.entries.size();) {
        std::string_view listed, data;
        if (!read_one(row.entries, at, listed, data))
            return refuse_damaged(row.first);
        if (listed >= high)
            break;
        below = listed;
    }
    return 0;
}

Result EntryBlocks::read_holding(std::string_view key, Row& out, bool keep)
{
    bool holds_key = false;
    auto kept = kept_holding(key, holds_key);
    if (holds_key) {
        take(kept, out);
        return 0;
    }
    TRY(read_row(at_or_below_, key, out, Side::at_or_below));
    if (kept != blocks_.end() && (!out.found || out.first <= kept->first)) {
        take(kept, out);
        // Met again: from now on it is known where it ends.
        if (keep && kept->second.reach == Reach::unknown)
            return set_reach(kept->second, kept->first, std::next(kept));
        return 0;
    }
    if (out.found && !out.next.empty() && out.next <= key_)
        return refuse_damaged(out.next);
    if (!keep || !out.found || blocks_.size() >= budget_)
        return 0;
    // Kept from now on; where it ends is asked only if it is read again, as
    // many are read once only (a transaction of one entry).
    take(keep_stored(out, true), out);
    return 0;
}

// Which blocks are kept changes only with an erase, which moves the
// generation, or with one more kept.
Result EntryBlocks::read_after(std::string_view first, Row& out, KeptPlace* place)
{
    bool placed = place && place->generation == generation_ && place->kept == blocks_.size();
    auto kept = placed ? place->at : blocks_.lower_bound(Probe(first));
    if (place)
        place->generation = 0;
    auto self = kept != blocks_.end() && kept->first == first ? kept++ : blocks_.end();
    // The first kept block at or above the row given is `kept` itself, or the one taken.
    auto given = [&](Blocks::iterator at) {
        if (place)
            *place = KeptPlace{at, generation_, blocks_.size()};
    };
    if (self != blocks_.end()) {
        const Block& block = self->second;
        if (block.reach == Reach::to_end && kept == blocks_.end()) {
            out.found = false;
            return 0;
        }
        if (block.reach == Reach::to_limit && kept != blocks_.end() && kept->first == block.limit) {
            take(kept, out);
            given(kept);
            ++following_passed_;
            return 0;
        }
    }
    TRY(read_following(first, out));
    if (kept != blocks_.end() && (!out.found || kept->first <= out.first))
        take(kept, out);
    if (out.found)
        given(kept);
    return 0;
}

// The statement stands on the first stored row above `following_bound_`,
// which is then the row after any first between the two. A kept block taken
// in place of a stored one leaves the statement where it stands: the walk
// goes on from it, stepping past the rows that kept blocks stood in for, as
// a search from the kept block's first would. Past a run of kept blocks a
// search costs less than a step for each of their rows.
Result EntryBlocks::read_following(std::string_view first, Row& out)
{
    if (!walking_)
        return read_row(after_, first, out, Side::above);
    bool in_place = following_open_ && sqlite3_total_changes64(connection_) == following_changes_ &&
                    first >= std::string_view(following_bound_) && following_passed_ < 2;
    following_passed_ = 0;
    if (!in_place) {
        stop_following();
        following_key_.assign(first);
        following_.begin_use();
        following_.bind_key(1, following_key_);
        following_open_ = true;
        following_changes_ = sqlite3_total_changes64(connection_);
        following_bound_.assign(first);
        following_at_.assign(first);
    }
    out.found = true; // the row it stands on, unless it steps on
    while (first >= std::string_view(following_at_)) {
        following_bound_.swap(following_at_);
        out.found = following_.step();
        if (!out.found && following_.error() && in_place) {
            // An undo of the store may end a statement under way: the block is asked anew.
            stop_following();
            return read_following(first, out);
        }
        if (!out.found)
            break;
        auto stored = following_.blob(0);
        following_at_.assign(reinterpret_cast<const char*>(stored.data()), stored.size());
        // Out of order: the damaged index is refused below.
        if (std::string_view(following_at_) <= std::string_view(following_bound_))
            break;
    }
    // `first` may lie in the row's own first, filled now: the bound is a copy.
    Result taken = take_row(following_, following_bound_, out, Side::above);
    if (!out.found || failed(taken))
        stop_following();
    return taken;
}

void EntryBlocks::stop_following()
{
    if (!following_open_)
        return;
    following_.reset();
    following_open_ = false;
}

Result EntryBlocks::read_before(std::string_view first, Row& out)
{
    auto at = blocks_.lower_bound(Probe(first));
    auto kept = at == blocks_.begin() ? blocks_.end() : std::prev(at);
    TRY(read_row(before_, first, out, Side::below));
    if (kept != blocks_.end() && (!out.found || kept->first >= out.first))
        take(kept, out);
    return 0;
}

Result EntryBlocks::read_row(sql::Statement& statement, std::string_view key, Row& out, Side side)
{
    sql::Use read(statement);
    key_.assign(key);
    read->bind_key(1, key_);
    out.found = read->step();
    // `key` may lie in the row's own first, filled since: the bound copy is compared.
    return take_row(*read, key_, out, side);
}

Result EntryBlocks::take_row(sql::Statement& read, std::string_view bound, Row& out, Side side)
{
    out.kept = nullptr;
    out.first = out.entries = {};
    if (!out.found)
        return sql::result_of(read.error());
    read.bytes_into(0, out.stored_first);
    read.bytes_into(1, out.packed);
    out.row = read.integer(2);
    out.first = out.stored_first;
    std::string_view covered, entries, next;
    bool placed = side == Side::at_or_below ? out.first <= bound
                  : side == Side::above     ? out.first > bound
                                            : out.first < bound;
    if (!placed || !without_check(out.packed, covered, check_of(out.first)) ||
        !split_link(covered, entries, next) || (!next.empty() && next <= out.first))
        return refuse_damaged(out.first);
    out.stored_next.assign(next);
    out.next = out.stored_next;
    out.packed.resize(entries.size());
    out.entries = out.packed;
    return 0;
}

Result EntryBlocks::refuse_damaged(std::string_view first)
{
    if (damage_hook_)
        damage_hook_(first);
    return damaged_index;
}

Result EntryBlocks::drop_damaged(size_t& dropped)
{
    dropped = 0;
    TRY(write());
    blocks_.clear(); // all written: the store's rows say it all
    erased();
    std::vector<int64_t> rows;
    {
        sql::Statement all(connection_, "SELECT rowid, k, data FROM entries");
        Bytes first, stored;
        std::string_view covered, entries, next;
        while (all.step()) {
            all.bytes_into(1, first);
            all.bytes_into(2, stored);
            if (!without_check(stored, covered, check_of(first)) || !split_link(covered, entries, next))
                rows.push_back(all.integer(0));
        }
        if (all.error())
            return sql::result_of(all.error());
    }
    sql::Statement erase(connection_, "DELETE FROM entries WHERE rowid=?1");
    for (int64_t row : rows) {
        sql::Use one(erase);
        one->bind(1, row).step();
        if (one->error())
            return sql::result_of(one->error());
    }
    size_t mended = 0;
    TRY(link_rows(connection_, false, &mended));
    dropped = rows.size() + mended;
    return 0;
}

// A row whose check fails keeps its bytes: its reads refuse it, and the index
// rebuild drops it.
Result EntryBlocks::link_rows(sqlite3* connection, bool unlinked, size_t* mended)
{
    struct Link
    {
        int64_t row = 0;
        Bytes next;
    };
    std::vector<Link> changed;
    Bytes lowest;
    int64_t lowest_row = 0;
    bool any = false;
    {
        sql::Statement all(connection, "SELECT rowid, k, data FROM entries ORDER BY k");
        Bytes first, stored, linked;
        Link previous;
        while (all.step()) {
            all.bytes_into(1, first);
            if (!any) {
                lowest = first;
                lowest_row = all.integer(0);
            } else if (previous.next != first || unlinked)
                changed.push_back({previous.row, first});
            any = true;
            all.bytes_into(2, stored);
            std::string_view covered, entries, next;
            bool sound = without_check(stored, covered, check_of(first)) &&
                         (unlinked || split_link(covered, entries, next));
            previous = {sound ? all.integer(0) : 0, Bytes(next)};
        }
        if (all.error())
            return sql::result_of(all.error());
        if (any && (!previous.next.empty() || unlinked))
            changed.push_back({previous.row, {}});
    }
    sql::Statement read(connection, "SELECT k, data FROM entries WHERE rowid=?1");
    sql::Statement update(connection, "UPDATE entries SET data=?2 WHERE rowid=?1");
    Bytes first, stored, out;
    for (const Link& link : changed) {
        if (link.row == 0)
            continue; // damaged
        {
            sql::Use one(read);
            if (!one->bind(1, link.row).step()) {
                if (one->error())
                    return sql::result_of(one->error());
                continue;
            }
            one->bytes_into(0, first);
            one->bytes_into(1, stored);
        }
        std::string_view covered, entries, next;
        if (!without_check(stored, covered, check_of(first)))
            continue;
        if (unlinked)
            entries = covered;
        else if (!split_link(covered, entries, next))
            continue;
        out.assign(entries);
        put_link(out, link.next);
        append_check(out, out, check_of(first));
        sql::Use put(update);
        put->bind(1, link.row).bind(2, out).step();
        if (put->error())
            return sql::result_of(put->error());
    }
    if (mended)
        *mended = changed.size() + (any && !lowest.empty());
    if (!any || lowest.empty())
        return 0;
    // The lowest block takes the empty first; a damaged one gets an empty
    // block below it.
    std::string_view covered, entries, next;
    {
        sql::Use one(read);
        if (one->bind(1, lowest_row).step())
            one->bytes_into(1, stored);
        if (one->error())
            return sql::result_of(one->error());
    }
    bool sound = lowest_row != 0 && without_check(stored, covered, check_of(lowest)) &&
                 split_link(covered, entries, next);
    out.assign(sound ? entries : std::string_view());
    put_link(out, sound ? next : std::string_view(lowest));
    append_check(out, out, check_of({}));
    sql::Statement below(connection, sound ? "UPDATE entries SET k=?1, data=?2 WHERE rowid=?3"
                                           : "INSERT INTO entries(k, data) VALUES(?1, ?2)");
    below.bind_key(1, Bytes()).bind(2, out);
    if (sound)
        below.bind(3, lowest_row);
    below.step();
    return sql::result_of(below.error());
}

void EntryBlocks::take(Blocks::iterator kept, Row& out)
{
    out.found = true;
    out.first = kept->first;
    out.next = kept->second.next;
    out.entries = kept->second.packed;
    out.kept = &kept->second;
}

} // namespace velto::db
