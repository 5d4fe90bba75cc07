#include "database/write_back.h"

#include <bit>

namespace velto::db {

namespace {

// Entries fill at most this share of the table.
constexpr size_t fill_num = 3, fill_den = 4;
// A cleared table this small is marked empty; a larger one goes, since a
// transaction that grew it is done and the next is most often short.
constexpr size_t kept_room = 256;
// An undo list keeps the room of this many entries from one request to the
// next: enough for a drain's (about 2 MB at most), so that its release gives
// back nothing at once. A request that changed more is rare.
constexpr size_t undo_room = 4096;
// A drain's lists keep the room of this many slots, a quarter of a megabyte, for
// the next: more than a logged commit holds, less than a large transaction grows.
constexpr size_t drained_room = 4096;

} // namespace

WriteBack::Entry* WriteBack::Kept::find(const Slot& slot)
{
    if (held_ == 0)
        return nullptr;
    uint64_t hash = hash_of(slot);
    uint8_t mark = mark_of(hash);
    for (size_t mask = marks_.size() - 1, at = home(hash);; at = (at + 1) & mask) {
        if (marks_[at] == empty_mark)
            return nullptr;
        if (marks_[at] == mark && entries_[at].slot == slot)
            return &entries_[at];
    }
}

std::pair<WriteBack::Entry*, bool> WriteBack::Kept::try_emplace(const Slot& slot)
{
    if ((held_ + 1) * fill_den > marks_.size() * fill_num)
        grow();
    uint64_t hash = hash_of(slot);
    uint8_t mark = mark_of(hash);
    size_t mask = marks_.size() - 1, at = home(hash);
    for (; marks_[at] != empty_mark; at = (at + 1) & mask)
        if (marks_[at] == mark && entries_[at].slot == slot)
            return {&entries_[at], false};
    marks_[at] = mark;
    ++held_;
    entries_[at] = Entry{slot, Held{}};
    return {&entries_[at], true};
}

// The entries after it move back while it lies between their home and them.
void WriteBack::Kept::erase(Entry* entry)
{
    size_t mask = marks_.size() - 1, hole = static_cast<size_t>(entry - entries_.data());
    for (size_t at = (hole + 1) & mask; marks_[at] != empty_mark; at = (at + 1) & mask) {
        size_t from_home = (at - home(hash_of(entries_[at].slot))) & mask;
        if (from_home < ((at - hole) & mask))
            continue;
        marks_[hole] = marks_[at];
        entries_[hole] = std::move(entries_[at]);
        hole = at;
    }
    marks_[hole] = empty_mark;
    entries_[hole].held.value = {}; // its room goes now, not when the place is taken again
    --held_;
}

void WriteBack::Kept::grow()
{
    size_t room = std::max<size_t>(16, marks_.size() * 2);
    std::vector<Entry> entries(room);
    std::vector<uint8_t> marks(room, empty_mark);
    entries.swap(entries_);
    marks.swap(marks_);
    shift_ = 64 - std::countr_zero(room);
    for (size_t from = 0; from < marks.size(); ++from)
        if (marks[from] != empty_mark) {
            size_t mask = room - 1, to = home(hash_of(entries[from].slot));
            while (marks_[to] != empty_mark)
                to = (to + 1) & mask;
            marks_[to] = marks[from];
            entries_[to] = std::move(entries[from]);
        }
}

void WriteBack::Kept::clear()
{
    if (marks_.size() > kept_room) {
        entries_ = {};
        marks_ = {};
        shift_ = 64;
    } else {
        std::fill(marks_.begin(), marks_.end(), empty_mark);
        for (Entry& entry : entries_)
            entry.held.value = {};
    }
    held_ = 0;
}

const WriteBack::Value* WriteBack::find(const Slot& slot) const
{
    const Entry* found = kept_.find(slot);
    return found ? &found->held.value : nullptr;
}

void WriteBack::forget_drained_room()
{
    if (draining_.capacity() > drained_room) {
        draining_ = {};
        drained_ = {};
    }
}

// Undoing a savepoint puts back what each slot's first change under it
// replaced, over whatever later changes replaced; so only the first is noted,
// and a record set again and again lets its old bytes go at once.
bool WriteBack::remembered(Held& held)
{
    if (savepoints_.empty() || held.undoable == savepoints_.back().id)
        return true;
    held.undoable = savepoints_.back().id;
    return false;
}

WriteBack::Undo& WriteBack::note_undo(const Slot& slot, bool held)
{
    if (undos_used_ == undo_.size())
        undo_.emplace_back();
    Undo& undo = undo_[undos_used_++];
    undo.slot = slot;
    undo.held = held;
    return undo;
}

void WriteBack::added(const Slot& slot)
{
    if (slot.table != Table::records)
        ordered_.insert(slot);
}

void WriteBack::dropped(const Slot& slot)
{
    if (slot.table != Table::records)
        ordered_.erase(slot);
}

void WriteBack::set(const Slot& slot, Value&& value, Row row)
{
    auto [at, added_now] = kept_.try_emplace(slot);
    Held& held = at->held;
    if (added_now) {
        added(slot);
        held.replaced = row == Row::replaced; // a row added and set again is still new to the store
        if (!remembered(held))
            note_undo(slot, false);
        held.value = std::move(value);
    } else if (!remembered(held)) {
        bytes_ -= held.value.data.size();
        note_undo(slot, true).before = std::move(held.value);
        held.value = std::move(value); // the writer's bytes are its own: no copy
    } else {
        bytes_ -= held.value.data.size();
        held.value = std::move(value);
    }
    bytes_ += held.value.data.size();
    held.writes = writes_since_drain(held) + 1;
    held.drain = drains_;
}

void WriteBack::let_go(Entry* at)
{
    bytes_ -= at->held.value.data.size();
    settled_ = std::min(settled_, bytes_);
    dropped(at->slot);
    if (!remembered(at->held))
        note_undo(at->slot, true).before = std::move(at->held.value);
}

void WriteBack::forget(Entry* at)
{
    let_go(at);
    kept_.erase(at);
}

void WriteBack::erase(const Slot& slot)
{
    if (Entry* found = kept_.find(slot))
        forget(found);
}

void WriteBack::erase_range(Table table, int64_t low, int64_t high)
{
    auto within = [&](const Slot& slot) {
        return slot.table == table && slot.first >= low && slot.first <= high;
    };
    std::vector<Slot> erased;
    if (table == Table::records) {
        kept_.for_each([&](const Entry& entry) {
            if (within(entry.slot))
                erased.push_back(entry.slot);
        });
    } else {
        for (auto at = ordered_.lower_bound(Slot{table, low, INT64_MIN}); at != ordered_.end() && within(*at);
             ++at)
            erased.push_back(*at);
    }
    for (const Slot& slot : erased)
        erase(slot);
}

void WriteBack::put_back(const Slot& slot, Value* before)
{
    bool replaced = false; // a row the store held stays one
    if (Entry* found = kept_.find(slot)) {
        replaced = found->held.replaced;
        bytes_ -= found->held.value.data.size();
        dropped(slot);
        kept_.erase(found);
    }
    if (before) {
        bytes_ += before->data.size();
        added(slot);
        kept_.try_emplace(slot).first->held = Held{std::move(*before), 1, drains_, 0, replaced};
    }
}

void WriteBack::release_savepoint()
{
    if (savepoints_.empty())
        return;
    savepoints_.pop_back();
    // Beneath the last savepoint lies only the transaction, which undoes all or nothing.
    if (savepoints_.empty())
        forget_undos();
}

void WriteBack::forget_undos()
{
    if (undo_.size() > undo_room)
        undo_.resize(undo_room);
    undos_used_ = 0;
}

void WriteBack::undo_savepoint()
{
    if (savepoints_.empty())
        return;
    size_t start = savepoints_.back().start;
    while (undos_used_ > start) {
        Undo& undo = undo_[--undos_used_];
        put_back(undo.slot, undo.held ? &undo.before : nullptr);
    }
    savepoints_.pop_back();
    if (savepoints_.empty())
        forget_undos();
}

void WriteBack::clear()
{
    kept_.clear();
    ordered_.clear();
    bytes_ = 0;
    settled_ = 0;
    forget_undos();
    savepoints_.clear();
}

} // namespace velto::db
