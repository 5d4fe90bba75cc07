#pragma once
// What the desktop tells the shell. The shell implements this; the desktop
// calls it from its event handling, never with an exception in flight.

#include "platform/host/controls.h"
#include "platform/host/geometry.h"
#include "platform/host/window.h"

#include <cstdint>
#include <string>

namespace velto::host {

// The modifier word: keys held with the current event.
enum Modifiers : uint16_t
{
    mod_shift = 1,
    mod_alt_graph = 2, // right Alt (AltGr); the left one sets it too
    mod_alt = 4,       // left Alt
    mod_ctrl = 8,
};

// A key press as the keyboard gave it.
struct KeyPress
{
    uint16_t virtual_key = 0; // Windows numbering: letters 65-90, F1 112, arrows 37-40
    char text = 0;            // the Windows-1252 character it types (0: none)
    char plain = 0;           // the character with only Shift applied (0: none)
    uint16_t held = 0;        // Modifiers
    bool keypad = false;      // a key of the numeric keypad
};

// Mouse-key flags of a click.
enum MouseKeys : uint16_t
{
    mouse_left = 1,
    mouse_shift = 4,
    mouse_ctrl = 8,
};

class EventSink
{
public:
    virtual ~EventSink() = default;

    // Before each event the thread takes; `in_dialog` inside a modal dialog's own loop.
    virtual void on_message(bool in_dialog) = 0;
    virtual void on_idle_timer() = 0;
    virtual void on_tick_timer() = 0;
    virtual void on_app_active(bool active) = 0;

    // The frame: a menu item or shortcut chose command `id`; a menu is about to open;
    // the user asks to close it (true agrees); the session ends (true agrees); it went away.
    virtual void on_command(uint16_t id, bool from_shortcut) = 0;
    virtual void on_menu_setup() = 0;
    virtual bool on_close_frame() = 0;
    virtual bool on_session_end() = 0;
    virtual void on_frame_destroyed() = 0;

    // Document and palette windows.
    virtual void on_paint(WindowId window, Rect area) = 0;
    virtual void on_mouse_down(WindowId window, Point where, uint16_t mouse_keys) = 0;
    virtual void on_mouse_up() = 0;
    virtual void on_key(const KeyPress& key) = 0; // for the active document window
    virtual void on_wheel(int32_t delta) = 0;     // the same; 120 a notch away from the user
    virtual bool on_close(WindowId window) = 0;   // true keeps the window open
    virtual void on_activate(WindowId window, bool active) = 0;
    virtual void on_size(WindowId window, int32_t kind, int32_t width, int32_t height) = 0;
    // The zoom box was clicked: true with the client area the window takes in place of the whole desktop.
    virtual bool on_zoom(WindowId, Rect&) { return false; }
    virtual void on_destroyed(WindowId window) = 0;
    // A control of the window tells it something; answers the handler's result.
    virtual Param on_control(WindowId window, const ControlNotice& notice) = 0;

    // A click anywhere in the program, before its widget sees it: whether it is aimed
    // into the frame, and the window under it (no_window: none). True swallows it.
    virtual bool on_click(bool in_frame, WindowId window) = 0;
};

} // namespace velto::host
