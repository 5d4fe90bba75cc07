#pragma once
// The shell's side of the desktop's events: the rules of the main loop. Every
// entry catches what the framework raises, so that nothing crosses the desktop.

#include "platform/host/events.h"
#include "platform/shell/app.h"

namespace velto {

class ShellEvents final : public host::EventSink
{
public:
    void on_message(bool in_dialog) override;
    void on_idle_timer() override;
    void on_tick_timer() override;
    void on_app_active(bool active) override;
    void on_command(uint16_t id, bool from_shortcut) override;
    void on_menu_setup() override;
    bool on_close_frame() override;
    bool on_session_end() override;
    void on_frame_destroyed() override;
    void on_paint(WindowId window, host::Rect area) override;
    void on_mouse_down(WindowId window, host::Point where, uint16_t mouse_keys) override;
    void on_mouse_up() override;
    void on_key(const host::KeyPress& key) override;
    void on_wheel(int32_t delta) override;
    bool on_close(WindowId window) override;
    void on_activate(WindowId window, bool active) override;
    void on_size(WindowId window, int32_t kind, int32_t width, int32_t height) override;
    bool on_zoom(WindowId window, host::Rect& rect) override;
    void on_destroyed(WindowId window) override;
    Param on_control(WindowId window, const host::ControlNotice& notice) override;
    bool on_click(bool in_frame, WindowId window) override;
};

// Keeps the idle step and the per-message callback from running for one scope.
class SuppressIdle
{
public:
    explicit SuppressIdle(bool active);
    ~SuppressIdle();
    SuppressIdle(const SuppressIdle&) = delete;
    SuppressIdle& operator=(const SuppressIdle&) = delete;

private:
    bool active_;
};

// The shell's inner steps, shared by the entry and the events.
int32_t call_app_hook(int32_t event);
bool quit_agreed();
bool ask_application_to_quit();
void frame_destroyed();
ShellCallback message_hook();

// What reaches the frame itself.
enum class FrameMessage
{
    command,     // a menu item chose the command
    shortcut,    // a shortcut chose it
    menu_setup,  // the menu bar is about to open; answers 1
    close,       // the close box; non-zero agrees
    session_end, // the session ends; non-zero agrees
    destroyed,
};
int32_t SHFrameWindowProc(FrameMessage message, uint16_t command = 0);
// A click anywhere in the program, before its widget sees it; true swallows it.
// `window` is the framework window under it, no_window for none.
bool SHMouseHookProc(bool in_frame, WindowId window);
// The idle timer's step: the application's idle event, the periodic tasks and the active window's idle event.
void SHIdleStep();

} // namespace velto
