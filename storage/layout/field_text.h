#pragma once
// Field text formats: what a field shows in a grid cell, a report item or a
// list column, and how typed text goes back into the field. A 32-bit format
// word tells the width, alignment, separators, sign style, zero handling and,
// for decimals, the decimals shown or read.

#include "platform/core/error.h"
#include "storage/layout/field_desc.h"

#include <cstdint>
#include <span>
#include <string_view>

namespace velto {

// Typed text whose value does not fit its field.
inline constexpr Result CK_ERR_TOO_LARGE = package_error(Package::check, -6);

enum FormatBits : uint32_t
{
    format_width_bits = 0xFF,
    format_alignment_bits = 0x300, // 0 left, else right
    format_separators = 0x400,     // thousands, date or time separators
    format_sign_letters = 0x800,   // integers: "D" or "A" in the first column
    format_four_digit_year = 0x800,
    format_with_seconds = 0x800,
    format_sign_column = 0x1000, // integers: "-" or a blank in the first column
    format_zero_fill = 0x2000,
    format_show_zero = 0x8000,
    // Decimals, in the high half:
    format_scale_bits = 0xF0000,
    format_precision_class_1 = 0x10000000, // then class 2 one bit lower, down to class 6
    format_typed_scale = 0x20000000,       // reading keeps the scale of the text
    format_rescale_shown = 0x40000000,
    format_half_up = 0x80000000, // else truncation
};

struct FieldFormat
{
    uint32_t word = 0;

    constexpr size_t width() const { return word & format_width_bits; }
    constexpr bool right() const { return (word & format_alignment_bits) != 0; }
    constexpr bool has(uint32_t bits) const { return (word & bits) != 0; }
    // The high half: decimals, or the offset of a coded field's rule.
    constexpr uint16_t high() const { return static_cast<uint16_t>(word >> 16); }
    constexpr uint8_t flag_byte() const { return static_cast<uint8_t>(word >> 8); }
};

// The application's translations of coded fields through its rules.
struct CodedFieldTranslations
{
    Result (*field_to_text)(uint16_t type_word, const uint8_t* field, size_t size, char* text, size_t width,
                            uint16_t rule, uint8_t flags) = nullptr;
    Result (*text_to_field)(uint16_t type_word, uint8_t* field, size_t size, char* text, size_t length,
                            uint16_t rule, uint8_t flags) = nullptr;
};
void RLSetCodedFieldTranslations(const CodedFieldTranslations& translations);

// Writes the width columns of `text` and answers the length of the text before
// it was fitted (0 for an empty one). Never fails.
Result RLFieldToText(const uint8_t* field, uint16_t type_word, size_t size, char* text,
                     const FieldFormat& format);
// Without alignment, separators, sign styles, zero fill or zero display (dates keep a four-digit year).
Result RLFieldToPlainText(const uint8_t* field, uint16_t type_word, size_t size, char* text,
                          const FieldFormat& format);
// Reads the width columns into the field, then rewrites them in their normal
// form. A check's code leaves both as they were. Dates go through the date
// check of the field checks (kind 5), which the application may replace.
[[nodiscard]] Result RLTextToField(uint8_t* field, uint16_t type_word, size_t size, char* text,
                                   const FieldFormat& format);

// Values packed one after the other from `data` into consecutive column groups.
void RLFieldsToText(std::span<const FieldDesc> fields, const uint8_t* data, char* text,
                    std::span<const FieldFormat> formats);
void RLBlankColumns(std::span<const FieldFormat> formats, char* text);

// A placeholder of the field's shape, from a sample such as "a906041970123456":
// a text character, a digit, a date as DDMMYYYY and a time as HHMMSS.
Result RLSampleText(std::string_view sample, uint16_t type_word, char* text, const FieldFormat& format);

size_t RLGetFormatWidth(const FieldFormat& format);
int16_t RLGetFormatOptions(const FieldFormat& format);

} // namespace velto
