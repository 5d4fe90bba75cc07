#pragma once
// The native child controls of document and palette windows: push buttons,
// check boxes, radio buttons, owner-drawn picture buttons and scroll bars.
// A control never changes itself: a click reaches its window as event 201
// with the control id, and the framework sets the check or moves the bar.

#include "platform/core/error.h"
#include "platform/graphics/fonts.h"
#include "platform/host/controls.h"
#include "platform/host/geometry.h"
#include "platform/host/window.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velto {

// A button of a kind, hidden unless `visible`; no_window when the parent has no window.
WindowId create_button(WindowId parent, host::ControlKind kind, const host::Rect& rect, std::string_view text,
                       int32_t id, bool visible);

enum ScrollBarFlags : uint32_t
{
    scroll_bar_wanted = 0x1,         // OSNewScrollBar makes one only with this
    scroll_bar_vertical = 0x8000000, // else horizontal
};
WindowId OSNewScrollBar(WindowId parent, uint32_t flags, const host::Rect& rect, bool visible, bool enabled,
                        int32_t position, int32_t minimum, int32_t maximum, int32_t id);
WindowId OSCreateScrollBar(WindowId parent, uint32_t flags, const host::Rect& rect, bool visible,
                           bool enabled, int32_t position, int32_t minimum, int32_t maximum, int32_t id);
// Each out value may be null; answers 0.
int32_t OSGetScrollBarValues(WindowId bar, int32_t* position, int32_t* minimum, int32_t* maximum);
// The position is kept inside the range.
void set_scroll_bar_values(WindowId bar, int32_t position, int32_t minimum, int32_t maximum);
// What the bar's owner has in sight, in the bar's units (rows, pixels): a page moves so far, and the
// thumb is drawn as long as that against the whole. Owners set it wherever they set up the bar.
void set_scroll_bar_page(WindowId bar, int32_t page);
int32_t scroll_bar_page(WindowId bar);
// Steps the bar as a scroll notice asks: lines, pages of its own page step or the released thumb;
// answers its position.
int32_t OSStepScrollBar(WindowId bar, int32_t code, int32_t thumb, int32_t line);

void dispose_control(WindowId control);
void set_control_text(WindowId control, std::string_view text);
std::string control_text(WindowId control);
void set_control_font(WindowId control, const FontSpec& font);
void enable_control(WindowId control, bool enabled);
void show_control(WindowId control, bool shown);
void move_control(WindowId control, const host::Rect& rect);
// Shows only the part of the control inside `clip` (window coordinates; null: all of it).
void clip_control(WindowId control, const host::Rect* clip);
// Check boxes and radio buttons: 1 checked, 0 not.
void set_button_check(WindowId button, int32_t checked);
int32_t button_check(WindowId button);

// Shows the push button pressed for 100 ms, then released.
void OSFlashButton(WindowId button);
// The control's rectangle in its parent's client coordinates; answers the parent (no_window: none).
WindowId OSGetChildRectInParent(WindowId child, host::Rect* out);
// The window a control lies in, no_window for none.
WindowId control_parent(WindowId control);
// The controls that lie in a window, in the order they were made.
std::vector<WindowId> controls_of(WindowId parent);

// The window table's side: a window that goes away takes its controls with it.
void forget_controls_of(WindowId parent);

} // namespace velto
