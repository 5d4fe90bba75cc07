#pragma once
// A scroll pane: part of a larger content area shown in a rectangle of a
// window, with scroll bars that appear as the flags ask and optional rulers
// along its top and left edges. What is inside draws through the pane's
// origin and clip, in content coordinates; the pane catches the clicks over
// its view itself (there is no transparent child window to do it). The
// native controls that lie in its content are the pane's to place: it keeps
// them where their content shows, clipped to the view, whenever it scrolls.

#include "platform/core/error.h"
#include "platform/graphics/geometry.h"
#include "platform/host/draw_state.h"
#include "platform/host/window.h"
#include "platform/shell/clock.h"
#include "platform/shell/window_table.h"
#include "ui/controls/list.h"

#include <cstdint>
#include <vector>

namespace velto {

enum ScrollPaneFlags : uint32_t
{
    pane_vertical_bar = 0x1,
    pane_horizontal_bar = 0x2,
    pane_left_ruler = 0x4,
    pane_top_ruler = 0x8,
    pane_left_ruler_guide = 0x100,
    pane_top_ruler_guide = 0x200,
    pane_single_clicks = 0x400,
    pane_double_clicks = 0x800,
    pane_grab_scroll = 0x1000,
    pane_click_waiting = 0x4000, // run time: a first click waits for its double
    pane_vertical_when_taller = 0x8000,
    pane_horizontal_when_wider = 0x10000,
    pane_horizontal_view_guide = 0x20000,
    pane_vertical_view_guide = 0x40000,
};

struct ScrollSteps
{
    int16_t line = 10;
    int16_t page = 50;
    int16_t inset = 0; // of the bar: from the top or left when positive, the bottom or right when negative
    int16_t fourth = 20;
};

struct ScrollPane;
// What the pane asks its owner to draw, with the rectangle to draw in.
enum PaneMessage : int32_t
{
    pane_draw_content = 1,
    pane_draw_top_ruler = 2,
    pane_draw_left_ruler = 4,
    pane_mouse_moved = 32,
    pane_top_ruler_drawn = 0x4000,
    pane_left_ruler_drawn = 0x8000,
    pane_draw_top_left_corner = 0x10000,
    pane_draw_bottom_right_corner = 0x80000,
};
using PaneCallback = int32_t (*)(ScrollPane* pane, int32_t message, const Rect* rect, Param user);

// Guide lines that follow the mouse: in the top ruler and the view (at an x),
// in the left ruler and the view (at a y). Positions are content coordinates.
enum PaneGuide : int32_t
{
    guide_top_ruler = 0,
    guide_left_ruler = 1,
    guide_view_vertical = 2,
    guide_view_horizontal = 3,
};
inline constexpr int32_t guide_none = -32768;
// What the callback hears when a guide moved, with the ruler's or the view's rectangle.
enum PaneGuideMessage : int32_t
{
    pane_top_guide_moved = 0x40,
    pane_left_guide_moved = 0x80,
    pane_view_vertical_guide_moved = 0x100000,
    pane_view_horizontal_guide_moved = 0x200000,
};
struct PaneGuides
{
    int32_t current[4] = {guide_none, guide_none, guide_none, guide_none};
    int32_t pending[4] = {guide_none, guide_none, guide_none, guide_none};
};

enum PaneCorners : int32_t
{
    pane_corner_top_left = 1,
    pane_corner_bottom_right = 4,
};

// A control that lies in the pane's content, and where the pane last put it in the window.
struct PaneControl
{
    WindowId control = no_window;
    Rect content;
    Rect placed; // in window coordinates
};

struct ScrollPane
{
    WindowId window = no_window;
    uint32_t flags = 0;
    ScrollBarRecord vertical;
    ScrollBarRecord horizontal;
    ScrollSteps vertical_steps;
    ScrollSteps horizontal_steps;
    Point position; // the content point at the view's top-left
    Rect view;      // in window coordinates
    Rect content;   // in content coordinates
    PaneCallback callback = nullptr;
    Param user = 0;
    int16_t top_ruler_size = 0;
    int16_t left_ruler_size = 0;
    Rect outer;
    Rect vertical_bar_rect, horizontal_bar_rect;
    Rect top_ruler, left_ruler;
    int32_t corners = 0;
    Rect top_left_corner, bottom_right_corner;
    int32_t control_id = 0; // of the vertical bar; the horizontal one has the next
    int16_t ruler_size = 20;
    PaneGuides guides;
    Ticks last_click = 0;
    std::vector<PaneControl> controls;
};

inline constexpr int32_t pane_keep = -32768;
inline constexpr int32_t pane_wheel_step = 10; // pixels a wheel line scrolls

void SPCreate(ScrollPane* pane, WindowId window, uint32_t flags, const Rect& outer, const Rect& content,
              const ScrollSteps* vertical_steps, const ScrollSteps* horizontal_steps, PaneCallback callback,
              Param user, int32_t control_id);
// Either rectangle may be null to keep it.
void SPSetArea(ScrollPane* pane, const Rect* outer, const Rect* content);
// bar 1 vertical, 2 horizontal; values above 0 replace the steps.
void SPSetSteps(ScrollPane* pane, int32_t bar, int32_t line, int32_t page);

enum PaneScrollFlags : int32_t
{
    pane_x_relative = 0x1,
    pane_y_relative = 0x2,
    pane_drawing_state_set = 0x4,
};
// Bit 0 of the answer when x had to be kept in range, bit 1 for y.
int32_t SPScrollTo(ScrollPane* pane, int32_t x, int32_t y);
int32_t SPScrollBy(ScrollPane* pane, int32_t dx, int32_t dy, int32_t flags);
int32_t SPScrollToBars(ScrollPane* pane);
int32_t SPScrollBarsBy(ScrollPane* pane, int32_t dx, int32_t dy);
// Brings a rectangle of the content into view, with a margin of 2 pixels, from whichever side it lies.
void SPShowRect(ScrollPane* pane, const Rect& rect);
void SPGetPosition(const ScrollPane* pane, Point* position, Point* maximum);
enum PaneAxis : int32_t
{
    pane_axis_vertical = 0,
    pane_axis_horizontal = 1,
};
void SPGetAxis(const ScrollPane* pane, int32_t axis, int32_t* position, int32_t* maximum);

void SPBeginDraw(ScrollPane* pane, DrawState* state, DrawObject region, const Rect* rect, bool erase);
void SPEndDraw(ScrollPane* pane, DrawState* state);
// The pane's origin and view clip, without keeping the state they replace.
void SPEnterOrigin(ScrollPane* pane);
// The pane's paint: null `rect` draws everything the region (none: the whole pane) shows.
void SPDraw(ScrollPane* pane, DrawObject region, const Rect* rect = nullptr);
void SPDrawRuler(ScrollPane* pane, int32_t flags, const Rect& rect);
enum PaneRulerFlags : int32_t
{
    ruler_horizontal = 0x2,
    ruler_vertical = 0x4,
    ruler_frame = 0x8,
    ruler_frame_too = 0xC000,
};

enum PaneClick : int32_t
{
    pane_click_outside = 0,
    pane_click_in_view = 0x1,
    pane_click_grab = 0x2,
    pane_click_single = 0x4,
    pane_click_double = 0x8,
};
// Modifiers: bit 2 asks for the grab.
inline constexpr int32_t pane_grab_modifier = 0x4;
int32_t SPClick(ScrollPane* pane, int32_t x, int32_t y, int32_t modifiers);
// The mouse moved (in window coordinates): the guides the flags ask for follow it.
// The callback hears pane_mouse_moved first and may change the pending positions.
void SPMoveGuides(ScrollPane* pane, Point mouse);
// Called while nothing happens: the guides follow the mouse, and a first click
// that waited long enough becomes a single click.
int32_t SPClickTimeout(ScrollPane* pane, Point mouse);

// A scroll notice from one of the pane's bars.
void SPBarCommand(ScrollPane* pane, ControlNotification* notice);
void SPBarRecordCommand(ScrollPane* pane, ScrollBarRecord* bar, ControlNotification* notice);
void SPUpdateBars(ScrollPane* pane);
void SPHideBars(ScrollPane* pane);
void SPShowBars(ScrollPane* pane);
void SPDispose(ScrollPane* pane);
Result SPRecreateBar(ScrollBarRecord* bar, WindowId parent, const Rect& rect);

// The control lies at `content` in the pane's content from now on.
void SPAdoptControl(ScrollPane* pane, WindowId control, const Rect& content);
bool SPHoldsControl(const ScrollPane* pane, WindowId control);
// Puts the pane's controls where their content shows, clipped to the view. A control
// that is no longer where the pane put it was moved by its owner, in content coordinates.
void SPPlaceControls(ScrollPane* pane);

bool SPPointInContent(const ScrollPane* pane, int32_t x, int32_t y);
// Between the view's window coordinates and content coordinates.
Point SPViewToContent(const ScrollPane* pane, Point point);
Point SPContentToView(const ScrollPane* pane, Point point);
Rect SPViewRectToContent(const ScrollPane* pane, const Rect& rect);
Rect SPContentRectToView(const ScrollPane* pane, const Rect& rect);

} // namespace velto
