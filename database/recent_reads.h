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
        while (!by_id_.empty())
            spare_.push_back(by_id_.extract(by_id_.begin()));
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
        if (found != by_id_.end())
            return &found->second.more.emplace_back(Kept{slot, false, {}});
        if (spare_.empty())
            return &by_id_.emplace(id, Slots{Kept{slot, false, {}}, {}}).first->second.first;
        auto node = std::move(spare_.back());
        spare_.pop_back();
        node.key() = id;
        Slots& of_id = node.mapped();
        of_id.first.slot = slot;
        of_id.first.valid = false;
        of_id.more.clear();
        return &by_id_.insert(std::move(node)).position->second.first;
    }

    using Map = std::unordered_map<int32_t, Slots>;
    Map by_id_;
    size_t slots_ = 0; // forgotten ones included: they hold their buffers
    // The nodes of the ids let go when the cache was full, with their buffers:
    // a pass over a whole archive fills them again rather than new ones.
    std::vector<typename Map::node_type> spare_;
};

// By a look-up's own bytes, what it found, emptied whole when full like the
// recent reads, and with their nodes filled again.
template <typename Key, typename Value>
class RecentMap
{
public:
    using Map = std::unordered_map<Key, Value>;
    static constexpr size_t most_kept = RecentReads<int, int>::most_kept;

    typename Map::const_iterator find(const Key& key) const { return map_.find(key); }
    typename Map::const_iterator end() const { return map_.end(); }

    void keep(const Key& key, const Value& value)
    {
        if (auto found = map_.find(key); found != map_.end()) {
            found->second = value;
            return;
        }
        if (map_.size() >= most_kept)
            while (!map_.empty())
                spare_.push_back(map_.extract(map_.begin()));
        if (spare_.empty()) {
            map_.emplace(key, value);
            return;
        }
        auto node = std::move(spare_.back());
        spare_.pop_back();
        node.key() = key;
        node.mapped() = value;
        map_.insert(std::move(node));
    }

private:
    Map map_;
    std::vector<typename Map::node_type> spare_;
};

} // namespace velto::db
