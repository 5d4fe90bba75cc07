/*
 * Prints the ledger of the cost centres: for each sub-account its movement rows, grouped by centre
 * in date order, with a running balance and totals by centre and by account. The chart of accounts
 * drives the print, and each account resets the running state, scans its rows and closes its own
 * totals. Nothing is printed for an account until a row inside the period turns up; that first row
 * starts the account's page and opens its centre. Amounts before the period are carried into the
 * centre's opening balance. The page heading is rewritten as rows go by, so a page that continues
 * a ledger can show where it stands.
 */
#include "app/costs/centre_ledgers.h"

#include "app/account_reports/print_options.h"
#include "app/account_reports/report_texts.h"
#include "app/accounts/chart_walk.h"
#include "app/print/print_run.h"
#include "app/shell/company.h"
#include "app/shell/company_settings.h"
#include "app/shell/counters.h"
#include "app/shell/form_controls.h"
#include "app/shell/grid_fields.h"
#include "app/shell/lookups.h"
#include "database/db.h"
#include "records/cost_centre.h"
#include "records/cost_centre_movement.h"
#include "records/cost_centre_movement_row.h"
#include "records/ledger_account.h"
#include "records/record_support.h"
#include "records/system_status.h"
#include "resources/costs/cost_centre_ledgers.h"

#include <optional>

namespace velto {

namespace {

constexpr Tag ledgers_report("PACR");
using Sections = CentreLedgers::sections;
using MasterType = LedgerAccount::MasterType;

// Costs and revenues reach the centres; every account does when the centres follow the accounts' own sign.
bool takes_part(const LedgerAccount& account, MasterType type)
{
    // Account and master cards are passed over here, since the ledgers are kept on sub-accounts.
    return account.level == LedgerAccount::Level::sub_account &&
           (type == MasterType::costs || type == MasterType::revenues ||
            company_state().status.cost_centre_mode.has(SystemStatus::CostCentreMode::custom));
}

// At the company's decimals, so that a zero prints as 0,00.
Amount shown(const Amount& amount)
{
    return amount.with_scale(company_settings().working_amount_decimals(), Rounding::half_up);
}

CentreLedgerTotal total_line(const Amount& total)
{
    return CentreLedgerTotal{shown(total)};
}

class CentreLedgerPrint
{
public:
    CentreLedgerPrint(PrintRun& run, const CentreLedgerOptions& options) : run_(run), options_(options) {}

    Result accounts();
    bool printed_any() const { return printed_any_; }

private:
    Result account(const LedgerAccount& account);
    Result row(const CostCentreMovementRow& row, const CostCentreMovement& movement);
    Result open_centre(const FixedText<16>& centre);
    Result close_account();
    Result new_document();
    void show_in_heading(const FixedText<16>& centre, DayNumber date, const Amount& balance);
    bool in_period(const CostCentreMovementRow& row, const CostCentreMovement& movement) const;

    PrintRun& run_;
    const CentreLedgerOptions& options_;
    int32_t position_ = 0;
    bool printed_any_ = false;     // an account has printed: the next begins a new document
    bool account_printed_ = false; // this account printed a row
    bool first_centre_ = true;     // the document's first centre, which its heading names
    // The centre whose rows are being printed; empty until the account prints its first row.
    std::optional<FixedText<16>> centre_;
    FixedText<16> carried_centre_{}; // whose rows before the period carried_ holds
    // In turn: the balance brought into a centre from before the period, the balance after the
    // latest row, the open centre's total so far, and the sum of the centres already closed.
    Amount carried_, running_, centre_total_, account_total_;
};

// What a continuation page shows of where the ledger stands.
void CentreLedgerPrint::show_in_heading(const FixedText<16>& centre, DayNumber date, const Amount& balance)
{
    run_.edit<CentreLedgersHeading>(Sections::heading, [&](CentreLedgersHeading& heading) {
        heading.cost_centre.assign_cut(centre.view());
        // A null date blanks the text, which is how a heading is cleared when nothing has been
        // carried yet.
        heading.carried_text.assign_cut(
            date.is_null() ? "" : report_text(text::centre_carried) + " " + format_report_date(date));
        heading.carried_balance = balance;
    });
}

Result CentreLedgerPrint::new_document()
{
    TRY(run_.new_page());
    first_centre_ = true;
    return 0;
}

bool CentreLedgerPrint::in_period(const CostCentreMovementRow& row, const CostCentreMovement& movement) const
{
    // Only the upper limit is tested, because rows before the period have been dealt with by the
    // time this is called.
    if (!options_.to.is_null() && options_.to < row.registration_date)
        return false;
    if (options_.journal_only && movement.journal_entry_number == 0)
        return false;
    return business::passes_selections(movement, options_.extra);
}

Result CentreLedgerPrint::open_centre(const FixedText<16>& centre)
{
    // A new centre is what closes the previous one: its total is printed and moved into the
    // account's. The account's first centre has nothing to close.
    if (centre_) {
        if (!run_.print(Sections::centre_total, total_line(centre_total_)))
            return print_stopped;
        account_total_ += centre_total_;
        centre_total_ = Amount();
    }
    // Asks for room for the centre's line, one row and its total together, so that a centre does
    // not begin at the foot of a page with no row under it.
    if (!run_.fits({Sections::centre, Sections::rows, Sections::centre_total})) {
        TRY(new_document());
        show_in_heading(centre, {}, Amount());
    }
    CentreLedgerCentre line{};
    line.cost_centre = centre;
    db::Found<CostCentre> found = find_by_code(CostCentre::by_code, centre.view());
    // A failed read ends the print, while a centre that has no record is printed with its code and
    // no description.
    TRY(found.error);
    if (found)
        line.description.assign_cut(found->description.view());
    line.carried = shown(carried_);
    // The document's first centre is named by the page heading; a data file has none.
    if (first_centre_ && !run_.exports_data())
        show_in_heading(centre, {}, carried_);
    else if (!run_.print(Sections::centre, line))
        return print_stopped;
    first_centre_ = false;
    centre_ = centre;
    // The balance starts from what was carried, which is then cleared so that it is not brought in
    // twice. With 100 carried, rows of 30 and -10 show balances of 130 and 120, and the centre's
    // total is 120.
    running_ = carried_;
    carried_ = Amount();
    return 0;
}

Result CentreLedgerPrint::row(const CostCentreMovementRow& row, const CostCentreMovement& movement)
{
    // A centre that printed nothing in the period keeps what it brought.
    if (row.cost_centre_code != carried_centre_) {
        carried_ = Amount();
        carried_centre_ = row.cost_centre_code;
    }
    if (!options_.from.is_null() && row.registration_date < options_.from) {
        // When only the period is wanted, earlier rows are dropped and the balance starts from
        // zero.
        if (!options_.period_only) {
            carried_ += row.amount;
            show_in_heading(row.cost_centre_code, row.registration_date, carried_);
        }
        return 0;
    }
    if (!in_period(row, movement))
        return 0;
    // The page is changed only now that there is a row to print, so an account with nothing in the
    // period leaves no empty page. The first account printed uses the page already open.
    if (!account_printed_ && printed_any_)
        TRY(new_document());
    account_printed_ = true;
    // Rows arrive grouped by centre, so a different code means the previous centre is finished.
    if (!centre_ || *centre_ != row.cost_centre_code)
        TRY(open_centre(row.cost_centre_code));
    running_ += row.amount;
    CentreLedgerRow line{};
    line.registration_date = row.registration_date;
    line.movement_number = movement.header.id;
    line.causal_code = movement.causal_code;
    line.document_number = movement.document_number;
    line.description = row.description;
    line.amount = row.amount;
    line.balance = shown(running_);
    if (!run_.print(Sections::rows, line))
        return print_stopped;
    // Done after the row is printed, so a page begun by the next row carries the balance up to
    // this one.
    show_in_heading(row.cost_centre_code, row.registration_date, running_);
    // The total follows the balance, and so includes the amount carried from before the period.
    centre_total_ = running_;
    return 0;
}

Result CentreLedgerPrint::close_account()
{
    if (!account_printed_)
        return 0;
    printed_any_ = true;
    // No further centre comes to close the last one, so its total is added here. Two centres
    // ending at 120 and 80 give an account total of 200.
    account_total_ += centre_total_;
    bool printed = run_.print(Sections::centre_total, total_line(centre_total_)) &&
                   run_.print(Sections::account_total, total_line(account_total_));
    return printed ? Result{0} : print_stopped;
}

Result CentreLedgerPrint::account(const LedgerAccount& account)
{
    run_.edit<CentreLedgersHeading>(Sections::heading, [&](CentreLedgersHeading& heading) {
        heading.account_code.assign_cut(account.code.view());
        heading.account_description.assign_cut(account.description.view());
    });
    show_in_heading({}, {}, Amount());
    // Everything kept for the previous account is cleared, including the centre the carried amount
    // belongs to: the same centre may come first in this account, and would inherit the old
    // amount.
    account_printed_ = false;
    centre_.reset();
    carried_centre_ = {};
    carried_ = running_ = centre_total_ = account_total_ = Amount();

    const auto& key =
        CostCentreMovementRow::by_account_code_cost_centre_code_registration_date_master_id_row_number;
    CostCentreMovementRow probe{};
    probe.account_code = account.code;
    probe.cost_centre_code.assign_cut(options_.cost_centre);
    // The key orders rows by account, centre and date, on which both the grouping and the carried
    // amounts rely. The scan has only a starting point, so the loop ends itself at another account
    // or, for a single centre, at another centre.
    auto rows = db::scan<CostCentreMovementRow>(key.number, key_prefix(key, probe, 2));
    for (const CostCentreMovementRow& row : rows.records()) {
        if (row.account_code != account.code)
            break;
        if (options_.one_centre && !options_.cost_centre.empty() &&
            row.cost_centre_code != probe.cost_centre_code)
            break;
        db::Found<CostCentreMovement> movement = db::find_by_id<CostCentreMovement>(row.master_id);
        if (!movement) {
            // One that cannot be read ends the print: its rows would be missing from the totals.
            TRY(movement.error);
            // A row whose movement does not exist is reported and left out of the balance, and the
            // ledger goes on with the next row.
            report_generic_error(db::no_record);
            continue;
        }
        TRY(this->row(row, *movement));
    }
    // Checked before closing, so that totals are not printed from a scan that broke off.
    TRY(rows.error());
    return close_account();
}

Result CentreLedgerPrint::accounts()
{
    return walk_chart(options_.from_account, options_.to_account,
                      [&](const LedgerAccount& account, MasterType type) -> Result {
                          // Every card of the walk advances the run, including those filtered out
                          // just after, because the expected count is that of all ledger accounts.
                          if (!run_.next_row(position_))
                              return print_stopped;
                          if (!takes_part(account, type) ||
                              !business::passes_selections(account, options_.extra))
                              return 0;
                          return this->account(account);
                      });
}

std::string period_of(const CentreLedgerOptions& options)
{
    std::string text;
    if (!options.from.is_null())
        text = report_text(text::centre_from) + " " + format_report_date(options.from) + " ";
    if (!options.to.is_null())
        text += report_text(text::centre_to) + " " + format_report_date(options.to);
    return text;
}

// ---- The window

namespace litem = item::centre_ledgers;

bool one_centre(FormRecord* form)
{
    return control_value(form, litem::qucr) == 2;
}

void ledgers_shown(WindowId window, FormRecord* form)
{
    set_control_value(window, form, litem::qucr, 2);
    // Matches the choice just set; the field would otherwise wait for a change of the control.
    set_grid_field_available(window, form, CentreLedgerPage::cost_centre, true);
}

void ledgers_changed(WindowId window, FormRecord* form, Tag control)
{
    if (control == litem::qucr)
        set_grid_field_available(window, form, CentreLedgerPage::cost_centre, one_centre(form));
}

Result check_dates(FieldGrid* grid, uint8_t* record, Tag, int32_t operation, Param, int32_t)
{
    if (operation != cell_leaving && operation != cell_final_check)
        return 0;
    std::optional<CentreLedgerPageBuffer> page = read_page<CentreLedgerPageBuffer>(cell_page(grid, record));
    if (!page)
        return short_page_refused;
    // A blank end date leaves the period open, so the two dates are compared only when there is
    // one.
    return !page->to_date.is_null() && page->to_date < page->from_date ? msg::date_range_invalid : Result{0};
}

void print_ledgers_from_window(FormRecord* form, const business::SelectionFilter* extra)
{
    CentreLedgerPageBuffer page;
    (void)read_grid(form, litem::fm01, page);
    CentreLedgerOptions options;
    options.one_centre = one_centre(form);
    // The code also sets where the scan of each account starts, so a value left in the unavailable
    // field would leave out the centres that come before it.
    if (options.one_centre)
        options.cost_centre = page.cost_centre.str();
    options.journal_only = control_value(form, litem::qumv) != 0;
    options.period_only = control_value(form, litem::qum1) != 0;
    options.from_account = page.from_code.str();
    options.to_account = page.to_code.str();
    options.from = page.from_date;
    options.to = page.to_date;
    options.extra = extra;
    (void)print_centre_ledgers(options);
}

} // namespace

Result print_centre_ledgers(const CentreLedgerOptions& options)
{
    PrintRun run({.busy = ledgers_report,
                  .report = ledgers_report,
                  .layout = CentreLedgers::id,
                  .count = get_record_count(LedgerAccount::tag)});
    if (!run)
        return run.result();
    // Needed before the walk, because the mode that admits accounts other than costs and revenues
    // is read from this status.
    refresh_local_status();
    (void)run.heading(Sections::heading);
    run.edit<CentreLedgersHeading>(Sections::heading, [&](CentreLedgersHeading& heading) {
        heading.period.assign_cut(period_of(options));
    });
    CentreLedgerPrint print(run, options);
    Result printed = print.accounts();
    // A print that went well but found no row says so with its own section; after a stop or an
    // error only the result is reported.
    if (succeeded(printed) && !print.printed_any())
        (void)run.print(Sections::empty);
    return run.finish_telling(printed);
}

void register_centre_ledgers_window()
{
    // This window also offers extra selections. They reach the print through the options and are
    // applied to both the accounts and the movements.
    register_accounting_print_window({.tag = ledgers_report,
                                      .member = centre_ledgers_member,
                                      .window = window::centre_ledgers,
                                      .extra = true,
                                      .grid_check = check_dates,
                                      .shown = ledgers_shown,
                                      .changed = ledgers_changed,
                                      .run = print_ledgers_from_window});
}

} // namespace velto
