#include "platform/graphics/color.h"

#include <cstring>

namespace velto {

namespace {

constexpr std::array<Color, std_color_count> std_colors = {
    0x000000, 0x00FFFF, 0x8000FF, 0x0000FF, 0xFFFF00, 0x00FF00, 0xFF0000, 0xFFFFFF,
    0x404040, 0x808080, 0xC0C0C0, 0xABABAB, 0xC8D0D4, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF,
};

constexpr PatternBits alternating(uint16_t even, uint16_t odd)
{
    return {even, odd, even, odd, even, odd, even, odd};
}

constexpr std::array<PatternBits, std_pattern_count> std_patterns = {
    alternating(0x00, 0x00), alternating(0x88, 0x22), alternating(0x55, 0xAA),
    alternating(0x77, 0xDD), alternating(0xFF, 0xFF),
};

constexpr std::array<Color, std_pattern_count> pattern_colors = {0x000000, 0x404040, 0x808080, 0xC0C0C0,
                                                                 0xFFFFFF};

} // namespace

Color std_color(int32_t n)
{
    return n >= 0 && n < std_color_count ? std_colors[n] : black;
}

void OSGetStdColor(int32_t n, Color* out)
{
    *out = std_color(n);
}

Color OSGetNearestStdColor(int32_t n, Color* out)
{
    *out = std_color(n);
    return *out;
}

bool is_std_pattern(Param pattern)
{
    return pattern >= 0 && pattern < std_pattern_count;
}

PatternBits pattern_bits(Param pattern)
{
    if (is_std_pattern(pattern))
        return std_patterns[pattern];
    if (pattern == 0)
        return std_patterns[0];
    PatternBits bits;
    std::memcpy(bits.data(), reinterpret_cast<const void*>(pattern), sizeof bits);
    return bits;
}

Param OSGetPattern(Param n)
{
    return is_std_pattern(n) ? param_of(&std_patterns[n]) : n;
}

void OSGetPatternColor(int32_t n, Color* out)
{
    *out = n >= 0 && n < std_pattern_count ? pattern_colors[n] : black;
}

RasterOp raster_op_of_pen_mode(int32_t mode)
{
    return static_cast<RasterOp>(static_cast<uint32_t>(mode) % 8);
}

int32_t pen_mode_of_raster_op(RasterOp op)
{
    return static_cast<int32_t>(op);
}

} // namespace velto
