#pragma once
// The container header: the first 124 bytes of block 0. It holds the
// allocation state twice, as it is now and as it was at the last commit, so a
// roll-back needs no saved copy of block 0.

#include "storage/container/block.h"

#include <array>

namespace velto {

// Bytes 20 to 71 of the header; bytes 72 to 123 hold the committed copy.
struct AllocationState
{
    uint32_t block_size = 0;
    BlockOffset free_head = no_block;
    // The next block never used.
    uint32_t allocated_end = 0;
    // The length the file was last extended to.
    uint32_t reserved_size = 0;
    uint32_t reserved_36 = 0;
    uint32_t reserved_40 = 0;
    // Stored least significant byte first, unlike the numbers around it.
    uint32_t allocated_end_at_commit = 0;
    uint32_t file_size_at_commit = 0;
    std::array<std::byte, 4> reserved_52{};
    // Stored least significant byte first.
    uint32_t commit_stamp = 0;
    std::array<std::byte, 12> reserved_60{};

    bool operator==(const AllocationState&) const = default;
};

struct FIContainerHeader
{
    Tag magic;
    // Own offset (0) and the reserved rest of a block header, kept as found.
    std::array<std::byte, 16> head_rest{};
    AllocationState now;
    AllocationState committed;
};

inline constexpr size_t container_header_size = 124;
using HeaderBytes = std::array<std::byte, container_header_size>;

FIContainerHeader decode_container_header(const HeaderBytes& bytes);
HeaderBytes encode_container_header(const FIContainerHeader& header);

// The header of a new container: block size 1024, empty free list, two blocks in use.
FIContainerHeader new_container_header(Tag magic);

} // namespace velto
