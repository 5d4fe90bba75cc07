#pragma once
// A desktop with no screen: it records the windows the shell makes and lets a
// test play the desktop's events through the shell's sink.

#include "platform/host/desktop.h"

#include <map>
#include <optional>
#include <vector>

namespace velto::test {

class FakeDesktop final : public host::Desktop
{
public:
    FakeDesktop()
    {
        host::set_desktop(this);
        installed() = this;
    }
    ~FakeDesktop() override
    {
        host::set_desktop(nullptr);
        installed() = nullptr;
    }
    // For the loops that tests schedule, which take no arguments.
    static FakeDesktop* current() { return installed(); }
    FakeDesktop(const FakeDesktop&) = delete;
    FakeDesktop& operator=(const FakeDesktop&) = delete;

    void set_event_sink(host::EventSink* sink) override { this->sink = sink; }
    bool create_frame(std::string_view) override { return frame_ok; }
    void show_frame(bool) override {}
    host::Rect desktop_rect() override { return {0, 0, 900, 600}; }
    // The loop runs what the test scheduled, then ends as an agreed quit would.
    int run_loop() override
    {
        if (in_loop)
            in_loop();
        return quit_code;
    }
    void post_quit(int code) override { quit_code = code, ++quits_posted; }
    int process_events(int32_t) override { return 0; }
    int wait_for_events(int32_t) override { return 0; }
    bool has_pending_input(int32_t) override { return false; }
    bool start_idle_timer(int32_t) override { return true; }
    void stop_idle_timer() override {}
    bool start_tick_timer(int32_t, host::TimerProc) override { return true; }
    void stop_tick_timer() override {}
    bool create_window(WindowId window, const host::WindowSpec& spec) override
    {
        windows[window] = spec;
        top = window;
        return true;
    }
    void destroy_window(WindowId window) override
    {
        windows.erase(window);
        if (active == window)
            active = no_window;
        if (top == window)
            top = no_window;
    }
    void show_window(WindowId, bool) override {}
    void activate_window(WindowId window) override { active = window; }
    void raise_window(WindowId) override {}
    void maximize_window(WindowId) override {}
    void set_window_title(WindowId window, std::string_view title) override { windows[window].title = title; }
    std::string window_title(WindowId window) override { return windows[window].title; }
    host::Rect window_rect(WindowId window) override { return windows[window].client; }
    void move_window(WindowId window, const host::Rect& client, bool) override
    {
        windows[window].client = client;
    }
    void set_window_background(WindowId window, int64_t colour) override
    {
        windows[window].background = colour;
    }
    WindowId active_window() override { return active; }
    WindowId top_window() override { return top; }
    host::Point cursor_position(WindowId) override { return mouse; }
    void enter_window_port(WindowId window, PortRecord*) override { ports.push_back(window); }
    void leave_window_port(PortRecord*) override { ports.pop_back(); }
    bool create_control(WindowId parent, WindowId control, const host::ControlSpec& spec) override
    {
        controls[control] = Control{parent, spec};
        return windows.contains(parent);
    }
    void destroy_control(WindowId control) override { controls.erase(control); }
    void set_control_text(WindowId control, std::string_view text) override
    {
        controls[control].spec.text = text;
    }
    std::string control_text(WindowId control) override { return controls[control].spec.text; }
    void set_control_font(WindowId, const FontSpec&) override {}
    void enable_control(WindowId control, bool enabled) override { controls[control].spec.enabled = enabled; }
    void show_control(WindowId control, bool shown) override { controls[control].spec.visible = shown; }
    void move_control(WindowId control, const host::Rect& rect) override
    {
        controls[control].spec.rect = rect;
    }
    host::Rect control_rect(WindowId control) override { return controls[control].spec.rect; }
    void clip_control(WindowId control, const host::Rect* clip) override
    {
        controls[control].clip = clip ? std::optional<host::Rect>(*clip) : std::nullopt;
    }
    void set_button_state(WindowId control, int32_t state) override
    {
        controls[control].state = state;
        controls[control].states.push_back(state);
    }
    int32_t button_state(WindowId control) override { return controls[control].state; }
    void set_scroll_values(WindowId control, const host::ScrollValues& values) override
    {
        int32_t page = values.page > 0 ? values.page : controls[control].scroll.page;
        controls[control].scroll = values;
        controls[control].scroll.page = page;
    }
    host::ScrollValues scroll_values(WindowId control) override { return controls[control].scroll; }
    void redraw_control(WindowId control) override { ++controls[control].redraws; }
    void install_menus(const host::MenuView& view) override { menus = view; }
    void update_menus(const host::MenuView& view) override { menus = view; }
    void install_shortcuts(std::span<const host::Shortcut>) override {}
    void set_frame_closable(bool) override {}
    uint16_t track_menu(WindowId window, const std::vector<host::MenuViewItem>& items, host::Point at,
                        int32_t chosen) override
    {
        popups.push_back({window, items, at, chosen});
        return popup_answer;
    }
    uint16_t modifier_word() override { return 0; }
    bool mouse_button_down() override { return button_down; }
    void beep() override { ++beeps; }
    int32_t colour_depth() override { return 24; }
    Result launch_file(std::string_view path) override
    {
        launched.emplace_back(path);
        return 0;
    }
    std::vector<std::string> launched;

    struct Control
    {
        WindowId parent = no_window;
        host::ControlSpec spec;
        int32_t state = 0;
        std::vector<int32_t> states; // every state set, in order
        host::ScrollValues scroll;
        int redraws = 0;
        std::optional<host::Rect> clip;
    };

    host::EventSink* sink = nullptr;
    std::map<WindowId, Control> controls;
    bool button_down = false;
    std::map<WindowId, host::WindowSpec> windows;
    std::vector<WindowId> ports; // the windows whose port is current, innermost last
    host::MenuView menus;
    struct DroppedMenu
    {
        WindowId owner = no_window;
        std::vector<host::MenuViewItem> items;
        host::Point at;
        int32_t chosen = 0;
    };
    std::vector<DroppedMenu> popups; // every popup menu dropped, in order
    uint16_t popup_answer = 0;       // the command the user chooses in them
    WindowId active = no_window;
    WindowId top = no_window;
    host::Point mouse; // where the cursor is, in any window
    bool frame_ok = true;
    void (*in_loop)() = nullptr;
    int quit_code = 0;
    int quits_posted = 0;
    int beeps = 0;

private:
    static FakeDesktop*& installed()
    {
        static FakeDesktop* desktop = nullptr;
        return desktop;
    }
};

} // namespace velto::test
