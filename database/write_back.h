#pragma once
// The writes of an open transaction to records, figures, counts and numbers,
// kept in memory and written to the store once: before a read that would miss
// them, when they grow large, and at the commit. A transaction that posts a
// year's entries moves the same status record, accounts and parties a hundred
// thousand times; the store sees each of them once.
//
// Savepoints nest over the transaction. Undoing one puts every kept write back
// as it stood when the savepoint was set, including those that reached the
// store meanwhile, since the store undoes its own part.

#include "database/key_codec.h"
#include "platform/core/error.h"

#include <algorithm>
#include <array>
#include <compare>
#include <cstdint>
#include <memory_resource>
#include <set>
#include <span>
#include <vector>

namespace velto::db {

class WriteBack
{
public:
    enum class Table : uint8_t
    {
        records,   // by rid: the company and the record's bytes
        stock,     // by rid and slot: the bytes
        counts,    // by archive and company: records added less removed
        sequences, // by archive: the last id
    };
    struct Slot
    {
        Table table = Table::records;
        int64_t first = 0;
        int64_t second = 0;
        auto operator<=>(const Slot&) const = default;
    };
    struct SlotHash
    {
        size_t operator()(const Slot& slot) const
        {
            auto mixed = static_cast<uint64_t>(slot.first) * 0x9E3779B97F4A7C15u ^
                         static_cast<uint64_t>(slot.second) * 0xC2B2AE3D27D4EB4Fu ^
                         static_cast<uint64_t>(slot.table);
            return static_cast<size_t>(mixed ^ mixed >> 29);
        }
    };
    struct Value
    {
        int64_t number = 0;
        Bytes data;
        // A record's row kept as compact_bytes stores it, which the keys that
        // carry the record made already: expanded only for a read.
        bool compact = false;
    };
    // A kept write as a drain hands it out.
    struct Drained
    {
        Slot slot;
        const Value* value = nullptr;
    };

    // What a write does to the store's row. A row it replaces mostly belongs to
    // a record that is posted again and again, a party or an account, but
    // less often than the new rows between two drains of the cold slots.
    enum class Row : uint8_t
    {
        added,
        replaced, // one the store holds, from before the transaction or a drain in it
    };

    // Valid until the next change.
    const Value* find(const Slot& slot) const;
    void set(const Slot& slot, Value&& value, Row row = Row::added);
    void erase(const Slot& slot);
    // Every slot of `table` whose first part lies in [low, high].
    void erase_range(Table table, int64_t low, int64_t high);
    bool empty() const { return kept_.empty(); }
    size_t bytes() const { return bytes_; }
    // What was set since the last drain of the cold slots, beyond what it kept.
    size_t grown() const { return bytes_ > settled_ ? bytes_ - settled_ : 0; }

    // Hands every kept write to `write` in slot order, as one span, then
    // forgets those it wrote. `write(slots, written)` sets how many from the
    // span's start reached the store, every one unless it fails; on a failure
    // the rest stay kept. So a writer may store a run of slots at once, and a
    // run it fails to store stays kept whole.
    template <typename Write>
    Result drain(Write&& write)
    {
        draining_.clear();
        kept_.for_each([&](Entry& entry) { draining_.emplace_back(entry.slot, &entry); });
        TRY(write_draining(write));
        settled_ = 0;
        return 0;
    }

    // The same for the slots set at most once since the last such drain: a
    // slot set again and again, a balance or a counter, waits for the next
    // one, and for the commit. The one it missed is written the next time.
    // Replaced rows wait too, the most recently set first, up to `replaced`
    // bytes of them: a party posted once in a while is written once, and a
    // transaction that replaces a million rows still lets them out.
    template <typename Write>
    Result drain_cold(Write&& write, size_t replaced = 0)
    {
        std::array<size_t, ages> replaced_by_age{};
        draining_.clear();
        kept_.for_each([&](Entry& entry) {
            const Held& held = entry.held;
            if (writes_since_drain(held) > 1)
                return;
            if (held.replaced)
                replaced_by_age[age_of(held)] += held.value.data.size();
            draining_.emplace_back(entry.slot, &entry);
        });
        uint32_t waiting = ages_within(replaced_by_age, replaced);
        std::erase_if(draining_, [&](const auto& slot) {
            const Held& held = slot.second->held;
            return held.replaced && age_of(held) < waiting;
        });
        TRY(write_draining(write));
        ++drains_; // every slot left has been set none since
        settled_ = bytes_;
        return 0;
    }

    // ---- Savepoints over the transaction
    void set_savepoint() { savepoints_.push_back({undos_used_, ++last_savepoint_}); }
    bool in_savepoint() const { return !savepoints_.empty(); }
    size_t savepoints() const { return savepoints_.size(); }
    // Its writes stay, and belong to the savepoint beneath.
    void release_savepoint();
    void undo_savepoint();
    // The transaction ended: nothing stays.
    void clear();

private:
    struct Held
    {
        Value value;
        uint32_t writes = 0; // since drain number `drain` of the cold slots
        uint32_t drain = 0;
        uint64_t undoable = 0; // the savepoint whose undo list holds what it was before it
        bool replaced = false; // a row the store held when this slot began to be kept
    };
    struct Entry
    {
        Slot slot;
        Held held;
    };
    // Found by hash, by open addressing: a transaction sets thousands of slots,
    // most of them again and again. A lookup reads a run of one-byte marks,
    // each with a few bits of the hash, and only the entries whose bits match:
    // no node to chase. An erased entry's place goes to the entries behind it
    // that belong before it, so no lookup passes over erased ones; entries
    // move, so a pointer to one lasts until the next erasure or addition.
    class Kept
    {
    public:
        Entry* find(const Slot& slot);
        const Entry* find(const Slot& slot) const { return const_cast<Kept*>(this)->find(slot); }
        // The slot's entry, and whether it was added now with a value-initialised Held.
        std::pair<Entry*, bool> try_emplace(const Slot& slot);
        void erase(Entry* entry);
        bool empty() const { return held_ == 0; }
        size_t size() const { return held_; }
        void clear();
        template <typename Visit>
        void for_each(Visit&& visit)
        {
            for (size_t at = 0; at < marks_.size(); ++at)
                if (marks_[at] != empty_mark)
                    visit(entries_[at]);
        }

    private:
        // A held entry's mark is held_mark and the low bits of its hash.
        static constexpr uint8_t empty_mark = 0, held_mark = 0x80;
        static uint64_t hash_of(const Slot& slot) { return 0x9E3779B97F4A7C15u * SlotHash{}(slot); }
        size_t home(uint64_t hash) const { return static_cast<size_t>(hash >> shift_); }
        static uint8_t mark_of(uint64_t hash) { return held_mark | (hash & 0x7F); }
        void grow();

        std::vector<Entry> entries_;
        std::vector<uint8_t> marks_;
        size_t held_ = 0;
        int shift_ = 64;
    };

    uint32_t writes_since_drain(const Held& held) const { return held.drain == drains_ ? held.writes : 0; }

    // Drains of the cold slots since a slot was last set, the last few apart.
    static constexpr uint32_t ages = 64;
    uint32_t age_of(const Held& held) const { return std::min(drains_ - held.drain, ages - 1); }
    // How many of the youngest ages hold at most `room` bytes together.
    static uint32_t ages_within(const std::array<size_t, ages>& by_age, size_t room)
    {
        size_t held = 0;
        for (uint32_t age = 0; age < ages; ++age)
            if ((held += by_age[age]) > room)
                return age;
        return ages;
    }

    // Sorted by a copy of each slot, which spares the sort a visit to every
    // entry. A write sets no slot, and the entries written are erased only
    // once the writes end, so every entry stays where it is meanwhile.
    template <typename Write>
    Result write_draining(Write& write)
    {
        std::sort(draining_.begin(), draining_.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        drained_.clear();
        for (const auto& [slot, at] : draining_)
            drained_.push_back({slot, &at->held.value});
        size_t written = 0;
        Result result = write(std::span<const Drained>(drained_), written);
        written = succeeded(result) ? drained_.size() : std::min(written, drained_.size());
        for (size_t at = 0; at < written; ++at)
            let_go(draining_[at].second);
        // All of it written, as at a commit: cleared at once, and the room that a
        // large transaction grew goes with it, which every later drain would step.
        if (written == kept_.size())
            kept_.clear();
        else
            for (size_t at = 0; at < written; ++at)
                kept_.erase(kept_.find(draining_[at].first));
        forget_drained_room();
        return result;
    }

    // The drain's lists keep their room for the next, unless a large drain grew them.
    void forget_drained_room();
    bool remembered(Held& held);
    void forget(Entry* at);
    // All of forgetting but the entry's erasure.
    void let_go(Entry* at);
    void put_back(const Slot& slot, Value* before);
    void added(const Slot& slot);
    void dropped(const Slot& slot);

    Kept kept_;
    // The slots of every table but records, in order; the nodes of a drained
    // slot serve the next ones.
    std::pmr::unsynchronized_pool_resource nodes_;
    std::pmr::set<Slot> ordered_{&nodes_};
    size_t bytes_ = 0;
    size_t settled_ = 0;  // what the last drain of the cold slots kept
    uint32_t drains_ = 0; // of the cold slots, so that a drain need not reset every slot's count
    std::vector<std::pair<Slot, Entry*>> draining_; // its room serves every drain
    std::vector<Drained> drained_;                  // the same, as handed out
    // What each change replaced, while a savepoint could still undo it. The
    // entries past `undos_used_` keep their room for the next request's
    // changes: a slot's old bytes are swapped into it, and its new ones copied
    // into the room it gives back, so no request frees what the last one set.
    struct Undo
    {
        Slot slot;
        bool held = false; // whether `before` holds a value: none for a slot the change added
        Value before;
    };
    std::vector<Undo> undo_;
    size_t undos_used_ = 0;
    // The next entry of the undo list, for a change of `slot`; the caller fills
    // in what it held when `held`.
    Undo& note_undo(const Slot& slot, bool held);
    void forget_undos();
    struct Savepoint
    {
        size_t start = 0; // where its changes start in `undo_`
        uint64_t id = 0;
    };
    std::vector<Savepoint> savepoints_;
    uint64_t last_savepoint_ = 0;
};

// A row as its table stores it, as the rows' log keeps it (key_entries.h): the
// company of a record, a count's change or a last id, and the stored bytes
// with their check.
struct TableRow
{
    int64_t number = 0;
    Bytes stored;
};

} // namespace velto::db
