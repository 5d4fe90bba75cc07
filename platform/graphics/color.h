#pragma once
// Colours, grey patterns and pen descriptions. A colour is the stored form
// 0x00BBGGRR; a pattern is 8 rows of 8 pixels where a clear bit is dark.

#include "platform/core/error.h"

#include <array>
#include <cstdint>

namespace velto {

using Color = uint32_t;

constexpr Color rgb(uint8_t red, uint8_t green, uint8_t blue)
{
    return static_cast<Color>(red) | static_cast<Color>(green) << 8 | static_cast<Color>(blue) << 16;
}
constexpr uint8_t red_of(Color c)
{
    return static_cast<uint8_t>(c);
}
constexpr uint8_t green_of(Color c)
{
    return static_cast<uint8_t>(c >> 8);
}
constexpr uint8_t blue_of(Color c)
{
    return static_cast<uint8_t>(c >> 16);
}

inline constexpr Color black = 0x000000;
inline constexpr Color white = 0xFFFFFF;
inline constexpr int32_t std_color_count = 16;

// Standard colour n, 0 to 15; others give black.
Color std_color(int32_t n);
void OSGetStdColor(int32_t n, Color* out);
// The display shows every colour, so the nearest is the colour itself.
Color OSGetNearestStdColor(int32_t n, Color* out);

// 8 rows of one 16-bit word each; only the low byte carries pixels.
using PatternBits = std::array<uint16_t, 8>;

enum StdPattern : int32_t
{
    pattern_black = 0,
    pattern_dark_grey = 1,
    pattern_grey = 2,
    pattern_light_grey = 3,
    pattern_white = 4,
};
inline constexpr int32_t std_pattern_count = 5;

// A pattern argument is a standard pattern number or the address of PatternBits.
[[nodiscard]] bool is_std_pattern(Param pattern);
// The bits of a standard pattern, or those the argument points to.
PatternBits pattern_bits(Param pattern);
Param OSGetPattern(Param n);
// The solid colour that looks like standard pattern n.
void OSGetPatternColor(int32_t n, Color* out);

// The mix of what is drawn with what is there.
enum class RasterOp : uint8_t
{
    copy,
    merge,   // or
    exclude, // xor
    mask,    // and
    not_copy,
    not_merge,
    not_xor,
    not_mask,
};
// Pen modes 0 to 15 name the same eight operations twice.
RasterOp raster_op_of_pen_mode(int32_t mode);
int32_t pen_mode_of_raster_op(RasterOp op);

// What a pen state is made from.
struct PenSpec
{
    int16_t width = 0;
    int16_t mode = 0;
    Param pattern = 0;
    Color color = black;
};

// OSSetPenState: where the description starts, and what the spec changes.
enum PenStateFlags : int32_t
{
    pen_use_width = 0x1,
    pen_use_mode = 0x2,
    pen_use_std_pattern = 0x4,
    pen_use_color = 0x8,
    pen_use_pattern_bits = 0x10,
    pen_from_own = 0x2000,
    pen_from_current = 0x4000,
    pen_from_solid_black = 0x8000,
};

} // namespace velto
