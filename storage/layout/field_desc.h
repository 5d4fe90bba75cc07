#pragma once
// Record layouts: a record is a flat byte area whose shape is told by a list of
// field descriptors. The same list describes an archive record, a report
// section's data, the record behind a field grid and the lines of an exchange
// file. A field is found by its 1-based position in the list or by its tag.

#include "platform/core/error.h"
#include "platform/core/tag.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace velto {

enum class FieldType : uint16_t
{
    text = 0,
    integer = 3,
    date = 5,
    time = 7,
    coded_text = 8,
    coded_number = 9,
    decimal = 11,
};

// The type word: the type in the low 14 bits, or the group mark and the number
// of inner descriptors that follow. Bit 14 means nothing here and is masked off.
inline constexpr uint16_t field_group_mark = 0x8000;
inline constexpr uint16_t field_type_bits = 0x3FFF;
inline constexpr uint16_t field_group_count_bits = 0x7FFF;

// A key names a field by its 1-based position when below this, else by its tag.
inline constexpr uint32_t first_tag_key = 0x1000000;

constexpr FieldType field_type_of(uint16_t type_word)
{
    return static_cast<FieldType>(type_word & field_type_bits);
}
// Odd types are numbers kept as bytes (cleared to zeros), even ones texts (cleared to blanks).
constexpr bool is_binary_type(uint16_t type_word)
{
    return (type_word & 1) != 0;
}

struct FieldDesc
{
    Tag tag;
    uint16_t type_word = 0;
    uint16_t size = 0;   // of one element, or of one repetition of a group
    uint16_t offset = 0; // of the first element, from the start of the record
    uint16_t count = 1;  // elements, or repetitions of a group

    bool is_group() const { return (type_word & field_group_mark) != 0; }
    FieldType type() const { return field_type_of(type_word); }
    bool is_binary() const { return !is_group() && is_binary_type(type_word); }
    // The descriptors that follow a group and describe its first repetition.
    uint16_t inner_count() const { return is_group() ? type_word & field_group_count_bits : 0; }
    uint32_t total_size() const { return uint32_t{size} * count; }
    uint32_t end() const { return offset + total_size(); }
    friend bool operator==(const FieldDesc&, const FieldDesc&) = default;
};

// The stored descriptor: tag 4, type 2, size 2, offset 2, count 2, little-endian.
inline constexpr size_t stored_field_desc_size = 12;
FieldDesc read_field_desc(const uint8_t* stored);
void write_field_desc(const FieldDesc& desc, uint8_t* stored);

// A record as handed between parts; the caller owns the descriptors and the data.
struct RecordImage
{
    std::span<const FieldDesc> fields;
    uint16_t length = 0;
    uint8_t* data = nullptr;
};

// One field value.
struct FieldRef
{
    uint8_t* data = nullptr;
    uint32_t size = 0;
    uint16_t type_word = 0;
    uint16_t extra = 0; // the caller's, carried unchanged
};

// A key, then a subscript after each field of two or more elements, and after a
// group the key of one of its inner fields. A subscript 0xFE0000nn reads index
// variable nn ('A' is 1).
using FieldPath = std::span<const uint32_t>;
inline constexpr uint32_t index_variable_mark = 0xFE000000;

// The descriptors of a group: those that follow it in the list.
std::span<const FieldDesc> inner_fields(std::span<const FieldDesc> fields, size_t group);
// The list position after a descriptor and, for a group, after its inner descriptors.
size_t next_sibling(std::span<const FieldDesc> fields, size_t position);

// 1-based position of the field, a copy of its descriptor in `desc`.
[[nodiscard]] Result RLFindField(const RecordImage& record, uint32_t key, FieldDesc* desc);
// The element a path selects: the descriptor of the field with its offset moved there.
// Answers the position of the last descriptor matched within its own list.
[[nodiscard]] Result RLFindFieldPath(const RecordImage& record, FieldPath path, FieldDesc* desc);
[[nodiscard]] Result RLResolveField(const RecordImage& record, uint32_t key, FieldDesc* desc,
                                    std::span<const uint32_t> subscripts);
[[nodiscard]] Result RLGetFieldRef(FieldRef* ref, const RecordImage& record, uint32_t key, uint16_t extra);
[[nodiscard]] Result RLGetFieldRefByPath(FieldRef* ref, const RecordImage& record, FieldPath path,
                                         uint16_t extra);

// Index variables 'A' to 'H', each 1 at the start; -1 for any other name.
int32_t RLSetIndexVar(int32_t name, int32_t value);
int32_t RLGetIndexVar(int32_t name);

// Two process-wide words: selector 1 stores the first, another selector of 0 or
// more the second; -1 reads the first, another negative selector the second.
int32_t RLPairSetting(int32_t selector, int32_t value);
// The exclusive-or of all bytes.
uint8_t UTXorBytes(std::span<const uint8_t> bytes);

} // namespace velto
