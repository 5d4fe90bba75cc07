#pragma once
// The window table: every document window (a child of the frame) and palette
// window has an entry naming its event handler. Events reach the handler
// through the entry, found by the window's id; a window disposed of inside
// its own event has no entry afterwards, and nothing touches it again.

#include "platform/core/error.h"
#include "platform/core/tag.h"
#include "platform/host/geometry.h"
#include "platform/host/window.h"

#include <cstdint>
#include <string_view>

namespace velto {

enum WindowEvent : int32_t
{
    window_event_paint = 0,
    window_event_mouse_down = 1,
    window_event_key = 2,
    window_event_activate = 4,
    window_event_close = 5,
    window_event_idle = 6,
    window_event_size = 10,
    window_event_zoom = 13, // p2: the rectangle the zoom box gives, when the window has one
    window_event_timer = 15,
    window_event_wheel = 17,
    window_event_edit_key = 18, // a key the edit control keeps: Home, End, Delete
    window_event_undo = 100,
    window_event_cut = 101,
    window_event_copy = 102,
    window_event_paste = 103,
    window_event_clear = 104,
    window_event_duplicate = 105,
    window_event_created = 200,
    window_event_control = 201,
};

enum WindowFlags : uint16_t
{
    window_sizable_flag = 0x02,
    window_attribute_flag = 0x08,
    window_size_box = 0x80,
    window_palette = 0x100,
    window_modal = 0x200,
};

// Creation attributes.
enum WindowAttributes : uint32_t
{
    attr_visible = 0x10000,
    attr_system_menu = 0x20000,
    attr_min_max = 0x40000,
    attr_palette = 0x80000,
    attr_sizable = 0x100000,
    attr_relative = 0x200000,
    attr_modal = 0x400000,
    attr_thin_border = 0x1000000,
    attr_entry_flag = 0x2000000,
    attr_no_menu_shift = 0x4000000,
    attr_thin_border_too = 0x8000000,
};

// A right or bottom of this value asks for the default width or height.
inline constexpr int32_t default_extent = INT32_MIN;

struct WindowInfo
{
    Tag tag;
    Param data = 0;
    Param context = 0;
    uint16_t flags = 0;
};

using WindowHandler = int32_t (*)(WindowId window, const WindowInfo& info, int32_t event, Param p1, Param p2);
using SelectProc = void (*)(WindowId window, Tag tag);
using LastWindowCallback = void (*)();
// The select procedure's "beep instead" value.
inline const SelectProc select_beeps = reinterpret_cast<SelectProc>(intptr_t{-1});

// What event 201 carries: the handler may mark it handled and give a result.
struct ControlNotification
{
    int32_t message = 0;
    Param wparam = 0;
    Param lparam = 0;
    int32_t handled = 0;
    Param result = 0;
};

// What event 0 carries: the area to draw, in client coordinates.
struct PaintInfo
{
    host::Rect area;
};

enum WindowSlot : int32_t
{
    slot_window = 0,
    slot_handler = 1,
    slot_select = 2,
    slot_tag = 3,
    slot_data = 4,
    slot_context = 5,
    slot_flags = 6,
    slot_last_window_callback = 16,
};

void SHNewWindowTable(LastWindowCallback callback);
Param SHSetWindowSlot(WindowId window, int32_t slot, Param value);
int32_t SHGetWindowFlags(WindowId window);
int32_t SHGetWindowInfo(WindowId window, WindowInfo* out);
int32_t SHSendWindowEvent(WindowId window, int32_t event, Param p1, Param p2);
int32_t SHSendActiveWindowEvent(int32_t event, Param p1, Param p2);
void SHBroadcastIdle(Param p1, Param p2);
void SHCloseAfterCommand(Param value);
int32_t SHIsModalWindow(WindowId window);
WindowId SHShowWindow(WindowId window, bool show);
void SHSelectWindow(WindowId window);

WindowId OSCreateWindow(const host::Rect& rect, std::string_view title, uint32_t attributes, Tag tag,
                        WindowHandler handler, Param data, Param context, WindowId after);
WindowId OSCreateWindowWithBackColor(const host::Rect& rect, std::string_view title, uint32_t attributes,
                                     Tag tag, WindowHandler handler, Param data, Param context,
                                     WindowId after, const int64_t* back_colour);
void OSDisposeWindow(WindowId window);
// What a window's going away does to the table; answers the entry's flags, -1 when it had none.
int32_t SHRemoveWindowEntry(WindowId window);
WindowId OSGetActiveWindow();
void OSMaximizeWindow(WindowId window);
void OSGetDesktopRect(host::Rect* rect, int32_t flags);
int64_t OSSetWindowExtraBackColor(WindowId window, const int64_t* colour);
void SHMapAttributes(uint32_t* attributes, int32_t map);

// The desktop's side: events of one window, turned into window events.
void shell_paint(WindowId window, const host::Rect& area);
bool shell_close(WindowId window);
void shell_activate(WindowId window, bool active);
void shell_resized(WindowId window, int32_t kind, int32_t width, int32_t height);
void shell_destroyed(WindowId window);
// A control of the window notified it (event 201 with p1); honours SHCloseAfterCommand.
Param shell_control_event(WindowId window, Param p1, ControlNotification& note);

// Windows and controls take their ids from one count.
WindowId new_window_id();

// Counts and capacity, for checks and tests.
int32_t window_count();
int32_t window_table_capacity();

} // namespace velto
