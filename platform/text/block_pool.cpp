/*
 * Hands out fixed-size blocks from one allocation and takes them back, each in constant time. Free
 * blocks form a first-in, first-out queue linked by block number: giving appends at the tail and
 * taking removes the head. The link lies in the free block's own first bytes, so taking a block
 * leaves those bytes overwritten and the user may then write over them. A flag per block records
 * whether it is queued, and must change together with the queue and the free count.
 */
#include "platform/text/block_pool.h"

#include <cstring>
#include <new>

namespace velto {

namespace {

constexpr uint32_t smallest_block = 6;

std::byte* block_at(const BlockPool& pool, uint32_t number)
{
    return pool.storage.get() + size_t{number} * pool.size;
}

uint32_t next_of(const BlockPool& pool, uint32_t number)
{
    uint32_t next;
    // Copied bytewise because the block size need not be a multiple of four, so a link may be
    // unaligned.
    std::memcpy(&next, block_at(pool, number), sizeof next);
    return next;
}

void set_next(BlockPool& pool, uint32_t number, uint32_t next)
{
    std::memcpy(block_at(pool, number), &next, sizeof next);
}

void enqueue(BlockPool& pool, uint32_t number)
{
    // The new tail's link is ended first, since the block still holds whatever its last user wrote
    // there.
    set_next(pool, number, BlockPool::no_block);
    if (pool.last_free == BlockPool::no_block)
        pool.first_free = number;
    else
        set_next(pool, pool.last_free, number);
    pool.last_free = number;
    pool.queued[number] = true;
    ++pool.free_count;
}

// The block's number, or no_block for a pointer that is not a block of the pool.
uint32_t block_number(const BlockPool& pool, const void* block)
{
    if (!pool.storage || !block)
        return BlockPool::no_block;
    auto start = reinterpret_cast<uintptr_t>(pool.storage.get());
    auto at = reinterpret_cast<uintptr_t>(block);
    // The first test keeps the unsigned subtraction from wrapping. With 4 blocks of 16 bytes,
    // offset 32 is block 2, offset 40 is inside a block and offset 64 is past the end; the last
    // two are refused.
    if (at < start || (at - start) % pool.size != 0 || (at - start) / pool.size >= pool.count)
        return BlockPool::no_block;
    return static_cast<uint32_t>((at - start) / pool.size);
}

} // namespace

Result UTPoolInit(BlockPool* pool, uint32_t count, uint32_t size)
{
    // Tested before the pool is reset, so this error leaves the pool as it was.
    if (size < smallest_block)
        return GEN_ERR_BUFFER_TOO_SMALL;
    *pool = BlockPool{};
    pool->size = size;
    if (count == 0)
        return 0;
    pool->storage.reset(new (std::nothrow) std::byte[size_t{count} * size]);
    // The count is still 0 and the queue empty here, so a later take returns null.
    if (!pool->storage)
        return GEN_ERR_NO_MEMORY;
    pool->count = count;
    pool->queued.assign(count, false);
    // Queued in ascending order, so a new pool hands out block 0 first.
    for (uint32_t number = 0; number < count; ++number)
        enqueue(*pool, number);
    return 0;
}

void UTPoolRelease(BlockPool* pool)
{
    *pool = BlockPool{};
}

uint32_t UTPoolFreeCount(const BlockPool* pool)
{
    return pool->free_count;
}

void* UTPoolTake(BlockPool* pool)
{
    uint32_t number = pool->first_free;
    if (number == BlockPool::no_block)
        return nullptr;
    // The link must be read before the caller gets the block and overwrites it.
    pool->first_free = next_of(*pool, number);
    if (pool->first_free == BlockPool::no_block)
        pool->last_free = BlockPool::no_block;
    pool->queued[number] = false;
    --pool->free_count;
    return block_at(*pool, number);
}

Result UTPoolGive(BlockPool* pool, void* block)
{
    uint32_t number = block_number(*pool, block);
    // The range test comes first because no_block is not a valid index into queued.
    if (number == BlockPool::no_block || pool->queued[number])
        return GEN_ERR_BAD_PARAM;
    enqueue(*pool, number);
    return 0;
}

// Tells only whether the pointer is the start of a block in the pool, not whether that block is
// free or taken.
Result UTPoolOwns(const BlockPool* pool, const void* block)
{
    return block_number(*pool, block) == BlockPool::no_block ? GEN_ERR_BAD_PARAM : Result{0};
}

} // namespace velto
