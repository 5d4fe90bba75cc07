/*
 * Ties four accounting windows to the routines they run. Registration hands the shell a
 * description of each window, and the handlers in the unnamed namespace are what that description
 * points to. A handler reads the typed page out of the form's grid into a page buffer, takes the
 * kind of run from is_definitive, and passes both on to the procedure. Opening handlers set the
 * controls first and then call the same function that answers a changed option, so a window starts
 * in a state that agrees with its controls. The closed items window also switches the shared
 * display currency while it is active.
 */
#include "app/procedures/procedures_area.h"

#include "app/procedures/balance_check.h"
#include "app/procedures/carry_forward.h"
#include "app/procedures/closed_items.h"
#include "app/procedures/commissions.h"
#include "app/procedures/cost_movement_check.h"
#include "app/procedures/exposure_check.h"
#include "app/procedures/open_item_check.h"
#include "app/procedures/order_checks.h"
#include "app/procedures/payment_orders.h"
#include "app/procedures/procedure_window.h"
#include "app/procedures/reconciliation.h"
#include "app/procedures/stock_checks.h"
#include "app/shell/commands.h"
#include "app/shell/common_pool.h"
#include "app/shell/company.h"
#include "app/shell/company_settings.h"
#include "app/shell/form_controls.h"
#include "app/shell/grid_fields.h"
#include "app/shell/lookups.h"
#include "platform/dates/dates.h"
#include "resources/procedures/closed_items.h"
#include "resources/procedures/procedures.h"
#include "ui/grid/layout.h"

namespace velto {

namespace {

// ---- Ripresa dei Saldi

// Set, and after neither the final journal nor the unlinking of the open items.
Result cut_off_refusal(DayNumber cut_off)
{
    // The empty date is turned away first, so the comparisons below only meet a date that was
    // typed.
    if (cut_off.is_null())
        return msg::date_invalid;
    // The status is refreshed before its two dates are read, so the limits are not those of an
    // earlier call.
    refresh_local_status();
    const SystemStatus& status = company_state().status;
    // The limits themselves are allowed. With the journal printed to 31 March and the items
    // unlinked to 28 February, 28 February passes both tests, 1 March fails the second and 1 April
    // already fails this one.
    if (cut_off > status.journal_printed_date)
        return msg::date_after_final_journal;
    if (cut_off > status.open_items_unlinked_date)
        return msg::date_after_items_carry_forward;
    return 0;
}

// Grid callback for the carry-forward page. The record is the grid's own buffer, so the cast holds
// only while this is attached to a grid laid out as CarryForwardPageBuffer.
Result check_cut_off(FieldGrid*, uint8_t* record, Tag, int32_t operation, Param, int32_t)
{
    // Operations below the final check are let through, so a date is not refused while it is still
    // being typed.
    if (operation < cell_final_check)
        return 0;
    return cut_off_refusal(reinterpret_cast<CarryForwardPageBuffer*>(record)->cut_off);
}

// A refused date stays typed for the user to mend; "Accetta" checks it again.
void open_carry_forward(WindowId window, FormRecord* form)
{
    if (FieldGrid* grid = form_grid(window, form, procedure_grid))
        (void)set_grid_field_option(grid, 1, cell_always_check, true);
}

// Reads the date afresh from the grid at each call. The buffer starts value-initialised, so a read
// that fills nothing yields the initial date and not leftover memory.
DayNumber typed_cut_off(FormRecord* form)
{
    CarryForwardPageBuffer page{};
    (void)read_grid(form, procedure_grid, page);
    return page.cut_off;
}

// The field may not have been left: an untouched empty date is checked here.
Result refused_cut_off(FormRecord* form)
{
    return cut_off_refusal(typed_cut_off(form));
}

// Does no checking of its own: the date is judged by refused_cut_off, registered beside it as the
// refusal.
Result run_carry_forward(WindowId, FormRecord* form)
{
    return carry_forward_balances(typed_cut_off(form));
}

// ---- Verifica dei Saldi

Result run_verification(WindowId, FormRecord* form)
{
    return verify_balances(is_definitive(form));
}

// ---- Riconciliazioni Contabili

// The date of the entries is typed only for a definitive run, which makes them.
void show_entry_date_state(WindowId window, FormRecord* form, Tag control)
{
    // Serves both as the answer to a changed option and as the last step of opening. Controls
    // other than the kind leave the field alone.
    FieldGrid* grid = form_grid(window, form, procedure_grid);
    if (control != procedure_kind || !grid)
        return;
    (void)set_grid_field_option(grid, 1, cell_disabled, !is_definitive(form));
    // The focus moves only after the field has been enabled, and not at all for a provisional run,
    // where the field is disabled.
    if (is_definitive(form))
        focus_grid_field(window, form, procedure_grid, 1);
}

// Proposes today as the entry date. The page is shown before the field's state is set, so the date
// is there even while the field is disabled.
void open_reconciliation(WindowId window, FormRecord* form)
{
    ReconciliationPageBuffer page{};
    page.entry_date = DTGetToday();
    show_grid(form, procedure_grid, page);
    // Passing procedure_kind makes the call look like a change of kind, which gets it past the
    // filter on the control.
    show_entry_date_state(window, form, procedure_kind);
}

Result run_reconciliation(WindowId, FormRecord* form)
{
    ReconciliationPageBuffer page{};
    (void)read_grid(form, procedure_grid, page);
    // The date is handed over for a provisional run too; reconcile_cf_balances checks it only when
    // definitive.
    return reconcile_cf_balances(is_definitive(form), page.entry_date);
}

// ---- Elimina Partite Chiuse

constexpr Tag write_offs_option("ELEM"), threshold_in_lire("VALU");
// Bits tested in the values of the two controls above: the first in write_offs_option, the second
// in threshold_in_lire.
constexpr uint32_t with_write_offs = item::closed_items::abbu_bit, lire_typed = item::closed_items::lire_bit;
// Position of the entry date in the closed items grid, needed to enable or disable that one field.
constexpr int32_t entry_date_field = 5;

// The threshold is typed in the currency the window shows, lire or euro.
void show_threshold_currency(FormRecord* form)
{
    // Euro is shown whenever the lire bit is clear, so a control value of 0 means euro.
    set_shown_currency_euro((control_value(form, threshold_in_lire) & lire_typed) == 0);
}

// The write-offs, and the date of their entries, belong to a definitive run.
void show_closed_items_options(WindowId window, FormRecord* form, Tag control)
{
    // A change of currency only alters how the amounts are shown: the currency is switched first,
    // then the grid is redrawn with it, and the kind's options stay as they were.
    if (control == threshold_in_lire) {
        show_threshold_currency(form);
        if (FieldGrid* grid = form_grid(window, form, procedure_grid))
            GRRefreshFields(grid);
        return;
    }
    const bool definitive = is_definitive(form);
    // The last argument is the mask of buttons to enable, so 0 leaves the write-offs button
    // disabled in a provisional run.
    enable_buttons(window, form, write_offs_option, definitive ? with_write_offs : 0);
    if (FieldGrid* grid = form_grid(window, form, procedure_grid))
        (void)set_grid_field_option(grid, entry_date_field, cell_disabled, !definitive);
}

// The order matters: the currency control is set from the company's working currency before
// show_threshold_currency reads it back.
void open_closed_items(WindowId window, FormRecord* form)
{
    const bool lire = company_settings().get_working_currency() == business::Currency::lire;
    set_control_value(window, form, threshold_in_lire, lire ? lire_typed : 0);
    set_control_value(window, form, write_offs_option, 0);
    show_threshold_currency(form);
    // With procedure_kind as the control the currency branch is skipped and the options that
    // depend on the kind are set.
    show_closed_items_options(window, form, procedure_kind);
}

// The display currency is not held by this window, so it is taken over on activation and given
// back to the working currency when the window loses its place.
void closed_items_activated(WindowId, FormRecord* form, bool active)
{
    if (active)
        show_threshold_currency(form);
    else
        follow_working_currency();
}

// Gathers the page and the options into one request. The write-offs count only together with a
// definitive run, because going back to provisional disables their button but does not clear it
// here.
Result run_closed_items(WindowId, FormRecord* form)
{
    ClosedItemsPageBuffer page{};
    (void)read_grid(form, procedure_grid, page);
    const bool definitive = is_definitive(form);
    return delete_closed_open_items(
        {.definitive = definitive,
         .write_offs = definitive && (control_value(form, write_offs_option) & with_write_offs) != 0,
         .up_to = page.up_to,
         .threshold = page.threshold,
         .from_party = page.from_party,
         .to_party = page.to_party,
         .entry_date = page.entry_date});
}

} // namespace

// Adds the windows described here and three commands that run a check directly, then lets the
// other procedure groups register their own.
void register_procedures_area()
{
    // The only one of these four with a refusal and with closing after the run. It has no kind to
    // choose, so its run takes nothing but the date.
    add_procedure_window({.tag = Tag("RIPS"),
                          .member = 103,
                          .window = window::carry_forward,
                          .closes_after_run = true,
                          .refusal = refused_cut_off,
                          .run = run_carry_forward,
                          .opened = open_carry_forward,
                          .check = check_cut_off});
    add_procedure_window({.tag = Tag("VERS"),
                          .member = 108,
                          .window = window::balance_verification,
                          .has_kind = true,
                          .run = run_verification});
    add_procedure_window({.tag = Tag("RICC"),
                          .member = 216,
                          .window = window::reconciliation,
                          .has_kind = true,
                          .run = run_reconciliation,
                          .opened = open_reconciliation,
                          .option_changed = show_entry_date_state});
    // Needs the activation handler as well, since its threshold may be shown in a currency other
    // than the working one.
    add_procedure_window({.tag = Tag("ELPA"),
                          .member = 106,
                          .window = window::closed_items,
                          .has_kind = true,
                          .grid_for_both_kinds = true,
                          .run = run_closed_items,
                          .opened = open_closed_items,
                          .option_changed = show_closed_items_options,
                          .activated = closed_items_activated});
    register_command(Tag("VREC"), CommandGate::needs_right, check_customer_exposure);
    register_command(Tag("CKPA"), CommandGate::needs_right, check_open_items_against_journal);
    register_command(Tag("VMCF"), CommandGate::needs_right, check_missing_cost_movements);
    register_year_end_windows();
    register_payment_orders_window();
    register_stock_checks();
    register_order_checks();
    register_commissions();
}

} // namespace velto
