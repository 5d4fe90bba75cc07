/*
 * Drives the accounting print windows through one form procedure, with their differences held in a
 * table of registered descriptions. Each event finds its description by the form's tag, and the
 * optional hooks in it fill the list, check the grid, react to changes and run the report. A
 * window's list lives in a map from layout until the window has closed, and the list control reads
 * its rows straight from there. Accepting the window validates the grid and the form, runs the
 * report, then either closes the window or refills the list for another run.
 */
#include "app/account_reports/print_options.h"

#include "app/print/extra_selections.h"
#include "app/print/print_state.h"
#include "app/shell/commands.h"
#include "app/shell/form_controls.h"
#include "app/shell/grid_fields.h"
#include "app/shell/help.h"
#include "app/shell/keys.h"
#include "app/shell/member_procs.h"
#include "app/shell/window_members.h"
#include "app/shell/window_routines.h"
#include "platform/shell/key_characters.h"
#include "resources/account_reports/general_journal.h"
#include "resources/account_reports/journal_entries.h"
#include "resources/account_reports/print_options.h"
#include "ui/controls/list.h"
#include "ui/forms/form_window.h"
#include "ui/forms/item_dispatch.h"
#include "ui/grid/grid_input.h"
#include "ui/grid/grid_item.h"
#include "ui/grid/layout.h"
#include "ui/items/control_items.h"

#include <map>
#include <vector>

namespace velto {

namespace {

constexpr Tag grid_item("FM01"), buttons_item("buts"), extra_button("otbt"), extra_mark("ACTI"),
    special_mark("SPEC");
// Every accounting print's bar holds Annulla, then Accetta.
constexpr uint32_t cancel_button = item::ledgers::annu_button, accept_button = item::ledgers::acce_button;
// control_action compares button values with a single pair of constants for every window, so a
// form whose bar is numbered differently must fail to build rather than close when it should
// print.
static_assert(item::trial_balance::annu_button == cancel_button &&
              item::trial_balance::acce_button == accept_button);
static_assert(item::journal_entries::annu_button == cancel_button &&
              item::journal_entries::acce_button == accept_button);
static_assert(item::general_journal::annu_button == cancel_button &&
              item::general_journal::acce_button == accept_button);
constexpr int32_t first_field = 1;

bool trial_balance_switch = false;

// A local static is built on first use, so windows can be registered whatever the order of
// start-up. Adding a window may move the elements, so pointers from window_of must not be kept
// across a registration.
std::vector<AccountingPrintWindow>& windows()
{
    static std::vector<AccountingPrintWindow> all;
    return all;
}

const AccountingPrintWindow* window_of(const FormRecord* form)
{
    for (const AccountingPrintWindow& window : windows())
        if (window.tag == form->tag)
            return &window;
    return nullptr;
}

// What a window's list holds while the window is open, by the window's tag.
struct WindowList
{
    std::vector<PrintListEntry> entries;
    // Counted from 1 as the list's rows are, with 0 for no row; entry n is entries[n - 1].
    int chosen = 0;
};

// The list control keeps the address of its WindowList. A std::map leaves its elements in place
// when others are added or erased, so opening a second window does not disturb the first one's
// list.
std::map<uint32_t, WindowList>& window_lists()
{
    static std::map<uint32_t, WindowList> all;
    return all;
}

// Supplies the text of a row on demand. Rows count from 1: with two entries, row 2 reads
// entries[1], while rows 0 and 3 give list_no_text.
int32_t list_row_text(const WindowList* list, int32_t row, Param out, const Rect*, ListHandle)
{
    if (!list || row < 1 || row > static_cast<int32_t>(list->entries.size()))
        return list_no_text;
    return put_list_text(out, list->entries[static_cast<size_t>(row - 1)].text);
}

void create_list(FormRecord* form, const AccountingPrintWindow& print)
{
    if (!print.list.load)
        return;
    WindowList& list = window_lists()[print.tag.value];
    // Assigning in place empties the list but keeps its address, which the next call hands to the
    // list control.
    list = WindowList{};
    (void)set_list_item_rows<list_row_text>(form, print.list.item, static_cast<const WindowList*>(&list));
}

// Keeps `chosen` either 0 or a valid row, which chosen_list_entry relies on when it indexes
// without checking the end. With three entries, row 3 picks entries[2] and calls the hook; row 4
// stores 0 and calls nothing.
void choose_list_row(WindowId window, FormRecord* form, const AccountingPrintWindow& print, int row)
{
    WindowList& list = window_lists()[print.tag.value];
    list.chosen = row >= 1 && row <= static_cast<int>(list.entries.size()) ? row : 0;
    if (list.chosen > 0 && print.list.chosen)
        print.list.chosen(window, form, list.entries[static_cast<size_t>(list.chosen - 1)]);
}

// The entries are read afresh as the window opens and after each report, the first to choose chosen.
void fill_list(WindowId window, FormRecord* form, const AccountingPrintWindow& print)
{
    if (!print.list.load)
        return;
    PrintListEntries loaded = print.list.load();
    WindowList& list = window_lists()[print.tag.value];
    // The entries are replaced before the control learns the new count, since it takes its row
    // texts from them. `chosen` still refers to the old entries until choose_list_row runs below,
    // so that call must follow every replacement.
    list.entries = std::move(loaded.entries);
    auto count = static_cast<Param>(list.entries.size());
    (void)FMSendItemMessage(window, form, print.list.item, WSet, 0, count);
    (void)FMSendItemMessage(window, form, print.list.item, WSelect, 0, loaded.first_row);
    choose_list_row(window, form, print, loaded.first_row);
}

void close_window(const AccountingPrintWindow& print)
{
    (void)close_wcda_window(print.member);
}

// A window whose grid depends on the form supplies its own function; the others use the common
// grid item.
Tag grid_of(const AccountingPrintWindow& print, FormRecord* form)
{
    return print.grid ? print.grid(form) : grid_item;
}

void window_created(FormRecord* form, const AccountingPrintWindow& print)
{
    if (print.extra)
        (void)add_extra_selection(print.tag, 1);
    if (print.grid_check)
        FMSetGridCallback(form, grid_of(print, form), print.grid_check);
    create_list(form, print);
}

// The caret into the grid's first field from `from` that the user may fill; none when none may.
void focus_first_field(WindowId window, FormRecord* form, const AccountingPrintWindow& print,
                       int32_t from = first_field)
{
    // A negative width marks the end of the fields and so ends the loop. Starting from 3, with
    // field 3 skipped and field 4 open, the caret goes to 4; fields before `from` are not tried.
    Tag item = grid_of(print, form);
    FieldGrid* grid = form_grid(window, form, item);
    for (auto field = static_cast<uint32_t>(from); grid && GRGetFieldWidth(grid, field) >= 0; ++field)
        if (GRIsFieldSkipped(grid, field) == 0)
            return focus_grid_field(window, form, item, static_cast<int32_t>(field));
}

void window_shown(WindowId window, FormRecord* form, const AccountingPrintWindow& print)
{
    (void)FMSendItemMessage(window, form, grid_of(print, form), WPreset, 0, 0);
    if (print.shown)
        print.shown(window, form);
    fill_list(window, form, print);
    if (print.special_switch)
        show_item(window, form, special_mark, *print.special_switch);
    // Placed last, so that the caret is chosen on the grid as the preset, the `shown` hook and the
    // list's `chosen` hook have left it.
    focus_first_field(window, form, print, print.caret_field);
}

// Right Alt and '*' switch the special rows in or out of the report.
bool toggle_special_switch(WindowId window, FormRecord* form, const AccountingPrintWindow& print, Param key)
{
    // The switch is reached through a pointer and lives outside the window, so its setting
    // survives closing and reopening. A true result tells the form that the key has been used up.
    if (!print.special_switch || !is_altgr_letter(static_cast<uint32_t>(key), '*'))
        return false;
    *print.special_switch = !*print.special_switch;
    show_item(window, form, special_mark, *print.special_switch);
    return true;
}

// The grid's field being typed is accepted and the whole grid checked, as on
// leaving it: collecting the form's data alone would check only that field.
bool grid_accepted(WindowId window, FormRecord* form, const AccountingPrintWindow& print)
{
    FieldGrid* grid = form_grid(window, form, grid_of(print, form));
    // A window without a grid has nothing to refuse and counts as accepted.
    return !grid || GREndInput(grid, 0) == 0;
}

void run_report(WindowId window, FormRecord* form, const AccountingPrintWindow& print)
{
    FormDataResult checked;
    // The grid goes first, and when it refuses, the form's data is not collected at all.
    if (!grid_accepted(window, form, print) || FMGetFormData(window, form, &checked) != 0)
        return; // a field or the grid refused, and the grid has said why
    // Stays empty when the window takes no extra selection or none compiles, and `run` then gets a
    // null pointer. Otherwise the pointer is to this local, so `run` must not keep it after
    // returning.
    std::optional<business::SelectionFilter> extra;
    if (print.extra)
        if (std::optional<std::vector<uint8_t>> stored = compile_extra_selection(print.tag))
            extra = business::read_selection_filter(*stored);
    print.run(form, extra ? &*extra : nullptr);
    // A close requested during the print was put off by the close event and is carried out here.
    // Nothing may touch the form after close_window, hence the return before the list is refilled.
    if (take_pending_close(print.tag) || print.close_after_print)
        return close_window(print);
    // What the report changed shows in the list, such as a settlement marked printed.
    fill_list(window, form, print);
    focus_first_field(window, form, print);
}

// The branches run from the particular to the general: list choices go to choose_list_row, and
// what remains goes to the `changed` hook. The button bar is excluded there, so a bar value other
// than the two known ones does nothing.
void control_action(WindowId window, FormRecord* form, const AccountingPrintWindow& print, Tag control,
                    Param value)
{
    if (control == extra_button && print.extra)
        (void)open_extra_selection(print.tag);
    else if (control == buttons_item && value == cancel_button)
        close_window(print);
    else if (control == buttons_item && value == accept_button)
        run_report(window, form, print);
    else if (print.list.load && control == print.list.item)
        choose_list_row(window, form, print, selected_list_row(window, form, control));
    else if (control != buttons_item && print.changed)
        print.changed(window, form, control);
}

// Returns 1 when the event has been dealt with here and 0 to leave it to the form. A form whose
// tag was never registered gets 0 for everything.
int32_t accounting_print_proc(WindowId window, FormRecord* form, FormItem*, Tag control, int32_t event, Param,
                              Param value)
{
    const AccountingPrintWindow* print = window_of(form);
    if (!print)
        return 0;
    switch (event) {
    case form_event_layout:
        window_created(form, *print);
        return 0;
    case form_event_opened:
        window_shown(window, form, *print);
        return 0;
    case form_event_activate:
        set_help_context(value == 1 ? print->tag : Tag());
        if (value == 1)
            restore_arrow_cursor(1);
        if (print->activated)
            print->activated(window, form, value == 1);
        return 0;
    case form_event_idle:
        // Checked at idle time, so the mark follows the conditions without this form being told
        // that they changed.
        if (print->extra)
            show_item(window, form, extra_mark, has_extra_conditions(print->tag));
        return 0;
    case form_event_key:
    case form_event_auto_key:
        // Escape counts only on the first press, not on the repeats of a held key.
        if (event == form_event_key && value == char_escape) {
            close_window(*print);
            return 1;
        }
        return toggle_special_switch(window, form, *print, value) ? 1 : 0;
    case form_event_close:
        // Answering 1 keeps the window open while its report is running, as run_report still uses
        // the form; it closes the window itself afterwards.
        return defer_close_while_printing(print->tag) ? 1 : 0;
    case form_event_closed:
        if (print->extra)
            (void)drop_extra_selection(print->tag);
        // The entry can go only now that the window is closed, because the list control was given
        // its address.
        window_lists().erase(print->tag.value);
        return 0;
    case form_event_action:
        control_action(window, form, *print, control, value);
        return 0;
    default:
        return 0;
    }
}

} // namespace

void register_accounting_print_window(const AccountingPrintWindow& window)
{
    set_form_proc(proc_slot::accounting_print, accounting_print_proc);
    windows().push_back(window);
    // The lambda holds its own copy of the description, so the command does not depend on the
    // caller's object or on where the table's elements lie.
    register_command(window.tag, CommandGate::needs_right,
                     [=] { return open_member_window(window.member, window.window); });
}

// The span views the table itself and is no longer valid once another window is registered.
std::span<const AccountingPrintWindow> accounting_print_windows()
{
    return windows();
}

// Hands out the flag itself, so a window description can point to it and a report can read what
// the key last set.
bool& bilv_special_switch()
{
    return trial_balance_switch;
}

// Returns a copy, which stays usable after the list is refilled or the window closed. The lookup
// uses find, so asking about a window without a list adds no entry to the map.
std::optional<PrintListEntry> chosen_list_entry(const FormRecord* form)
{
    const AccountingPrintWindow* print = window_of(form);
    if (!print)
        return std::nullopt;
    auto found = window_lists().find(print->tag.value);
    if (found == window_lists().end() || found->second.chosen < 1)
        return std::nullopt;
    return found->second.entries[static_cast<size_t>(found->second.chosen - 1)];
}

void set_grid_field_available(WindowId window, FormRecord* form, int32_t field, bool available)
{
    const AccountingPrintWindow* print = window_of(form);
    // The option is the reverse of the argument: available = true clears cell_disabled. A form
    // that is not registered here falls back on the common grid item, and without a grid nothing
    // happens.
    if (FieldGrid* grid = form_grid(window, form, print ? grid_of(*print, form) : grid_item))
        (void)set_grid_field_option(grid, static_cast<uint32_t>(field), cell_disabled, !available);
}

} // namespace velto
