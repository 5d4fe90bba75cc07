#pragma once
// Blank-filled text fields, length-prefixed strings, integers read from text
// and four-character tags as text.

#include "platform/core/tag.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace velto {

// ---- Blank-filled fields and strings ----------------------------------------

size_t UTGetTrimmedLength(std::string_view field);
size_t UTCountLeadingBlanks(std::string_view field);
// The field without its trailing blanks.
std::string_view trimmed_field(std::string_view field);

// Copies the text into the field, cut at its length or blank-filled; answers the text's length.
size_t UTCopyStringToField(std::span<char> field, std::string_view text);
// length >= 0: the field without its trailing blanks; length < 0: exactly -length
// bytes. A NUL follows, so `out` holds one byte more; answers the bytes copied.
size_t UTCopyFieldToString(char* out, const char* field, int32_t length);

// Length-prefixed strings: a length byte (0-255), then the characters.
// In place; texts of more than 255 characters are cut.
char* UTCToPascalString(char* text);
char* UTPascalToCString(char* text);
// `out` holds 256 bytes.
size_t UTCopyCToPascal(char* out, std::string_view text);
size_t UTCopyPascalToC(char* out, const char* pascal);
char* UTCopyPascalString(char* out, const char* pascal);
std::string_view pascal_text(const char* pascal);

// ---- Integers ----------------------------------------------------------------

// An optional '-', then every character as its low four bits (not checked).
int32_t UTParseDigits(std::string_view text);

enum ParseIntegerFlags : int
{
    parse_binary = 0x01,
    parse_octal = 0x02,
    parse_hex = 0x08,
    parse_skip_blanks = 0x10, // before the number and after its sign
    parse_step_over = 0x20,   // characters that are not digits are stepped over
    parse_skip_leading = 0x40,
};

// `used` (may be null) receives the characters read.
int32_t UTParseInteger(std::string_view text, size_t* used, int flags);

// ---- Tags --------------------------------------------------------------------

enum TagTextFlags : int
{
    tag_no_terminator = 0x01,
    tag_blank_fill = 0x02,       // zero bytes are blanks (else a zero byte ends the text)
    tag_show_unprintable = 0x04, // bytes that are not printable become '.'
};

// `out` holds five bytes; answers the characters written (the NUL not counted).
size_t UTFormatTag(Tag tag, char* out, int flags);
// The first four characters; missing ones are blanks with tag_blank_fill, zeros otherwise.
Tag UTParseTag(std::string_view text, int flags);

} // namespace velto
