#include "app/procedures/procedures_area.h"

#include "app/procedures/balance_check.h"
#include "app/procedures/carry_forward.h"
#include "app/procedures/exposure_check.h"
#include "app/procedures/open_item_check.h"
#include "app/procedures/payment_orders.h"
#include "app/procedures/procedure_window.h"
#include "app/procedures/reconciliation.h"
#include "app/procedures/stock_checks.h"
#include "app/shell/commands.h"
#include "app/shell/company.h"
#include "app/shell/form_controls.h"
#include "app/shell/grid_fields.h"
#include "app/shell/lookups.h"
#include "platform/dates/dates.h"
#include "resources/procedures/procedures.h"
#include "ui/grid/layout.h"

namespace velto {

namespace {

// ---- Ripresa dei Saldi

// Set, and after neither the final journal nor the unlinking of the open items.
Result cut_off_refusal(DayNumber cut_off)
{
    if (cut_off.is_null())
        return msg::date_invalid;
    refresh_local_status();
    const SystemStatus& status = company_state().status;
    if (cut_off > status.journal_printed_date)
        return msg::date_after_final_journal;
    if (cut_off > status.open_items_unlinked_date)
        return msg::date_after_items_carry_forward;
    return 0;
}

Result check_cut_off(FieldGrid*, uint8_t* record, Tag, int32_t operation, Param, int32_t)
{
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
    FieldGrid* grid = form_grid(window, form, procedure_grid);
    if (control != procedure_kind || !grid)
        return;
    (void)set_grid_field_option(grid, 1, cell_disabled, !is_definitive(form));
    if (is_definitive(form))
        focus_grid_field(window, form, procedure_grid, 1);
}

void open_reconciliation(WindowId window, FormRecord* form)
{
    ReconciliationPageBuffer page{};
    page.entry_date = DTGetToday();
    show_grid(form, procedure_grid, page);
    show_entry_date_state(window, form, procedure_kind);
}

Result run_reconciliation(WindowId, FormRecord* form)
{
    ReconciliationPageBuffer page{};
    (void)read_grid(form, procedure_grid, page);
    return reconcile_cf_balances(is_definitive(form), page.entry_date);
}

} // namespace

void register_procedures_area()
{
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
    register_command(Tag("VREC"), CommandGate::needs_right, check_customer_exposure);
    register_command(Tag("CKPA"), CommandGate::needs_right, check_open_items_against_journal);
    register_year_end_windows();
    register_payment_orders_window();
    register_stock_checks();
}

} // namespace velto
