/*
 * Deletes one key from a tree and keeps its nodes from running low. FIDeleteKey finds the key; an
 * entry with a child is first replaced by its successor, so that erasing starts in a leaf.
 * remove_at_path climbs from there, borrowing from or merging with a sibling, and goes up a level
 * only after a merge. The steps share tree.path, the block and entry position of each level, which
 * each must leave right for the next.
 */
#include "storage/btree/tree.h"
#include "storage/btree/update_internal.h"
#include "storage/container/cache.h"
#include "storage/container/container.h"

#include <cstring>

namespace velto {

namespace {

// A non-root node with this many used bytes or fewer borrows from or merges with a sibling.
constexpr int underflow_limit = 501;

struct Family
{
    FITreeHandle& tree;
    int level;
    PinnedNode& parent;
    PinnedNode& node;
};

// The offset is read before the pin is released, and the pin goes before the block is freed.
Result free_node(FITreeHandle& tree, PinnedNode& pinned)
{
    BlockOffset block = pinned.block();
    pinned.release();
    return FIFreeBlock(*tree.container, block, false);
}

// Copies entries only: the caller must already have put the leftmost child of `from` into an entry
// and made sure that everything fits.
void append(Node to, Node from)
{
    std::memcpy(to.entry(to.used()), from.entry(0), size_t(from.used()));
    to.set_used(to.used() + from.used());
}

Result mark_all_dirty(const FITreeHandle& tree, std::initializer_list<const PinnedNode*> nodes)
{
    for (const PinnedNode* pinned : nodes)
        TRY(pinned->mark_dirty(tree));
    return 0;
}

// The parent's entry at `at` gives way to `replacement`, which may split the parent.
Result replace_separator(Family& family, int at, int size, const Entry& replacement)
{
    // The position before `at` is taken while the entry still stands, and insert_at works from it.
    // Both pins are released first, so the caller must not touch either node afterwards.
    Node parent = family.parent.node();
    int before = previous_position(family.tree.desc, parent, at);
    parent.erase(at, size);
    family.tree.path[size_t(family.level - 1)].position = before;
    TRY(family.parent.mark_dirty(family.tree));
    family.parent.release();
    family.node.release();
    return insert_at(family.tree, family.level - 1, replacement);
}

// Used for the parent's last child, so the entry at the path position leads to `node`. If there is
// no such entry there is no sibling either, and the node stays small.
Result with_left_sibling(Family& family, bool& merged)
{
    FITreeHandle& tree = family.tree;
    Node parent = family.parent.node();
    Node node = family.node.node();
    int separator = tree.path[size_t(family.level - 1)].position;
    if (separator == before_first)
        return 0;
    Entry down = Entry::from_node(tree.desc, parent, separator);
    int joined = node.used() + down.size;
    if (joined >= node_capacity)
        return 0;
    int before = previous_position(tree.desc, parent, separator);
    PinnedNode left_pinned;
    BlockOffset left_block = before == before_first ? parent.leftmost() : entry_child(parent.entry(before));
    TRY(left_pinned.load(tree, family.level, left_block, false));
    Node left = left_pinned.node();
    // Goes on if everything fits in one node, or if `left` is fuller than the node would become. A
    // node of 480 bytes and a separator of 40 make 520: a left sibling of 600 will do in any case,
    // one of 510 only if 1030 is below node_capacity.
    if (!(left.used() + joined < node_capacity || joined < left.used()))
        return 0;
    // The separator moves down in front of the node's entries and takes over its leftmost child;
    // its count is that subtree plus the key itself.
    down.set_child(node.leftmost());
    down.set_count(node.leftmost_count() + 1);
    node.insert(0, down.bytes.data(), down.size);
    bool counts = keeps_counts(tree);
    if (node.used() + left.used() >= node_capacity) {
        int last = last_position(tree.desc, left);
        // Left's last entry becomes the new separator. The keys below its child lie between it and
        // the entry moved down, so that child becomes the node's leftmost; a count of 6 leaves 5
        // without the key.
        Entry up = Entry::from_node(tree.desc, left, last);
        left.erase(last, up.size);
        node.set_leftmost(up.child());
        node.set_leftmost_count(counts ? up.count() - 1 : 0);
        up.set_child(family.node.block());
        if (counts) {
            up.set_count(1 + node_total(tree.desc, node));
            set_count_at(parent, before, node_total(tree.desc, left));
        }
        TRY(mark_all_dirty(tree, {&left_pinned, &family.node}));
        return replace_separator(family, separator, down.size, up);
    }
    append(left, node);
    if (counts)
        set_count_at(parent, before, node_total(tree.desc, left));
    TRY(mark_all_dirty(tree, {&left_pinned, &family.parent}));
    // The separator is still in the parent at the path position; remove_at_path erases it next.
    merged = true;
    return free_node(tree, family.node);
}

Result with_right_sibling(Family& family, int next, bool& merged)
{
    FITreeHandle& tree = family.tree;
    Node parent = family.parent.node();
    Node node = family.node.node();
    int separator = tree.path[size_t(family.level - 1)].position;
    Entry down = Entry::from_node(tree.desc, parent, next);
    int joined = node.used() + down.size;
    if (joined >= node_capacity)
        return 0;
    PinnedNode right_pinned;
    TRY(right_pinned.load(tree, family.level, down.child(), false));
    Node right = right_pinned.node();
    if (!(right.used() + joined < node_capacity || joined < right.used()))
        return 0;
    // The mirror of the left case: the separator goes to the end of the node and takes the right
    // sibling's leftmost child.
    down.set_child(right.leftmost());
    down.set_count(right.leftmost_count() + 1);
    node.insert(node.used(), down.bytes.data(), down.size);
    bool counts = keeps_counts(tree);
    if (node.used() + right.used() >= node_capacity) {
        Entry up = Entry::from_node(tree.desc, right, 0);
        right.erase(0, up.size);
        right.set_leftmost(up.child());
        right.set_leftmost_count(counts ? up.count() - 1 : 0);
        up.set_child(right_pinned.block());
        if (counts) {
            up.set_count(1 + node_total(tree.desc, right));
            set_count_at(parent, separator, node_total(tree.desc, node));
        }
        TRY(mark_all_dirty(tree, {&right_pinned, &family.node}));
        return replace_separator(family, next, down.size, up);
    }
    append(node, right);
    if (counts)
        set_count_at(parent, separator, node_total(tree.desc, node));
    TRY(mark_all_dirty(tree, {&family.node, &family.parent}));
    // Here the right sibling is the one freed, so the path moves to its separator for
    // remove_at_path to erase.
    tree.path[size_t(family.level - 1)].position = next;
    merged = true;
    return free_node(tree, right_pinned);
}

// A small node borrows an entry through the parent, or merges with a sibling.
Result rebalance(FITreeHandle& tree, int level, bool& merged)
{
    PinnedNode parent;
    TRY(parent.load(tree, level - 1, tree.path[size_t(level - 1)].block));
    PinnedNode node;
    TRY(node.load(tree, level, tree.path[size_t(level)].block));
    Family family{tree, level, parent, node};
    // The right sibling is preferred; only the parent's last child turns to the left.
    int next = next_position(tree.desc, parent.node(), tree.path[size_t(level - 1)].position);
    if (next >= parent.node().used())
        return with_left_sibling(family, merged);
    return with_right_sibling(family, next, merged);
}

// An empty root takes over its only child's contents; the tree loses a level.
Result collapse_root(FITreeHandle& tree, PinnedNode& root)
{
    BlockOffset only = root.node().leftmost();
    // A root that is an empty leaf stays as the empty tree.
    if (only == no_block)
        return 0;
    PinnedNode child;
    TRY(child.load(tree, 1, only));
    // The whole block is copied, header included, so the root's tag and own offset have to be
    // written again. The root keeps its block, and desc.root stays valid.
    std::memcpy(root.node().image(), child.node().image(), block_size);
    store_be32(root.node().image(), block_tag::tree_root.value);
    set_block_self({root.node().image(), block_size}, tree.desc.root);
    --tree.desc.levels;
    tree.changed = true;
    TRY(root.mark_dirty(tree));
    return free_node(tree, child);
}

// Each round erases the entry at the path position of one level. After a merge at level 2, the
// next round erases the separator at level 1.
Result remove_at_path(FITreeHandle& tree, int level)
{
    for (;;) {
        PinnedNode pinned;
        TRY(pinned.load(tree, level, tree.path[size_t(level)].block));
        Node node = pinned.node();
        int position = tree.path[size_t(level)].position;
        if (position < 0 || position >= node.used())
            return FI_ERR_BAD_ENTRY;
        node.erase(position, entry_size(tree.desc, node.entry(position)));
        if (level == 0)
            tree.changed = true;
        TRY(pinned.mark_dirty(tree));
        TRY(fix_counts_up(tree, level));
        if (level == 0 && node.empty())
            return collapse_root(tree, pinned);
        bool small = node.used() <= underflow_limit;
        pinned.release();
        if (level == 0 || !small)
            return 0;
        bool merged = false;
        if (Result result = rebalance(tree, level, merged); failed(result) || !merged)
            return result;
        --level;
    }
}

// From a found entry down to the first entry of its right subtree.
Result down_to_successor(FITreeHandle& tree, int level, BlockOffset child, int& leaf_level)
{
    // From an entry at level 1 with two levels below, the path gets before_first at level 2 and 0
    // at level 3, and `leaf_level` is 3. An empty leaf has no successor to offer.
    for (; child != no_block; ++level) {
        std::byte* image = nullptr;
        TRY(load_node(tree, level + 1, child, &image));
        tree.path[size_t(level + 1)].position = before_first;
        child = Node(image).leftmost();
        if (child == no_block && Node(image).empty())
            return GEN_ERR_DAMAGED;
    }
    tree.path[size_t(level)].position = 0;
    leaf_level = level;
    return 0;
}

// An inner entry is replaced by its successor, whose leaf copy is then the one to remove.
Result replace_with_successor(FITreeHandle& tree, int level, int& leaf_level)
{
    PinnedNode inner;
    TRY(inner.load(tree, level, tree.path[size_t(level)].block));
    int position = tree.path[size_t(level)].position;
    Entry gone = Entry::from_node(tree.desc, inner.node(), position);
    TRY(down_to_successor(tree, level, gone.child(), leaf_level));
    std::byte* leaf = nullptr;
    TRY(load_node(tree, leaf_level, tree.path[size_t(leaf_level)].block, &leaf));
    Entry successor = Entry::from_node(tree.desc, Node(leaf), 0);
    KeyPosition successor_key;
    copy_entry_out(successor.bytes.data(), successor.size, successor_key);
    // The leaf copy is still in place, so the count of the replaced entry holds until
    // remove_at_path takes that copy out.
    successor.set_child(gone.child());
    successor.set_count(gone.count());
    inner.node().erase(position, gone.size);
    tree.path[size_t(level)].position = previous_position(tree.desc, inner.node(), position);
    TRY(inner.mark_dirty(tree));
    inner.release();
    TRY(insert_at(tree, level, successor));
    // A split may have moved the successor; find its upper copy again, then the leaf copy under it.
    Descent descent;
    TRY(descend(tree, successor_key, {.compare_records = true}, descent));
    if (!descent.found)
        return GEN_ERR_DAMAGED;
    std::byte* entry = nullptr;
    int size = 0;
    TRY(current_entry(tree, &entry, &size));
    return down_to_successor(tree, tree.level, entry_child(entry), leaf_level);
}

} // namespace

Result FIDeleteKey(FITreeHandle& tree, KeyPosition& key)
{
    CoreLock lock;
    TRY(tree_ready(lock, tree));
    // The searches here and below work on copies, so the caller's key stays as it was.
    KeyPosition found = key;
    TRY(FIFindExact(tree, found));
    uint32_t generation = begin_update(tree);
    int leaf_level = tree.level;
    if (found.child != no_block)
        TRY(replace_with_successor(tree, tree.level, leaf_level));
    TRY(remove_at_path(tree, leaf_level));
    --tree.desc.key_count;
    tree.changed = true;
    KeyPosition again = key;
    // Not found is the normal answer here, since the key has just been removed.
    if (Result result = FISearchKey(tree, again); failed(result) && result != FI_ERR_NOT_FOUND)
        return result;
    return finish_update(tree, generation);
}

} // namespace velto
