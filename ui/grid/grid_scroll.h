#pragma once
// A grid taller or wider than the place it is shown in scrolls by pixels inside
// a scrolling area: a clip rectangle with a vertical bar at its right, a
// horizontal one under it, or both.

#include "platform/shell/window_table.h"
#include "ui/grid/grid.h"

namespace velto {

enum GridScrollMode : int32_t
{
    scroll_area_open = 0,
    scroll_area_close = 1,
};
inline constexpr int32_t scroll_bar_width = 16;
inline constexpr int32_t scroll_line_step = 5;
// A page step moves what the area shows; a wheel notch about two rows of fields.
inline constexpr int32_t scroll_wheel_step = 40;
// The margin left around a field brought into view.
inline constexpr int32_t show_margin = 5;
inline constexpr Rect no_clip{-16000, -16000, 16000, 16000};

// The bars of a scrolling area, as GRHasScrollBars answers them.
enum GridScrollBars : int32_t
{
    grid_bar_vertical = 1,
    grid_bar_horizontal = 2,
};
// `rect` is what the grid shows; the bars stand outside it.
void GRScrollArea(FieldGrid* grid, int32_t mode, const Rect& rect, int32_t bars = grid_bar_vertical);
int32_t GRHasScrollBars(const FieldGrid* grid);
void GRScrollToBars(FieldGrid* grid);
// Brings the 0-based field's cell into view; answers the vertical change.
int32_t GRShowField(FieldGrid* grid, int32_t field);
// Answers how far the vertical bar moved.
int32_t GRScrollHome(FieldGrid* grid);
void GRScrollBarCommand(FieldGrid* grid, ControlNotification* notice);
// The wheel turned `lines` notches (towards the user positive) with the mouse at `mouse`, in the
// window: a grid that scrolls moves when the mouse is over it or its bar; false when it did not.
bool GRScrollByWheel(FieldGrid* grid, Point mouse, int32_t lines);
// Null: no clip.
void GRSetClipRect(FieldGrid* grid, const Rect* rect);

} // namespace velto
