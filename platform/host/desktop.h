#pragma once
// What the shell asks of the desktop: the frame and its document windows, the
// event loop, timers, menus, input state and a few facts about the system.
// The real one is built on Qt (host/qt); tests install their own.

#include "platform/core/error.h"
#include "platform/graphics/fonts.h"
#include "platform/host/controls.h"
#include "platform/host/events.h"
#include "platform/host/geometry.h"
#include "platform/host/menu_view.h"
#include "platform/host/window.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velto {
struct PortRecord;
}

namespace velto::host {

struct WindowSpec
{
    Rect client;       // the client area wanted, in desktop coordinates
    std::string title; // Windows-1252
    bool palette = false;
    bool visible = false;
    bool caption = true;
    bool system_menu = false;
    bool min_max_boxes = false;
    bool sizable = false;
    bool modal = false;
    int64_t background = -1;    // 0x00BBGGRR, -1 none
    WindowId after = no_window; // place behind this window; no_window at the top
};

using TimerProc = void (*)();

// Kinds of events for process_events: 0 all; else any of these.
enum EventKinds : int32_t
{
    events_mouse = 1,
    events_keyboard = 2,
    events_paint = 4,
    events_activation = 8,
};

class Desktop
{
public:
    virtual ~Desktop() = default;

    virtual void set_event_sink(EventSink* sink) = 0;

    // The frame and its document area.
    virtual bool create_frame(std::string_view title) = 0;
    virtual void show_frame(bool maximized) = 0;
    virtual Rect desktop_rect() = 0;

    // The loop: run until quit; handle what is pending; end the loop with a code.
    virtual int run_loop() = 0;
    virtual void post_quit(int code) = 0;
    virtual int process_events(int32_t kinds) = 0;
    // Handles what is pending, first waiting for the next event at most `milliseconds`.
    virtual int wait_for_events(int32_t milliseconds) = 0;
    virtual bool has_pending_input(int32_t kinds) = 0;

    // Repeating timers of the GUI thread.
    virtual bool start_idle_timer(int32_t milliseconds) = 0;
    virtual void stop_idle_timer() = 0;
    virtual bool start_tick_timer(int32_t milliseconds, TimerProc proc) = 0;
    virtual void stop_tick_timer() = 0;

    // Document and palette windows.
    virtual bool create_window(WindowId window, const WindowSpec& spec) = 0;
    virtual void destroy_window(WindowId window) = 0; // safe inside the window's own event
    virtual void show_window(WindowId window, bool show) = 0;
    virtual void activate_window(WindowId window) = 0;
    virtual void raise_window(WindowId window) = 0;
    virtual void maximize_window(WindowId window) = 0;
    virtual void set_window_title(WindowId window, std::string_view title) = 0;
    virtual std::string window_title(WindowId window) = 0;
    // The client area in desktop coordinates; moving places the client area there.
    virtual Rect window_rect(WindowId window) = 0;
    virtual void move_window(WindowId window, const Rect& client, bool repaint) = 0;
    virtual void set_window_background(WindowId window, int64_t colour) = 0;
    // The user cannot make the client area smaller than this.
    virtual void set_minimum_size(WindowId /*window*/, int32_t /*width*/, int32_t /*height*/) {}
    virtual WindowId active_window() = 0;
    virtual WindowId top_window() = 0;
    virtual Point cursor_position(WindowId window) = 0; // in its client coordinates
    // A window's events draw into it: its port is current for the event, then the one before.
    virtual void enter_window_port(WindowId window, PortRecord* record) = 0;
    virtual void leave_window_port(PortRecord* record) = 0;

    // Child controls of a window, each with an id of its own.
    virtual bool create_control(WindowId parent, WindowId control, const ControlSpec& spec) = 0;
    virtual void destroy_control(WindowId control) = 0;
    virtual void set_control_text(WindowId control, std::string_view text) = 0;
    virtual std::string control_text(WindowId control) = 0;
    virtual void set_control_font(WindowId control, const FontSpec& font) = 0;
    virtual void enable_control(WindowId control, bool enabled) = 0;
    virtual void show_control(WindowId control, bool shown) = 0;
    virtual void move_control(WindowId control, const Rect& rect) = 0;
    virtual Rect control_rect(WindowId control) = 0; // in the parent's client coordinates
    // The part of the parent's client area the control may show in (null: all of it);
    // a control the clip leaves nothing of is hidden until it shows again.
    virtual void clip_control(WindowId control, const Rect* clip) = 0;
    // Check boxes and radio buttons: 1 checked; push buttons: 1 shown pressed.
    virtual void set_button_state(WindowId control, int32_t state) = 0;
    virtual int32_t button_state(WindowId control) = 0;
    virtual void set_scroll_values(WindowId control, const ScrollValues& values) = 0;
    virtual ScrollValues scroll_values(WindowId control) = 0;
    virtual void redraw_control(WindowId control) = 0;

    // The frame's menu bar and its shortcuts.
    virtual void install_menus(const MenuView& menus) = 0;
    virtual void update_menus(const MenuView& menus) = 0; // same shape: states and labels
    virtual void install_shortcuts(std::span<const Shortcut> shortcuts) = 0;
    virtual void set_frame_closable(bool closable) = 0;
    // Drops the items as a menu at a point of the window, the chosen one (from 1)
    // under the pointer, and waits: the command picked, 0 for none.
    virtual uint16_t track_menu(WindowId /*window*/, const std::vector<MenuViewItem>& /*items*/, Point /*at*/,
                                int32_t /*chosen*/)
    {
        return 0;
    }

    // Input state and the system.
    virtual uint16_t modifier_word() = 0;
    virtual bool mouse_button_down() = 0; // the left one
    virtual void beep() = 0;
    virtual int32_t colour_depth() = 0;
    virtual Result launch_file(std::string_view path) = 0;
};

Desktop* desktop();
void set_desktop(Desktop* desktop);

// Held while a modal alert or file dialog runs its own loop: tick tasks go on,
// the idle step and the shell's per-message callback wait.
class ModalDialogScope
{
public:
    ModalDialogScope();
    ~ModalDialogScope();
    ModalDialogScope(const ModalDialogScope&) = delete;
    ModalDialogScope& operator=(const ModalDialogScope&) = delete;
};
bool in_modal_dialog();

} // namespace velto::host
