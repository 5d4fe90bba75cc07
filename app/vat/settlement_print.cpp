/*
 * Prints a settlement that is already stored. The stored record and its register summaries supply
 * the figures, so a reprint repeats what was settled instead of working it out again. The window
 * hands the chosen settlement to print_stored_settlement, which locks it, rebuilds a
 * SettlementResult, prints the summaries, the settlement pages or both on a register's numbering,
 * and then may mark the print as final. Marking comes last because it needs the last page reached
 * and proof that the print ran to its end on paper. The minimum payment and the VAT year come from
 * the shared company status, which is therefore refreshed first.
 */
#include "app/vat/settlement_print.h"

#include "app/account_reports/general_journal.h"
#include "app/account_reports/print_options.h"
#include "app/account_reports/report_texts.h"
#include "app/print/print_run.h"
#include "app/print/register_heading.h"
#include "app/shell/company.h"
#include "app/shell/company_settings.h"
#include "app/shell/counters.h"
#include "app/shell/form_controls.h"
#include "app/shell/grid_fields.h"
#include "app/shell/lookups.h"
#include "app/shell/message_boxes.h"
#include "app/shell/messages.h"
#include "app/shell/prompts.h"
#include "app/shell/settings.h"
#include "app/vat/register_print.h"
#include "database/db.h"
#include "platform/dates/dates.h"
#include "records/vat_register_summary.h"
#include "resources/account_reports/ledgers.h"
#include "resources/vat/settlement.h"
#include "resources/vat/settlement_print.h"
#include "resources/vat/vat_registers.h"

#include <cstdio>
#include <optional>

namespace velto {

namespace {

// Identifies the command throughout: the print run's busy and report tags, the print journal, the
// context of a failed read and the window's registration.
constexpr Tag print_command("STLP");
constexpr Tag marking_context("PULQ");

using Sections = SettlementReport::sections;
using RegisterKind = VatRegister::Kind;

// A zero with the company's working decimals, used as the start of sums and wherever an amount is
// absent.
Amount zero()
{
    return Amount(0, company_settings().working_amount_decimals());
}

// Records a failure with its table and context and lets a success pass in silence. It neither
// shows a message nor changes the result, so the caller still has to return it.
void reported(Result result, Tag tag, Tag context)
{
    if (failed(result))
        (void)VDXAdd_Internal_Err(tag, result, 0, context.text().c_str());
}

// Appends the settlement's summaries to `out` without clearing it. The scan starts at the
// settlement number, the key's first part, and the rows of one settlement lie together in that
// key, so the first row of another one ends the loop. The scan's error is returned after the loop
// so that a failed read isn't taken for the end of the rows.
Result read_summaries(int32_t settlement, std::vector<VatRegisterSummary>& out)
{
    const auto& key = VatRegisterSummary::by_settlement_number_vat_register_code_vat_code;
    VatRegisterSummary probe{};
    probe.settlement_number = settlement;
    std::vector<unsigned char> from = key_prefix(key, probe, 1);
    auto rows = db::scan<VatRegisterSummary>(key.number, from);
    for (const VatRegisterSummary& s : rows.records()) {
        if (s.settlement_number != settlement)
            break;
        out.push_back(s);
    }
    return rows.error();
}

// A register's VAT from the summaries of its VAT codes; the intra-EU,
// self-invoice and out-of-scope amounts are not ordinary taxable amounts.
RegisterVat register_from_summaries(const VatRegister& reg, const std::vector<VatRegisterSummary>& summaries,
                                    std::optional<Amount>& takings)
{
    RegisterSummaries sums(reg);
    for (const VatRegisterSummary& s : summaries) {
        if (s.vat_register_code != reg.code)
            continue;
        // The first takings row of a ventilation register holds the takings to spread.
        if (reg.kind == RegisterKind::ventilated_takings && !takings)
            takings = working_half(s.taxable);
        sums.add(s);
    }
    return sums.sum();
}

// The options the shared printing and spreading code expects, made from a stored record. Since a
// period begins the day after the last settlement, that date is the start less one day: a period
// from 1 February gives 31 January. The credit used is zero here because figures_of takes the real
// one from the record.
SettlementOptions options_of(const VatSettlement& stored)
{
    return {.final_settlement = true,
            .description = stored.description,
            .last_settlement = DayNumber(stored.from_date.count() - 1),
            .to = stored.to_date,
            .credit_used = zero()};
}

// The figures as the settlement stored them; only the operations' totals come from its registers.
business::SettlementFigures figures_of(const VatSettlement& r, const std::vector<RegisterVat>& registers)
{
    business::SettlementFigures f{};
    Amount z = zero();
    f.sales_taxable = f.sales_eu_taxable = f.purchase_taxable = f.purchase_eu_taxable = z;
    for (const RegisterVat& reg : registers) {
        // Every kind other than purchases counts as sales. The intra-EU amount enters the general
        // total and is also kept apart: a register with 100 taxable and 20 intra-EU adds 120 to
        // the first and 20 to the second.
        bool purchases = reg.record.kind == RegisterKind::purchases;
        (purchases ? f.purchase_taxable : f.sales_taxable) += reg.taxable + reg.eu_taxable;
        (purchases ? f.purchase_eu_taxable : f.sales_eu_taxable) += reg.eu_taxable;
    }
    f.vat_due = r.vat_payable;
    f.split_payment_vat = r.split_payment_vat;
    f.vat_due_with_split = r.vat_payable + r.split_payment_vat;
    f.vat_deducted = r.vat_deducted;
    f.vat_debit = r.vat_debit;
    f.vat_credit = r.vat_credit;
    f.credit_used_for_taxes = r.credit_used_for_other_taxes;
    f.previous_debit = r.previous_period_debit;
    f.previous_credit = r.previous_period_credit;
    f.previous_year_credit = r.previous_year_credit;
    f.total_due = r.total_vat_due;
    f.total_credit = r.total_vat_credit;
    f.interest = r.interest;
    f.advance_paid = r.advance_paid;
    // The amount to pay is kept even when nothing is paid. With a minimum of 25, an amount of 20
    // leaves 20 to pay and zero paid, while exactly 25 is paid in full.
    f.to_pay = r.amount_to_pay;
    // Below today's minimum nothing is paid, though the record keeps the amount.
    f.paid = r.amount_to_pay < working_half(company_state().status.vat_minimum_payment) ? z : r.amount_to_pay;
    return f;
}

} // namespace

// Fills `out` from storage in a fixed order: registers, takings and resale purchases first, then
// the spreading that works on them, and last the figures, which total the finished registers.
// `out` is emptied at the start, and after a failure it is only partly filled and must not be
// printed. The company status should be fresh, as figures_of reads the minimum payment from it.
Result rebuild_stored_settlement(const VatSettlement& stored, int32_t settlement, SettlementResult& out)
{
    out = SettlementResult{};
    out.record = stored;
    std::vector<VatRegisterSummary> summaries;
    TRY(read_summaries(settlement, summaries));
    // Shared by all the registers of the loop, so only the first takings row found in the whole
    // settlement counts. It stays empty when no ventilation register has a row, and the takings
    // are then zero.
    std::optional<Amount> takings;
    auto registers = db::scan<VatRegister>(VatRegister::by_code.number);
    for (const VatRegister& reg : registers.records())
        out.period.registers.push_back(register_from_summaries(reg, summaries, takings));
    TRY(registers.error());
    out.period.takings_to_ventilate = takings.value_or(zero());
    VatCodes codes;
    TRY(stored_resale_purchases(out.period.purchases, stored.vat_year, codes, settlement));
    TRY(codes.error());
    spread_takings_and_pro_rata(options_of(stored), out);
    out.sales_deferred = stored.sales_deferred_vat;
    out.sales_deferred_due = stored.sales_deferred_vat_due;
    out.purchase_deferred = stored.purchases_deferred_vat;
    out.purchase_deferred_due = stored.purchases_deferred_vat_due;
    out.sales_cash = stored.sales_cash_vat;
    out.sales_cash_due = stored.sales_cash_vat_due;
    out.purchase_cash = stored.purchases_cash_vat;
    out.purchase_cash_due = stored.purchases_cash_vat_due;
    out.figures = figures_of(stored, out.period.registers);
    return 0;
}

// Reads the record again, so that only the flag and the date change in what is stored now. Marking
// a second time replaces the earlier date. It takes no lock itself; print_stored_settlement holds
// one around the call.
Result mark_settlement_printed(int32_t settlement, DayNumber today)
{
    db::Found<VatSettlement> stored = db::find_by_id<VatSettlement>(settlement);
    // No record and a failed read both arrive here; the first carries no error of its own and
    // becomes no_record, so the caller never sees success.
    if (!stored) {
        Result missing = failed(stored.error) ? stored.error : Result{db::no_record};
        reported(missing, VatSettlement::tag, marking_context);
        return missing;
    }
    VatSettlement record = *stored;
    record.flags.set(VatSettlement::Flags::final_print);
    record.final_print_date = today;
    Result written = db::put(record, settlement);
    reported(written, VatSettlement::tag, marking_context);
    return written;
}

namespace {

// The settlement stays locked from its read to the end of the command.
class SettlementLock
{
public:
    explicit SettlementLock(int32_t settlement)
        : settlement_(settlement), result_(VDXLock(VatSettlement::tag, settlement))
    {}
    ~SettlementLock()
    {
        // Only a lock that was obtained is given back; after a refusal the lock belongs to someone
        // else.
        if (succeeded(result_))
            (void)VDXUnlock(VatSettlement::tag, settlement_);
    }
    // A copy would unlock the same settlement a second time, while the original still counts on
    // it.
    SettlementLock(const SettlementLock&) = delete;
    SettlementLock& operator=(const SettlementLock&) = delete;
    Result result() const { return result_; }

private:
    int32_t settlement_;
    Result result_;
};

// The stored summaries of each register, one page heading over them all.
class SummaryPages
{
public:
    // Keeps references only, so the run, the settlement and the register must outlive the object.
    SummaryPages(PrintRun& run, const VatSettlement& stored, const VatRegister& printed_on)
        : run_(run), stored_(stored), printed_on_(printed_on)
    {}

    bool print(int32_t settlement, bool final_print)
    {
        Tag heading =
            prints_register_headings() ? Sections::summary_register_heading : Sections::summary_page_heading;
        (void)RPSetJobBands(run_.job(), static_cast<int32_t>(heading.value), -1);
        // The heading's data must be in place before the first row is printed, because the page
        // bands draw on it.
        fill_heading(final_print);
        std::vector<VatRegisterSummary> summaries;
        if (Result read = read_summaries(settlement, summaries); failed(read)) {
            report_generic_error(read);
            return false;
        }
        int32_t position = 0;
        // print_stopped is the way out of the walk when a line can't be printed. It is told apart
        // from a read error below: both make the result false, but only the read error is shown to
        // the user.
        Result read = db::each<VatRegister>(VatRegister::by_code.number, [&](const VatRegister& reg) {
            run_.step(++position);
            return register_part(reg, summaries) ? Result{0} : print_stopped;
        });
        if (failed(read) && read != print_stopped)
            report_generic_error(read);
        return succeeded(read);
    }

private:
    void fill_heading(bool final_print)
    {
        SettlementSummaryHeading heading{};
        fill_register_page_heading(heading, report_text(text::register_summaries), printed_on_,
                                   stored_.from_date, stored_.to_date, final_print);
        heading.description = stored_.description;
        // Both heading sections get the data, whichever of the two was chosen as the page band.
        run_.put(Sections::summary_register_heading, heading);
        run_.put(Sections::summary_page_heading, heading);
    }

    // Prints the title, the rows and the total of one register. A register without summaries still
    // gets its title and a total of zeros.
    bool register_part(const VatRegister& reg, const std::vector<VatRegisterSummary>& summaries)
    {
        SettlementRegisterLine title{};
        title.code.assign_cut(reg.code.view());
        title.description.assign_cut(reg.description.view());
        if (!run_.print(Sections::summary_register, title))
            return false;
        Amount z = zero();
        SettlementSummaryLine total{.taxable = z, .vat = z, .non_deductible = z, .deferred = z};
        for (const VatRegisterSummary& s : summaries) {
            if (s.vat_register_code != reg.code)
                continue;
            SettlementSummaryLine line{};
            line.vat_code.assign_cut(s.vat_code.view());
            line.taxable = working_half(s.taxable);
            line.vat = working_half(s.vat);
            line.non_deductible = working_half(s.non_deductible_vat);
            line.deferred = working_half(s.deferred_vat);
            // The total adds the amounts already converted for the row, so it agrees with the
            // printed column.
            total.taxable += line.taxable;
            total.vat += line.vat;
            total.non_deductible += line.non_deductible;
            total.deferred += line.deferred;
            if (!run_.print(Sections::summary_row, line))
                return false;
        }
        return run_.print(Sections::summary_footer, total);
    }

    PrintRun& run_;
    const VatSettlement& stored_;
    const VatRegister& printed_on_;
};

// Starts out as stopped, so a run that never opens can't lead to a final mark.
struct PrintOutcome
{
    bool stopped = true;
    bool to_paper = false;
    int32_t last_page = 0;
};

// Prints the requested parts in one run, summaries first, with pages numbered on from the
// register's last printed one: after page 12 the run starts at 13, and three pages leave 15 as the
// last page. The run is finished even when a part was cut short, and any failure on the way counts
// as stopped.
PrintOutcome print_pages(const StoredSettlementPrint& request, const VatSettlement& stored,
                         const SettlementResult& result, const VatRegister& reg)
{
    PrintOutcome outcome;
    PrintRun run({.busy = print_command,
                  .report = print_command,
                  .layout = register_settlement_layout(),
                  .count = get_record_count(VatRegister::tag)});
    if (!run)
        return outcome;
    outcome.to_paper = run.updates_books();
    (void)RPSetPageNumber(run.job(), reg.last_printed_page + 1);
    bool whole = true;
    if (request.summaries)
        whole = SummaryPages(run, stored, reg).print(request.settlement, request.final_print);
    if (whole && request.figures) {
        // The settlement begins a page of its own.
        if (request.summaries)
            whole = succeeded(run.new_page()) && !run.stopped();
        whole = whole && print_settlement_pages(run, options_of(stored), result, &reg);
    }
    // Taken before the run is finished, while the job still stands at its last page.
    outcome.last_page = run.job().page_number;
    Result finished = run.finish();
    outcome.stopped = !whole || failed(finished) || run.stopped();
    return outcome;
}

// A settlement already marked and printed again whole asks nothing.
bool wants_final_mark(const StoredSettlementPrint& request, const VatSettlement& stored,
                      const PrintOutcome& outcome)
{
    // A provisional, stopped or disallowed print never reaches the question, so it can't change
    // the books.
    if (!request.final_print || outcome.stopped || !is_final_update_allowed(!outcome.to_paper))
        return false;
    // Without the figures the question is still asked for a marked settlement, because the
    // register's last page has yet to be noted.
    if (request.figures && stored.flags.has(VatSettlement::Flags::final_print))
        return false;
    return ask_text(report_text(text::settlement_print_update), buttons::no_yes) == 0;
}

Result mark_printed(const StoredSettlementPrint& request, const VatRegister& reg, int32_t last_page)
{
    // Nothing of the status changes here: it is read afresh, and written by no one but its owners.
    refresh_local_status();
    // The register's last page goes first; if it can't be written, the settlement stays unmarked.
    TRY(note_settlement_last_page(reg.header.id, last_page));
    // Summaries alone advance the register's page number but don't make the settlement printed as
    // final.
    if (request.figures)
        TRY(mark_settlement_printed(request.settlement, DTGetToday()));
    return 0;
}

} // namespace

// The result tells of the preparation and the marking, not of the printing: a print that was
// stopped returns 0 and is visible only in the journal.
Result print_stored_settlement(const StoredSettlementPrint& request)
{
    std::optional<VatRegister> reg = register_to_print(request.register_number);
    if (!reg)
        return -1;
    refresh_local_status();
    db::Found<VatSettlement> stored = db::find_by_id<VatSettlement>(request.settlement);
    if (!stored) {
        Result missing = failed(stored.error) ? stored.error : Result{db::no_record};
        reported(missing, VatSettlement::tag, print_command);
        report_generic_error(missing);
        return missing;
    }
    // Held until the function returns, and so through the printing, the question to the user and
    // the marking.
    SettlementLock lock(request.settlement);
    if (failed(lock.result())) {
        (void)show_numbered_message(msg::record_in_use);
        return msg::record_in_use;
    }
    SettlementResult result;
    if (Result rebuilt = rebuild_stored_settlement(*stored, request.settlement, result); failed(rebuilt)) {
        report_generic_error(rebuilt);
        return rebuilt;
    }
    PrintOutcome outcome = print_pages(request, *stored, result, *reg);
    bool marking = wants_final_mark(request, *stored, outcome);
    Result marked = marking ? mark_printed(request, *reg, outcome.last_page) : Result{0};
    if (failed(marked))
        report_generic_error(marked);
    // Written for stopped prints too. It counts as final only if the marking was both wanted and
    // successful.
    journal_print(print_command, marking && succeeded(marked), stored->from_date.count(),
                  stored->to_date.count(), outcome.stopped);
    return marked;
}

namespace {

namespace form_items = item::settlement_print;

// "  1 Gennaio  2026 - 01  dal 01/01/2026 al 31/01/2026", and whether it was printed as final.
std::string entry_text(const VatSettlement& s)
{
    char head[64];
    std::snprintf(head, sizeof head, " %3d  %-30s  %04d - %02d  ", s.header.id, s.description.str().c_str(),
                  s.vat_year, s.period_number);
    std::string text = head + report_text(text::from_date_word) + " " + format_report_date(s.from_date) +
                       " " + report_text(text::to_date_word) + " " + format_report_date(s.to_date);
    if (s.flags.has(VatSettlement::Flags::final_print))
        text += "  " + report_text(text::printed_mark);
    return text;
}

// The settlements of the VAT year in progress; the first not yet printed as final is chosen.
PrintListEntries settlements_of_year()
{
    refresh_local_status();
    int16_t year = company_state().status.vat_year;
    VatSettlement probe{};
    probe.vat_year = year;
    std::vector<unsigned char> from = key_prefix(VatSettlement::by_vat_year_period_number, probe, 1);
    PrintListEntries out;
    Result read = db::each<VatSettlement>(
        VatSettlement::by_vat_year_period_number.number, from, [&](const VatSettlement& s) {
            // The key is ordered by year first, so the first settlement of another year ends the
            // list.
            if (s.vat_year != year)
                return false;
            out.entries.push_back({s.header.id, entry_text(s)});
            // Rows count from 1, and the entry has just been added, so the list's size is its row:
            // with periods 1 and 2 marked and 3 not, the row is 3. It stays 0 when all are marked.
            if (out.first_row == 0 && !s.flags.has(VatSettlement::Flags::final_print))
                out.first_row = static_cast<int>(out.entries.size());
            return true;
        });
    if (failed(read))
        report_read_failure(read, VatSettlement::tag);
    return out;
}

void show_settlement(WindowId, FormRecord* form, const PrintListEntry& entry)
{
    db::Found<VatSettlement> stored = db::find_by_id<VatSettlement>(entry.key);
    if (!stored) {
        if (failed(stored.error))
            report_read_failure(stored.error, VatSettlement::tag);
        return;
    }
    // The page is read first so that the register number already typed survives when the
    // description and dates are replaced.
    SettlementPrintPageBuffer page{};
    (void)read_grid(form, form_items::fm01, page);
    page.description = stored->description;
    page.from_date = stored->from_date;
    page.to_date = stored->to_date;
    show_grid(form, form_items::fm01, page);
}

Result check_page(FieldGrid* grid, uint8_t* record, Tag, int32_t operation, Param, int32_t)
{
    RecordImage image = cell_page(grid, record);
    // A fresh page proposes register 1.
    if (operation == cell_record_changed)
        return edit_page<SettlementPrintPageBuffer>(
            image, [](SettlementPrintPageBuffer& page) { page.register_number = 1; });
    if (operation != cell_leaving && operation != cell_final_check)
        return 0;
    std::optional<SettlementPrintPageBuffer> page = read_page<SettlementPrintPageBuffer>(image);
    if (!page)
        return short_page_refused;
    // The dates come from the settlement chosen in the list, so an empty end date means that none
    // has been shown yet.
    return page->to_date.is_null() ? msg::date_range_invalid : Result{0};
}

void window_shown(WindowId window, FormRecord* form)
{
    // The window opens on both parts and a provisional print, so a final one has to be chosen
    // deliberately.
    set_control_value(window, form, form_items::cosa, form_items::comp_bit);
    set_control_value(window, form, form_items::tist, form_items::prov_bit);
    // Only a register's own heading names the register the settlement is printed on.
    set_grid_field_available(window, form, SettlementPrintPage::register_number, prints_register_headings());
}

void print_from_window(FormRecord* form, const business::SelectionFilter*)
{
    std::optional<PrintListEntry> chosen = chosen_list_entry(form);
    if (!chosen)
        return;
    SettlementPrintPageBuffer page{};
    (void)read_grid(form, form_items::fm01, page);
    // Each of the two single choices removes the other part: pros_bit drops the summaries,
    // riep_bit drops the figures, and any other value prints both. A register number of zero or
    // less falls back to 1.
    uint32_t parts = control_value(form, form_items::cosa);
    (void)print_stored_settlement(
        {.settlement = chosen->key,
         .summaries = parts != form_items::pros_bit,
         .figures = parts != form_items::riep_bit,
         .final_print = control_value(form, form_items::tist) == form_items::defi_bit,
         .register_number = page.register_number > 0 ? page.register_number : 1});
}

} // namespace

// Ties the functions above to the window: the list loads the year's settlements, choosing one
// fills the page, the page check guards the dates, and the run prints the chosen entry.
void register_settlement_print_window()
{
    register_accounting_print_window(
        {.tag = print_command,
         .member = settlement_print_member,
         .window = window::settlement_print,
         .grid_check = check_page,
         .caret_field = SettlementPrintPage::register_number,
         .shown = window_shown,
         .list = {.item = form_items::qliq, .load = settlements_of_year, .chosen = show_settlement},
         .run = print_from_window});
}

} // namespace velto
