#pragma once
// The native child controls of a window: buttons and scroll bars. A control
// is a window id of its own inside a document or palette window; what it
// tells its window arrives there as a control notice (window event 201), with
// the message numbers and codes the framework has always used.

#include "platform/core/error.h"
#include "platform/host/geometry.h"
#include "platform/host/window.h"

#include <cstdint>
#include <string>

namespace velto::host {

enum class ControlKind : uint8_t
{
    push_button,
    check_box,
    radio_button,
    picture_button, // drawn by the framework through its button draw procedures
    scroll_bar,
};

struct ControlSpec
{
    ControlKind kind = ControlKind::push_button;
    Rect rect;        // in the parent's client coordinates
    std::string text; // Windows-1252
    int32_t id = 0;   // the control id its notices carry
    bool visible = false;
    bool enabled = true;
    bool vertical = false; // scroll bars
};

struct ScrollValues
{
    int32_t position = 0;
    int32_t minimum = 0;
    int32_t maximum = 0;
    // What is in sight, in the bar's units: a click in the trough moves so far, and the thumb is
    // as long against the trough as it is against everything. 0 leaves the bar's as it is.
    int32_t page = 0;
};

// Message numbers of the notices.
enum ControlMessage : int32_t
{
    control_draw_item = 43,
    control_command = 273,
    control_horizontal_scroll = 276,
    control_vertical_scroll = 277,
};

// What a scroll bar reports.
enum ScrollCode : int32_t
{
    scroll_line_up = 0,
    scroll_line_down = 1,
    scroll_page_up = 2,
    scroll_page_down = 3,
    scroll_thumb_released = 4,
    scroll_thumb_moving = 5,
    scroll_top = 6,
    scroll_bottom = 7,
    scroll_end = 8,
};

// A scroll notice's word: the code in the low 16 bits, the thumb above them
// as a full int (a 16-bit thumb would cut long lists short).
constexpr Param scroll_word(int32_t code, int32_t thumb)
{
    return static_cast<Param>(static_cast<int64_t>(thumb) * 0x10000 + (code & 0xFFFF));
}
constexpr int32_t scroll_code_of(Param word)
{
    return static_cast<int32_t>(word & 0xFFFF);
}
constexpr int32_t scroll_thumb_of(Param word)
{
    return static_cast<int32_t>((static_cast<int64_t>(word) - (word & 0xFFFF)) / 0x10000);
}

// A command notice's word: the control id, and the notification (0: a click) above it.
constexpr Param command_word(int32_t id)
{
    return static_cast<Param>(id & 0xFFFF);
}

// What an owner-drawn button asks to have drawn.
enum DrawItemAction : int32_t
{
    draw_entire = 1,
    draw_select = 2,
    draw_focus = 4,
};
enum DrawItemState : int32_t
{
    item_selected = 1,
    item_disabled = 4,
};
struct DrawItem
{
    int32_t action = draw_entire;
    int32_t state = 0;
    int32_t id = 0;
    WindowId control = no_window; // its canvas is the port to draw into
    Rect rect;                    // the control's client area
};

// One notice from a control to its window.
struct ControlNotice
{
    int32_t id = 0; // the control id
    int32_t message = 0;
    Param wparam = 0;
    Param lparam = 0; // the control's id as a window, or the DrawItem's address
};

} // namespace velto::host
