#pragma once
// Searching, stepping, inserting and deleting in a B-tree opened with
// FIOpenTree. Every operation leaves the handle positioned on a key or where a
// key would go, so the steps that follow carry on from there:
//
//     KeyPosition key;
//     static_cast<void>(FIBuildKey(tree, key, "Rossi", 0));
//     for (Result r = FISearchKeyGE(tree, key); succeeded(r); r = FINextKey(tree, key))
//         show(key);
//
// In a tree that keeps counts each returned key carries its 1-based rank.

#include "storage/btree/key.h"

namespace velto {

[[nodiscard]] Result FISeekStart(FITreeHandle& tree);
[[nodiscard]] Result FISeekEnd(FITreeHandle& tree);
// 0 with the entry copied into `key`, or FI_ERR_NOT_FOUND positioned where it would go.
[[nodiscard]] Result FISearchKey(FITreeHandle& tree, KeyPosition& key);
// The entry with the key and, in a tree with equal keys, the record number.
[[nodiscard]] Result FIFindExact(FITreeHandle& tree, KeyPosition& key);
[[nodiscard]] Result FINextKey(FITreeHandle& tree, KeyPosition& key);
[[nodiscard]] Result FIPrevKey(FITreeHandle& tree, KeyPosition& key);
[[nodiscard]] Result FIFindNextAfter(FITreeHandle& tree, KeyPosition& key);
// The key or the next greater one; FI_ERR_END when there is none.
[[nodiscard]] Result FISearchKeyGE(FITreeHandle& tree, KeyPosition& key);
// The keys after `start` (or from the first key); returns how many were copied.
[[nodiscard]] Result FIReadKeys(FITreeHandle& tree, const KeyPosition* start, std::span<KeyPosition> keys);
// `count` keys forward; the key record then holds the stored count word, not the rank.
[[nodiscard]] Result FISkipKeys(FITreeHandle& tree, KeyPosition& key, int32_t count);
[[nodiscard]] Result FIGetKeyAtOrdinal(FITreeHandle& tree, int32_t ordinal, KeyPosition& key);

[[nodiscard]] Result FIInsertKey(FITreeHandle& tree, KeyPosition& key);
[[nodiscard]] Result FIDeleteKey(FITreeHandle& tree, KeyPosition& key);

} // namespace velto
