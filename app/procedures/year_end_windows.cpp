/*
 * Connects the year-end windows to the procedures that do the work. register_year_end_windows
 * gives each window its callbacks: these preset the controls at opening, enable or disable fields
 * as the options change, and turn the controls into the arguments of a procedure call. Runs that
 * need typed values read them from the grid into a new page buffer, so no typed value is kept here
 * between calls. Where an option decides which fields are open, the opening callback ends with the
 * same function that answers an option change, so the window starts in step with its presets.
 */
#include "app/procedures/closing_balance.h"
#include "app/procedures/depreciation.h"
#include "app/procedures/new_fiscal_year.h"
#include "app/procedures/old_records.h"
#include "app/procedures/procedure_support.h"
#include "app/procedures/procedure_window.h"
#include "app/procedures/procedures_area.h"
#include "app/procedures/unlinking.h"
#include "app/procedures/zeroing.h"
#include "app/shell/commands.h"
#include "app/shell/company.h"
#include "app/shell/form_controls.h"
#include "app/shell/grid_fields.h"
#include "app/shell/lookups.h"
#include "app/shell/message_boxes.h"
#include "app/shell/prompts.h"
#include "platform/dates/dates.h"
#include "platform/host/events.h"
#include "platform/shell/app.h"
#include "platform/shell/window_ops.h"
#include "resources/procedures/depreciation.h"
#include "resources/procedures/year_end.h"
#include "resources/shell/messages.h"
#include "ui/grid/layout.h"

namespace velto {

namespace {

constexpr Tag zeroed_archives("ARCH"), balances_basis("AGGI"), each_party("DETT");
constexpr uint32_t as_kept = 1, up_to_date = 2;
// These numbers are the fields' places in the window's grid, so they must follow its layout if a
// field is added or moved.
constexpr int32_t up_to_field = 1, closing_field = 2, opening_field = 3;

// ---- Bilancio di Chiusura-Apertura

// The dates of the closing are typed only for a definitive run, which uses
// the balances as kept; the date of the balances only for a print up to it.
void show_closing_options(WindowId window, FormRecord* form, Tag)
{
    bool definitive = is_definitive(form);
    // The mask 0x3 takes in both choices, as_kept (1) and up_to_date (2); a definitive run enables
    // neither.
    enable_buttons(window, form, balances_basis, definitive ? 0 : 0x3);
    FieldGrid* grid = form_grid(window, form, procedure_grid);
    if (!grid)
        return;
    // The kind of run is tested first, so a choice of up_to_date made for a print cannot open this
    // date in a definitive run.
    bool dated = !definitive && control_value(form, balances_basis) == up_to_date;
    (void)set_grid_field_option(grid, up_to_field, cell_disabled, !dated);
    for (int32_t field : {closing_field, opening_field})
        (void)set_grid_field_option(grid, field, cell_disabled, !definitive);
    // A provisional run on the balances as kept has all three dates disabled, so the focus stays
    // where it is.
    if (dated || definitive)
        focus_grid_field(window, form, procedure_grid, dated ? up_to_field : closing_field);
}

void open_closing_balance(WindowId window, FormRecord* form)
{
    set_control_value(window, form, balances_basis, as_kept);
    set_control_value(window, form, each_party, 0);
    const Company& company = company_state().company;
    ClosingBalancePageBuffer page{};
    // Only while two years are open is there a closing to propose: the last day of the previous
    // year and the first of the current one. Otherwise both dates stay as the empty page has them.
    if (company_state().status.flags.has(SystemStatus::Flags::two_years_open)) {
        page.closing_date = company.previous_year_end;
        page.opening_date = company.current_year_start;
    }
    show_grid(form, procedure_grid, page);
    // This comes last because it reads the choices set above and changes the fields of the grid
    // just shown.
    show_closing_options(window, form, procedure_kind);
}

Result run_closing_balance(WindowId, FormRecord* form)
{
    ClosingBalancePageBuffer page{};
    (void)read_grid(form, procedure_grid, page);
    bool definitive = is_definitive(form);
    // Here too up_to_date is dropped for a definitive run, so the procedure never receives both
    // flags as true, whatever the control still holds.
    return close_open_balance({.definitive = definitive,
                               .up_to_date = !definitive && control_value(form, balances_basis) == up_to_date,
                               .up_to = page.up_to,
                               .each_party = control_value(form, each_party) != 0,
                               .closing_date = page.closing_date,
                               .opening_date = page.opening_date});
}

// ---- Azzeramenti Contabili

void open_zeroing(WindowId window, FormRecord* form)
{
    // No archive is chosen at the start, so a run clears only what the user has picked.
    set_control_value(window, form, zeroed_archives, 0);
}

Result run_zeroing(WindowId, FormRecord* form)
{
    // The control's value is passed on unchanged as the set of ZeroedArchive bits: 0x5 means the
    // ledger accounts and the VAT summaries, and 0 clears no archive. The procedure shows its own
    // failures, so nothing is shown here.
    return zero_progressive_totals(control_value(form, zeroed_archives));
}

// ---- Generazione degli Ammortamenti

constexpr Tag depreciation_options("ELEM");
// These are bits and may be set together: 0x3 asks for both.
constexpr uint32_t with_entries = 0x1, totals_only = 0x2;

// A provisional run changes nothing: its date and its entries are the definitive run's.
void show_depreciation_options(WindowId window, FormRecord* form, Tag)
{
    bool definitive = is_definitive(form);
    // A definitive run offers both options, a provisional one only totals_only.
    enable_buttons(window, form, depreciation_options, definitive ? with_entries | totals_only : totals_only);
    if (FieldGrid* grid = form_grid(window, form, procedure_grid))
        (void)set_grid_field_option(grid, 1, cell_disabled, !definitive);
}

void open_depreciation(WindowId window, FormRecord* form)
{
    set_control_value(window, form, depreciation_options, with_entries | totals_only);
    DepreciationPageBuffer page{};
    // Today's date is only a proposal; it is checked like a typed one before the run.
    page.date = DTGetToday();
    show_grid(form, procedure_grid, page);
    if (FieldGrid* grid = form_grid(window, form, procedure_grid))
        (void)set_grid_field_option(grid, 1, cell_always_check, true);
    // The kind of run decides what is enabled, so this follows the presets and the showing of the
    // grid.
    show_depreciation_options(window, form, procedure_kind);
}

// The entries take this date: it must be one a registration may carry.
Result depreciation_date_refusal(DayNumber date)
{
    // A null date is refused here with its own message, so check_registration_date is asked only
    // about a date that exists. Both the cell's check and the check at "Accetta" come through this
    // function and so cannot disagree.
    return date.is_null() ? msg::date_range_invalid : check_registration_date(date, false);
}

Result check_depreciation_date(FieldGrid*, uint8_t* record, Tag, int32_t operation, Param, int32_t)
{
    // Operations before the final check pass without a verdict, so the date is judged once the
    // cell is finished.
    if (operation < cell_final_check)
        return 0;
    return depreciation_date_refusal(reinterpret_cast<DepreciationPageBuffer*>(record)->date);
}

// A refused date stays typed: "Accetta" checks it again.
Result refused_depreciation_date(FormRecord* form)
{
    DepreciationPageBuffer page{};
    (void)read_grid(form, procedure_grid, page);
    // The kind of run is not looked at: the date is judged for a provisional run as well, when its
    // field is disabled.
    return depreciation_date_refusal(page.date);
}

Result run_depreciation(WindowId, FormRecord* form)
{
    DepreciationPageBuffer page{};
    (void)read_grid(form, procedure_grid, page);
    uint32_t options = control_value(form, depreciation_options);
    bool definitive = is_definitive(form);
    // The entries option may still be set when the run is provisional, so it counts only together
    // with definitive. With both options set (0x3), a provisional run gets post_entries false and
    // totals_only true.
    return generate_depreciation({.definitive = definitive,
                                  .post_entries = definitive && (options & with_entries) != 0,
                                  .totals_only = (options & totals_only) != 0,
                                  .date = page.date});
}

// ---- Eliminazione Schede Pregresse

constexpr Tag old_archive("TIEL");
constexpr int32_t up_to_date_field = 1, year_field = 2;

// The fees go by their certification year, the others up to a date.
void show_old_records_fields(WindowId window, FormRecord* form, Tag)
{
    // The control holds the numeric value of an OldRecords enumerator, so the window's choices and
    // that enumeration must keep the same numbers.
    bool fees = control_value(form, old_archive) == static_cast<uint32_t>(OldRecords::fees);
    if (FieldGrid* grid = form_grid(window, form, procedure_grid)) {
        (void)set_grid_field_option(grid, up_to_date_field, cell_disabled, fees);
        (void)set_grid_field_option(grid, year_field, cell_disabled, !fees);
    }
    // The focus goes to whichever of the two fields has just been left enabled.
    focus_grid_field(window, form, procedure_grid, fees ? year_field : up_to_date_field);
}

void open_old_records(WindowId window, FormRecord* form)
{
    // The archive is set first because the next call reads it to decide which field is open; with
    // deferred_vat that is the date.
    set_control_value(window, form, old_archive, static_cast<uint32_t>(OldRecords::deferred_vat));
    show_old_records_fields(window, form, old_archive);
}

// Ctrl held on "Accetta" deletes the records still tied to an entry too.
Result run_old_records(WindowId, FormRecord* form)
{
    OldRecordsPageBuffer page{};
    (void)read_grid(form, procedure_grid, page);
    // Both the date and the year are passed whichever archive is chosen; the archive value tells
    // which one was open for typing. The Ctrl key is taken from the current event, so it counts as
    // it stood when the run was started.
    Result deleted = delete_old_records({.archive = static_cast<OldRecords>(control_value(form, old_archive)),
                                         .up_to = page.up_to,
                                         .certification_year = page.certification_year,
                                         .force = (app_record().event.modifiers & host::mod_ctrl) != 0});
    // A result that is not a failure becomes a plain 0, so callers see either a failure or 0.
    return failed(deleted) ? deleted : Result{0};
}

// ---- Scollegamento Partite Aperte / IVA Differita

// A range that is not one asks nothing; "No" changes nothing.
Result run_unlinking(FormRecord* form, JournalLinks links, TextKey question)
{
    UnlinkingPageBuffer page{};
    (void)read_grid(form, procedure_grid, page);
    // A range of a single day is accepted, since only a last day earlier than the first is turned
    // away. With 10 March to 9 March the run ends here with 0, before the question.
    if (page.first_day.is_null() || page.last_day.is_null() || page.last_day < page.first_day)
        return 0;
    // Only the answer 0 goes on to the unlinking.
    if (ask_text(procedure_text(question), buttons::no_yes) != 0)
        return 0;
    // No writer is given, so the default stored_put is used.
    Result unlinked = unlink_from_journal(links, page.first_day, page.last_day);
    // unlink_from_journal shows no message of its own, so the failure is told here before it is
    // returned.
    if (failed(unlinked)) {
        show_write_failure(unlinked, Tag("UPAP"), "Nessuna scheda è stata scollegata.");
        return unlinked;
    }
    (void)ask_text(procedure_text(text::unlinked_count, int32_t(unlinked)), buttons::ok);
    // The count has been told to the user and goes no further.
    return 0;
}

Result run_unlink_open_items(WindowId, FormRecord* form)
{
    return run_unlinking(form, JournalLinks::open_items, text::unlink_open_items_question);
}

Result run_unlink_deferred_vat(WindowId, FormRecord* form)
{
    return run_unlinking(form, JournalLinks::deferred_vat, text::unlink_deferred_vat_question);
}

// ---- Partenza Nuovo Esercizio

bool two_years_open()
{
    // This one flag decides the window's title, the dates it shows and which procedure runs, so
    // the three agree as long as they all ask here.
    return company_state().status.flags.has(SystemStatus::Flags::two_years_open);
}

// The year the run creates, or the one it closes.
FiscalYearPageBuffer year_concerned()
{
    // With two years open these are the stored dates of the previous year. Otherwise the new year
    // starts the day after the current one ends: a year ending on 31 December 2024 gives 1 January
    // 2025 as the first day and a last day one year on from that end.
    const Company& company = company_state().company;
    if (two_years_open())
        return {company.previous_year_start, company.previous_year_end};
    return {company.current_year_end.plus_days(1), one_year_on(company.current_year_end)};
}

void open_new_fiscal_year(WindowId window, FormRecord* form)
{
    set_window_title(window,
                     procedure_text(two_years_open() ? text::close_year_title : text::new_year_title));
    FiscalYearPageBuffer page = year_concerned();
    show_grid(form, procedure_grid, page);
    // Both dates are for reading only, as the run does not take them from the grid.
    if (FieldGrid* grid = form_grid(window, form, procedure_grid))
        for (int32_t field : {1, 2})
            (void)set_grid_field_option(grid, field, cell_disabled, true);
}

Result run_new_fiscal_year(WindowId, FormRecord*)
{
    // The flag is read again at the run, so the choice follows the state of the company at that
    // moment and not the title set at opening.
    return two_years_open() ? close_previous_fiscal_year() : create_new_fiscal_year();
}

} // namespace

// Sets up the seven windows and the command for the new fiscal year. has_kind goes with the
// windows whose callbacks ask is_definitive, so a new callback that asks it needs the flag too.
void register_year_end_windows()
{
    add_procedure_window({.tag = Tag("BILC"),
                          .member = 104,
                          .window = window::closing_balance,
                          .has_kind = true,
                          .closes_after_run = true,
                          .run = run_closing_balance,
                          .opened = open_closing_balance,
                          .option_changed = show_closing_options});
    add_procedure_window({.tag = Tag("AZZC"),
                          .member = 105,
                          .window = window::zeroing,
                          .run = run_zeroing,
                          .opened = open_zeroing});
    // The date is guarded twice: check judges the cell in the grid, and refusal reads the page
    // again when the run is asked for.
    add_procedure_window({.tag = Tag("GEAM"),
                          .member = 107,
                          .window = window::depreciation,
                          .has_kind = true,
                          .refusal = refused_depreciation_date,
                          .run = run_depreciation,
                          .opened = open_depreciation,
                          .option_changed = show_depreciation_options,
                          .check = check_depreciation_date});
    add_procedure_window({.tag = Tag("ELSP"),
                          .member = 109,
                          .window = window::old_records,
                          .run = run_old_records,
                          .opened = open_old_records,
                          .option_changed = show_old_records_fields});
    // The two unlinking windows have no opened callback: no range is proposed, and a run without
    // both dates does nothing.
    add_procedure_window({.tag = Tag("UPAP"),
                          .member = 151,
                          .window = window::unlink_open_items,
                          .closes_after_run = true,
                          .run = run_unlink_open_items});
    add_procedure_window({.tag = Tag("UIVD"),
                          .member = 152,
                          .window = window::unlink_deferred_vat,
                          .closes_after_run = true,
                          .run = run_unlink_deferred_vat});
    add_procedure_window({.tag = Tag("XXES"),
                          .member = new_year_member,
                          .window = window::new_fiscal_year,
                          .closes_after_run = true,
                          .grid_shows_only = true,
                          .run = run_new_fiscal_year,
                          .opened = open_new_fiscal_year});
    // Alone on the archive and with every other window closed.
    register_command(Tag("XXES"), CommandGate::needs_right, start_new_fiscal_year_command);
}

} // namespace velto
