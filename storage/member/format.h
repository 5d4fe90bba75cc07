#pragma once
// The stored formats of member files. Each member owns an area whose caller
// data begins with its descriptor; a member's bytes lie in 1004-byte data
// blocks reached through a tree of list blocks, its data list. Everything is
// big-endian on disk; these structures are the machine-order copies.

#include "platform/dates/day_number.h"
#include "storage/container/block.h"

#include <array>

namespace velto {

inline constexpr uint32_t data_block_bytes = block_size - block_header_size; // 1004
inline constexpr uint32_t list_pointer_room = 988;
inline constexpr uint16_t list_pointer_count = list_pointer_room / 4; // 247

struct FIDataList
{
    BlockOffset root = 0; // 0: a member without data
    uint32_t element_size = data_block_bytes;
    int32_t minus_one = -1;
    uint32_t per_block = 0;
    // Grows by 247 with each lowest-level list block that appending adds.
    uint32_t capacity = 0;
    uint32_t block_count = 0;
    // The lowest-level list block that takes the next pointer.
    BlockOffset tail = 0;

    bool operator==(const FIDataList&) const = default;
};

struct FIMemberDesc
{
    Tag type;
    uint32_t length = 0;
    uint16_t kind = 0;
    DateTime created{};
    DateTime modified{};
    uint32_t reserved = 0;
    FIDataList data_list;

    bool operator==(const FIMemberDesc&) const = default;
};

inline constexpr size_t member_desc_size = 54;
using MemberDescBytes = std::array<std::byte, member_desc_size>;

MemberDescBytes encode_member_desc(const FIMemberDesc& desc);
FIMemberDesc decode_member_desc(const std::byte* at);

// A list block ('*LSR' root, '*LSA' the rest) seen in place.
class ListBlock
{
public:
    explicit ListBlock(std::byte* image) : image_(image) {}

    std::byte* image() const { return image_; }
    Tag tag() const { return block_tag_of({image_, block_size}); }
    BlockOffset self() const { return load_be32(image_ + 4); }
    uint32_t word_8() const { return load_be32(image_ + 8); }
    bool lowest() const { return level() == 1; }
    uint16_t level() const { return load_be16(image_ + 20); }
    uint16_t count() const { return load_be16(image_ + 22); }
    uint32_t span() const { return load_be32(image_ + 24); }
    uint32_t base() const { return load_be32(image_ + 28); }
    BlockOffset parent() const { return load_be32(image_ + 32); }
    BlockOffset pointer(int i) const { return load_be32(image_ + pointers_at + 4 * i); }
    bool full() const { return count() >= list_pointer_count; }

    void set_tag(Tag tag) { store_be32(image_, tag.value); }
    void set_count(uint16_t count) { store_be16(image_ + 22, count); }
    void set_parent(BlockOffset parent) { store_be32(image_ + 32, parent); }
    void set_pointer(int i, BlockOffset pointer) { store_be32(image_ + pointers_at + 4 * i, pointer); }
    // Clears the block and writes its fixed fields.
    void format(Tag tag, BlockOffset self, bool lowest, uint32_t span, uint32_t base, BlockOffset parent);

private:
    static constexpr size_t pointers_at = 36;
    std::byte* image_;
};

// The header of a data block: its index in the member, and the member id
// split in two 16-bit words (the first becomes the bytes used once written).
struct DataBlockHeader
{
    BlockOffset self = 0;
    uint32_t index = 0;
    uint16_t used_or_id_high = 0;
    uint16_t id_low = 0;
};

void format_data_block(BlockBytes block, BlockOffset self, uint32_t index, BlockOffset member);
DataBlockHeader read_data_block_header(ConstBlockBytes block);
void set_data_block_used(BlockBytes block, uint16_t used);
inline std::byte* data_block_bytes_of(std::byte* image)
{
    return image + block_header_size;
}

} // namespace velto
