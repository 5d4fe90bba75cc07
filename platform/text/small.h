#pragma once
// Small routines shared by the field, grid and drawing code: integers in a
// radix, bit sets, line ends, fitted field text and wider or narrower integers.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace velto {

enum RadixFlags : int
{
    radix_min_1 = 0x02,
    radix_min_2 = 0x04,
    radix_min_4 = 0x08,
    radix_min_8 = 0x10,
};

// A positive radix writes the value unsigned, a negative one (-r) signed in
// radix r; digits are lower case. `out` holds 34 bytes; a NUL follows.
size_t UTFormatIntegerRadix(char* out, int32_t value, int radix, int flags);

// Writes n modulo 100 as two digits; answers the position after them.
char* UTPutTwoDigits(int n, char* out);

// Bit n lies in element n / w at mask 1 << (n mod w).
void UTSetBit(uint8_t* bits, size_t n);
void UTClearBit(uint8_t* bits, size_t n);
int UTTestBit(const uint8_t* bits, size_t n);
// The first of the first `count` bits that is set (or clear); -1 when none.
int32_t UTFindBit(const uint8_t* bits, size_t count, int set);
int UTLowestSetBit(uint32_t element, uint32_t* mask);
int UTLowestClearBit(uint32_t element, uint32_t* mask);

// The same over 16- and 32-bit elements, and the lowest bits of narrower ones.
void UTSetBit(uint16_t* bits, size_t n);
void UTClearBit(uint16_t* bits, size_t n);
int UTTestBit(const uint16_t* bits, size_t n);
int32_t UTFindBit(const uint16_t* bits, size_t count, int set);
void UTSetBit(uint32_t* bits, size_t n);
void UTClearBit(uint32_t* bits, size_t n);
int UTTestBit(const uint32_t* bits, size_t n);
int32_t UTFindBit(const uint32_t* bits, size_t count, int set);
int UTLowestSetBit(uint16_t element, uint16_t* mask);
int UTLowestClearBit(uint16_t element, uint16_t* mask);
int UTLowestSetBit(uint8_t element, uint8_t* mask);
int UTLowestClearBit(uint8_t element, uint8_t* mask);

enum LineEnds : uint32_t
{
    line_ends_lf = 1,
    line_ends_cr = 2,
    line_ends_crlf = 4,
    line_ends_target_shift = 8,
    line_ends_terminate = 0x10000,
    line_ends_keep_charset = 0x20000, // CR and CR LF otherwise also change the character set
};

// Source line ends in the low byte, target ones shifted by 8. `out` null asks
// for the length only; `out` equal to `text` translates in place. Answers the
// length written, its NUL included.
size_t UTTranslateText(char* out, std::string_view text, uint32_t flags);

// The character that pads fitted text on this thread; blank by default.
void RLSetFillChar(char c);
// Copies min(length, width) characters and pads to the width, before the text when `right`.
void RLFitText(std::string_view text, char* out, size_t width, bool right);

// Separators between groups of `group` digits, counted from the right, between
// the first `leading` and the last `trailing` characters (a sign; decimals).
// Answers the new length.
size_t UTInsertSeparators(std::string& text, size_t leading, size_t trailing, size_t group, char separator);

// A little-endian integer into a wider one (sign or zero filled) or a narrower one (cut).
void DNCopySigned(const uint8_t* value, size_t size, uint8_t* out, size_t out_size);
void DNCopyUnsigned(const uint8_t* value, size_t size, uint8_t* out, size_t out_size);

} // namespace velto
