#include "database/write_back.h"

namespace velto::db {

const WriteBack::Value* WriteBack::find(const Slot& slot) const
{
    auto found = kept_.find(slot);
    return found == kept_.end() ? nullptr : &found->second.value;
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

void WriteBack::set(const Slot& slot, Value value, Row row)
{
    auto [at, added_now] = kept_.try_emplace(slot);
    Held& held = at->second;
    if (added_now) {
        added(slot);
        held.replaced = row == Row::replaced; // a row added and set again is still new to the store
        if (!remembered(held))
            undo_.emplace_back(slot, std::nullopt);
    } else {
        bytes_ -= held.value.data.size();
        if (!remembered(held))
            undo_.emplace_back(slot, std::move(held.value));
    }
    bytes_ += value.data.size();
    held.value = std::move(value);
    held.writes = writes_since_drain(held) + 1;
    held.drain = drains_;
}

void WriteBack::forget(Kept::iterator at)
{
    bytes_ -= at->second.value.data.size();
    settled_ = std::min(settled_, bytes_);
    dropped(at->first);
    if (!remembered(at->second))
        undo_.emplace_back(at->first, std::move(at->second.value));
    kept_.erase(at);
}

void WriteBack::erase(const Slot& slot)
{
    if (auto found = kept_.find(slot); found != kept_.end())
        forget(found);
}

void WriteBack::erase_range(Table table, int64_t low, int64_t high)
{
    auto within = [&](const Slot& slot) {
        return slot.table == table && slot.first >= low && slot.first <= high;
    };
    std::vector<Slot> erased;
    if (table == Table::records) {
        for (const auto& [slot, value] : kept_)
            if (within(slot))
                erased.push_back(slot);
    } else {
        for (auto at = ordered_.lower_bound(Slot{table, low, INT64_MIN}); at != ordered_.end() && within(*at);
             ++at)
            erased.push_back(*at);
    }
    for (const Slot& slot : erased)
        erase(slot);
}

void WriteBack::put_back(const Slot& slot, std::optional<Value> before)
{
    bool replaced = false; // a row the store held stays one
    if (auto found = kept_.find(slot); found != kept_.end()) {
        replaced = found->second.replaced;
        bytes_ -= found->second.value.data.size();
        dropped(slot);
        kept_.erase(found);
    }
    if (before) {
        bytes_ += before->data.size();
        added(slot);
        kept_.emplace(slot, Held{std::move(*before), 1, drains_, 0, replaced});
    }
}

void WriteBack::release_savepoint()
{
    if (savepoints_.empty())
        return;
    savepoints_.pop_back();
    // Beneath the last savepoint lies only the transaction, which undoes all or nothing.
    if (savepoints_.empty())
        undo_.clear();
}

void WriteBack::undo_savepoint()
{
    if (savepoints_.empty())
        return;
    size_t start = savepoints_.back().start;
    while (undo_.size() > start) {
        auto& [slot, before] = undo_.back();
        put_back(slot, std::move(before));
        undo_.pop_back();
    }
    savepoints_.pop_back();
    if (savepoints_.empty())
        undo_.clear();
}

void WriteBack::clear()
{
    kept_.clear();
    ordered_.clear();
    bytes_ = 0;
    settled_ = 0;
    undo_.clear();
    savepoints_.clear();
}

} // namespace velto::db
