/*
 * Runs the index rebuild window from command to close. The command first makes sure of being the
 * sole client and has the open windows closed, then opens the window. Loading it sets the defaults
 * and locks the menus, confirming rebuilds and closes, and the closing hook unlocks the menus from
 * the same saved state.
 */
#include "app/shell/index_rebuild.h"

#include "app/shell/commands.h"
#include "app/shell/company.h"
#include "app/shell/connection.h"
#include "app/shell/form_controls.h"
#include "app/shell/help.h"
#include "app/shell/prompts.h"
#include "app/shell/window_members.h"
#include "app/shell/window_routines.h"
#include "database/clients.h"
#include "database/maintenance.h"
#include "database/vdx.h"
#include "platform/core/report.h"
#include "resources/shell/config.h"
#include "resources/shell/messages.h"

namespace velto {

namespace {

namespace ritem = item::index_rebuild;

constexpr uint32_t start_cancel = 1, start_confirm = 2;
// The columns hold 11, 11 and 10 archives.
constexpr int second_column = 11, third_column = 22;

MenuBarState& locked_menus()
{
    // Loading and closing share this one state, so every lock needs its unlock before the next
    // load.
    static MenuBarState state;
    return state;
}

Result run_rebuild(FormRecord* form)
{
    uint32_t archives = chosen_archives(control_value(form, ritem::modu), control_value(form, ritem::mod2),
                                        control_value(form, ritem::mod3));
    bool every_company = control_value(form, ritem::mazi) == ritem::maz2_bit;
    // The control counts from 1 and the level from 0. A control value of 0 would give -1, which is
    // raised to 0 below.
    auto check_level = static_cast<int32_t>(control_value(form, ritem::veri)) - 1;
    Result rebuilt = db::rebuild_indexes(archives, every_company, std::max(check_level, 0));
    if (failed(rebuilt))
        (void)report_error(rebuilt, Tag("RICO"), {}, 0);
    // Cached descriptions are dropped after a failed rebuild too.
    empty_desc_caches();
    return rebuilt;
}

Result rebuild_command()
{
    // Checked before any window is closed, so a refusal leaves the user's windows open.
    TRY(require_sole_client());
    if (auto& close_windows = archive_open_steps().close_windows; close_windows && close_windows() != 0)
        return 0; // a window kept its changes
    return open_member_window(index_rebuild_member, window::index_rebuild);
}

} // namespace

uint32_t chosen_archives(uint32_t first, uint32_t second, uint32_t third)
{
    // Bits 0 to 10 come from the first column, 11 to 21 from the second and 22 to 31 from the
    // third. With the first archive of each column chosen the mask is 0x400801.
    return (first & 0x7FF) | (second & 0x7FF) << second_column | (third & 0x3FF) << third_column;
}

void load_index_rebuild(WindowId window, FormRecord* form)
{
    set_control_value(window, form, ritem::mazi, 0x1);
    set_control_value(window, form, ritem::veri, 1);
    lock_menus_except_comp(locked_menus());
}

void index_rebuild_action(WindowId, FormRecord* form, Tag control, Param value)
{
    if (control != ritem::buts)
        return;
    if (value == start_confirm)
        (void)run_rebuild(form);
    // The window closes after a failed rebuild as well, since run_rebuild has already reported the
    // error.
    if (value == start_confirm || value == start_cancel)
        (void)close_wcda_window(index_rebuild_member);
}

void index_rebuild_closed()
{
    unlock_menus(locked_menus());
}

void register_index_rebuild()
{
    register_command(Tag("RICO"), CommandGate::needs_right, rebuild_command);
}

} // namespace velto
