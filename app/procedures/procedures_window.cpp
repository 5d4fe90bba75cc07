// One window procedure serves the accounting procedures' windows: the form's
// tag says which, and a table says what each opens with and runs.
#include "app/print/print_state.h"
#include "app/procedures/balance_check.h"
#include "app/procedures/carry_forward.h"
#include "app/procedures/exposure_check.h"
#include "app/procedures/open_item_check.h"
#include "app/procedures/procedures_area.h"
#include "app/procedures/reconciliation.h"
#include "app/shell/commands.h"
#include "app/shell/company.h"
#include "app/shell/form_controls.h"
#include "app/shell/grid_fields.h"
#include "app/shell/lookups.h"
#include "app/shell/member_procs.h"
#include "app/shell/messages.h"
#include "app/shell/window_members.h"
#include "app/shell/window_routines.h"
#include "platform/dates/dates.h"
#include "resources/procedures/procedures.h"
#include "ui/forms/form_window.h"
#include "ui/forms/item_dispatch.h"
#include "ui/grid/layout.h"

#include <array>

namespace velto {

namespace {

// Slot under which the one window procedure is registered; the form's tag then tells the windows
// apart.
constexpr int32_t procedures_slot = 47;
// Values that arrive with the "buts" control when one of its buttons is pressed.
constexpr uint32_t cancel_button = 1, accept_button = 2;
// Values of the kind control. The first is set on opening, the second is what is_definitive
// compares with.
constexpr uint32_t provisional = 0x1, definitive = 0x2;
constexpr char escape_key = 27;
constexpr Tag buttons("buts"), kind_buttons("TIEL"), grid_item("FM01");

// One row of the table that drives the shared window procedure: the tag finds the row from a form
// and names the command, the member and window numbers open and close it.
struct ProcedureWindow
{
    Tag tag;
    int32_t member;
    int32_t window;
    bool has_kind; // Provvisoria / Definitiva
    // Closes the window after a run that succeeded; after a failure it stays open with what was
    // typed.
    bool closes_after_run;
    // Called by accept once the form's data have been collected; its result decides whether the
    // window may close.
    Result (*run)(WindowId window, FormRecord* form);
};

// The carry-forward's date: set, and after neither the final journal nor the unlinking of the open items.
Result cut_off_refusal(DayNumber cut_off)
{
    // Tested before the limits, so an empty date gets its own message and is never compared.
    if (cut_off.is_null())
        return msg::date_required;
    refresh_local_status();
    const SystemStatus& status = company_state().status;
    // Only a later date is refused; one equal to the limit passes. The cut-off must satisfy both
    // limits, so in effect the earlier of the two dates decides.
    if (cut_off > status.journal_printed_date)
        return msg::date_after_final_journal;
    if (cut_off > status.open_items_unlinked_date)
        return msg::date_after_items_carry_forward;
    return 0;
}

// Any value other than exactly 2 counts as provisional, which is the kind that writes no entries.
bool is_definitive(FormRecord* form)
{
    return control_value(form, kind_buttons) == definitive;
}

Result run_carry_forward(WindowId, FormRecord* form)
{
    CarryForwardPageBuffer page{};
    (void)read_grid(form, grid_item, page);
    // The field may not have been left: an untouched empty date is checked here.
    if (Result refused = cut_off_refusal(page.cut_off); failed(refused)) {
        (void)show_numbered_message(refused);
        // Returning the refusal keeps accept from treating the run as a success, which would close
        // this window.
        return refused;
    }
    return carry_forward_balances(page.cut_off);
}

Result run_verification(WindowId, FormRecord* form)
{
    return verify_balances(is_definitive(form));
}

Result run_reconciliation(WindowId, FormRecord* form)
{
    ReconciliationPageBuffer page{};
    (void)read_grid(form, grid_item, page);
    // An unusable entry date is refused by the procedure itself, and only for a definitive run.
    return reconcile_cf_balances(is_definitive(form), page.entry_date);
}

// The registered commands keep references to these rows, so the table must outlive them; at
// namespace scope it does.
const std::array<ProcedureWindow, 3> procedure_windows{{
    {Tag("RIPS"), 103, window::carry_forward, false, true, run_carry_forward},
    {Tag("VERS"), 108, window::balance_verification, true, false, run_verification},
    {Tag("RICC"), 216, window::reconciliation, true, false, run_reconciliation},
}};

// Null for a form whose tag is not in the table; procedures_proc then leaves the event alone.
const ProcedureWindow* procedure_of(FormRecord* form)
{
    for (const ProcedureWindow& p : procedure_windows)
        if (p.tag == form->tag)
            return &p;
    return nullptr;
}

// Attached only to the carry-forward's grid, whose record has the layout the cast expects.
Result check_cut_off(FieldGrid*, uint8_t* record, Tag, int32_t operation, Param, int32_t)
{
    // Earlier operations pass unchecked; from the final check on the date is judged.
    if (operation < cell_final_check)
        return 0;
    return cut_off_refusal(reinterpret_cast<CarryForwardPageBuffer*>(record)->cut_off);
}

// The date of the entries is typed only for a definitive run, which makes them.
void show_entry_date_state(WindowId window, FormRecord* form)
{
    // Called on opening and at each change of kind. A form without the grid is left as it is.
    FieldGrid* grid = form_grid(window, form, grid_item);
    if (!grid)
        return;
    (void)set_grid_field_option(grid, 1, cell_disabled, !is_definitive(form));
    if (is_definitive(form))
        focus_grid_field(window, form, grid_item, 1);
}

// The provisional kind is set first, because the state of the reconciliation's date is worked out
// from that control.
void open_window(WindowId window, FormRecord* form, const ProcedureWindow& p)
{
    if (p.has_kind)
        set_control_value(window, form, kind_buttons, provisional);
    // The reconciliation leaves here, so its date gets today's value and a state that follows the
    // kind, and not the always-check option given below.
    if (p.tag == Tag("RICC")) {
        ReconciliationPageBuffer page{};
        page.entry_date = DTGetToday();
        show_grid(form, grid_item, page);
        show_entry_date_state(window, form);
        return;
    }
    // A refused date stays typed for the user to mend; "Accetta" checks it again.
    if (FieldGrid* grid = form_grid(window, form, grid_item)) {
        (void)set_grid_field_option(grid, 1, cell_always_check, true);
        focus_grid_field(window, form, grid_item, 1);
    }
}

// Collects the form, runs the procedure, then settles the focus and the closing. Nothing runs if a
// field refuses.
void accept(WindowId window, FormRecord* form, const ProcedureWindow& p)
{
    FormDataResult checked;
    if (FMGetFormData(window, form, &checked) != 0)
        return; // a field refused: its message is shown and the caret is on it
    Result run = p.run(window, form);
    // Puts the user back on the first field for another run. Windows with a kind get this only
    // when definitive, as the provisional kind may have that field disabled.
    if (form_grid(window, form, grid_item) && (!p.has_kind || is_definitive(form)))
        focus_grid_field(window, form, grid_item, 1);
    // Two ways to close: a successful run of a window that closes itself, or a close asked for
    // during printing and put off by the close event. It comes last, since the window is gone
    // afterwards.
    if ((p.closes_after_run && succeeded(run)) || take_pending_close(p.tag))
        (void)close_wcda_window(p.member);
}

// Any combination not listed is ignored. A change of kind matters only to the reconciliation, the
// one window here whose entry date depends on it.
void action(WindowId window, FormRecord* form, const ProcedureWindow& p, Tag control, Param value)
{
    if (control == buttons && value == accept_button)
        accept(window, form, p);
    else if (control == buttons && value == cancel_button)
        (void)close_wcda_window(p.member);
    else if (control == kind_buttons && p.tag == Tag("RICC"))
        show_entry_date_state(window, form);
}

// Finds the table row from the form's tag and routes the event. A 1 is returned only when Escape
// has closed the window or a close has been put off; everything else returns 0.
int32_t procedures_proc(WindowId window, FormRecord* form, FormItem*, Tag control, int32_t event, Param,
                        Param value)
{
    const ProcedureWindow* p = form ? procedure_of(form) : nullptr;
    if (!p)
        return 0;
    switch (event) {
    case form_event_key:
        if (value != escape_key)
            return 0;
        (void)close_wcda_window(p->member);
        return 1;
    case form_event_close:
        // While printing goes on the close is held back under the window's tag, and accept picks
        // it up after the run through take_pending_close.
        return defer_close_while_printing(p->tag) ? 1 : 0;
    case form_event_activate:
        if (value == 1)
            restore_arrow_cursor(1);
        return 0;
    case form_event_layout:
        // The callback is set on the layout event, and only for the carry-forward, because
        // check_cut_off reads the record as that page.
        if (p->tag == Tag("RIPS"))
            FMSetGridCallback(form, grid_item, check_cut_off);
        return 0;
    case form_event_opened:
        open_window(window, form, *p);
        return 0;
    case form_event_action:
        action(window, form, *p, control, value);
        return 0;
    default:
        return 0;
    }
}

} // namespace

// Installs the window procedure and one command per table row; the last two commands open no
// window from here and call their checks directly.
void register_procedures_area()
{
    set_form_proc(procedures_slot, procedures_proc);
    // The lambda's reference binds to the table's element, not to a copy made for the loop, so it
    // stays valid after this function returns.
    for (const ProcedureWindow& p : procedure_windows)
        register_command(p.tag, CommandGate::needs_right,
                         [&p] { return open_member_window(p.member, p.window); });
    register_command(Tag("VREC"), CommandGate::needs_right, check_customer_exposure);
    register_command(Tag("CKPA"), CommandGate::needs_right, check_open_items_against_journal);
}

} // namespace velto
