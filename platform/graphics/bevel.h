#pragma once
// The three-dimensional frames of fields, buttons and panes, worked out as
// filled strips so that the drawing code only paints them.

#include "platform/graphics/color.h"
#include "platform/graphics/geometry.h"

#include <optional>
#include <vector>

namespace velto {

enum BevelFlags : int32_t
{
    bevel_sunken = 0x1,
    bevel_thin = 0x2,          // lines one pixel wide, else two
    bevel_mono_patterns = 0x4, // monochrome: edges in black and grey patterns
    bevel_monochrome = 0x8,
    bevel_from_background = 0x10,
    bevel_etched = 0x20,
};

// One strip of a frame: a solid colour, or a standard pattern when `pattern` is set.
struct BevelStrip
{
    Rect area;
    Color color = black;
    std::optional<int32_t> pattern;
};

// The shades of a base colour, each channel on its own.
Color dark_shade(Color base);
Color light_shade(Color base);

// The strips of a bevel just inside `rect`. `background` is the port's
// background colour, used with bevel_from_background.
std::vector<BevelStrip> bevel_strips(const Rect& rect, int32_t flags, const Color* base, Color background);

// The disabled look: a checkerboard merged onto what is drawn.
inline constexpr PatternBits shade_pattern = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};

} // namespace velto
