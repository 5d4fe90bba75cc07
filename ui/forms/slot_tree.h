/*
 * Links records into a tree by 16-bit slot numbers instead of pointers, so a stored array of
 * records can be loaded back as a tree. A new record takes a slot from the free list or the end of
 * the vector and is then spliced into its parent's child list; removal works down through a node's
 * children and hands the slots back. Growing the vector can move the records, so a record pointer
 * holds until the next allocation, while slot numbers stay good.
 */
#pragma once
// A tree of fixed-size records kept one after another and addressed by slot
// number from 1. Removed slots go on a free list and are reused first. A
// record type carries `TreeLinks links` as its first member.

#include "platform/core/error.h"

#include <cstdint>
#include <vector>

namespace velto {

// A link of 0 means there is no such record, which is why slots count from 1.
struct TreeLinks
{
    int16_t first_child = 0;
    int16_t parent = 0; // 0 top level, -1 a free slot
    // In a free slot this is the next free slot instead of a sibling.
    int16_t next = 0;
    int16_t previous = 0;
};

inline constexpr int16_t free_slot = -1;
inline constexpr int32_t insert_first = -1;
inline constexpr int32_t insert_last = -0x8000;

enum SlotTreeFlags : uint32_t
{
    // Allocation may then reuse free slots but not grow the vector.
    tree_fixed = 0x1,
    tree_moved = 0x2, // the records moved during the last allocation
};

template <typename Record>
struct SlotTree
{
    using RemovalCallback = void (*)(SlotTree& tree, int32_t slot, Record& record);

    // Counts used and free slots together and matches the size of records.
    int32_t slot_count = 0;
    int32_t free_count = 0;
    int32_t first_top = 0;
    int32_t free_head = 0;
    uint32_t flags = 0;
    std::vector<Record> records;
    RemovalCallback on_remove = nullptr;
};

template <typename R>
void UTTreeInit(SlotTree<R>& tree, typename SlotTree<R>::RemovalCallback on_remove)
{
    // Drops the records without calling on_remove for them.
    tree = SlotTree<R>{};
    tree.on_remove = on_remove;
}

template <typename R>
void UTTreeFree(SlotTree<R>& tree)
{
    UTTreeInit(tree, nullptr);
}

template <typename R>
bool UTTreeCheckSlot(const SlotTree<R>& tree, int32_t slot)
{
    return slot >= 1 && slot <= tree.slot_count &&
           tree.records[static_cast<size_t>(slot - 1)].links.parent != free_slot;
}

template <typename R>
Result UTTreeValidate(const SlotTree<R>& tree, int32_t slot)
{
    return UTTreeCheckSlot(tree, slot) ? Result{0} : GEN_ERR_NOT_FOUND;
}

template <typename R>
R* UTTreeRecord(SlotTree<R>& tree, int32_t slot)
{
    // A free slot in range still yields its record; a caller that needs a used one must ask
    // UTTreeCheckSlot.
    return slot >= 1 && slot <= tree.slot_count ? &tree.records[static_cast<size_t>(slot - 1)] : nullptr;
}

template <typename R>
int32_t UTTreeFirstChild(SlotTree<R>& tree, int32_t slot)
{
    // Slot 0 stands for the top level; another slot must be in range.
    return slot == 0 ? tree.first_top : UTTreeRecord(tree, slot)->links.first_child;
}

template <typename R>
int32_t UTTreeNextSibling(SlotTree<R>& tree, int32_t slot)
{
    return UTTreeRecord(tree, slot)->links.next;
}

template <typename R>
int32_t UTTreeAllocSlot(SlotTree<R>& tree)
{
    if (tree.free_head) {
        int32_t slot = tree.free_head;
        // The slot keeps its free mark until the caller writes a record with fresh links into it.
        tree.free_head = UTTreeRecord(tree, slot)->links.next;
        --tree.free_count;
        return slot;
    }
    if (tree.flags & tree_fixed)
        return 0;
    const R* before = tree.records.data();
    tree.records.emplace_back();
    tree.flags = tree.records.data() != before ? tree.flags | tree_moved : tree.flags & ~tree_moved;
    return ++tree.slot_count;
}

// The child after which a record goes: 0 first, else a child of the parent; -1 when position names none.
template <typename R>
int32_t UTTreeFindInsertPoint(SlotTree<R>& tree, int32_t parent, int32_t position)
{
    int32_t child = UTTreeFirstChild(tree, parent);
    // A parent without children accepts every position and takes it as first.
    if (position == insert_first || child == 0)
        return 0;
    for (; child; child = UTTreeNextSibling(tree, child)) {
        bool last = UTTreeNextSibling(tree, child) == 0;
        if (child == position || (position == insert_last && last))
            return child;
    }
    return -1;
}

template <typename R>
int32_t UTTreeInsert(SlotTree<R>& tree, int32_t parent, int32_t position, R record)
{
    // The parent must be a used slot, so 0 is refused here and a top-level record comes in through
    // UTTreeAddRoot.
    if (UTTreeValidate(tree, parent) < 0)
        return GEN_ERR_NOT_FOUND;
    int32_t after = UTTreeFindInsertPoint(tree, parent, position);
    if (after < 0)
        return GEN_ERR_NOT_FOUND;
    // Taken after the position is known, so a position that names no child uses up no slot.
    int32_t slot = UTTreeAllocSlot(tree);
    if (slot == 0)
        return GEN_ERR_NO_FREE_SLOT;
    record.links = {0, static_cast<int16_t>(parent), 0, static_cast<int16_t>(after)};
    // Fetched after the allocation, which may have moved the records.
    R& parent_record = *UTTreeRecord(tree, parent);
    if (after == 0) {
        record.links.next = parent_record.links.first_child;
        parent_record.links.first_child = static_cast<int16_t>(slot);
    } else {
        // Inserting slot 7 after 3, whose next was 5, gives 7 the next 5 and the previous 3; then
        // 3 points on to 7 and 5 back to 7.
        record.links.next = UTTreeRecord(tree, after)->links.next;
        UTTreeRecord(tree, after)->links.next = static_cast<int16_t>(slot);
    }
    if (record.links.next)
        UTTreeRecord(tree, record.links.next)->links.previous = static_cast<int16_t>(slot);
    *UTTreeRecord(tree, slot) = record;
    return slot;
}

// On an empty tree only.
template <typename R>
int32_t UTTreeAddRoot(SlotTree<R>& tree, R record)
{
    int32_t slot = UTTreeAllocSlot(tree);
    record.links = {static_cast<int16_t>(tree.first_top), 0, 0, 0};
    *UTTreeRecord(tree, slot) = record;
    tree.first_top = slot;
    return slot;
}

template <typename R>
void UTTreeRemove(SlotTree<R>& tree, int32_t slot);

template <typename R>
void UTTreeRemoveChildren(SlotTree<R>& tree, int32_t slot)
{
    // Each removal moves the next sibling up into first_child, so reading it again walks the list
    // to its end.
    while (int32_t child = UTTreeRecord(tree, slot)->links.first_child)
        UTTreeRemove(tree, child);
}

template <typename R>
void UTTreeRemove(SlotTree<R>& tree, int32_t slot)
{
    if (!UTTreeCheckSlot(tree, slot))
        return;
    // The callback runs before anything is unlinked, so it still finds the node's parent and
    // children; each child then gets its own call.
    if (tree.on_remove)
        tree.on_remove(tree, slot, *UTTreeRecord(tree, slot));
    UTTreeRemoveChildren(tree, slot);
    TreeLinks links = UTTreeRecord(tree, slot)->links;
    if (links.previous)
        UTTreeRecord(tree, links.previous)->links.next = links.next;
    else if (links.parent)
        UTTreeRecord(tree, links.parent)->links.first_child = links.next;
    else
        tree.first_top = links.next;
    if (links.next)
        UTTreeRecord(tree, links.next)->links.previous = links.previous;
    R& record = *UTTreeRecord(tree, slot);
    // Just the links are overwritten here. The list is last in, first out: after freeing 4 and
    // then 2, the next allocations give 2 and then 4.
    record.links = {0, free_slot, static_cast<int16_t>(tree.free_head), 0};
    tree.free_head = slot;
    ++tree.free_count;
}

// From position (0: the start) the next used slot in slot order, -1 at the end.
template <typename R>
int32_t UTTreeNextUsed(SlotTree<R>& tree, int32_t position, R** out)
{
    // Passing the returned slot back as the position continues the walk, in slot order and not in
    // tree order.
    for (int32_t slot = position + 1; slot <= tree.slot_count; ++slot)
        if (UTTreeCheckSlot(tree, slot)) {
            if (out)
                *out = UTTreeRecord(tree, slot);
            return slot;
        }
    return -1;
}

// Replaces the tree by stored records and header words.
template <typename R>
void UTTreeLoad(SlotTree<R>& tree, std::vector<R> records, int32_t free_count, int32_t first_top,
                int32_t free_head)
{
    tree.records = std::move(records);
    // The flags and on_remove stay as they were; the header words must describe these same
    // records.
    tree.slot_count = static_cast<int32_t>(tree.records.size());
    tree.free_count = free_count;
    tree.first_top = first_top;
    tree.free_head = free_head;
}

} // namespace velto
