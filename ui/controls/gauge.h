#pragma once
// A gauge: a horizontal bar showing a value between a minimum and a maximum,
// for progress. It draws itself in three parts (the empty part, the filled
// part, the frame) and, when the value moves, redraws only what changed.

#include "platform/core/error.h"
#include "platform/core/memory.h"
#include "platform/graphics/color.h"
#include "platform/graphics/geometry.h"
#include "platform/host/window.h"

#include <cstdint>

namespace velto {

using GaugeHandle = MemHandle;

enum GaugePart : int32_t
{
    gauge_created = 0,
    gauge_disposed = 1,
    gauge_empty_part = 2,
    gauge_filled_part = 3,
    gauge_frame = 4,
};

enum GaugeFlags : uint32_t
{
    gauge_ticks = 0x02, // tick marks on the empty part; a filled empty part is invalidated
    gauge_no_erase = 0x08,
    gauge_fill_colour = 0x10,
    gauge_redraw_both = 0x40, // set by the built-in styles
    gauge_dark_shades = 0x80,
    gauge_channel_shift = 8, // bits 8-9: the colour channel of style 2
};

// Draws one part; a null rectangle asks the empty part for the whole background.
using GaugeRoutine = void (*)(GaugeHandle gauge, int32_t part, const Rect* rect);
inline const GaugeRoutine gauge_style_tube = reinterpret_cast<GaugeRoutine>(intptr_t{-1});
inline const GaugeRoutine gauge_style_bevel = reinterpret_cast<GaugeRoutine>(intptr_t{-2});

struct Gauge
{
    WindowId window = no_window;
    int32_t minimum = 0;
    int32_t maximum = 0;
    int32_t value = 0;
    uint32_t flags = 0;
    Color colour = 0;
    Param user_value = 0;
    Rect rect;
    GaugeRoutine routine = nullptr;
};

// Null when memory is short.
GaugeHandle GGCreate(WindowId window, const Rect& rect, Color colour, uint32_t flags, GaugeRoutine routine,
                     Param user_value);
void GGDispose(GaugeHandle gauge);
void GGSetRange(GaugeHandle gauge, int32_t value, int32_t minimum, int32_t maximum, bool redraw);
void GGSetMinimum(GaugeHandle gauge, int32_t minimum, bool redraw);
void GGSetMaximum(GaugeHandle gauge, int32_t maximum, bool redraw);
void GGSetValue(GaugeHandle gauge, int32_t value);
void GGDraw(GaugeHandle gauge);
void GGDrawOnce(WindowId window, const Rect& rect, int32_t value, int32_t minimum, int32_t maximum,
                uint32_t flags, Color colour);
// The part of the inset bar that the value fills.
Rect gauge_filled_rect(const Gauge& gauge);

// One channel (0 red, 1 green, 2 blue) at level 0 to 3; with `dark` the others go dark too.
[[nodiscard]] Result UTShadeColor(Color colour, int32_t channel, int32_t level, bool dark, Color* out);

} // namespace velto
