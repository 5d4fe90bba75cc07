#pragma once
// What the writer read lately of one archive, by record id: each id keeps the
// few slots it was read in (record set, company, warehouse, figures). A rule
// reads and writes the same records for every entry it posts, so a slot that
// is forgotten keeps its buffer, and the next read or write of it fills the
// buffer again instead of a new one.

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

namespace velto::db {

template <typename Slot, typename Value>
class RecentReads
{
public:
    // Enough for the codes, accounts and parties of a busy day; a pass over a
    // whole archive must not grow the cache with it.
    static constexpr size_t most_kept = 4096;

    const Value* find(int32_t id, const Slot& slot) const
    {
        auto found = by_id_.find(id);
        if (found == by_id_.end())
            return nullptr;
        const Slots& of_id = found->second;
        if (of_id.first.valid && of_id.first.slot == slot)
            return &of_id.first.value;
        for (const Kept& kept : of_id.more)
            if (kept.valid && kept.slot == slot)
                return &kept.value;
        return nullptr;
    }
    Value* find(int32_t id, const Slot& slot)
    {
        return const_cast<Value*>(std::as_const(*this).find(id, slot));
    }

    // The value as kept, where it stays until the next `keep` of another slot.
    Value* keep(int32_t id, const Slot& slot, const Value& value)
    {
        Kept* kept = place(id, slot);
        kept->value = value; // into the buffer it had
        kept->valid = true;
        return &kept->value;
    }

    // Every slot of the id.
    void forget(int32_t id)
    {
        if (auto found = by_id_.find(id); found != by_id_.end()) {
            found->second.first.valid = false;
            for (Kept& kept : found->second.more)
                kept.valid = false;
        }
    }

    void clear()
    {
        by_id_.clear();
        slots_ = 0;
    }

private:
    struct Kept
    {
        Slot slot;
        bool valid = false;
        Value value;
    };
    // Most ids are read in one slot, which lies in the map's own node: a read
    // finds it without another hop through memory.
    struct Slots
    {
        Kept first;
        std::vector<Kept> more;
    };

    Kept* place(int32_t id, const Slot& slot)
    {
        auto found = by_id_.find(id);
        if (found != by_id_.end()) {
            Slots& of_id = found->second;
            if (of_id.first.slot == slot)
                return &of_id.first;
            for (Kept& kept : of_id.more)
                if (kept.slot == slot)
                    return &kept;
        }
        if (slots_ >= most_kept) {
            clear();
            found = by_id_.end();
        }
        ++slots_;
        if (found == by_id_.end())
            return &by_id_.emplace(id, Slots{Kept{slot, false, {}}, {}}).first->second.first;
        return &found->second.more.emplace_back(Kept{slot, false, {}});
    }

    std::unordered_map<int32_t, Slots> by_id_;
    size_t slots_ = 0; // forgotten ones included: they hold their buffers
};

} // namespace velto::db
