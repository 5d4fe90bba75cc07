#pragma once
// The process-wide cache of 1024-byte block images through which every block of
// every open container is read and written. A block is found by its container
// and offset through a hash index; on a miss it takes a slot near its home
// position among 64, preferring clean unpinned slots, and writes a dirty one
// back only when nothing clean is left. Changed blocks of a journaled container
// have their old contents saved to the journal before they are written.
//
// A caller holds a block by the image pointer it was given; the pointer stays
// valid until the block is dropped or evicted, so pin it across calls that may
// fill the cache (splits, merges) and unpin it afterwards:
//
//     std::byte* image = nullptr;
//     if (Result r = FIGetBlock(container, offset, &image, nullptr, block_for_tree); failed(r))
//         return r;
//     ... change the image ...
//     return FIMarkBlockDirty(image, tree.write_through);

#include "platform/core/error.h"
#include "storage/container/block.h"

#include <memory>

namespace velto {

struct FIContainer;

// Slot flags; the caller's bits `block_for_tree` and `block_for_member` say what took it.
enum CacheSlotFlags : uint32_t
{
    slot_valid = 0x00001,
    slot_dirty = 0x00002,
    slot_pinned = 0x00004,
    // Changed, and the journal has not yet been offered the old contents.
    slot_before_image_pending = 0x00008,
    block_for_tree = 0x00010,
    slot_private = 0x00040,
    block_for_member = 0x10000,
    // The tree layer found the image sound; cleared whenever the slot takes a block or its bytes are put.
    slot_checked = 0x20000,
};

// Flags of FIGetBlock beside the two above: find a cached block, read nothing.
inline constexpr uint32_t look_only = 0x8000;
// Flag of FIMarkBlockDirty (a write-through tree's word): write the block now.
inline constexpr uint32_t write_now = 0x20;

inline constexpr int cache_slot_count = 64;

struct FICacheSlot
{
    uint32_t flags = 0;
    FIContainer* owner = nullptr;
    BlockOffset offset = no_block;
    // The cache generation at the slot's last change.
    uint32_t generation = 0;
    // When the block was last asked for: the least recently used clean block goes first.
    uint32_t last_use = 0;
    BlockImage image{};
};

struct FICacheStats
{
    uint32_t lookups = 0;
    uint32_t hits = 0;
    uint32_t misses = 0;
    uint32_t write_backs = 0;
};

struct FIIOCounts
{
    uint32_t reads = 0;
    uint32_t writes = 0;
};

// What FIGetCacheControl shows, for diagnostics.
struct FICacheControl
{
    int32_t slots_in_use = 0;
    int32_t private_slots = 0;
    uint32_t hash_divisor = 0;
    int32_t users = 0;
    int32_t last_hit = -1;
    uint32_t generation = 0;
    FICacheStats stats;
};

// The first user sets the cache up; every call adds a user.
[[nodiscard]] Result FIJoinCache(uint32_t block_size);
// The last user to leave frees it, private slots included.
void FILeaveCache();

// The image of `offset`, read on a miss. With `offset` no_block a new block is
// allocated, its offset handed back in `new_offset`, and its image is zeros for
// the caller to fill in (tag and own offset first).
[[nodiscard]] Result FIGetBlock(FIContainer& container, BlockOffset offset, std::byte** image,
                                BlockOffset* new_offset, uint32_t flags);
// Marks the block changed in the current generation; with `write_now` writes it back at once.
[[nodiscard]] Result FIMarkBlockDirty(std::byte* image, uint32_t flags);
[[nodiscard]] Result FIWriteBackBlock(std::byte* image);
Result FIPinBlock(std::byte* image);
Result FIUnpinBlock(std::byte* image);
[[nodiscard]] Result FIPutBlockBytes(FIContainer& container, BlockOffset offset, ConstBlockBytes bytes,
                                     uint32_t flags);
[[nodiscard]] Result FIGetBlockBytes(FIContainer& container, BlockOffset offset, BlockBytes buffer);
void FIDropBlock(FIContainer& container, BlockOffset offset);
// Whether the image was found sound since it came into its slot, so that a node
// read once from the file is not walked again on every hit.
bool FIBlockIsChecked(const std::byte* image);
void FIMarkBlockChecked(std::byte* image);

// Every valid dirty slot of `container` (null: of all); the first error is returned.
[[nodiscard]] Result FIWriteBackAll(FIContainer* container);
// The same for slots changed in generations `from` to `to` (-1: the current one).
[[nodiscard]] Result FIWriteBackGeneration(FIContainer* container, uint32_t from, int64_t to = -1);
uint32_t FINextGeneration();
uint32_t FICurrentGeneration();

// A slot of the caller's (an open member stream brings one) joins the pool
// until the cache is torn down; the cache owns it from now on.
void FIAddCacheSlot(std::unique_ptr<FICacheSlot> slot);

void FIGetCacheStats(FICacheStats& stats);
void FIGetIOCounts(FIIOCounts& counts);
void FIClearIOCounts();
const FICacheControl* FIGetCacheControl();

// Forgets every block of a container that is closing; nothing is written.
void FIDropContainerBlocks(FIContainer& container);
// Whether any slot of `container` is dirty.
bool cache_has_dirty_blocks(const FIContainer& container);
// Counted by every whole-block read and write of the package.
void count_block_read();
void count_block_write();

} // namespace velto
