// Plays the application's part over the real desktop: names itself, builds a
// menu with shortcuts, opens a document window and writes one line for every
// event it receives, so that scripts can drive it with real keys and clicks.

#include "platform/core/text.h"
#include "platform/graphics/edit_field.h"
#include "platform/host/application.h"
#include "platform/host/control_draw.h"
#include "platform/host/draw.h"
#include "platform/host/text_draw.h"
#include "platform/shell/app.h"
#include "platform/shell/controls.h"
#include "platform/shell/menu.h"
#include "platform/shell/tick_tasks.h"
#include "platform/shell/window_table.h"

#include <cstdio>
#include <cstdlib>

namespace velto {
namespace {

using namespace velto::literals;

// Counts refused requests as well, since it also ends the wait in wait_for_modal.
int quit_requests = 0;
// Lives for the whole run because its address is handed to the tick task list.
TickTask heartbeat;

void say(const char* format, auto... values)
{
    std::printf(format, values...);
    std::printf("\n");
    // Output to a pipe is buffered in blocks, so without a flush after each line a waiting script
    // would not see the event in time.
    std::fflush(stdout);
}

int32_t modal_handler(WindowId window, const WindowInfo&, int32_t event, Param, Param p2)
{
    // The low byte of p2 is the character; the bits from 16 up hold a separate value, which
    // document_handler prints beside it.
    if (event == window_event_key && (p2 & 0xFF) == 'q') {
        say("modal closed");
        // The window is gone after this call, so nothing below may use it.
        OSDisposeWindow(window); // inside its own event
    }
    return 0;
}

int32_t document_handler(WindowId, const WindowInfo&, int32_t event, Param, Param p2)
{
    if (event == window_event_key)
        say("key %02x %d", static_cast<unsigned>(p2 & 0xFF), static_cast<int>(p2 >> 16));
    else if (event == window_event_mouse_down)
        say("mouse");
    return 0;
}

// A window with one control of each kind and a field editor drawn on its canvas.
struct ControlsWindow
{
    WindowId check = no_window;
    WindowId bar = no_window;
    EditField field{40};
};
// Global because the window handler is a plain function and gets no pointer to this state.
ControlsWindow controls;

constexpr Rect field_rect{20, 120, 220, 138};

void on_control(Param p1, const ControlNotification& note)
{
    if (note.message == host::control_command) {
        say("control %d click", static_cast<int>(p1));
        // 7 is the id given to the check box in open_controls; the push button there has 1201. The
        // box does not change by itself on a click, so its state is read and set to the opposite.
        if (p1 == 7) // the framework toggles the box
            set_button_check(controls.check, !button_check(controls.check));
    } else if (note.message == host::control_vertical_scroll) {
        // One wparam carries both the scroll code and the thumb position. The step call moves the
        // bar and returns the position that is printed.
        int32_t code = host::scroll_code_of(note.wparam);
        int32_t at = OSStepScrollBar(controls.bar, code, host::scroll_thumb_of(note.wparam), 1);
        say("control %d scroll %d %d", static_cast<int>(p1), code, at);
    }
}

// Where the scripts click: the screen point of a spot of the controls window.
void say_place(const char* what, int32_t x, int32_t y)
{
    // The conversion works on rectangles, so the point becomes one pixel wide and high. It takes
    // no window argument and relies on the current one, which is why the places are told from the
    // controls window's paint event.
    Rect spot{x, y, x + 1, y + 1};
    OSClientToScreenRect(&spot);
    say("at %s %d %d", what, spot.left, spot.top);
}

void tell_places()
{
    // These points must follow the rectangles in open_controls. The button {20, 16, 120, 42} has
    // its centre at 70, 29, and 28, 66 falls at the left end of the check box. On the bar, which
    // spans 10 to 170 downwards, 165 hits the lower arrow and 120 the track.
    say_place("button", 70, 29);
    say_place("check", 28, 66);
    say_place("bar-down", 252, 165);
    say_place("bar-page", 252, 120);
}

int32_t controls_handler(WindowId, const WindowInfo&, int32_t event, Param p1, Param p2)
{
    if (event == window_event_control)
        on_control(p1, *pointer_of<ControlNotification>(p2));
    else if (event == window_event_paint) {
        tell_places();
        // The frame is drawn one pixel outside the field, so the editor can fill its own rectangle
        // without covering it.
        Rect frame = field_rect.inset(-1, -1);
        OSFrameRect(frame);
        draw_edit_field(controls.field, field_rect, true);
    }
    return 0;
}

void open_controls()
{
    WindowId window = OSCreateWindow(host::Rect{320, 10, 600, 210}, "Controlli"_w,
                                     attr_visible | attr_system_menu | attr_sizable, Tag("CTRL"),
                                     controls_handler, 0, 0, no_window);
    (void)create_button(window, host::ControlKind::push_button, {20, 16, 120, 42}, "Registra", 1201, true);
    controls.check =
        create_button(window, host::ControlKind::check_box, {20, 56, 200, 76}, "Sospeso"_w, 7, true);
    controls.bar =
        OSCreateScrollBar(window, scroll_bar_vertical, {244, 10, 260, 170}, true, true, 0, 0, 100, 55);
    controls.field.set_text("Via Roma 12");
    controls.field.select(4, 8);
    // The field's text and selection are set after the window exists, so a fresh paint is
    // requested to show them.
    OSInvalidateRect(window, nullptr, invalidate);
}

WindowId open_modal()
{
    host::Rect rect{300, 40, 560, 200};
    WindowId modal = OSCreateWindow(rect, "Attesa"_w, attr_visible | attr_modal | attr_system_menu,
                                    Tag("MODL"), modal_handler, 0, 0, no_window);
    // Prints 1 when the window now active is modal, which tells a script that the new window
    // really took over.
    say("modal open %d", SHIsModalWindow(OSGetActiveWindow()));
    return modal;
}

// As the forms engine waits for a modal window's answer: until the window is gone.
void wait_for_modal()
{
    WindowId modal = open_modal();
    // Flags of -1 mean the window no longer exists, which happens when modal_handler disposes it
    // during wait_for_events. The quit counter is the second way out: without it a quit request
    // would leave the program waiting here for a window nobody closes.
    while (SHGetWindowFlags(modal) != -1 && !quit_requests)
        (void)wait_for_events();
    say("modal wait over");
}

// Reached through OSDispatchMenuCommand in the hook. Quitting from the menu only makes a request,
// which the hook may still refuse in on_quit.
void on_menu(Tag tag, Tag, uint16_t, uint16_t)
{
    say("command %s", tag.text().c_str());
    if (tag == Tag("MODA"))
        open_modal();
    if (tag == Tag("ESCI"))
        SHRequestQuit(0);
}

void build_menus(AppRecord& app)
{
    app.menu_bar = OSNewMenuBar(1000);
    (void)OSInsertMenu(app.menu_bar, "&File", on_menu, Tag("FILE").value, 0);
    // The letter after the slash is the item's shortcut. Accelerators are rebuilt once the
    // finished bar is installed, so they match these items.
    OSAppendMenuItems(app.menu_bar, Tag("FILE"),
                      {{Tag("APRI"), "Apri.../O"},
                       {Tag("MODA"), "Finestra modale/M"},
                       {separator_tag, ""},
                       {Tag("ESCI"), "Esci/Q"}});
    OSInstallMenuBar(app.menu_bar, no_window);
    (void)SHRebuildAccelerators();
}

// Returns 1 to let the program end and 0 to keep it running. The counter rises on every request,
// but the environment variable matters only for the first, so a second request succeeds. The tick
// pump is stopped only once quitting is accepted.
int32_t on_quit()
{
    // The first request is refused, to show that the frame stays.
    if (++quit_requests == 1 && std::getenv("PROBE_REFUSE_FIRST_QUIT")) {
        say("quit refused");
        return 0;
    }
    say("cleanup");
    (void)TMStopTickPump();
    return 1;
}

int32_t hook(int32_t event, AppRecord& app)
{
    // Idle events are not printed, as they would bury the lines scripts look for.
    if (event != APP_EV_IDLE)
        say("hook %d", event);
    switch (event) {
    case APP_EV_PREINIT:
        app.application_name = "velto";
        break;
    case APP_EV_INIT:
        // The window table comes before the windows opened at APP_EV_STARTED, and tick tasks are
        // initialised before the pump starts and the heartbeat is installed.
        SHNewWindowTable(nullptr);
        build_menus(app);
        TMInitTickTasks();
        app.tick_pump = TMStartTickPump();
        (void)TMInstallTickTask(
            &heartbeat, 1, 10, 0, 0, 0, [](TickTask*, Param, int32_t) {}, 0);
        break;
    case APP_EV_STARTED:
        open_controls();
        OSCreateWindow(host::Rect{10, 10, 290, 210}, "Documento"_w,
                       attr_visible | attr_system_menu | attr_sizable, Tag("PROB"), document_handler, 0, 0,
                       no_window);
        // Printed once both windows have been created, so a script can wait for this line before
        // sending input.
        say("ready");
        // The wait runs its own event loop inside this hook call, so the hook is entered again for
        // events before APP_EV_STARTED returns.
        if (std::getenv("PROBE_MODAL_WAIT"))
            wait_for_modal();
        break;
    case APP_EV_OPEN_DOCUMENTS:
        // Only the first document is named; front() needs a list that is not empty.
        say("document %s", file_spec_path(app.documents.front().spec).c_str());
        break;
    case APP_EV_COMMAND:
        OSDispatchMenuCommand(app.menu_bar, app.last_command, 0);
        break;
    case APP_EV_QUIT:
        return on_quit();
    default:
        break;
    }
    return 1;
}

} // namespace
} // namespace velto

int main(int argc, char** argv)
{
    // Held until main returns, so the desktop outlives the whole run of the program.
    std::unique_ptr<velto::host::Desktop> desktop = velto::host::make_qt_desktop(argc, argv);
    if (!desktop)
        return 1;
    // The program's own name is left out of the arguments.
    int result = velto::SHRunProgram(velto::hook, std::vector<std::string>(argv + 1, argv + argc));
    velto::say("exit %d", result);
    return result;
}
