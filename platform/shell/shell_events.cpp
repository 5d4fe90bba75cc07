#include "platform/shell/shell_events.h"

#include "platform/core/report.h"
#include "platform/graphics/cursors.h"
#include "platform/host/desktop.h"
#include "platform/shell/clock.h"
#include "platform/shell/key_characters.h"
#include "platform/shell/menu.h"
#include "platform/shell/periodic.h"
#include "platform/shell/tick_tasks.h"
#include "platform/shell/window_table.h"

#include <type_traits>
#include <utility>

namespace velto {
namespace {

int suppress_depth = 0;

struct DisposeLater
{
    WindowId window = no_window;
    Param value1 = 0;
    Param value2 = 0;
};
DisposeLater dispose_later;

// The top of every event: a raise that no protected block caught ends the
// program, as the application's top-level recovery point would.
template <typename Step>
auto guarded(Step&& step) -> decltype(step())
{
    try {
        return step();
    } catch (const RaisedError& error) {
        host::desktop()->beep();
        SHExitProcess(error.code);
    } catch (const FatalError& error) {
        host::desktop()->beep();
        SHExitProcess(error.code);
    } catch (const std::exception& error) {
        (void)report_error(GEN_ERR_INVALID_REQUEST, Tag("shel"), error.what(), report_fatal);
    }
    return decltype(step())();
}

// The message step: every handled event stamps its time, and a window marked
// for disposal during it goes away afterwards.
template <typename Step>
auto SHHandleMessage(Step&& step) -> decltype(step())
{
    dispose_later = DisposeLater{};
    app_record().event.time = static_cast<uint32_t>(clock_milliseconds());
    if constexpr (std::is_void_v<decltype(step())>) {
        guarded(step);
        if (dispose_later.window != no_window)
            OSDisposeWindow(std::exchange(dispose_later.window, no_window));
    } else {
        auto result = guarded(step);
        if (dispose_later.window != no_window)
            OSDisposeWindow(std::exchange(dispose_later.window, no_window));
        return result;
    }
}

constexpr uint16_t vk_page_up = 33, vk_page_down = 34, vk_left = 37, vk_up = 38, vk_right = 39, vk_down = 40;

// The arrows and the page keys come to the windows as the characters lists and fields move by.
bool moving_character(uint16_t virtual_key, uint8_t* character)
{
    switch (virtual_key) {
    case vk_page_up:
        *character = char_page_up;
        return true;
    case vk_page_down:
        *character = char_page_down;
        return true;
    case vk_left:
        *character = char_left;
        return true;
    case vk_right:
        *character = char_right;
        return true;
    case vk_up:
        *character = char_up;
        return true;
    case vk_down:
        *character = char_down;
        return true;
    default:
        return false;
    }
}

// With Ctrl: the character the key gives with Shift alone, a letter upper case
// only with Shift; any other key gives its virtual-key code.
uint8_t control_character(const host::KeyPress& key)
{
    auto plain = static_cast<unsigned char>(key.plain);
    if (plain == 0)
        return static_cast<uint8_t>(key.virtual_key);
    bool shift = key.held & host::mod_shift;
    if (plain >= 'a' && plain <= 'z' && shift)
        return static_cast<uint8_t>(plain - 'a' + 'A');
    if (plain >= 'A' && plain <= 'Z' && !shift)
        return static_cast<uint8_t>(plain - 'A' + 'a');
    return plain;
}

void set_event_position(host::Point where, uint16_t modifiers)
{
    EventRecord& event = app_record().event;
    event.position = event.position_copy = where;
    event.modifiers = modifiers;
}

Param event_record()
{
    return param_of(&app_record().event);
}

// The active window when it is modal, else no_window.
WindowId modal_window()
{
    WindowId active = host::desktop()->active_window();
    return SHIsModalWindow(active) ? active : no_window;
}

void frame_command(uint16_t id, bool from_shortcut)
{
    // While a modal window is up, menus and shortcuts choose nothing; a shortcut of a greyed item neither.
    if (modal_window() != no_window)
        return host::desktop()->beep();
    MenuBar* bar = app_record().menu_bar;
    if (from_shortcut && bar && !menu_command_enabled(bar, id))
        return;
    SHHandleMessage([id] {
        app_record().last_command = id;
        (void)call_app_hook(APP_EV_COMMAND);
    });
}

bool close_frame()
{
    if (modal_window() != no_window || !frame_close_allowed())
        return false;
    return SHHandleMessage([] { return ask_application_to_quit(); });
}

// The host's modifier word as windows read it. Its AltGr bit is also the bit that
// Ctrl sets in a window's key (the command bit, which a field passes on rather than
// type): AltGr adds the right Alt's own bit, so that a window tells the two apart.
uint16_t window_modifiers(uint16_t held)
{
    return (held & host::mod_alt_graph) ? static_cast<uint16_t>(held | modifier_right_alt) : held;
}

} // namespace

bool translate_key(const host::KeyPress& key, KeyChar* out)
{
    uint16_t held = window_modifiers(key.held);
    bool ctrl = key.held & host::mod_ctrl;
    uint8_t character = 0;
    if (moving_character(key.virtual_key, &character)) {
        *out = KeyChar{character, ctrl ? uint16_t{2} : held};
        return true;
    }
    if (ctrl) {
        *out = KeyChar{control_character(key), 2};
        return true;
    }
    if (key.text == 0)
        return false;
    // A character of AltGr alone (@ # [ ] €) comes plain; with the left Alt the key
    // keeps its modifiers, so that Alt+W and Alt+digits reach the windows as such.
    // A key of the keypad types the same with AltGr: it keeps AltGr (AltGr+* and AltGr+/).
    bool alt_graph_character = (held & host::mod_alt_graph) && !(held & host::mod_alt) && !key.keypad;
    uint16_t modifiers = alt_graph_character ? 0 : held;
    *out = KeyChar{static_cast<uint8_t>(key.text), modifiers};
    return true;
}

bool edit_window_key(const host::KeyPress& key, Param* word)
{
    constexpr uint16_t vk_end = 35, vk_home = 36, vk_delete = 46;
    bool editing = key.virtual_key == vk_end || key.virtual_key == vk_home || key.virtual_key == vk_delete;
    if (!editing || (key.held & host::mod_ctrl))
        return false;
    *word = static_cast<Param>(key.virtual_key) | ((key.held & host::mod_shift) ? Param{1} << 16 : 0);
    return true;
}

SuppressIdle::SuppressIdle(bool active) : active_(active)
{
    suppress_depth += active_;
}

SuppressIdle::~SuppressIdle()
{
    suppress_depth -= active_;
}

void SHDisposeWindowLater(WindowId window, Param value1, Param value2)
{
    dispose_later = DisposeLater{window, value1, value2};
}

int32_t SHFrameWindowProc(FrameMessage message, uint16_t command)
{
    switch (message) {
    case FrameMessage::command:
    case FrameMessage::shortcut:
        frame_command(command, message == FrameMessage::shortcut);
        return 0;
    case FrameMessage::menu_setup:
        SHHandleMessage([] { (void)call_app_hook(APP_EV_MENU_SETUP); });
        return 1;
    case FrameMessage::close:
        return close_frame();
    case FrameMessage::session_end:
        // Agreed, the application has cleaned up: the program ends, and nothing asks it again.
        return SHHandleMessage([] { return ask_application_to_quit(); });
    case FrameMessage::destroyed:
        SHHandleMessage([] { frame_destroyed(); });
        return 0;
    }
    return 0;
}

// A click aimed into the frame outside the active modal window beeps and is swallowed.
bool SHMouseHookProc(bool in_frame, WindowId window)
{
    WindowId modal = modal_window();
    if (!in_frame || modal == no_window || window == modal)
        return false;
    host::desktop()->beep();
    return true;
}

void SHIdleStep()
{
    (void)call_app_hook(APP_EV_IDLE);
    TMRunPeriodicTasks(&app_record().periodic_tasks, send_periodic_window_event, 0);
    host::Desktop* desktop = host::desktop();
    WindowId active = desktop->active_window();
    if (active == no_window)
        return;
    set_event_position(desktop->cursor_position(active), desktop->modifier_word());
    (void)SHSendWindowEvent(active, window_event_idle, 0, event_record());
}

void ShellEvents::on_message(bool in_dialog)
{
    guarded([in_dialog] {
        if (ShellCallback callback = app_record().message_callback; callback && !in_dialog && !suppress_depth)
            callback();
        if (ShellCallback hook = message_hook())
            hook();
    });
}

void ShellEvents::on_idle_timer()
{
    if (suppress_depth || host::in_modal_dialog() || quit_agreed())
        return;
    SHHandleMessage([] { SHIdleStep(); });
}

void ShellEvents::on_tick_timer()
{
    guarded([] { (void)TMRunTickTasks(tick_pass_pump); });
}

void ShellEvents::on_app_active(bool active)
{
    uint32_t& flags = app_record().shell_flags;
    flags = active ? flags & ~shell_inactive : flags | shell_inactive;
}

void ShellEvents::on_command(uint16_t id, bool from_shortcut)
{
    (void)SHFrameWindowProc(from_shortcut ? FrameMessage::shortcut : FrameMessage::command, id);
}

void ShellEvents::on_menu_setup()
{
    (void)SHFrameWindowProc(FrameMessage::menu_setup);
}

bool ShellEvents::on_close_frame()
{
    return SHFrameWindowProc(FrameMessage::close) != 0;
}

bool ShellEvents::on_session_end()
{
    return SHFrameWindowProc(FrameMessage::session_end) != 0;
}

void ShellEvents::on_frame_destroyed()
{
    (void)SHFrameWindowProc(FrameMessage::destroyed);
}

void ShellEvents::on_paint(WindowId window, host::Rect area)
{
    SHHandleMessage([&] { shell_paint(window, area); });
}

bool ShellEvents::on_click(bool in_frame, WindowId window)
{
    return SHMouseHookProc(in_frame, window);
}

void ShellEvents::on_mouse_down(WindowId window, host::Point where, uint16_t mouse_keys)
{
    WindowId modal = modal_window();
    if (modal != no_window && modal != window)
        return host::desktop()->beep();
    app_record().mouse_down = true;
    uint16_t modifiers = host::desktop()->modifier_word();
    if (mouse_keys & host::mouse_ctrl)
        modifiers |= host::mod_ctrl;
    if (mouse_keys & host::mouse_shift)
        modifiers |= host::mod_shift;
    set_event_position(where, modifiers);
    SHHandleMessage(
        [&] { (void)SHSendWindowEvent(window, window_event_mouse_down, mouse_keys, event_record()); });
}

void ShellEvents::on_mouse_up()
{
    app_record().mouse_down = false;
}

void ShellEvents::on_key(const host::KeyPress& key)
{
    KeyChar typed;
    WindowId active = host::desktop()->active_window();
    if (active == no_window)
        return;
    if (Param word = 0; edit_window_key(key, &word)) {
        SHHandleMessage([&] { (void)SHSendWindowEvent(active, window_event_edit_key, 0, word); });
        return;
    }
    if (!translate_key(key, &typed))
        return;
    app_record().event.modifiers = typed.modifiers;
    Param word = static_cast<Param>(static_cast<uint32_t>(typed.modifiers) << 16 | typed.character);
    SHHandleMessage([&] { (void)SHSendWindowEvent(active, window_event_key, 0, word); });
}

void ShellEvents::on_wheel(int32_t delta)
{
    WindowId active = host::desktop()->active_window();
    if (active == no_window)
        return;
    SHHandleMessage([&] { (void)SHSendWindowEvent(active, window_event_wheel, 0, -(delta / 120)); });
}

bool ShellEvents::on_close(WindowId window)
{
    WindowId modal = modal_window();
    if (modal != no_window && modal != window)
        return true;
    return SHHandleMessage([window] { return shell_close(window); });
}

void ShellEvents::on_activate(WindowId window, bool active)
{
    SHHandleMessage([&] { shell_activate(window, active); });
}

void ShellEvents::on_size(WindowId window, int32_t kind, int32_t width, int32_t height)
{
    SHHandleMessage([&] { shell_resized(window, kind, width, height); });
}

bool ShellEvents::on_zoom(WindowId window, host::Rect& rect)
{
    rect = {};
    SHHandleMessage([&] { (void)SHSendWindowEvent(window, window_event_zoom, 0, param_of(&rect)); });
    return rect.width() > 0 && rect.height() > 0;
}

void ShellEvents::on_destroyed(WindowId window)
{
    guarded([window] { shell_destroyed(window); });
}

// Scroll notices carry the bar's id as p1; the others their own word.
Param ShellEvents::on_control(WindowId window, const host::ControlNotice& notice)
{
    bool scroll =
        notice.message == host::control_horizontal_scroll || notice.message == host::control_vertical_scroll;
    Param p1 = scroll ? notice.id : notice.wparam;
    ControlNotification note{notice.message, notice.wparam, notice.lparam, 0, 0};
    return SHHandleMessage([&] { return shell_control_event(window, p1, note); });
}

} // namespace velto
