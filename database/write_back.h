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

#include <compare>
#include <cstdint>
#include <map>
#include <optional>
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
    struct Value
    {
        int64_t number = 0;
        Bytes data;
    };

    const Value* find(const Slot& slot) const;
    void set(const Slot& slot, Value value);
    void erase(const Slot& slot);
    // Every slot of `table` whose first part lies in [low, high].
    void erase_range(Table table, int64_t low, int64_t high);
    bool empty() const { return kept_.empty(); }
    size_t bytes() const { return bytes_; }

    // Hands every kept write to `write` in slot order, then forgets them; on a
    // failure the rest stay kept.
    template <typename Write>
    Result drain(Write&& write)
    {
        for (auto at = kept_.begin(); at != kept_.end(); at = forget(at))
            if (Result written = write(at->first, at->second); failed(written))
                return written;
        return 0;
    }

    // ---- Savepoints over the transaction
    void set_savepoint() { savepoints_.push_back(undo_.size()); }
    bool in_savepoint() const { return !savepoints_.empty(); }
    size_t savepoints() const { return savepoints_.size(); }
    // Its writes stay, and belong to the savepoint beneath.
    void release_savepoint();
    void undo_savepoint();
    // The transaction ended: nothing stays.
    void clear();

private:
    using Kept = std::map<Slot, Value>;
    void remember(const Slot& slot, std::optional<Value> before);
    Kept::iterator forget(Kept::iterator at);
    void put_back(const Slot& slot, std::optional<Value> before);

    Kept kept_;
    size_t bytes_ = 0;
    // What each change replaced, while a savepoint could still undo it.
    std::vector<std::pair<Slot, std::optional<Value>>> undo_;
    std::vector<size_t> savepoints_; // where each one's changes start in `undo_`
};

} // namespace velto::db
