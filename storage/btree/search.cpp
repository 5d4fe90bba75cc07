/*
 * Keeps a cursor in a B-tree: the handle's path holds a block and a byte position for each level
 * down to tree.level, and the steps read tree.ordinal as the zero-based index of the current key.
 * A search descends from the root and leaves the path where the key is or would go; a step carries
 * on from there, climbing or descending as needed. Nodes are loaded again by block number instead
 * of being kept between calls. The public calls take the core lock and test the handle first; the
 * helpers rely on that.
 */
#include "storage/btree/search_internal.h"
#include "storage/btree/tree.h"
#include "storage/container/container.h"

namespace velto {

namespace {

// On a tie, compare_records lets the record numbers decide and equal_is_less has no say; otherwise
// equal_is_less turns 0 into -1, which ends the walk before the first equal key.
int compare_entry(const FITreeHandle& tree, const KeyPosition& key, const std::byte* entry,
                  SearchOptions options)
{
    int c = compare_keys(tree, key.bytes.data(), entry_key(entry));
    if (c == 0 && options.compare_records) {
        uint32_t stored = entry_record(entry);
        return key.record < stored ? -1 : key.record > stored ? 1 : 0;
    }
    return c == 0 && options.equal_is_less ? -1 : c;
}

// Walks one node's entries; the position ends at the last entry passed.
int search_node(const FITreeHandle& tree, Node node, const KeyPosition& key, SearchOptions options,
                Descent& descent)
{
    int passed = before_first;
    bool found = false;
    for (int at = 0; at < node.used() && !found; at = next_position(tree.desc, node, at)) {
        int c = compare_entry(tree, key, node.entry(at), options);
        if (c < 0)
            break;
        // A count word covers an entry and the subtree to its right. With a leftmost count of 3
        // and entries A (4) and B (2), finding B gives 3 + 4 = 7 keys before it. A key between A
        // and B gives 3, plus 1 for A itself, and the child of A is searched next.
        descent.ordinal += passed == before_first ? node.leftmost_count() : entry_count(node.entry(passed));
        passed = at;
        found = c == 0;
    }
    if (found)
        descent.found = true;
    else if (passed != before_first)
        descent.ordinal += 1;
    return passed;
}

BlockOffset child_at(Node node, int position)
{
    if (position == before_first)
        return node.leftmost();
    return position >= node.used() ? no_block : entry_child(node.entry(position));
}

void fill_key(const FITreeHandle& tree, const std::byte* entry, int size, KeyPosition& key, int64_t rank)
{
    copy_entry_out(entry, size, key);
    // Ranks come from count words, so a tree without them reports 0.
    key.ordinal = keeps_counts(tree) ? uint32_t(rank) : 0;
}

// The current node again; its position must still fall on an entry.
Result reload(FITreeHandle& tree, int level, Node& node)
{
    std::byte* image = nullptr;
    TRY(load_node(tree, level, tree.path[size_t(level)].block, &image));
    node = Node(image);
    int& position = tree.path[size_t(level)].position;
    // A stored position can outlive a change to its node. Past the new end it is pulled back to
    // the end; elsewhere it must still be an entry's start, or the middle of an entry would be
    // read as one.
    if (position > node.used())
        position = node.used();
    return is_entry_start(tree.desc, node, position) ? Result{0} : FI_ERR_BAD_ENTRY;
}

Result go_down(FITreeHandle& tree, int& level, BlockOffset child, Node& node)
{
    std::byte* image = nullptr;
    TRY(load_node(tree, level + 1, child, &image));
    ++level;
    node = Node(image);
    return 0;
}

// The next key is the first one under the child at the position or, without a child, the next
// entry on the nearest level that has one left. On FI_ERR_END `key` is not touched.
Result step_forward(FITreeHandle& tree, KeyPosition& key, bool stored_count)
{
    int level = tree.level;
    Node node(nullptr);
    TRY(reload(tree, level, node));
    for (BlockOffset child = child_at(node, tree.path[size_t(level)].position); child != no_block;
         child = node.leftmost()) {
        TRY(go_down(tree, level, child, node));
        tree.path[size_t(level)].position = before_first;
    }
    // A level that is used up hands over to its parent, whose position still names the entry just
    // descended from, so the same advance finds the next key there.
    for (;;) {
        int& position = tree.path[size_t(level)].position;
        position = position >= node.used() ? node.used() : next_position(tree.desc, node, position);
        if (position < node.used())
            break;
        if (level == 0) {
            // The end is a position too: a step back from here returns the last key, with
            // key_count as its rank.
            tree.level = 0;
            tree.ordinal = int32_t(tree.desc.key_count);
            return FI_ERR_END;
        }
        TRY(reload(tree, --level, node));
    }
    tree.level = level;
    const std::byte* entry = node.entry(tree.path[size_t(level)].position);
    // The ordinal is still that of the key being left: the next index is one more, and its 1-based
    // rank two more. From -1 the first key gets rank 1.
    fill_key(tree, entry, entry_size(tree.desc, entry), key, int64_t(tree.ordinal) + 2);
    if (stored_count)
        key.ordinal = entry_count(entry);
    ++tree.ordinal;
    return 0;
}

// Down from a node's position through last entries to a leaf.
Result down_to_last(FITreeHandle& tree, int& level, Node& node)
{
    for (BlockOffset child = child_at(node, tree.path[size_t(level)].position); child != no_block;) {
        TRY(go_down(tree, level, child, node));
        int last = last_position(tree.desc, node);
        tree.path[size_t(level)].position = last;
        child = child_at(node, last);
    }
    return 0;
}

// The previous key is the last one under the child to the left, or the left neighbour in a leaf.
// When nothing is left, the walk climbs and takes the parent's position as it stands: the entry
// whose right child was left is itself the previous key, whereas step_forward has to advance.
Result step_back(FITreeHandle& tree, KeyPosition& key)
{
    int level = tree.level;
    Node node(nullptr);
    TRY(reload(tree, level, node));
    int& position = tree.path[size_t(level)].position;
    if (position != before_first) {
        position = previous_position(tree.desc, node, position);
        TRY(down_to_last(tree, level, node));
    }
    while (tree.path[size_t(level)].position == before_first) {
        if (level == 0) {
            tree.level = 0;
            tree.ordinal = -1;
            return FI_ERR_END;
        }
        TRY(reload(tree, --level, node));
    }
    tree.level = level;
    const std::byte* entry = node.entry(tree.path[size_t(level)].position);
    fill_key(tree, entry, entry_size(tree.desc, entry), key, tree.ordinal);
    --tree.ordinal;
    return 0;
}

// The root, its path step before the first entry.
Result load_root(const CoreLock& lock, FITreeHandle& tree, Node& node)
{
    TRY(tree_ready(lock, tree));
    tree.path[0] = {tree.desc.root, before_first};
    return reload(tree, 0, node);
}

Result copy_found(FITreeHandle& tree, const Descent& descent, KeyPosition& key)
{
    tree.ordinal = int32_t(descent.ordinal);
    std::byte* entry = nullptr;
    int size = 0;
    TRY(current_entry(tree, &entry, &size));
    fill_key(tree, entry, size, key, descent.ordinal + 1);
    return 0;
}

// The descent cannot tell an equal key from a greater one, so a single step forward fetches the
// candidate and a comparison decides.
Result search_equal_keys(FITreeHandle& tree, KeyPosition& key)
{
    Descent descent;
    TRY(descend(tree, key, {.equal_is_less = true, .stop_when_found = false}, descent));
    tree.ordinal = int32_t(descent.ordinal - 1);
    KeyPosition next;
    Result stepped = step_forward(tree, next, false);
    if (succeeded(stepped) && compare_keys(tree, key.bytes.data(), next.bytes.data()) == 0) {
        key = next;
        return 0;
    }
    if (failed(stepped) && stepped != FI_ERR_END)
        return stepped;
    // Undoes the step, so that the handle rests before the place of the missing key again.
    // FI_ERR_END is no failure in either direction: that place may be after the last key or before
    // the first.
    KeyPosition back;
    Result returned = step_back(tree, back);
    return failed(returned) && returned != FI_ERR_END ? returned : FI_ERR_NOT_FOUND;
}

} // namespace

Result tree_ready(const CoreLock& lock, const FITreeHandle& tree)
{
    if (!lock)
        return GEN_ERR_NOT_INITIALISED;
    return tree.container && tree.desc.root != 0 ? Result{0} : FI_ERR_NO_TREE;
}

bool has_equal_keys(const FITreeHandle& tree)
{
    return (tree.desc.tree_flags & tree_equal_keys) != 0;
}

// A found key can end the walk in an inner node; otherwise it ends in a leaf, on the last entry
// passed or before the first. In a single leaf of 10, 20 and 30, a search for 25 stops on 20 with
// ordinal 2; callers store 2 - 1 = 1, the index of 20, and a step forward gives 30 with rank 3.
Result descend(FITreeHandle& tree, const KeyPosition& key, SearchOptions options, Descent& descent)
{
    descent = {};
    int level = 0;
    std::byte* image = nullptr;
    TRY(load_node(tree, 0, tree.desc.root, &image));
    Node node(image);
    for (;;) {
        bool found_before = descent.found;
        int position = search_node(tree, node, key, options, descent);
        tree.path[size_t(level)].position = position;
        if (descent.found && !found_before && options.stop_when_found)
            break;
        BlockOffset child = child_at(node, position);
        if (child == no_block)
            break;
        TRY(go_down(tree, level, child, node));
    }
    tree.level = level;
    return 0;
}

Result current_entry(FITreeHandle& tree, std::byte** entry, int* size)
{
    Node node(nullptr);
    TRY(reload(tree, tree.level, node));
    int position = tree.path[size_t(tree.level)].position;
    if (position < 0 || position >= node.used())
        return FI_ERR_NOT_FOUND;
    *entry = node.entry(position);
    *size = entry_size(tree.desc, *entry);
    return 0;
}

Result FISeekStart(FITreeHandle& tree)
{
    CoreLock lock;
    int level = 0;
    Node node(nullptr);
    TRY(load_root(lock, tree, node));
    for (BlockOffset child = node.leftmost(); child != no_block; child = node.leftmost()) {
        TRY(go_down(tree, level, child, node));
        tree.path[size_t(level)].position = before_first;
    }
    tree.level = level;
    tree.ordinal = -1;
    return 0;
}

Result FISeekEnd(FITreeHandle& tree)
{
    CoreLock lock;
    int level = 0;
    Node node(nullptr);
    TRY(load_root(lock, tree, node));
    tree.path[0].position = last_position(tree.desc, node);
    TRY(down_to_last(tree, level, node));
    // Only the leaf goes past its last entry. The levels above stay on theirs, so a step back
    // finds the last key and later steps can still climb.
    tree.path[size_t(level)].position = node.used();
    tree.level = level;
    tree.ordinal = int32_t(tree.desc.key_count);
    return 0;
}

Result FISearchKey(FITreeHandle& tree, KeyPosition& key)
{
    CoreLock lock;
    TRY(tree_ready(lock, tree));
    if (has_equal_keys(tree))
        return search_equal_keys(tree, key);
    Descent descent;
    TRY(descend(tree, key, {}, descent));
    if (!descent.found) {
        tree.ordinal = int32_t(descent.ordinal - 1);
        return FI_ERR_NOT_FOUND;
    }
    return copy_found(tree, descent, key);
}

Result FIFindExact(FITreeHandle& tree, KeyPosition& key)
{
    CoreLock lock;
    TRY(tree_ready(lock, tree));
    Descent descent;
    // Where keys may repeat, the record number picks one entry; elsewhere the key alone decides.
    TRY(descend(tree, key, {.compare_records = has_equal_keys(tree)}, descent));
    if (!descent.found) {
        tree.ordinal = int32_t(descent.ordinal - 1);
        return FI_ERR_NOT_FOUND;
    }
    return copy_found(tree, descent, key);
}

Result FINextKey(FITreeHandle& tree, KeyPosition& key)
{
    CoreLock lock;
    TRY(tree_ready(lock, tree));
    return step_forward(tree, key, false);
}

Result FIPrevKey(FITreeHandle& tree, KeyPosition& key)
{
    CoreLock lock;
    TRY(tree_ready(lock, tree));
    return step_back(tree, key);
}

Result FIFindNextAfter(FITreeHandle& tree, KeyPosition& key)
{
    // Held over both calls, so that no other holder can change the tree between the search and the
    // step. FIFindExact takes it again, which needs a lock that nests.
    CoreLock lock;
    TRY(FIFindExact(tree, key));
    return step_forward(tree, key, false);
}

Result FISearchKeyGE(FITreeHandle& tree, KeyPosition& key)
{
    CoreLock lock;
    Result result = FISearchKey(tree, key);
    return result == FI_ERR_NOT_FOUND ? step_forward(tree, key, false) : result;
}

Result FIReadKeys(FITreeHandle& tree, const KeyPosition* start, std::span<KeyPosition> keys)
{
    CoreLock lock;
    // A copy, because FIFindExact writes the stored entry into its argument.
    KeyPosition first = start ? *start : KeyPosition{};
    TRY(start ? FIFindExact(tree, first) : FISeekStart(tree));
    size_t copied = 0;
    for (; copied < keys.size(); ++copied) {
        Result result = step_forward(tree, keys[copied], false);
        // Running out of keys is a normal end: with 3 left and room for 5 the answer is 3. Another
        // failure is returned in place of the count.
        if (result == FI_ERR_END)
            break;
        if (failed(result))
            return result;
    }
    return Result(copied);
}

Result FISkipKeys(FITreeHandle& tree, KeyPosition& key, int32_t count)
{
    CoreLock lock;
    TRY(tree_ready(lock, tree));
    if (count < 1)
        return GEN_ERR_BAD_PARAM;
    int32_t counter = tree.ordinal;
    Result result = 0;
    for (int32_t step = 0; step < count && succeeded(result); ++step)
        result = step_forward(tree, key, true);
    tree.ordinal = counter;
    return result;
}

Result FIGetKeyAtOrdinal(FITreeHandle& tree, int32_t ordinal, KeyPosition& key)
{
    CoreLock lock;
    TRY(tree_ready(lock, tree));
    if (!keeps_counts(tree))
        return GEN_ERR_BAD_PARAM;
    if (ordinal < 1 || uint32_t(ordinal) > tree.desc.key_count)
        return FI_ERR_NOT_FOUND;
    // The keys known to lie before the point reached. With a leftmost count of 3 and a first entry
    // counting 4, ordinal 6 is beyond the leftmost subtree and is not the entry itself (3 + 1 =
    // 4), but lies within 3 + 4 = 7. The entry takes one, so base becomes 4 and its child must
    // supply its second key.
    int64_t base = 0;
    int level = 0;
    Node node(nullptr);
    tree.path[0].block = tree.desc.root;
    TRY(reload(tree, 0, node));
    for (;;) {
        int position = before_first;
        if (base + node.leftmost_count() < ordinal) {
            base += node.leftmost_count();
            for (position = 0; position < node.used(); position = next_position(tree.desc, node, position)) {
                if (ordinal == base + 1) {
                    tree.path[size_t(level)].position = position;
                    tree.level = level;
                    fill_key(tree, node.entry(position), entry_size(tree.desc, node.entry(position)), key,
                             ordinal);
                    return 0;
                }
                if (base + entry_count(node.entry(position)) >= ordinal) {
                    base += 1;
                    break;
                }
                base += entry_count(node.entry(position));
            }
        }
        // Stored on each level before going down, because later steps climb through these
        // positions.
        tree.path[size_t(level)].position = position;
        BlockOffset child = child_at(node, position);
        if (child == no_block)
            return GEN_ERR_DAMAGED; // the counts do not add up
        TRY(go_down(tree, level, child, node));
    }
}

} // namespace velto
