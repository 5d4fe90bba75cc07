#pragma once
// What inserting and deleting share: placing an entry with its splits, and
// keeping the count words exact up the path.

#include "storage/btree/search_internal.h"

namespace velto {

// Inserts after the path's position at `level`, splitting full nodes upwards.
[[nodiscard]] Result insert_at(FITreeHandle& tree, int level, Entry entry);
// From `level` up: each parent's count for the child on the path.
[[nodiscard]] Result fix_counts_up(FITreeHandle& tree, int level);
// Gives `parent` the key count of its child at `position`: the leftmost count, or an entry's count word.
void set_count_at(Node parent, int position, uint32_t total);
// Stores the descriptor and, on a write-through tree, writes what changed since `generation`.
[[nodiscard]] Result finish_update(FITreeHandle& tree, uint32_t generation);
uint32_t begin_update(const FITreeHandle& tree);

} // namespace velto
