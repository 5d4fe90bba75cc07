/*
 * Reads, checks and edits the nodes of a tree. load_node fetches a block and accepts it only if
 * its tag, its own block number and its entries fit, and the other functions rely on that check
 * when they step from entry to entry. Entries vary in size and are packed without gaps, so
 * positions are byte offsets found by walking from the front. PinnedNode keeps a block's image
 * held while it is changed, and its user marks it dirty afterwards. A static initializer also
 * hands the tree routines to the container layer.
 */
#include "storage/btree/node.h"

#include "storage/btree/check.h"
#include "storage/btree/tree.h"
#include "storage/container/cache.h"
#include "storage/container/container.h"

#include <algorithm>
#include <cstring>

namespace velto {

namespace {

Result free_tree_for_area(FITreeHandle& tree, TreeWalkProc walk, Param user);

// The container layer handles trees through these once the B-tree layer is linked in.
[[maybe_unused]] const bool registered = [] {
    set_tree_operations({prepare_tree_compare, FISeekStart, free_tree_for_area});
    return true;
}();

// Packs the walk and its argument into the single parameter a block callback gets. It lives on the
// stack of free_tree_for_area, so it is valid only during that call.
struct AreaWalk
{
    TreeWalkProc walk;
    Param user;
};

// Only visits are passed on. Other events, and a missing walk, return 0.
Result pass_block_to_walk(FIContainer& container, FreeEvent event, int32_t, int, BlockOffset block,
                          const std::byte*, Param user)
{
    auto* area_walk = reinterpret_cast<AreaWalk*>(user);
    if (event != FreeEvent::visiting || !area_walk->walk)
        return 0;
    return area_walk->walk(container, block, area_walk->user);
}

Result free_tree_for_area(FITreeHandle& tree, TreeWalkProc walk, Param user)
{
    AreaWalk area_walk{walk, user};
    return FIFreeTreeBlocks(tree, pass_block_to_walk, param_of(&area_walk));
}

bool on_path_above(const FITreeHandle& tree, int level, BlockOffset block)
{
    for (int above = 0; above < level; ++above)
        if (tree.path[size_t(above)].block == block)
            return true;
    return false;
}

} // namespace

// The caller must have checked that `size` more bytes fit. With 60 used bytes, inserting 20 at 20
// shifts the 40 bytes behind it to 40, a range that overlaps its source, hence memmove.
void Node::insert(int position, const std::byte* bytes, int size)
{
    std::byte* at = entry(position);
    std::memmove(at + size, at, size_t(used() - position));
    std::memcpy(at, bytes, size_t(size));
    set_used(used() + size);
}

void Node::erase(int position, int size)
{
    std::byte* at = entry(position);
    std::memmove(at, at + size, size_t(used() - position - size));
    set_used(used() - size);
    // `used` is already lowered here, so this clears exactly the bytes freed at the end.
    std::memset(entry(used()), 0, size_t(size));
}

// The stored counterpart of key_entry_size: a text key's length byte follows the three words. A
// result of 0 marks an entry that cannot be valid.
int entry_size(const FITreeDesc& desc, const std::byte* entry)
{
    int key = desc.key_length;
    if (is_text_key(desc.key_type)) {
        int text = std::to_integer<int>(entry[entry_words_size]);
        if (text > key_capacity(desc))
            return 0;
        key = text + 1;
    }
    int size = int(entry_words_size) + key + data_bytes(desc);
    return size <= int(max_entry_size) ? size : 0;
}

bool entries_are_sound(const FITreeDesc& desc, Node node)
{
    int used = node.used();
    if (used > node_capacity)
        return false;
    int position = 0;
    while (position < used) {
        int size = entry_size(desc, node.entry(position));
        // A size of 0 must be refused, or next_position would stay in place and every walk over
        // the node would never end.
        if (size == 0 || position + size > used)
            return false;
        position += size;
    }
    return true;
}

// Steps from before the first entry to offset 0. Any other position must be the start of an entry,
// since its bytes give the step.
int next_position(const FITreeDesc& desc, Node node, int position)
{
    return position == before_first ? 0 : position + entry_size(desc, node.entry(position));
}

bool is_entry_start(const FITreeDesc& desc, Node node, int position)
{
    if (position == before_first || position == node.used())
        return true;
    int at = 0;
    while (at < position)
        at = next_position(desc, node, at);
    return at == position;
}

// Entries hold no link backwards, so the walk starts at the front and keeps the last start before
// `position`. Position 0 gives before_first.
int previous_position(const FITreeDesc& desc, Node node, int position)
{
    int previous = before_first;
    for (int at = 0; at < position; at = next_position(desc, node, at))
        previous = at;
    return previous;
}

int last_position(const FITreeDesc& desc, Node node)
{
    return previous_position(desc, node, node.used());
}

// Each entry's count already includes itself and the subtree of its right child. A leftmost count
// of 3 with entries of 4 and 5 makes 12 keys.
uint32_t node_total(const FITreeDesc& desc, Node node)
{
    uint32_t total = node.leftmost_count();
    for (int at = 0; at < node.used(); at = next_position(desc, node, at))
        total += entry_count(node.entry(at));
    return total;
}

bool keeps_counts(const FITreeHandle& tree)
{
    return (tree.desc.tree_flags & tree_ordinals) && tree.container &&
           !(tree.container->flags & container_no_ordinals);
}

Entry Entry::from_node(const FITreeDesc& desc, Node node, int position)
{
    Entry entry;
    entry.size = entry_size(desc, node.entry(position));
    std::memcpy(entry.bytes.data(), node.entry(position), size_t(entry.size));
    return entry;
}

// A new entry starts without a child, so its count is just itself. If it goes up in a split,
// split_node sets both anew.
Entry Entry::from_key(const KeyPosition& key, int size)
{
    Entry entry;
    entry.size = size;
    set_entry_child(entry.bytes.data(), no_block);
    store_be32(entry.bytes.data() + 4, key.record);
    set_entry_count(entry.bytes.data(), 1);
    std::memcpy(entry.bytes.data() + entry_words_size, key.bytes.data(), size_t(size) - entry_words_size);
    return entry;
}

void copy_entry_out(const std::byte* entry, int size, KeyPosition& key)
{
    key.child = entry_child(entry);
    key.record = entry_record(entry);
    // This is the count as stored in the entry, which covers a subtree and is not yet the key's
    // rank.
    key.ordinal = entry_count(entry);
    std::fill(key.bytes.begin(), key.bytes.end(), std::byte{0});
    std::memcpy(key.bytes.data(), entry + entry_words_size, size_t(size) - entry_words_size);
}

Result load_node(FITreeHandle& tree, int level, BlockOffset block, std::byte** image, bool on_path)
{
    if (level < 0 || level >= max_tree_levels)
        return FI_ERR_BAD_ENTRY;
    // The root always comes from the descriptor, so at level 0 the caller's block is ignored.
    if (level == 0)
        block = tree.desc.root;
    if (!is_block_aligned(block) || block == 0)
        return FI_ERR_BAD_OFFSET;
    // A child that names a node above it would make every walk endless.
    if (on_path_above(tree, level, block))
        return FI_ERR_BAD_OFFSET;
    TRY(FIGetBlock(*tree.container, block, image, nullptr, block_for_tree));
    Node node(*image);
    if (node.tag() != (level == 0 ? block_tag::tree_root : block_tag::tree_node))
        return FI_ERR_BAD_TAG;
    if (node.self() != block)
        return FI_ERR_BAD_SELF;
    // The entries are walked once per read from the file, not on every hit.
    if (!FIBlockIsChecked(*image)) {
        if (!entries_are_sound(tree.desc, node))
            return FI_ERR_BAD_ENTRY;
        FIMarkBlockChecked(*image);
    }
    // The path is set only after every check has passed, so a failed load leaves it as it was.
    // Levels must be loaded from the top down, because the loop check above reads the steps above
    // this one.
    if (on_path)
        tree.path[size_t(level)].block = block;
    return 0;
}

void PinnedNode::hold(std::byte* image, BlockOffset block)
{
    // Any block held before is let go first, so one object can be used again without leaving a pin
    // behind.
    release();
    image_ = image;
    block_ = block;
    (void)FIPinBlock(image_);
}

void PinnedNode::release()
{
    if (image_)
        (void)FIUnpinBlock(image_);
    // Clearing the image makes a second release harmless.
    image_ = nullptr;
}

Result PinnedNode::load(FITreeHandle& tree, int level, BlockOffset block, bool on_path)
{
    std::byte* image = nullptr;
    TRY(load_node(tree, level, block, &image, on_path));
    // The number is taken from the node itself, because at level 0 it can differ from the
    // argument.
    hold(image, Node(image).self());
    return 0;
}

// Gets a new block, clears it and gives it the tag and own number that load_node will check. It is
// not marked dirty here: the caller fills it and then calls mark_dirty.
Result PinnedNode::create(FITreeHandle& tree)
{
    std::byte* image = nullptr;
    BlockOffset block = no_block;
    TRY(FIGetBlock(*tree.container, no_block, &image, &block, block_for_tree));
    std::memset(image, 0, block_size);
    store_be32(image, block_tag::tree_node.value);
    store_be32(image + 4, block);
    hold(image, block);
    return 0;
}

Result PinnedNode::mark_dirty(const FITreeHandle& tree) const
{
    return FIMarkBlockDirty(image_, tree.write_through);
}

} // namespace velto
