#pragma once
// The 1024-byte block of a container file and the 20-byte header that begins
// every block. Numbers inside blocks are big-endian; these accessors read and
// write them in place, so no block buffer is ever cast to a structure.

#include "platform/core/tag.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace velto {

inline constexpr uint32_t block_size = 1024;

// A block is named by its byte offset in the file, a multiple of the block size.
using BlockOffset = uint32_t;
// No block: an empty free list, a leaf's missing child, a block still to allocate.
inline constexpr BlockOffset no_block = 0xFFFFFFFF;

inline constexpr BlockOffset header_block = 0;
inline constexpr BlockOffset main_area_block = block_size;

using BlockImage = std::array<std::byte, block_size>;
using BlockBytes = std::span<std::byte>;
using ConstBlockBytes = std::span<const std::byte>;

inline uint32_t load_be32(const std::byte* at)
{
    uint32_t raw;
    std::memcpy(&raw, at, 4);
    return __builtin_bswap32(raw);
}
inline uint16_t load_be16(const std::byte* at)
{
    uint16_t raw;
    std::memcpy(&raw, at, 2);
    return __builtin_bswap16(raw);
}
inline void store_be32(std::byte* at, uint32_t value)
{
    value = __builtin_bswap32(value);
    std::memcpy(at, &value, 4);
}
inline void store_be16(std::byte* at, uint16_t value)
{
    value = __builtin_bswap16(value);
    std::memcpy(at, &value, 2);
}
// The few header numbers kept least significant byte first.
inline uint32_t load_le32(const std::byte* at)
{
    uint32_t raw;
    std::memcpy(&raw, at, 4);
    return raw;
}
inline void store_le32(std::byte* at, uint32_t value)
{
    std::memcpy(at, &value, 4);
}
inline uint16_t load_le16(const std::byte* at)
{
    uint16_t raw;
    std::memcpy(&raw, at, 2);
    return raw;
}
inline void store_le16(std::byte* at, uint16_t value)
{
    std::memcpy(at, &value, 2);
}

// What a block holds, by its tag. Tags are stored as written: '*BTR' is 2A 42 54 52.
enum class BlockKind : int32_t
{
    unknown = -1,
    member_container = 0, // '*BJM'
    container = 1,        // '*CLU'
    area = 2,             // '*CHK'
    free = 3,             // '*FRE'
    empty = 4,            // '*NUL'
    tree_root = 5,        // '*BRO'
    tree_node = 6,        // '*BTR'
    list_root = 7,        // '*LSR'
    list_block = 8,       // '*LSA'
    member_data = 9,      // '*DAT'
};

namespace block_tag {
inline constexpr Tag member_container = "*BJM";
inline constexpr Tag container = "*CLU";
inline constexpr Tag area = "*CHK";
inline constexpr Tag free = "*FRE";
inline constexpr Tag empty = "*NUL";
inline constexpr Tag tree_root = "*BRO";
inline constexpr Tag tree_node = "*BTR";
inline constexpr Tag list_root = "*LSR";
inline constexpr Tag list_block = "*LSA";
inline constexpr Tag member_data = "*DAT";
} // namespace block_tag

// All ten kinds; the tree checks stop at `tree_node`, the member checks know them all.
BlockKind block_kind(Tag tag);
// The kinds the tree checks know: anything past '*BTR' is unknown to them.
BlockKind tree_block_kind(Tag tag);

// The 20 bytes that begin every block. The meaning of link and the three
// words depends on the tag (a tree node keeps its leftmost child in link).
struct FIBlockHeader
{
    Tag tag;
    BlockOffset self = 0;
    uint32_t link = 0;
    uint32_t word = 0;
    uint16_t used = 0;
    uint16_t extra = 0;
};
inline constexpr size_t block_header_size = 20;

FIBlockHeader read_block_header(ConstBlockBytes block);
void write_block_header(BlockBytes block, const FIBlockHeader& header);

// Fields read and written in place, for code that changes one of them.
inline Tag block_tag_of(ConstBlockBytes block)
{
    return Tag(load_be32(block.data()));
}
inline BlockOffset block_self(ConstBlockBytes block)
{
    return load_be32(block.data() + 4);
}
inline void set_block_self(BlockBytes block, BlockOffset self)
{
    store_be32(block.data() + 4, self);
}

// Clears the block and gives it a tag and its own offset.
void format_block(BlockBytes block, Tag tag, BlockOffset self);

constexpr bool is_block_aligned(uint32_t offset)
{
    return offset % block_size == 0;
}

} // namespace velto
