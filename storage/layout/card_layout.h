#pragma once
// Card layouts: the wide form of a record layout, one block of a 64-byte
// header and 18-byte descriptors whose sizes, offsets and counts are 32 bits.
// The header may carry a tag index and a table of sub-layouts, which describe
// the repetitions of groups. The block is kept as it is stored; its two
// pointer slots (descriptors, data) live beside it, never in its 32-bit words.

#include "storage/layout/field_desc.h"
#include "storage/layout/field_text.h"

#include <optional>
#include <span>
#include <vector>

namespace velto {

inline constexpr size_t card_header_size = 64;
inline constexpr size_t card_desc_size = 18;

struct CardFieldDesc
{
    Tag tag;
    uint16_t type_word = 0; // a type, or the group mark and the number of a sub-layout
    uint32_t size = 0;
    uint32_t offset = 0;
    uint32_t count = 1;

    bool is_group() const { return (type_word & field_group_mark) != 0; }
    uint16_t sub_layout() const { return type_word & field_group_count_bits; }
    uint64_t end() const { return uint64_t{offset} + uint64_t{size} * count; }
};

CardFieldDesc read_card_desc(const uint8_t* stored);
void write_card_desc(const CardFieldDesc& desc, uint8_t* stored);

// A layout inside its block: where its header lies, and the record it describes.
struct CardLayout
{
    std::span<const uint8_t> block;
    size_t header = 0;
    uint8_t* data = nullptr;

    // Header words, read from the block.
    uint32_t field_count() const;
    uint32_t record_length() const;
    // The descriptors that lie whole inside the block.
    size_t usable_fields() const;
    CardFieldDesc field(size_t index) const;
};

// Builds the stored block of a layout and of its sub-layouts (which follow it,
// each with its own header), with a tag index for each.
struct CardLayoutSpec
{
    std::vector<CardFieldDesc> fields;
    uint32_t record_length = 0;
    std::vector<CardLayoutSpec> sub_layouts;
};
std::vector<uint8_t> make_card_layout(const CardLayoutSpec& spec);

[[nodiscard]] Result RLGetCardFieldRef(FieldRef* ref, const CardLayout& layout, uint32_t key, uint16_t extra);
// Keys and subscripts: a subscript 1..count after an array, an inner key after
// a group. The descriptor comes back with its offset moved to the element.
[[nodiscard]] Result RLFindCardField(const CardLayout& layout, CardFieldDesc* desc,
                                     std::span<const int32_t> items);
std::optional<CardLayout> RLGetCardSubLayout(const CardLayout& layout, const CardFieldDesc& group);
void RLClearCardRecord(const CardLayout& layout);
void RLCopyCardFieldsByTag(const CardLayout& source, const CardLayout& destination);
void RLCardFieldsToText(std::span<const CardFieldDesc> fields, const uint8_t* data, char* text,
                        std::span<const FieldFormat> formats);
Result RLSetCardRecordData(const uint8_t* bytes, const CardLayout& layout);

enum TransferFlags : int32_t
{
    transfer_source_is_card = 1,
    transfer_destination_is_card = 2,
};
// As RLTransferField; each descriptor is a FieldDesc or, by the flags, a CardFieldDesc.
[[nodiscard]] Result RLTransferFieldEx(const void* source, const uint8_t* source_data,
                                       const void* destination, uint8_t* destination_data, int32_t flags);

} // namespace velto
