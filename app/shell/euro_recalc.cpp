/*
 * Runs the window that recalculates euro amounts, from opening to closing. Opening presets the
 * company choice and locks the menus, a button either starts the run or only cancels, and closing
 * unlocks the menus. A confirmed run turns the controls into an archive mask and a company number,
 * passes them to the database layer and shows an error or a tally. One static menu state is shared
 * by the lock and the unlock, so the opened and closed events have to come in pairs.
 */
#include "app/shell/euro_recalc.h"

#include "app/shell/commands.h"
#include "app/shell/company.h"
#include "app/shell/config_form.h"
#include "app/shell/form_controls.h"
#include "app/shell/window_members.h"
#include "app/shell/window_routines.h"
#include "database/euro_recalc.h"
#include "platform/core/report.h"
#include "platform/core/text.h"
#include "platform/graphics/dialogs.h"
#include "platform/shell/key_characters.h"
#include "resources/shell/config.h"

namespace velto {

using namespace literals;

namespace {

namespace eitem = item::euro_recalc;

constexpr uint32_t start_cancel = 1, start_confirm = 2;
constexpr char ctrl_w = 23;
// The first column holds ten archives.
constexpr int second_column = 10;

// Locking and unlocking happen in separate events, so the state has to outlive both calls; each
// must be given this same object.
MenuBarState& locked_menus()
{
    static MenuBarState state;
    return state;
}

void tell(const db::EuroRecalcOutcome& outcome)
{
    if (outcome.companies == 0) {
        (void)OSAlert(alert_information,
                      "Nessun importo ricalcolato: gli esercizi sono in euro, e gli importi "
                      "in euro sono quelli registrati."_w);
        return;
    }
    std::string text = "Ricalcolo Euro eseguito: " + std::to_string(outcome.records) +
                       " record aggiornati in " + std::to_string(outcome.companies) +
                       (outcome.companies == 1 ? " azienda." : " aziende.");
    if (outcome.euro_companies > 0)
        text += " Le aziende con entrambi gli esercizi in euro sono rimaste come erano.";
    (void)OSAlert(alert_information, text);
}

Result run_recalc(FormRecord* form)
{
    uint32_t archives =
        chosen_euro_archives(control_value(form, eitem::modu), control_value(form, eitem::mod2));
    bool every_company = control_value(form, eitem::mazi) == eitem::maz2_bit;
    // The index counts from 0 and the recalculation gets it plus one, so index 0 is passed as 1,
    // while -1 stands for every company.
    int32_t company = every_company ? -1 : company_state().company_index + 1;
    db::EuroRecalcOutcome outcome;
    Result done = db::recalc_euro(archives, company, program_state().exchange_rate,
                                  company_state().warehouse_ref, outcome);
    // Comes before the result is tested, so the caches are emptied after a failed run too.
    empty_desc_caches();
    if (failed(done)) {
        (void)report_error(done, Tag("RIEU"), {}, 0);
        return done;
    }
    tell(outcome);
    return 0;
}

void load(WindowId window, FormRecord* form)
{
    set_control_value(window, form, eitem::mazi, eitem::maz1_bit);
    lock_menus_except_comp(locked_menus());
}

void action(FormRecord* form, Tag control, Param value)
{
    if (control != eitem::buts)
        return;
    // The result can be dropped because run_recalc has already shown it, good or bad; the window
    // then closes in either case.
    if (value == start_confirm)
        (void)run_recalc(form);
    if (value == start_confirm || value == start_cancel)
        (void)close_wcda_window(program_config_member);
}

} // namespace

uint32_t chosen_euro_archives(uint32_t first, uint32_t second)
{
    // Each column is masked to its own bits before the two are joined. Bit n of the second column
    // lands on bit n + 10, so its bit 2 becomes bit 12, clear of the first column's ten.
    return (first & eitem::modu_all) | (second & eitem::mod2_all) << second_column;
}

int32_t euro_recalc_proc(WindowId window, FormRecord* form, Tag control, int32_t event, Param value)
{
    switch (event) {
    case form_event_key:
        // Only Escape and Ctrl+W are taken, which the 1 below reports; other keys return 0.
        if (value != char_escape && value != ctrl_w)
            return 0;
        (void)close_wcda_window(program_config_member);
        return 1;
    case form_event_activate:
        window_activated(form, value);
        return 0;
    case form_event_opened:
        load(window, form);
        return 0;
    case form_event_closed:
        unlock_menus(locked_menus());
        return 0;
    case form_event_action:
        action(form, control, value);
        return 0;
    default:
        return 0;
    }
}

void register_euro_recalc()
{
    // The window shares the program configuration's member: while that is open
    // the command brings it to the front.
    register_command(Tag("RIEU"), CommandGate::needs_right,
                     [] { return open_member_window(program_config_member, window::euro_recalc); });
}

} // namespace velto
