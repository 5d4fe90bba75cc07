#pragma once
// A desktop with no screen: it records the windows the shell makes and lets a
// test play the desktop's events through the shell's sink.

#include "platform/host/desktop.h"

#include <map>
#include <vector>

namespace velto::test {

class FakeDesktop final : public host::Desktop
{
public:
    FakeDesktop() { host::set_desktop(this); }
    ~FakeDesktop() override { host::set_desktop(nullptr); }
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
    void set_window_title(WindowId, std::string_view) override {}
    void set_window_background(WindowId, int64_t) override {}
    WindowId active_window() override { return active; }
    WindowId top_window() override { return top; }
    host::Point cursor_position(WindowId) override { return {}; }
    void enter_window_port(WindowId window, PortRecord*) override { ports.push_back(window); }
    void leave_window_port(PortRecord*) override { ports.pop_back(); }
    void install_menus(const host::MenuView& view) override { menus = view; }
    void update_menus(const host::MenuView& view) override { menus = view; }
    void install_shortcuts(std::span<const host::Shortcut>) override {}
    void set_frame_closable(bool) override {}
    uint16_t modifier_word() override { return 0; }
    void beep() override { ++beeps; }
    int32_t colour_depth() override { return 24; }
    Result launch_file(std::string_view) override { return 0; }

    host::EventSink* sink = nullptr;
    std::map<WindowId, host::WindowSpec> windows;
    std::vector<WindowId> ports; // the windows whose port is current, innermost last
    host::MenuView menus;
    WindowId active = no_window;
    WindowId top = no_window;
    bool frame_ok = true;
    void (*in_loop)() = nullptr;
    int quit_code = 0;
    int quits_posted = 0;
    int beeps = 0;
};

} // namespace velto::test
