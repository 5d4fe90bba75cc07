/*
 * Runs the windows of several procedures through one form procedure, each described by a
 * ProcedureWindow record. Adding a record also registers the command that opens its window. For
 * each event the record is found again by the form's tag, and the shared behaviour calls the
 * record's handlers where they are set. Accepting collects the form, asks for a refusal, runs the
 * procedure, and only then returns the focus or closes.
 */
#include "app/procedures/procedure_window.h"

#include "app/print/extra_selections.h"
#include "app/print/print_state.h"
#include "app/shell/commands.h"
#include "app/shell/form_controls.h"
#include "app/shell/grid_fields.h"
#include "app/shell/help.h"
#include "app/shell/member_procs.h"
#include "app/shell/messages.h"
#include "app/shell/window_members.h"
#include "app/shell/window_routines.h"
#include "platform/shell/key_characters.h"
#include "resources/payments/payment_orders.h"
#include "resources/procedures/procedures.h"
#include "ui/forms/form_window.h"
#include "ui/forms/item_dispatch.h"

#include <memory>
#include <vector>

namespace velto {

namespace {

// The procedures' bars hold Annulla, then Accetta; the two that ask for a
// definitive run offer it second.
constexpr uint32_t cancel_button = item::carry_forward::annu_button,
                   accept_button = item::carry_forward::acce_button;
constexpr uint32_t provisional = item::balance_verification::prov_bit,
                   definitive = item::balance_verification::defi_bit;
// action() compares the buttons of every window with one set of numbers. These checks stop the
// build if the resources of one of these windows are renumbered.
static_assert(item::balance_verification::annu_button == cancel_button &&
              item::balance_verification::acce_button == accept_button);
static_assert(item::reconciliation::annu_button == cancel_button &&
              item::reconciliation::acce_button == accept_button &&
              item::reconciliation::prov_bit == provisional && item::reconciliation::defi_bit == definitive);
// A third button follows them where a procedure offers one (the payment orders' Aggiorna).
constexpr uint32_t third_button = item::payment_orders::aggi_button;
constexpr Tag buttons("buts"), extra_button("otbt"), extra_mark("ACTI");

// Stable addresses: each window's command keeps its entry.
std::vector<std::unique_ptr<ProcedureWindow>>& procedure_windows()
{
    static std::vector<std::unique_ptr<ProcedureWindow>> windows;
    return windows;
}

// Null for a form whose tag was not added, whose events procedures_proc then leaves alone.
const ProcedureWindow* procedure_of(FormRecord* form)
{
    for (const auto& p : procedure_windows())
        if (p->tag == form->tag)
            return p.get();
    return nullptr;
}

bool takes_input(WindowId window, FormRecord* form, const ProcedureWindow& p)
{
    // Where there is a choice of kind, a provisional run does not read the grid unless
    // grid_for_both_kinds says so, and the focus is then not sent there.
    return form_grid(window, form, procedure_grid) && !p.grid_shows_only &&
           (!p.has_kind || p.grid_for_both_kinds || is_definitive(form));
}

void open_window(WindowId window, FormRecord* form, const ProcedureWindow& p)
{
    // Set before the window's own handler, which can thus read the kind or change it; takes_input
    // below goes by the result.
    if (p.has_kind)
        set_control_value(window, form, procedure_kind, provisional);
    if (p.opened)
        p.opened(window, form);
    if (takes_input(window, form, p))
        focus_grid_field(window, form, procedure_grid, 1);
}

Result refusal(FormRecord* form, const ProcedureWindow& p)
{
    // A window without the handler refuses nothing. The handler only answers a number, and its
    // message is shown here.
    Result refused = p.refusal ? p.refusal(form) : Result{0};
    if (failed(refused))
        (void)show_numbered_message(refused);
    return refused;
}

void accept(WindowId window, FormRecord* form, const ProcedureWindow& p)
{
    FormDataResult checked;
    if (FMGetFormData(window, form, &checked) != 0)
        return; // a field refused: its message is shown and the caret is on it
    bool ran = succeeded(refusal(form, p));
    // `ran` means not refused, not successful: the answer of run is dropped, so closes_after_run
    // closes the window after a failed run too.
    if (ran)
        (void)(p.run ? p.run(window, form) : command_not_available());
    if (takes_input(window, form, p))
        focus_grid_field(window, form, procedure_grid, 1);
    // Also carries out a close that form_event_close put off during printing. It comes last, so
    // that nothing uses the form after it is closed.
    if ((ran && p.closes_after_run) || take_pending_close(p.tag))
        (void)close_wcda_window(p.member);
}

// Unlike accept(), it asks for no refusal and does not close the window.
void run_third_button(WindowId window, FormRecord* form, const ProcedureWindow& p)
{
    FormDataResult checked;
    if (FMGetFormData(window, form, &checked) != 0)
        return;
    (void)p.third_button(window, form);
    if (takes_input(window, form, p))
        focus_grid_field(window, form, procedure_grid, 1);
}

// Opening, marking and dropping the selection all go through here, so that they act on the same
// one.
Tag selection_of(const ProcedureWindow& p)
{
    return p.selection ? p.selection : p.tag;
}

void action(WindowId window, FormRecord* form, const ProcedureWindow& p, Tag control, Param value)
{
    // The two bars never reach the window's own handlers, even when a button has nothing to run.
    // For other controls control_used wins, and option_changed is called only without it.
    if (control == buttons && value == accept_button)
        accept(window, form, p);
    else if (control == buttons && value == cancel_button)
        (void)close_wcda_window(p.member);
    else if (control == buttons && value == third_button && p.third_button)
        run_third_button(window, form, p);
    else if (control == extra_button && p.extra_selection)
        (void)open_extra_selection(selection_of(p));
    else if (control != buttons && control != extra_button && p.control_used)
        p.control_used(window, form, control, value);
    else if (control != buttons && control != extra_button && p.option_changed)
        p.option_changed(window, form, control);
}

int32_t procedures_proc(WindowId window, FormRecord* form, FormItem*, Tag control, int32_t event, Param,
                        Param value)
{
    const ProcedureWindow* p = form ? procedure_of(form) : nullptr;
    if (!p)
        return 0;
    switch (event) {
    case form_event_key:
        if (value != char_escape)
            return 0;
        (void)close_wcda_window(p->member);
        return 1;
    case form_event_close:
        // Answering 1 keeps the window open while it prints; accept() closes it afterwards.
        return defer_close_while_printing(p->tag) ? 1 : 0;
    case form_event_activate:
        set_help_context(value == 1 ? p->tag : Tag());
        if (value == 1)
            restore_arrow_cursor(1);
        if (p->activated)
            p->activated(window, form, value == 1);
        return 0;
    case form_event_layout:
        if (p->laid_out)
            p->laid_out(form);
        if (p->check)
            FMSetGridCallback(form, procedure_grid, p->check);
        // Only for a window that names no selection tag; one that names its own sets the selection
        // up itself. Both are dropped on closing.
        if (p->extra_selection && !p->selection)
            (void)add_extra_selection(p->tag);
        return 0;
    case form_event_idle:
        // Refreshed at idle, so the notice follows conditions changed in the other dialog without
        // being told.
        if (p->extra_selection)
            (void)FMSendItemMessage(window, form, extra_mark,
                                    has_extra_conditions(selection_of(*p)) ? WShow : WHide, 0, 0);
        return 0;
    case form_event_closed:
        if (p->extra_selection)
            (void)drop_extra_selection(selection_of(*p));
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

bool is_definitive(FormRecord* form)
{
    // Any other value of the control counts as provisional.
    return control_value(form, procedure_kind) == definitive;
}

void add_procedure_window(const ProcedureWindow& window)
{
    set_form_proc(proc_slot::procedures, procedures_proc);
    auto& windows = procedure_windows();
    // Adding a tag again replaces its record and frees the old one. It must not be done from one
    // of that window's own handlers, since the code that called it still uses the record.
    std::erase_if(windows, [&](const auto& p) { return p->tag == window.tag; });
    const ProcedureWindow* added = windows.emplace_back(std::make_unique<ProcedureWindow>(window)).get();
    // Keeps a bare pointer to the record, so a replaced record needs its command registered anew,
    // as happens here.
    register_command(window.tag, CommandGate::needs_right,
                     [added] { return open_member_window(added->member, added->window); });
}

} // namespace velto
