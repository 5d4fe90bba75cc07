/*
 * Adds one key to a tree. FIInsertKey checks the key, descends to the place where it belongs and
 * hands an entry to insert_at, which works upwards from that level: a node with room takes the
 * entry and ends the climb, a full one is split and its middle entry becomes the entry for the
 * level above. When the root itself splits, the tree grows by one level. The steps share the path
 * in the tree handle, so the descent has to fill it first, and the final search sets it again
 * after nodes have moved. Subtree counts are kept in step along the same path.
 */
#include "storage/btree/tree.h"
#include "storage/btree/update_internal.h"
#include "storage/container/cache.h"
#include "storage/container/container.h"

#include <cstring>

namespace velto {

namespace {

bool writes_at_once(const FIContainer& container)
{
    return !container.journaled() && !(container.flags & container_deferred_writes);
}

// The last entry start below half the used bytes plus four.
int split_point(const FITreeDesc& desc, Node node)
{
    // With 20-byte entries and 100 used bytes the limit is 54, so the starts 0, 20 and 40 qualify
    // and the split falls at 40.
    int limit = node.used() / 2 + 4;
    int split = 0;
    for (int at = 0; at < node.used() && at < limit; at = next_position(desc, node, at))
        split = at;
    return split;
}

// The right block is written before the left, so the entries that moved have been written out
// before the block they came from is written without them.
Result write_split_blocks(FITreeHandle& tree, const PinnedNode& right, const PinnedNode& left)
{
    TRY(right.mark_dirty(tree));
    TRY(left.mark_dirty(tree));
    if (!writes_at_once(*tree.container))
        return 0;
    TRY(FIWriteBackBlock(right.node().image()));
    return FIWriteBackBlock(left.node().image());
}

// Records `total` as the count of the child that the path follows from the level above. The root
// has no parent, so level 0 is a no-op.
Result set_parent_count(FITreeHandle& tree, int level, uint32_t total)
{
    if (level == 0 || !keeps_counts(tree))
        return 0;
    std::byte* image = nullptr;
    const TreePathStep& step = tree.path[size_t(level - 1)];
    TRY(load_node(tree, level - 1, step.block, &image));
    set_count_at(Node(image), step.position, total);
    return FIMarkBlockDirty(image, tree.write_through);
}

// Moves the upper half of a full node into a new right sibling; `middle` goes up.
Result split_node(FITreeHandle& tree, int level, PinnedNode& pinned, const Entry& entry, int position,
                  Entry& middle)
{
    PinnedNode right_pinned;
    TRY(right_pinned.create(tree));
    Node node = pinned.node();
    Node right = right_pinned.node();
    int split = split_point(tree.desc, node);
    // If the new entry belongs exactly at the split it goes up itself, and no stored entry has to
    // leave the node for it.
    bool middle_is_new = split == position;
    middle = middle_is_new ? entry : Entry::from_node(tree.desc, node, split);
    // The middle entry is taken out before the upper half is measured, so `moved` covers only the
    // entries that go right.
    if (!middle_is_new)
        node.erase(split, middle.size);
    int moved = node.used() - split;
    std::memcpy(right.entry(0), node.entry(split), size_t(moved));
    right.set_used(moved);
    std::memset(node.entry(split), 0, size_t(moved));
    node.set_used(split);
    // Keys between the middle entry and the next one lie under the middle's old child, so that
    // child becomes the leftmost of the right node. The middle then points to the right node
    // instead.
    right.set_leftmost(middle.child());
    middle.set_child(right_pinned.block());
    // Positions were measured before the split. With a split at 40, a 20-byte middle and position
    // 80, the entry lands at 80 - 20 - 40 = 20 in the right node.
    if (!middle_is_new && position < split)
        node.insert(position, entry.bytes.data(), entry.size);
    else if (!middle_is_new)
        right.insert(position - middle.size - split, entry.bytes.data(), entry.size);
    if (keeps_counts(tree)) {
        // An entry's count is itself plus everything under its child, so the old child's share is
        // the count less one. This must be read before the next line replaces it.
        right.set_leftmost_count(middle.count() - 1);
        middle.set_count(1 + node_total(tree.desc, right));
        TRY(set_parent_count(tree, level, node_total(tree.desc, node)));
    }
    return write_split_blocks(tree, right_pinned, pinned);
}

// The root block stays put: its contents move to a new child and it keeps the middle entry only.
Result split_root(FITreeHandle& tree, Entry middle)
{
    if (tree.desc.levels >= max_tree_levels)
        return GEN_ERR_OUT_OF_RANGE;
    // Every step moves one level down, from the deepest up, so that none is overwritten before it
    // is copied.
    for (int level = max_tree_levels - 1; level > 0; --level)
        tree.path[size_t(level)] = tree.path[size_t(level - 1)];
    PinnedNode root_pinned;
    TRY(root_pinned.load(tree, 0, tree.desc.root));
    PinnedNode child_pinned;
    TRY(child_pinned.create(tree));
    Node root = root_pinned.node();
    Node child = child_pinned.node();
    std::memcpy(child.image(), root.image(), block_size);
    // The copied image still carries the root's tag and block number, and load_node would refuse
    // it as a child without a header of its own.
    write_block_header({child.image(), block_size},
                       {block_tag::tree_node, child_pinned.block(), root.leftmost(), root.leftmost_count(),
                        uint16_t(root.used()), 0});
    format_block({root.image(), block_size}, block_tag::tree_root, tree.desc.root);
    root.set_leftmost(child_pinned.block());
    // The child must be complete by now, as its total becomes the count of the root's leftmost
    // side.
    root.set_leftmost_count(keeps_counts(tree) ? node_total(tree.desc, child) : 0);
    root.insert(0, middle.bytes.data(), middle.size);
    tree.path[0] = {tree.desc.root, 0};
    tree.path[1].block = child_pinned.block();
    ++tree.desc.levels;
    tree.changed = true;
    TRY(child_pinned.mark_dirty(tree));
    if (writes_at_once(*tree.container))
        TRY(FIWriteBackBlock(child.image()));
    return root_pinned.mark_dirty(tree);
}

} // namespace

void set_count_at(Node parent, int position, uint32_t total)
{
    if (position == before_first)
        parent.set_leftmost_count(total);
    else
        set_entry_count(parent.entry(position), total + 1); // the entry counts itself too
}

// Carries a changed total from `level` to the root. It goes upwards because each parent's total
// includes the count just stored in it.
Result fix_counts_up(FITreeHandle& tree, int level)
{
    if (!keeps_counts(tree))
        return 0;
    for (; level > 0; --level) {
        std::byte* image = nullptr;
        TRY(load_node(tree, level, tree.path[size_t(level)].block, &image));
        TRY(set_parent_count(tree, level, node_total(tree.desc, Node(image))));
    }
    return 0;
}

// Places `entry` directly after the path position of `level`. On higher levels that position is
// the entry whose child was split, so the new right sibling follows its left half.
Result insert_at(FITreeHandle& tree, int level, Entry entry)
{
    for (;;) {
        PinnedNode pinned;
        TRY(pinned.load(tree, level, tree.path[size_t(level)].block));
        Node node = pinned.node();
        int after = tree.path[size_t(level)].position;
        int position = next_position(tree.desc, node, after);
        if (level == 0)
            tree.changed = true;
        if (node.used() + entry.size <= node_capacity) {
            node.insert(position, entry.bytes.data(), entry.size);
            TRY(pinned.mark_dirty(tree));
            return fix_counts_up(tree, level);
        }
        Entry middle;
        TRY(split_node(tree, level, pinned, entry, position, middle));
        entry = middle;
        if (--level < 0)
            return split_root(tree, middle);
    }
}

uint32_t begin_update(const FITreeHandle& tree)
{
    return tree.write_through ? FINextGeneration() : FICurrentGeneration();
}

Result finish_update(FITreeHandle& tree, uint32_t generation)
{
    TRY(FIFlushTree(tree, 0));
    return tree.write_through ? FIWriteBackGeneration(tree.container, generation) : Result{0};
}

Result FIInsertKey(FITreeHandle& tree, KeyPosition& key)
{
    CoreLock lock;
    TRY(tree_ready(lock, tree));
    size_t size = key_entry_size(tree, key);
    if (size == 0)
        return GEN_ERR_BAD_PARAM;
    Descent descent;
    SearchOptions options{.compare_records = has_equal_keys(tree), .stop_when_found = false};
    TRY(descend(tree, key, options, descent));
    // With equal keys allowed, records take part in the comparison, so a hit means this very key
    // and record are stored already and nothing is left to do.
    if (descent.found)
        return has_equal_keys(tree) ? Result{0} : FI_ERR_DUPLICATE;
    uint32_t generation = begin_update(tree);
    TRY(insert_at(tree, tree.level, Entry::from_key(key, int(size))));
    ++tree.desc.key_count;
    tree.changed = true;
    // Splits can leave the path pointing at old places, so the key is searched again. The copy
    // keeps the caller's key out of that search.
    KeyPosition again = key;
    TRY(FISearchKey(tree, again));
    return finish_update(tree, generation);
}

} // namespace velto
