#pragma once
// A scroll pane: part of a larger content area shown in a rectangle of a
// window, with scroll bars that appear as the flags ask. What is inside draws
// through the pane's origin and clip, in content coordinates.

#include "platform/core/error.h"
#include "platform/graphics/geometry.h"
#include "platform/host/draw_state.h"
#include "platform/host/window.h"
#include "platform/shell/window_table.h"
#include "ui/controls/list.h"

#include <cstdint>

namespace velto {

enum ScrollPaneFlags : uint32_t
{
    pane_vertical_bar = 0x1,
    pane_horizontal_bar = 0x2,
    pane_vertical_when_taller = 0x8000,
    pane_horizontal_when_wider = 0x10000,
};

struct ScrollSteps
{
    int16_t line = 10;
    int16_t page = 50;
    int16_t inset = 0; // of the bar: from the top or left when positive, the bottom or right when negative
    int16_t fourth = 20;
};

struct ScrollPane;
enum PaneMessage : int32_t
{
    pane_draw_content = 1,
};
using PaneCallback = int32_t (*)(ScrollPane* pane, int32_t message, const Rect* rect, Param user);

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
    Rect outer;
    int32_t control_id = 0;
};

inline constexpr int32_t pane_keep = -32768;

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
};
// Bit 0 of the answer when x had to be kept in range, bit 1 for y.
int32_t SPScrollTo(ScrollPane* pane, int32_t x, int32_t y);
int32_t SPScrollBy(ScrollPane* pane, int32_t dx, int32_t dy, int32_t flags);
int32_t SPScrollToBars(ScrollPane* pane);
// Brings a rectangle of the content into view, with a margin of 2 pixels, from whichever side it lies.
void SPShowRect(ScrollPane* pane, const Rect& rect);
void SPGetPosition(const ScrollPane* pane, Point* position, Point* maximum);

void SPBeginDraw(ScrollPane* pane, DrawState* state, DrawObject region, const Rect* rect, bool erase);
void SPEndDraw(ScrollPane* pane, DrawState* state);
void SPDraw(ScrollPane* pane, DrawObject region);
// A scroll notice from one of the pane's bars.
void SPBarCommand(ScrollPane* pane, ControlNotification* notice);
void SPDispose(ScrollPane* pane);
bool SPPointInContent(const ScrollPane* pane, int32_t x, int32_t y);

} // namespace velto
