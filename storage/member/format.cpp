/*
 * Converts member descriptors, data lists and block headers between machine-order structures and
 * fixed byte offsets. Descriptor encoding and decoding pass the dates and the data list to paired
 * store and load helpers; the two sides of a pair must change together, or stored members no
 * longer read back. No range or tag is tested here, so callers must supply a buffer of full size.
 */
#include "storage/member/format.h"

#include <cstring>

namespace velto {

namespace {

// Takes six bytes, two for the day count and four for the milliseconds, which is why the
// descriptor's dates start at 10 and 16.
void store_date_time(std::byte* at, const DateTime& when)
{
    store_be16(at, when.day.count());
    store_be32(at + 2, when.time.milliseconds());
}

DateTime load_date_time(const std::byte* at)
{
    return {DayNumber(load_be16(at)), TimeOfDay(load_be32(at + 2))};
}

void store_data_list(std::byte* at, const FIDataList& list)
{
    store_be32(at, list.root);
    store_be32(at + 4, list.element_size);
    // The cast keeps the bits: -1 is stored as 0xFFFFFFFF, and the cast in load_data_list turns it
    // back into -1.
    store_be32(at + 8, static_cast<uint32_t>(list.minus_one));
    store_be32(at + 12, list.per_block);
    store_be32(at + 16, list.capacity);
    store_be32(at + 20, list.block_count);
    store_be32(at + 24, list.tail);
}

FIDataList load_data_list(const std::byte* at)
{
    return {load_be32(at),      load_be32(at + 4),  static_cast<int32_t>(load_be32(at + 8)),
            load_be32(at + 12), load_be32(at + 16), load_be32(at + 20),
            load_be32(at + 24)};
}

} // namespace

MemberDescBytes encode_member_desc(const FIMemberDesc& desc)
{
    MemberDescBytes bytes{};
    std::byte* at = bytes.data();
    store_be32(at, desc.type.value);
    store_be32(at + 4, desc.length);
    store_be16(at + 8, desc.kind);
    store_date_time(at + 10, desc.created);
    store_date_time(at + 16, desc.modified);
    store_be32(at + 22, desc.reserved);
    // Seven 32-bit fields fill bytes 26 to 53, the end of the 54-byte descriptor.
    store_data_list(at + 26, desc.data_list);
    return bytes;
}

FIMemberDesc decode_member_desc(const std::byte* at)
{
    FIMemberDesc desc;
    desc.type = Tag(load_be32(at));
    desc.length = load_be32(at + 4);
    desc.kind = load_be16(at + 8);
    desc.created = load_date_time(at + 10);
    desc.modified = load_date_time(at + 16);
    desc.reserved = load_be32(at + 22);
    desc.data_list = load_data_list(at + 26);
    return desc;
}

void ListBlock::format(Tag tag, BlockOffset self, bool lowest, uint32_t span, uint32_t base,
                       BlockOffset parent)
{
    format_block({image_, block_size}, tag, self);
    // Not a height: every block above the lowest level gets 0.
    store_be16(image_ + 20, lowest ? 1 : 0);
    store_be32(image_ + 24, span);
    store_be32(image_ + 28, base);
    store_be32(image_ + 32, parent);
}

void format_data_block(BlockBytes block, BlockOffset self, uint32_t index, BlockOffset member)
{
    std::memset(block.data(), 0, block.size());
    // A member id of 0x00012400 is split into 0x0001 and 0x2400.
    write_block_header(block, {block_tag::member_data, self, 0, index, static_cast<uint16_t>(member >> 16),
                               static_cast<uint16_t>(member & 0xFFFF)});
}

DataBlockHeader read_data_block_header(ConstBlockBytes block)
{
    FIBlockHeader header = read_block_header(block);
    return {header.self, header.word, header.used, header.extra};
}

// Overwrites the upper half of the member id that format_data_block left there; afterwards the
// header holds only the lower half.
void set_data_block_used(BlockBytes block, uint16_t used)
{
    store_be16(block.data() + 16, used);
}

} // namespace velto
