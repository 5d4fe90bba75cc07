#pragma once
// What searching lends to inserting, deleting and the checks.

#include "storage/btree/node.h"
#include "storage/container/lock.h"

namespace velto {

struct SearchOptions
{
    // Equal keys are told apart by their record numbers.
    bool compare_records = false;
    // An equal key counts as greater, so the search ends before the first of them.
    bool equal_is_less = false;
    bool stop_when_found = true;
};

struct Descent
{
    bool found = false;
    // The keys before the found entry, or before the position reached.
    int64_t ordinal = 0;
};

// Whether the core lock is held and the handle has a tree.
[[nodiscard]] Result tree_ready(const CoreLock& lock, const FITreeHandle& tree);

[[nodiscard]] Result descend(FITreeHandle& tree, const KeyPosition& key, SearchOptions options,
                             Descent& descent);
// The entry under the current position.
[[nodiscard]] Result current_entry(FITreeHandle& tree, std::byte** entry, int* size);
bool has_equal_keys(const FITreeHandle& tree);

} // namespace velto
