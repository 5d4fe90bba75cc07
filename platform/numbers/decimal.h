#pragma once
// Decimal numbers: exact scaled integers of n bytes (2 to 24). Byte 0 holds the
// sign (bit 7) and the scale (bits 0-3, the number of decimals); bytes 1 to n-1
// the magnitude, unsigned little-endian. Money, quantities, prices and rates
// are all kept this way, never in floating point.
//
// The arithmetic works on 24-byte signed intermediates. A result too large for
// its destination (a magnitude reaching the top bit of its bytes, which would
// read as a minus) keeps the destination's low-order magnitude bytes and sets
// the thread's overflow flag, which stays set until it is cleared: whoever
// stores a result asks it, once, after a run of arithmetic. The results never
// carry a sign on a zero magnitude, but text such as "-0" can, and compares
// equal to zero.

#include <cstdint>
#include <string_view>

namespace velto {

inline constexpr int max_decimal_bytes = 24;
inline constexpr int max_scale = 15;

// What happens to the digits dropped when a scale is lowered.
enum class Rounding : int32_t
{
    toward_zero = 0,
    half_up = 1,        // on a magnitude; in the arithmetic a negative value is truncated
    away_from_zero = 2, // any non-zero dropped digit adds one unit to the magnitude
    unchanged = 3,      // dropped as toward_zero; rounding to a multiple leaves the value as it is
};

// The result scale of the arithmetic: 0 to 15 is that scale, or one of these.
enum ScaleMode : int32_t
{
    scale_of_source = -1,
    scale_of_destination = -2,
    larger_scale = -3,
    smaller_scale = -4,
};

// Whether a result since the flag was last cleared did not fit its destination.
bool DNOverflowed();
void DNSetOverflowed(bool overflowed);

void DNCopyDecimal(const uint8_t* src, int src_size, uint8_t* dst, int dst_size);
void DNClearDecimal(int size, uint8_t* d);
// The most negative and the largest value of a size, scale 0 (start values of searches).
void DNSetMinDecimal(int size, uint8_t* d);
void DNSetMaxDecimal(int size, uint8_t* d);
int DNGetScale(const uint8_t* d);
// Replaces the scale without touching the magnitude; returns the old scale.
int DNSetScaleNibble(uint8_t* d, int scale);
// -1 for a set sign bit (or a magnitude whose top bit is set), 1 for a non-zero magnitude, else 0.
int DNSignDecimal(int size, const uint8_t* d);
// Flips the sign unless the magnitude is zero; returns the sign it had.
int DNNegateDecimal(int size, uint8_t* d);
// The sign of a - b, both of `size` bytes, compared at the larger scale.
int DNCompareDecimal(int size, const uint8_t* a, const uint8_t* b);

// dst = value x 10^scale, with that scale.
void DNFromInt(int scale, int32_t value, uint8_t* dst, int size);
// The same from an int_size-byte two's-complement integer.
void DNFromBig(int scale, const uint8_t* integer, int int_size, uint8_t* dst, int dst_size);
// Turns a two's-complement integer in place into a decimal of scale 0 (the
// magnitude moves up one byte and loses its top byte); returns 0x80 when negative, else 0.
int DNFromBigInPlace(int size, uint8_t* buffer);
// dst = the integer part, truncated towards zero, as two's complement; returns the source's scale.
int DNDecimalToInt(const uint8_t* src, int src_size, uint8_t* dst, int dst_size);

// Rescales in place (-1 keeps the scale), rounding the magnitude by `rounding`.
void DNSetScale(int size, int scale, Rounding rounding, uint8_t* d);
// Rounds d to a multiple of step; d keeps its scale. A negative d is rounded on
// its magnitude and keeps its sign; a zero step leaves d unchanged.
void DNRoundToMultiple(int size, Rounding rounding, uint8_t* d, const uint8_t* step);

// dst = dst op src, at the scale that `scale_mode` names, rounded by `rounding`.
void DNAddDecimal(int size, int scale_mode, Rounding rounding, const uint8_t* src, uint8_t* dst);
void DNSubtractDecimal(int size, int scale_mode, Rounding rounding, const uint8_t* src, uint8_t* dst);
void DNMultiplyDecimal(int size, int scale_mode, Rounding rounding, const uint8_t* src, uint8_t* dst);
// Digits below the larger scale (or an explicit result scale above it) are never
// computed. A zero divisor gives a meaningless quotient: callers test it first.
void DNDivideDecimal(int size, int scale_mode, Rounding rounding, const uint8_t* src, uint8_t* dst);

// Plain text: "-", the digits, the decimal separator before the decimals; no
// thousands separators. NUL-terminated in `out` of `out_size` bytes; returns the
// text's length, or the length it needed (the room filled with "*") when it did not fit.
int DNDecimalToText(int size, const uint8_t* d, char* out, int out_size);
// The same with a point before the decimals, whatever the settings say: for
// files that other programs read.
int DNDecimalToPointText(int size, const uint8_t* d, char* out, int out_size);
// Reads plain text: a leading "-", decimal separators (the setting or "."), and
// every other character as a digit by its low four bits; only the digits after
// the last separator are decimals. Scale -1 keeps the text's own decimals.
void DNTextToDecimal(int size, int scale, Rounding rounding, std::string_view text, uint8_t* dst);

} // namespace velto
