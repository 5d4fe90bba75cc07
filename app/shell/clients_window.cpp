/*
 * Shows the clients of the database server in a list, asks them to close or removes them, and arms
 * the timed shutdown. The form's events arrive in one procedure that passes them to the helpers
 * here, and the list asks for its rows one by one, each read from the server by its number. Window
 * state lives in one static record, but the countdown is kept in the idle state shared with the
 * idle job, so it does not depend on the window. Registration must come first, as it connects the
 * form procedure, the idle job's hooks and the command.
 */
#include "app/shell/clients_window.h"

#include "app/shell/commands.h"
#include "app/shell/config_form.h"
#include "app/shell/connection.h"
#include "app/shell/dictionary.h"
#include "app/shell/form_controls.h"
#include "app/shell/idle.h"
#include "app/shell/member_procs.h"
#include "app/shell/settings.h"
#include "app/shell/users.h"
#include "app/shell/window_members.h"
#include "database/vdx.h"
#include "platform/graphics/cursors.h"
#include "platform/shell/app.h"
#include "platform/text/format.h"
#include "resources/shell/config.h"
#include "resources/shell/texts.h"
#include "ui/forms/form_window.h"
#include "ui/forms/item_dispatch.h"
#include "ui/items/control_items.h"

#include <cstring>

namespace velto {

namespace {

namespace citem = item::connected_clients;

// Timeouts are counted in tenths of a second: the default 5 minutes make 3000.
constexpr int32_t tenths_per_minute = 600;
constexpr int32_t default_minutes = 5;
constexpr size_t longest_message = 191;
constexpr int32_t all_clients = -1;
constexpr int32_t countdown_length = 8;
// Eight characters of time, two blanks and eight of date make 18, so a blank moment keeps the
// later columns in place.
constexpr size_t moment_width = 18; // "hh:mm:ss  dd/mm/yy"

// What the window keeps while it is open.
struct ClientsWindow
{
    int32_t mode = clients_opened_by_command;
    int32_t clients = 0; // counted at the last refresh
    bool refresh_pending = false;
    std::string shown_countdown;
};
// One record for the life of the program, not of the window: `mode` is set before the window
// opens, and the other fields keep their last values when it closes.
ClientsWindow& clients_window()
{
    static ClientsWindow state;
    return state;
}

// Kinds without a mark of their own, 4 and 5 among them, show as '@'.
char kind_mark(int32_t kind)
{
    switch (kind) {
    case 0:
        return ' ';
    case 1:
        return 'A';
    case 2:
        return 'D';
    case 3:
        return 'F';
    case 6:
        return 'S';
    default:
        return '@';
    }
}

// The order of the tests decides which mark wins: a client not connected is '?' whatever its other
// bits, and one both busy and in a transaction shows '!', not '%'.
char state_mark(uint32_t state)
{
    if (!(state & db::client_connected))
        return '?';
    if (state & db::client_busy)
        return '!';
    return (state & db::client_in_transaction) ? '%' : ' ';
}

ListHandle list_of(WindowId window, FormRecord* form)
{
    // The item answers through this pointer; the handle stays null if nothing is written to it,
    // and callers test for that.
    ListHandle list = null_handle;
    (void)FMSendItemMessage(window, form, citem::list, list_item_control, 0, param_of(&list));
    return list;
}

void refresh_client_list(WindowId window, FormRecord* form)
{
    // A negative answer from the server counts as no clients, so the list never gets a negative
    // row count. The count is updated even when the list cannot be reached, as the row procedure
    // checks rows against it.
    clients_window().clients = std::max<int32_t>(VDXClientNum(), 0);
    clients_window().refresh_pending = false;
    if (ListHandle list = list_of(window, form); list != null_handle) {
        LSSetRowCount(list, clients_window().clients);
        OSInvalidateRect(window, nullptr, invalidate);
    }
}

void show_shutdown_controls(WindowId window, FormRecord* form, bool shown)
{
    for (Tag tag : {citem::tmlf, citem::dtim, citem::stop})
        (void)FMSendItemMessage(window, form, tag, shown ? WShow : WHide, 0, 0);
}

bool timed_option(FormRecord* form)
{
    return control_value(form, citem::clo2) & 0x1;
}

void apply_timed_option(WindowId window, FormRecord* form)
{
    (void)FMApplyControlList(window, form, controls::timed_shutdown, timed_option(form) ? 2 : 1);
}

int32_t typed_minutes(FormRecord* form)
{
    ClientMinutesPageBuffer page;
    // A page that cannot be read, or minutes of zero or less, give the default, so a countdown is
    // not armed already expired.
    return read_grid(form, citem::fm01, page) && page.minutes > 0 ? page.minutes : default_minutes;
}

std::string general_text(Tag tag)
{
    // A text the dictionary lacks becomes an empty string, and a longer one is cut to the limit.
    std::string text = dictionary_text(TextKey{Tag("VARS"), tag.value}).value_or("");
    return text.substr(0, longest_message);
}

// Answers 0 both when no client row is selected and when its data cannot be read. The identifier
// is fetched by row number at the moment of the call, so it names the client now at that row.
int32_t selected_client(WindowId window, FormRecord* form)
{
    int32_t row = selected_list_row(window, form, citem::list);
    db::ClientData data;
    return row >= 1 && succeeded(VDXClientDataFromNum(&data, row, 0)) ? data.id : 0;
}

bool ctrl_held()
{
    return OSGetModifierKeys() & (modifier_ctrl | modifier_right_ctrl);
}

// With Ctrl held the client is removed at once and the list read again; otherwise it only gets a
// message asking it to close, and stays in the list until it does.
void request_close_of_selected(WindowId window, FormRecord* form)
{
    int32_t client = selected_client(window, form);
    if (client == 0)
        return;
    if (ctrl_held()) {
        (void)VDXRemoveClient(client);
        refresh_client_list(window, form);
        return;
    }
    (void)VDXSendMessage(general_text(Tag("SKOL")).c_str(), client);
}

// Sets the deadline, the armed flag and the action to follow in the shared idle state. The action
// is read from the control here, so changing the control later does not alter a countdown already
// running.
void arm_countdown(WindowId window, FormRecord* form, int32_t minutes)
{
    IdleState& idle = idle_state();
    (void)TMStartTimeout(&idle.shutdown, minutes * tenths_per_minute);
    idle.shutdown_armed = true;
    idle.no_clients_action = static_cast<int32_t>(control_value(form, citem::acti));
    show_shutdown_controls(window, form, true);
}

void request_close_of_all(WindowId window, FormRecord* form)
{
    if (ctrl_held()) {
        (void)VDXRemoveClient(all_clients);
        refresh_client_list(window, form);
        return;
    }
    // With the timed option on, the countdown is armed before the message goes out, and the text
    // gains a second part holding the same number of minutes that was armed.
    std::string message = general_text(Tag("SKOL"));
    if (timed_option(form)) {
        int32_t minutes = typed_minutes(form);
        arm_countdown(window, form, minutes);
        message += " " + format_text(general_text(Tag("SKAU")), minutes);
    }
    (void)VDXSendMessage(message.c_str(), all_clients);
}

// Clears the deadline and the action along with the flag, so nothing of the old countdown is left
// for the idle job. Clients already sent the message are not told.
void stop_countdown(WindowId window, FormRecord* form)
{
    idle_state().shutdown_armed = false;
    idle_state().shutdown = TickTimeout{};
    idle_state().no_clients_action = 0;
    show_shutdown_controls(window, form, false);
}

bool may_close_clients()
{
    return administrator_mode() || get_user_right(Tag("CLPD"), 1) != 0;
}

// Does the refresh asked for by the idle job, then sets the buttons and the time left.
void idle_update(WindowId window, FormRecord* form)
{
    if (clients_window().refresh_pending)
        refresh_client_list(window, form);
    bool counting = idle_state().shutdown_armed;
    // Bit 0 stays set in every case. Without the right it is the only one; with it, a running
    // countdown clears just the middle bit.
    enable_buttons(window, form, citem::butt, may_close_clients() ? (counting ? 0b101 : 0b111) : 0b001);
    // Idle events come more often than the seconds change, so the item is set only when its text
    // differs from the last one shown.
    if (std::string left = countdown_text(TMRemainingTenths(&idle_state().shutdown));
        counting && left != clients_window().shown_countdown) {
        clients_window().shown_countdown = left;
        set_bound_text(window, form, citem::tmlf, citem::tmlt_offset, countdown_length, left);
    }
}

void show_window(WindowId window, FormRecord* form)
{
    ClientsWindow& state = clients_window();
    bool server_here = get_server_mode() != 0;
    enable_item(window, form, citem::clo1, server_here);
    enable_item(window, form, citem::clo2, server_here);
    set_control_value(window, form, citem::acti, static_cast<uint32_t>(state.mode));
    // Mode 3, an archive close that found other clients, ticks the timed option; mode 1 leaves it
    // clear. This must precede `apply_timed_option`, which reads the control back.
    set_control_value(window, form, citem::clo2, state.mode > 1 ? 1 : 0);
    ClientMinutesPageBuffer page;
    page.minutes = default_minutes;
    show_grid(form, citem::fm01, page);
    apply_timed_option(window, form);
    // A countdown armed before the window was last closed may still be running, so its controls
    // follow the shared flag rather than starting hidden.
    show_shutdown_controls(window, form, idle_state().shutdown_armed);
    bool extra = program_config().flags.has(ProgramConfig::Flags::clients_extra_button);
    (void)FMSendItemMessage(window, form, citem::xbut, extra ? WShow : WHide, 0, 0);
    refresh_client_list(window, form);
}

void button_pressed(WindowId window, FormRecord* form, Param button)
{
    FormDataResult checked;
    // When the form's data cannot be taken the press does nothing. The right is tested again
    // below, whatever state the buttons were left in by the last idle event.
    if (failed(FMGetFormData(window, form, &checked)))
        return;
    if (button == citem::aggi_button)
        refresh_client_list(window, form);
    else if (button == citem::rich_button && may_close_clients())
        request_close_of_selected(window, form);
    else if (button == citem::rtut_button && may_close_clients())
        request_close_of_all(window, form);
}

} // namespace

namespace {

// A time and its day, or blanks as wide for a day 0: no such moment yet.
std::string moment_text(uint32_t time, uint16_t day)
{
    return day == 0 ? std::string(moment_width, ' ')
                    : format_text("%+T  %+D", TimeOfDay(time), DayNumber(day));
}

} // namespace

std::string client_row_text(const db::ClientData& c)
{
    // The name may fill its whole array without a NUL, so its length is bounded by the array.
    std::string name(c.name, strnlen(c.name, sizeof c.name));
    return format_text("%c%c%3d  %-20.20s  %6ld  %s  %s   %8.8lx  %6ld", kind_mark(c.kind),
                       state_mark(c.state), int32_t{c.id}, name, int32_t{c.requests},
                       moment_text(c.last_activity_time, c.last_activity_day),
                       moment_text(c.login_time, c.login_day), uint32_t{c.address}, int32_t{c.port});
}

std::string client_list_heads()
{
    // The widths follow those of a row: two marks and a three-digit number fill the first 5, and
    // each moment of 18 stands under two heads of 8 with two blanks between.
    return format_text("%-5s  %-20s  %6s  %-8s  %-8s  %-8s  %-8s   %-8s  %6s", "ID", "Nome", "NrReq",
                       "Ora UA", "Data UA", "Ora <-", "Data <-", "Indirizzo", "Porta");
}

// Row 0 is the line of heads. A row beyond the last count, or a client gone since then, answers 0
// and leaves `out` untouched.
int32_t client_row_text(Param, int32_t row, Param out, const Rect*, ListHandle)
{
    std::string text;
    db::ClientData data;
    if (row == 0)
        text = client_list_heads();
    else if (row >= 1 && row <= clients_window().clients && succeeded(VDXClientDataFromNum(&data, row, 0)))
        text = client_row_text(data);
    else
        return 0;
    return put_list_text(out, text);
}

std::string countdown_text(int32_t tenths_left)
{
    // An expired timeout shows 00:00:00 instead of a negative time. For example 37250 tenths are
    // 3725 seconds, shown as 01:02:05.
    int32_t seconds = std::max(tenths_left, 0) / 10;
    return format_text("%02ld:%02ld:%02ld", seconds / 3600, seconds / 60 % 60, seconds % 60);
}

int32_t connected_clients_proc(WindowId window, FormRecord* form, FormItem*, Tag control, int32_t event,
                               Param, Param value)
{
    switch (event) {
    // The row procedure is attached at layout, before the opened event fills the list and makes it
    // ask for rows.
    case form_event_layout:
        (void)set_list_item_rows(form, citem::list, client_row_text, 0);
        return 0;
    case form_event_opened:
        show_window(window, form);
        return 0;
    case form_event_activate:
        window_activated(form, value);
        return 0;
    case form_event_idle:
        idle_update(window, form);
        return 0;
    case form_event_action:
        if (control == citem::butt)
            button_pressed(window, form, value);
        else if (control == citem::stop)
            stop_countdown(window, form);
        else if (control == citem::clo2)
            apply_timed_option(window, form);
        return 0;
    default:
        return 0;
    }
}

Result open_connected_clients(int32_t mode)
{
    // Stored before the window opens, because `show_window` takes the starting choices from it.
    clients_window().mode = mode;
    return open_member_window(connected_clients_member, window::connected_clients);
}

void register_clients_window()
{
    set_form_proc(proc_slot::connected_clients, connected_clients_proc);
    // The idle job carries out the shutdown this window arms.
    IdleJobs& jobs = idle_jobs();
    // Only marks the list as stale: the window reads it again at its own next idle event, so the
    // idle job needs no window or form.
    jobs.refresh_clients_window = [] { clients_window().refresh_pending = true; };
    jobs.remove_all_clients = [] { (void)VDXRemoveClient(all_clients); };
    jobs.connected_clients = [] { return VDXClientNum(); };
    jobs.quit = [] { SHRequestQuit(0); };
    register_command(Tag("PDPD"), CommandGate::needs_right,
                     [] { return open_connected_clients(clients_opened_by_command); });
}

} // namespace velto
