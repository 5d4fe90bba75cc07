#pragma once
// Pools of fixed-size blocks carved from one storage block. Free blocks wait
// in a queue, each holding the number of the next one in its first bytes.
//
//     BlockPool pool;
//     if (failed(UTPoolInit(&pool, 64, sizeof(Row))))
//         return ...;
//     void* row = UTPoolTake(&pool); // null when none is free
//     static_cast<void>(UTPoolGive(&pool, row));
//     UTPoolRelease(&pool);

#include "platform/core/error.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace velto {

struct BlockPool
{
    static constexpr uint32_t no_block = UINT32_MAX;

    std::unique_ptr<std::byte[]> storage;
    uint32_t count = 0;
    uint32_t size = 0;
    uint32_t first_free = no_block;
    uint32_t last_free = no_block;
    uint32_t free_count = 0;
    std::vector<bool> queued; // a block given back twice would be handed out twice
};

// GEN_ERR_BUFFER_TOO_SMALL for blocks under 6 bytes; GEN_ERR_NO_MEMORY. Count 0 has no storage.
[[nodiscard]] Result UTPoolInit(BlockPool* pool, uint32_t count, uint32_t size);
void UTPoolRelease(BlockPool* pool);
uint32_t UTPoolFreeCount(const BlockPool* pool);
void* UTPoolTake(BlockPool* pool);
// GEN_ERR_BAD_PARAM for a pointer that is not one of the pool's blocks, or one already free.
[[nodiscard]] Result UTPoolGive(BlockPool* pool, void* block);
[[nodiscard]] Result UTPoolOwns(const BlockPool* pool, const void* block);

} // namespace velto
