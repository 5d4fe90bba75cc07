#pragma once
// Areas: '*CHK' blocks that carry 128 bytes of caller data and the
// descriptors of up to 24 B-trees. Every container has its main area at block
// 1024; member files get one area each. An open tree handle works on its own
// copy of the tree's descriptor, stored back into the area when the handle is
// flushed or closed and at a commit.

#include "platform/core/error.h"
#include "storage/container/block.h"

#include <array>
#include <memory>
#include <vector>

namespace velto {

struct FIContainer;
struct FIArea;

inline constexpr int tree_slot_count = 24;
inline constexpr size_t area_data_size = 128;
// The part of an area block that means anything; the rest is zeros.
inline constexpr size_t area_image_size = 534;

enum TreeFlags : uint8_t
{
    tree_equal_keys = 0x01,
    tree_ordinals = 0x08,
    // Among the current flags: the last opening asked for write-through.
    tree_opened_write_through = 0x10,
};

// Data length of a tree that stores no data after its keys.
inline constexpr uint16_t no_tree_data = 255;
// The key type of length-prefixed text compared bytewise.
inline constexpr uint8_t key_type_text = 4;
inline constexpr uint8_t key_type_text_folded = 5;

struct FITreeDesc
{
    uint8_t key_length = 0; // for text keys the longest text, 0 meaning 99
    uint8_t key_type = 0;
    uint8_t tree_flags = 0;
    uint8_t current_flags = 0;
    uint16_t data_length = 0;
    uint16_t levels = 0;
    BlockOffset root = 0; // 0: the slot is empty
    uint32_t key_count = 0;

    bool operator==(const FITreeDesc&) const = default;
};
inline constexpr size_t tree_desc_size = 16;

// The meaningful bytes of an area block, in machine order.
struct AreaImage
{
    FIBlockHeader header;
    std::array<std::byte, area_data_size> data{};
    uint16_t tree_count = 0;
    std::array<FITreeDesc, tree_slot_count> trees{};
};

// Descriptors of slots below the tree count are stored big-endian, the others
// in the machine's order; a slot beyond the count keeps its value either way.
AreaImage decode_area(ConstBlockBytes block);
void encode_area(const AreaImage& area, BlockBytes block);
void encode_tree_desc(const FITreeDesc& desc, std::byte* at, bool big_endian);
FITreeDesc decode_tree_desc(const std::byte* at, bool big_endian);

// A step on a tree handle's path: a node and a byte position among its
// entries (-1 before the first, the used bytes after the last).
struct TreePathStep
{
    BlockOffset block = 0;
    int32_t position = -1;
};
inline constexpr int max_tree_levels = 32;

using KeyCompare = int (*)(const std::byte* searched, const std::byte* stored, int key_length);

// An open tree. The B-tree operations keep its path; the area code loads and stores its descriptor.
struct FITreeHandle
{
    bool changed = false;       // the descriptor differs from the area's copy
    uint32_t write_through = 0; // 0 or `write_now`, passed to FIMarkBlockDirty
    FITreeDesc desc;
    int32_t tree_index = -1;
    KeyCompare compare = nullptr;
    bool plain_compare = false;
    // key + data + 12, or 0 when entries vary in size (text keys, no data).
    uint16_t fixed_entry_size = 0;
    FIContainer* container = nullptr;
    FIArea* area = nullptr;
    int32_t level = 0;
    std::array<TreePathStep, max_tree_levels> path{};
    // The rank of the current key less 1 (-1 before the first), kept by the B-tree steps.
    int32_t ordinal = -1;
};

struct FIArea
{
    BlockOffset block = 0;
    bool changed = false; // the image differs from the block
    AreaImage image;
    FIContainer* container = nullptr;
    std::vector<FITreeHandle*> open_trees;
};

// Called for each block of a tree being freed.
using TreeWalkProc = Result (*)(FIContainer& container, BlockOffset block, Param user);

// What only the B-tree layer knows, registered by it. Until then a tree of one
// level (its root a leaf) is handled here; deeper trees are refused.
struct TreeOperations
{
    // Chooses the handle's comparison routine from its key type.
    void (*prepare)(FITreeHandle& tree) = nullptr;
    // Positions the handle before the first key.
    Result (*seek_start)(FITreeHandle& tree) = nullptr;
    // Frees every block of the tree, children before parents.
    Result (*free_blocks)(FITreeHandle& tree, TreeWalkProc walk, Param user) = nullptr;
};
void set_tree_operations(const TreeOperations& operations);

// Flag of FIFlushArea and FIFlushTree: write now and bring blocks and files to disk.
inline constexpr uint32_t flush_to_disk = 4;
// Open flag of FIOpenTree: write through in write mode 2.
inline constexpr uint32_t open_write_through = 0x10;

// `area` null means the container's main area throughout.
[[nodiscard]] Result FICreateArea(FIContainer& container, ConstBlockBytes data, BlockOffset* block);
[[nodiscard]] Result FIReadArea(FIContainer& container, FIArea& area, BlockOffset block);
[[nodiscard]] Result FIOpenArea(FIContainer& container, FIArea& area, BlockOffset block);
[[nodiscard]] Result FIDeleteArea(FIContainer& container, BlockOffset block, TreeWalkProc walk, Param user);
[[nodiscard]] Result FIGetAreaData(FIContainer& container, FIArea* area, BlockOffset block,
                                   BlockBytes buffer);
[[nodiscard]] Result FISetAreaData(FIContainer& container, FIArea* area, BlockOffset block,
                                   ConstBlockBytes data);
[[nodiscard]] Result FIGetTreeDesc(FIContainer& container, FIArea* area, int slot, FITreeDesc& desc);
[[nodiscard]] Result FIGetTreeCount(FIContainer& container, FIArea* area);
[[nodiscard]] Result FIFlushArea(FIContainer& container, FIArea* area, uint32_t flags);
[[nodiscard]] Result FICloseArea(FIContainer& container, FIArea* area);

[[nodiscard]] Result FICreateTree(FIContainer& container, FIArea* area, int slot, uint8_t tree_flags,
                                  uint8_t key_type, uint8_t key_length, uint16_t data_length);
// `slot` -1 deletes every tree of the area.
[[nodiscard]] Result FIDeleteTree(FIContainer& container, FIArea* area, int slot, TreeWalkProc walk,
                                  Param user);
// `tree` null means the container's default handle.
[[nodiscard]] Result FIOpenTree(FIContainer& container, FIArea* area, FITreeHandle* tree, int slot,
                                uint32_t open_flags);
[[nodiscard]] Result FIFlushTree(FITreeHandle& tree, uint32_t flags);
[[nodiscard]] Result FICloseTree(FITreeHandle& tree, uint32_t flags);
[[nodiscard]] Result FIGetTreeHandleDesc(const FITreeHandle& tree, FITreeDesc& desc);
[[nodiscard]] Result FIGetEntryCount(const FITreeHandle& tree);
// For the B-tree layer: a changed root, level count or key count.
void FISetTreeHandleDesc(FITreeHandle& tree, const FITreeDesc& desc);

// A walk over the descriptor slots of an area, by position.
struct FITreeList
{
    int32_t next_index = 0;
    int32_t tree_count = 0;
    BlockOffset area_block = 0;
    FITreeDesc desc;
    std::unique_ptr<FIArea> area;
};
inline constexpr Result tree_list_end = 32000;

[[nodiscard]] Result FIOpenTreeList(FIContainer& container, FITreeList& list, BlockOffset area_block);
// The next slot's 1-based index with its descriptor in `list.desc`, or `tree_list_end`.
[[nodiscard]] Result FINextTreeDesc(FIContainer& container, FITreeList& list);
Result FICloseTreeList(FIContainer& container, FITreeList& list);

// Stores each changed open handle's descriptor into the area and writes the area when changed.
[[nodiscard]] Result store_area(FIContainer& container, FIArea& area, uint32_t flags);

} // namespace velto
