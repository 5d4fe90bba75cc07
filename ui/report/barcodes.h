#pragma once
// Bar codes as bars: EAN-13 and Code 39 laid out in modules (the narrowest
// bar), for any device to draw at its own scale.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velto {

enum class BarcodeKind : int16_t
{
    ean13 = 1,
    code39 = 2, // what the company setting calls kind 2
};

struct BarcodeBar
{
    int32_t start = 0; // in modules from the first bar
    int32_t width = 1;
    bool guard = false; // EAN-13's start, centre and end guards reach lower
};

struct BarcodeBars
{
    std::vector<BarcodeBar> bars;
    int32_t modules = 0; // from the first bar's left edge to the last one's right edge
};

inline constexpr int32_t ean13_modules = 95;
inline constexpr int32_t code39_wide = 3; // modules of a wide element

// The thirteen characters as written: a character that is not a digit counts
// as 0 and the check digit is not computed.
BarcodeBars ean13_bars(std::string_view code);
// `text` with its start and stop '*' already (see wrap_code39); characters
// Code 39 has no pattern for are left out.
BarcodeBars code39_bars(std::string_view text);
// The code without its trailing blanks, between '*' start and stop characters.
std::string wrap_code39(std::string_view code);
// The same in place in a buffer of `capacity` bytes; the new length.
int32_t wrap_code39(char* text, int32_t length, int32_t capacity);

} // namespace velto
