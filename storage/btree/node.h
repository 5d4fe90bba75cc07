#pragma once
// The B-tree node block and its entries, read and written in place.
//
// A node: tag ('*BRO' root, '*BTR' below), own offset, leftmost child, the key
// count of the leftmost subtree, the used bytes of entries (at most 1004), then
// the entries packed in key order. Positions are byte offsets among the
// entries: -1 before the first, the used bytes after the last.

#include "storage/btree/key.h"
#include "storage/container/block.h"

namespace velto {

inline constexpr int node_capacity = 1004;
inline constexpr size_t node_entries_at = 20;
inline constexpr int before_first = -1;

class Node
{
public:
    explicit Node(std::byte* image) : image_(image) {}

    std::byte* image() const { return image_; }
    Tag tag() const { return Tag(load_be32(image_)); }
    BlockOffset self() const { return load_be32(image_ + 4); }
    BlockOffset leftmost() const { return load_be32(image_ + 8); }
    void set_leftmost(BlockOffset child) { store_be32(image_ + 8, child); }
    uint32_t leftmost_count() const { return load_be32(image_ + 12); }
    void set_leftmost_count(uint32_t count) { store_be32(image_ + 12, count); }
    int used() const { return load_be16(image_ + 16); }
    void set_used(int used) { store_be16(image_ + 16, uint16_t(used)); }
    bool empty() const { return used() == 0; }
    bool is_leaf() const { return leftmost() == no_block; }
    std::byte* entry(int position) const { return image_ + node_entries_at + position; }

    // Opens a gap at `position` and copies the bytes in.
    void insert(int position, const std::byte* bytes, int size);
    void erase(int position, int size);

private:
    std::byte* image_;
};

// The three words at the start of an entry.
inline BlockOffset entry_child(const std::byte* entry)
{
    return load_be32(entry);
}
inline void set_entry_child(std::byte* entry, BlockOffset child)
{
    store_be32(entry, child);
}
inline uint32_t entry_record(const std::byte* entry)
{
    return load_be32(entry + 4);
}
inline uint32_t entry_count(const std::byte* entry)
{
    return load_be32(entry + 8);
}
inline void set_entry_count(std::byte* entry, uint32_t count)
{
    store_be32(entry + 8, count);
}
inline const std::byte* entry_key(const std::byte* entry)
{
    return entry + entry_words_size;
}

// The size of a stored entry; 0 when its text is longer than the tree allows.
int entry_size(const FITreeDesc& desc, const std::byte* entry);
// Whether the entries tile the used bytes exactly.
bool entries_are_sound(const FITreeDesc& desc, Node node);
int next_position(const FITreeDesc& desc, Node node, int position);
// -1, the end, or the start of an entry: a position that a path may hold.
bool is_entry_start(const FITreeDesc& desc, Node node, int position);
int previous_position(const FITreeDesc& desc, Node node, int position);
// The start of the last entry, or -1 in an empty node.
int last_position(const FITreeDesc& desc, Node node);
// The keys under a node: its leftmost count and its entries' count words.
uint32_t node_total(const FITreeDesc& desc, Node node);
bool keeps_counts(const FITreeHandle& tree);

// An entry taken out of a node or built from a key record, big-endian like the node.
struct Entry
{
    std::array<std::byte, max_entry_size> bytes{};
    int size = 0;

    static Entry from_node(const FITreeDesc& desc, Node node, int position);
    // Right child -1 and count 1, as a new key enters a leaf.
    static Entry from_key(const KeyPosition& key, int size);
    BlockOffset child() const { return entry_child(bytes.data()); }
    void set_child(BlockOffset child) { set_entry_child(bytes.data(), child); }
    uint32_t count() const { return entry_count(bytes.data()); }
    void set_count(uint32_t count) { set_entry_count(bytes.data(), count); }
};

// Copies an entry into a key record (machine order); the ordinal is left to the caller.
void copy_entry_out(const std::byte* entry, int size, KeyPosition& key);

// Loads the node of `level` (the root for level 0) through the cache, tests its
// tag, own offset and entries, and records it on the path unless it is only a sibling.
[[nodiscard]] Result load_node(FITreeHandle& tree, int level, BlockOffset block, std::byte** image,
                               bool on_path = true);

// A node held pinned in the cache for the scope.
class PinnedNode
{
public:
    PinnedNode() = default;
    ~PinnedNode() { release(); }
    PinnedNode(const PinnedNode&) = delete;
    PinnedNode& operator=(const PinnedNode&) = delete;

    [[nodiscard]] Result load(FITreeHandle& tree, int level, BlockOffset block, bool on_path = true);
    // A fresh '*BTR' block with an empty header.
    [[nodiscard]] Result create(FITreeHandle& tree);
    void release();
    Node node() const { return Node(image_); }
    BlockOffset block() const { return block_; }
    [[nodiscard]] Result mark_dirty(const FITreeHandle& tree) const;

private:
    void hold(std::byte* image, BlockOffset block);

    std::byte* image_ = nullptr;
    BlockOffset block_ = no_block;
};

} // namespace velto
