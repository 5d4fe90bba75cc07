/*
 * Keeps block images in 64 shared slots plus any added private ones, all under one process-wide
 * lock. A lookup goes through the index; a miss claims a slot, fills it from the file and leaves
 * it findable until it is released or claimed for another block. Changes stay in the image until
 * the block is marked dirty, and reach the file when asked for or when the slot is needed. The
 * slot flags, the index and the count of slots in use describe the same state, so claiming and
 * releasing must change them together. The cache exists between the first join and the last leave.
 */
#include "storage/container/cache.h"

#include "storage/container/container.h"
#include "storage/container/journal.h"
#include "storage/container/lock.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

namespace velto {

namespace {

// Offsets repeat from one container to the next, so the owner's address is part of the key.
struct SlotKey
{
    const FIContainer* owner;
    BlockOffset offset;
    bool operator==(const SlotKey&) const = default;
};

struct SlotKeyHash
{
    size_t operator()(const SlotKey& key) const noexcept
    {
        return std::hash<const void*>{}(key.owner) * 31 + key.offset;
    }
};

// A slot with none of these bits can take another block without a write.
constexpr uint32_t busy_flags = slot_dirty | slot_pinned | slot_before_image_pending;

struct BlockCache
{
    std::vector<FICacheSlot> slots = std::vector<FICacheSlot>(cache_slot_count);
    std::vector<std::unique_ptr<FICacheSlot>> private_slots;
    // Finds a block in one look-up however full the cache is.
    std::unordered_map<SlotKey, FICacheSlot*, SlotKeyHash> index;
    FICacheControl control;
    uint32_t use_clock = 0;
};

std::unique_ptr<BlockCache> cache;
// Kept outside the cache, so the counts outlast its tear-down.
FIIOCounts io_counts;

// Only the private bit survives, since it belongs to the slot and not to the block. The caller
// takes the block out of the index first, because owner and offset are lost here.
void mark_free(FICacheSlot& slot)
{
    slot.flags &= slot_private;
    slot.owner = nullptr;
    slot.offset = no_block;
    set_block_self(slot.image, no_block);
}

int home_of(BlockOffset offset)
{
    // With a divisor of 1024, offset 66560 is block 65 and its home is slot 1; neighbouring blocks
    // get neighbouring homes.
    return static_cast<int>((offset / cache->control.hash_divisor) % cache_slot_count);
}

// The first slot from the home position onwards, then among the private ones, that `fits`.
template <typename Fits>
FICacheSlot* first_slot(int home, Fits fits)
{
    for (int step = 0; step < cache_slot_count; ++step) {
        FICacheSlot& slot = cache->slots[(home + step) % cache_slot_count];
        if (fits(slot))
            return &slot;
    }
    for (auto& slot : cache->private_slots)
        if (fits(*slot))
            return slot.get();
    return nullptr;
}

// The least recently used slot that `fits`, so a small working set is never evicted by its own misses.
template <typename Fits>
FICacheSlot* least_recent_slot(Fits fits)
{
    FICacheSlot* chosen = nullptr;
    auto consider = [&](FICacheSlot& slot) {
        // The unsigned difference keeps the order right when the clock wraps. Use 5 against a
        // chosen 9 gives 0xFFFFFFFC, so 5 is older; use 0xFFFFFFF0 against a chosen 3 gives
        // 0xFFFFFFED, so it too is older. On a tie the slot seen first stays chosen.
        if (fits(slot) && (!chosen || slot.last_use - chosen->last_use > 0x80000000u))
            chosen = &slot;
    };
    for (FICacheSlot& slot : cache->slots)
        consider(slot);
    for (auto& slot : cache->private_slots)
        consider(*slot);
    return chosen;
}

FICacheSlot* find_slot(const FIContainer& container, BlockOffset offset)
{
    auto found = cache->index.find({&container, offset});
    return found == cache->index.end() ? nullptr : found->second;
}

// Callers know a block only by its image pointer, so this leads back to the slot. The pointer must
// be the start of the image: one into its middle, or a null one, finds nothing.
FICacheSlot* slot_of_image(const std::byte* image)
{
    if (!cache)
        return nullptr;
    const auto* first = reinterpret_cast<const std::byte*>(cache->slots.data());
    const auto* last = reinterpret_cast<const std::byte*>(cache->slots.data() + cache_slot_count);
    if (image >= first && image < last) {
        // The shared slots lie in one array, so the distance in bytes divided by the slot size
        // gives the index without a search.
        auto index = static_cast<size_t>(image - first) / sizeof(FICacheSlot);
        FICacheSlot& slot = cache->slots[index];
        return slot.image.data() == image ? &slot : nullptr;
    }
    for (auto& slot : cache->private_slots)
        if (slot->image.data() == image)
            return slot.get();
    return nullptr;
}

// A valid dirty slot to its file, the journal offered its old contents first; a failure keeps it dirty.
Result FIWriteBackSlot(FICacheSlot& slot)
{
    if ((slot.flags & (slot_valid | slot_dirty)) != (slot_valid | slot_dirty))
        return 0;
    if (slot.flags & slot_before_image_pending) {
        // The old contents must reach the journal before the file is overwritten, or a rollback
        // would have nothing to restore. If saving fails, the block is not written. The pending
        // bit is cleared once saving succeeds, so a retry after a failed write does not save
        // again.
        TRY(FISaveBeforeImage(*slot.owner, slot.offset));
        slot.flags &= ~slot_before_image_pending;
    }
    ++cache->control.stats.write_backs;
    Result result = write_whole_block(*slot.owner, slot.offset, slot.image);
    if (succeeded(result))
        slot.flags &= ~slot_dirty;
    return result;
}

// A slot for block `offset`: a free one near home, else a clean one, else a dirty one written back.
Result FIClaimSlot(FIContainer& container, BlockOffset offset, uint32_t flags, FICacheSlot** claimed)
{
    FICacheControl& control = cache->control;
    int home = home_of(offset);
    FICacheSlot* slot = nullptr;
    // When the count says all slots are taken, the scan for a free one is skipped. The count rises
    // only when a free slot is taken; replacing a block leaves it as it was.
    if (control.slots_in_use < cache_slot_count + control.private_slots) {
        slot = first_slot(home, [](const FICacheSlot& s) { return !(s.flags & slot_valid); });
        if (slot)
            ++control.slots_in_use;
    }
    if (!slot)
        slot = least_recent_slot([](const FICacheSlot& s) { return !(s.flags & busy_flags); });
    if (!slot) {
        slot = first_slot(home, [](const FICacheSlot& s) { return !(s.flags & slot_pinned); });
        if (!slot)
            return GEN_ERR_NO_FREE_SLOT; // every slot pinned: callers pin only a few
        // A failed write returns before the index is touched, so the old block stays cached, dirty
        // and findable.
        TRY(FIWriteBackSlot(*slot));
    }
    // The old key must go before owner and offset are overwritten, or the index would lead from
    // the old block to the new block's image.
    if (slot->flags & slot_valid)
        cache->index.erase({slot->owner, slot->offset});
    slot->flags = (slot->flags & ~slot_checked) | slot_valid | (flags & (block_for_tree | block_for_member));
    slot->owner = &container;
    slot->offset = offset;
    // A new block is handed out with this image, so nothing of the previous block may remain.
    slot->image.fill(std::byte{0});
    cache->index[{&container, offset}] = slot;
    *claimed = slot;
    return 0;
}

void release_slot(FICacheSlot& slot)
{
    cache->index.erase({slot.owner, slot.offset});
    mark_free(slot);
    --cache->control.slots_in_use;
}

Result get_new_block(FIContainer& container, std::byte** image, BlockOffset* new_offset, uint32_t flags)
{
    // Tested before allocating, so that a block is not taken whose offset could not be handed
    // back.
    if (!new_offset)
        return GEN_ERR_BAD_PARAM;
    BlockOffset offset = allocate_block(container);
    // Offset 0 is the header block and can never be allocated, so it serves as the failure value.
    if (offset == 0)
        return FI_ERR_NO_BLOCK;
    FICacheSlot* slot = nullptr;
    TRY(FIClaimSlot(container, offset, flags, &slot));
    *new_offset = offset;
    *image = slot->image.data();
    return 0;
}

Result get_block(FIContainer& container, BlockOffset offset, std::byte** image, uint32_t flags)
{
    FICacheSlot* slot = find_slot(container, offset);
    if (slot) {
        ++cache->control.stats.hits;
        cache->control.last_hit = static_cast<int32_t>(slot - cache->slots.data());
    } else {
        // A look-only call ends before the miss is counted and before a slot is claimed, so it
        // cannot evict anything.
        if (flags & look_only)
            return GEN_ERR_NOT_FOUND;
        ++cache->control.stats.misses;
        TRY(FIClaimSlot(container, offset, flags, &slot));
        // A block that cannot be read, or is not where it claims, is not kept.
        if (Result result = read_whole_block(container, offset, slot->image); failed(result)) {
            // The slot was indexed when it was claimed; left there, the next lookup would hit an
            // image that failed to load.
            release_slot(*slot);
            return result;
        }
    }
    slot->last_use = ++cache->use_clock;
    *image = slot->image.data();
    return 0;
}

// One failed write does not stop the pass: the remaining slots are still tried and the first error
// is the one returned. A null container matches every owner. Without a cache there is nothing to
// write and the result is 0.
template <typename Chosen>
Result write_back_where(FIContainer* container, Chosen chosen)
{
    if (!cache)
        return 0;
    Result first_error = 0;
    auto write = [&](FICacheSlot& slot) {
        if ((slot.flags & slot_valid) && (!container || slot.owner == container) && chosen(slot)) {
            Result result = FIWriteBackSlot(slot);
            if (failed(result) && first_error == 0)
                first_error = result;
        }
    };
    for (FICacheSlot& slot : cache->slots)
        write(slot);
    for (auto& slot : cache->private_slots)
        write(*slot);
    return first_error;
}

} // namespace

Result FIJoinCache(uint32_t divisor)
{
    CoreLock lock;
    if (!lock)
        return GEN_ERR_NOT_INITIALISED;
    if (!cache) {
        cache = std::make_unique<BlockCache>();
        for (FICacheSlot& slot : cache->slots)
            mark_free(slot);
        // Only the call that creates the cache sets the divisor; later callers' values are
        // ignored. Zero becomes 1024, which keeps home_of from dividing by zero.
        cache->control.hash_divisor = divisor ? divisor : block_size;
    }
    ++cache->control.users;
    return 0;
}

void FILeaveCache()
{
    CoreLock lock;
    if (!lock || !cache)
        return;
    // Dirty slots are discarded with the cache, so whoever leaves last must have written its
    // blocks back before.
    if (--cache->control.users <= 0)
        cache.reset();
}

Result FIGetBlock(FIContainer& container, BlockOffset offset, std::byte** image, BlockOffset* new_offset,
                  uint32_t flags)
{
    CoreLock lock;
    if (!lock)
        return GEN_ERR_NOT_INITIALISED;
    if (!cache)
        return GEN_ERR_NOT_OPEN;
    if (!image)
        return GEN_ERR_NULL_POINTER;
    ++cache->control.stats.lookups;
    if (offset == no_block)
        return get_new_block(container, image, new_offset, flags);
    return get_block(container, offset, image, flags);
}

Result FIMarkBlockDirty(std::byte* image, uint32_t flags)
{
    CoreLock lock;
    FICacheSlot* slot = slot_of_image(image);
    if (!lock || !slot)
        return lock ? GEN_ERR_BAD_PARAM : GEN_ERR_NOT_INITIALISED;
    // Every change sets the pending bit again, including one made after an earlier write-back, so
    // the next write goes through the journal step once more.
    slot->flags |= slot_dirty | slot_before_image_pending;
    slot->generation = cache->control.generation;
    return (flags & write_now) ? FIWriteBackSlot(*slot) : Result{0};
}

Result FIWriteBackBlock(std::byte* image)
{
    CoreLock lock;
    FICacheSlot* slot = slot_of_image(image);
    if (!lock || !slot)
        return lock ? GEN_ERR_BAD_PARAM : GEN_ERR_NOT_INITIALISED;
    return FIWriteBackSlot(*slot);
}

// Pinning is a flag and not a count: after two pins a single unpin lets the slot be evicted. An
// image that is not in the cache is ignored and still gives 0.
Result FIPinBlock(std::byte* image)
{
    CoreLock lock;
    if (FICacheSlot* slot = slot_of_image(image))
        slot->flags |= slot_pinned;
    return 0;
}

Result FIUnpinBlock(std::byte* image)
{
    CoreLock lock;
    if (FICacheSlot* slot = slot_of_image(image))
        slot->flags &= ~slot_pinned;
    return 0;
}

// Replaces the first bytes of a block and keeps the rest. If the header is covered, the bytes must
// carry the block's own offset, or the later write is refused. An offset of no_block gives
// GEN_ERR_BAD_PARAM, as there is nowhere to return the new offset.
Result FIPutBlockBytes(FIContainer& container, BlockOffset offset, ConstBlockBytes bytes, uint32_t flags)
{
    if (bytes.size() > block_size)
        return GEN_ERR_OUT_OF_RANGE;
    CoreLock lock;
    std::byte* image = nullptr;
    TRY(FIGetBlock(container, offset, &image, nullptr, flags));
    std::copy(bytes.begin(), bytes.end(), image);
    // The earlier finding was about the old bytes, so the tree layer has to check the image again.
    if (FICacheSlot* slot = slot_of_image(image))
        slot->flags &= ~slot_checked;
    return FIMarkBlockDirty(image, flags);
}

Result FIGetBlockBytes(FIContainer& container, BlockOffset offset, BlockBytes buffer)
{
    if (buffer.size() > block_size)
        return GEN_ERR_OUT_OF_RANGE;
    CoreLock lock;
    std::byte* image = nullptr;
    TRY(FIGetBlock(container, offset, &image, nullptr, block_for_tree));
    // The buffer's size decides how much is copied: 20 bytes fetch just the header.
    std::copy(image, image + buffer.size(), buffer.begin());
    return 0;
}

// The image is forgotten even when dirty or pinned, and its changes are not written. Pointers to
// it must not be used afterwards.
void FIDropBlock(FIContainer& container, BlockOffset offset)
{
    CoreLock lock;
    if (!lock || !cache)
        return;
    if (FICacheSlot* slot = find_slot(container, offset))
        release_slot(*slot);
}

bool FIBlockIsChecked(const std::byte* image)
{
    CoreLock lock;
    const FICacheSlot* slot = slot_of_image(image);
    return slot && (slot->flags & slot_checked);
}

void FIMarkBlockChecked(std::byte* image)
{
    CoreLock lock;
    if (FICacheSlot* slot = slot_of_image(image))
        slot->flags |= slot_checked;
}

void FIDropContainerBlocks(FIContainer& container)
{
    CoreLock lock;
    if (!lock || !cache)
        return;
    for (FICacheSlot& slot : cache->slots)
        if ((slot.flags & slot_valid) && slot.owner == &container)
            release_slot(slot);
    for (auto& slot : cache->private_slots)
        if ((slot->flags & slot_valid) && slot->owner == &container)
            release_slot(*slot);
}

Result FIWriteBackAll(FIContainer* container)
{
    CoreLock lock;
    if (!lock)
        return GEN_ERR_NOT_INITIALISED;
    return write_back_where(container, [](const FICacheSlot&) { return true; });
}

Result FIWriteBackGeneration(FIContainer* container, uint32_t from, int64_t to)
{
    CoreLock lock;
    if (!lock)
        return GEN_ERR_NOT_INITIALISED;
    uint32_t last = to < 0 ? FICurrentGeneration() : static_cast<uint32_t>(to);
    // Both ends are included. With generation 5 current, from 3 to -1 writes slots last changed in
    // 3, 4 or 5. A slot keeps only its latest generation, so one changed in 3 and again in 6 is
    // passed over by a range of 3 to 5.
    return write_back_where(container, [&](const FICacheSlot& slot) {
        return slot.generation >= from && slot.generation <= last;
    });
}

uint32_t FINextGeneration()
{
    CoreLock lock;
    return cache ? ++cache->control.generation : 0;
}

uint32_t FICurrentGeneration()
{
    CoreLock lock;
    return cache ? cache->control.generation : 0;
}

void FIAddCacheSlot(std::unique_ptr<FICacheSlot> slot)
{
    CoreLock lock;
    if (!lock || !cache || !slot)
        return;
    // Set before mark_free, which keeps this bit and clears the others.
    slot->flags = slot_private;
    mark_free(*slot);
    cache->private_slots.push_back(std::move(slot));
    // Raises the limit FIClaimSlot compares with, so the new slot is found as a free one.
    ++cache->control.private_slots;
}

void FIGetCacheStats(FICacheStats& stats)
{
    CoreLock lock;
    stats = cache ? cache->control.stats : FICacheStats{};
}

void FIGetIOCounts(FIIOCounts& counts)
{
    CoreLock lock;
    counts = io_counts;
}

void FIClearIOCounts()
{
    CoreLock lock;
    io_counts = {};
}

// The pointer leads into the cache itself and is good only until the last user leaves.
const FICacheControl* FIGetCacheControl()
{
    CoreLock lock;
    return cache ? &cache->control : nullptr;
}

bool cache_has_dirty_blocks(const FIContainer& container)
{
    CoreLock lock;
    if (!cache)
        return false;
    auto dirty = [&](const FICacheSlot& slot) {
        return (slot.flags & slot_valid) && (slot.flags & slot_dirty) && slot.owner == &container;
    };
    return std::any_of(cache->slots.begin(), cache->slots.end(), dirty) ||
           std::any_of(cache->private_slots.begin(), cache->private_slots.end(),
                       [&](const auto& slot) { return dirty(*slot); });
}

void count_block_read()
{
    ++io_counts.reads;
}

void count_block_write()
{
    ++io_counts.writes;
}

} // namespace velto
