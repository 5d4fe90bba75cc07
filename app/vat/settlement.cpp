/*
 * Works out a period's VAT settlement, prints it and, when it is final and the user agrees, stores
 * it and moves the company's VAT status on. A run passes from the window's options through
 * gathering the registers, spreading takings and pro-rata, and computing the figures, to a record
 * filled from them; printing and storing both read that one result. The company status is shared
 * by these steps: it supplies the credits, progressives and VAT year going in and takes the new
 * balances coming out. The status must therefore be refreshed before the work, and the record
 * filled before the status changes. The books are updated only after a complete print, with the
 * settlement written before the status.
 */
#include "app/vat/settlement.h"

#include "app/account_reports/general_journal.h"
#include "app/account_reports/print_options.h"
#include "app/account_reports/report_texts.h"
#include "app/print/print_run.h"
#include "app/print/register_heading.h"
#include "app/shell/company.h"
#include "app/shell/company_settings.h"
#include "app/shell/counters.h"
#include "app/shell/form_controls.h"
#include "app/shell/lookups.h"
#include "app/shell/message_boxes.h"
#include "app/shell/messages.h"
#include "app/shell/prompts.h"
#include "app/shell/settings.h"
#include "app/vat/register_print.h"
#include "app/vat/settlement_page.h"
#include "app/vat/settlement_sections.h"
#include "app/vat/vat_status.h"
#include "business/amounts.h"
#include "business/charges.h"
#include "database/db.h"
#include "records/deferred_vat.h"
#include "records/deferred_vat_row.h"
#include "records/resale_purchases.h"
#include "records/system_status.h"
#include "records/vat_register_summary.h"
#include "resources/account_reports/ledgers.h"
#include "resources/vat/settlement.h"

#include <algorithm>
#include <cstring>

namespace velto {

namespace {

// One tag serves as the window's tag, the print run's busy and report tags and the journal entry
// of the print, so changing it changes all of these together.
constexpr Tag settlement_command("CALP");
constexpr Tag year_closed_entry("CLAN");
// These contexts go with a failed write into the internal error entry and tell which write it was,
// since ordinary and intra-EU summaries go to the same archive.
constexpr Tag settlement_context("CRLQ"), summary_context("REPI"), eu_summary_context("CEPI"),
    purchases_context("RIIC");
constexpr int32_t settlement_store_failed = -20047;

using Sections = SettlementReport::sections;
using RegisterKind = VatRegister::Kind;

business::CompanySettings settings()
{
    return company_settings();
}

// Sums start from this zero so that they carry the company's working decimals from the first
// addition.
Amount zero()
{
    return Amount(0, settings().working_amount_decimals());
}

// Anything that is not a purchase register counts as sales, so the takings registers, ventilated
// ones included, add to the VAT due.
bool is_sales_register(RegisterKind kind)
{
    return kind != RegisterKind::purchases;
}

// Turns the activity typed from 1 to 4 into an index from 0 to 3. Activity 3 gives 2; a value out
// of range, such as 0 or 7, falls back to index 0, so the company's arrays are not read past their
// end.
int activity_index(const SettlementOptions& options)
{
    return options.activity >= 1 && options.activity <= 4 ? options.activity - 1 : 0;
}

// The year of a settlement: the VAT year in progress or the one after it.
bool in_next_vat_year(DayNumber to)
{
    // A different year is taken as the next one without looking at which it is. This holds because
    // refused_start lets through only the VAT year and the one after: with VAT year 2024, a date
    // in 2025 answers true and one in 2024 false.
    return to.date().year != company_state().status.vat_year;
}

} // namespace

// What is left of the annual credit after both kinds of use: 1000.00 available, 200.00 used for
// taxes and 300.00 used in settlements leave 500.00.
Amount residual_offset_credit()
{
    const SystemStatus& status = company_state().status;
    return working_half(status.vat_offset_credit) - working_half(status.vat_offset_used_for_taxes) -
           working_half(status.vat_offset_used_in_settlements);
}

// The day after the last settlement; the VAT year's first day before any.
DayNumber settlement_from(const SettlementOptions& options)
{
    // Periods follow one another without gap or overlap: a last settlement on 31 March makes the
    // next one start on 1 April.
    if (!options.last_settlement.is_null())
        return DayNumber(options.last_settlement.count() + 1);
    return DayNumber::from_date(1, 1, company_state().status.vat_year).value_or(options.last_settlement);
}

namespace {

// The deferred and cash-accounting VAT of the period, on the side of each register.
void add_deferred(SettlementResult& out, const RegisterVat& reg)
{
    // Adds to whatever the totals already hold, so they must be zeroed before the registers are
    // gone through, as work_out_settlement does.
    bool sales = is_sales_register(reg.record.kind);
    (sales ? out.sales_deferred : out.purchase_deferred) += reg.deferred_registered;
    (sales ? out.sales_deferred_due : out.purchase_deferred_due) += reg.deferred_due;
    (sales ? out.sales_cash : out.purchase_cash) += reg.cash_registered;
    (sales ? out.sales_cash_due : out.purchase_cash_due) += reg.cash_due;
}

// The deductible part of a purchase register under its activity's pro-rata: 999 deducts nothing.
Amount after_pro_rata(const Percent& pro_rata, const Amount& vat)
{
    // A zero percentage means that no pro-rata applies and the whole VAT is deducted; it does not
    // mean that nothing is deductible.
    if (pro_rata.is_zero())
        return vat;
    // 999.00 is a marker and has to be caught before the calculation, which would otherwise take
    // it as a real percentage and give 9.99 times the VAT. An ordinary value goes through: 60% of
    // 100.00 deducts 60.00.
    if (pro_rata == Percent(99900, 2))
        return zero();
    return business::compute_percent_of_amount(settings(), pro_rata, vat);
}

// Looks for the register's activity among the company's four codes. A register with no code, or
// with one the company does not have, keeps the activity passed in, which for the caller is that
// of the register before it.
int activity_of_register(const RegisterVat& reg, int current)
{
    const Company& company = company_state().company;
    for (int i = 0; i < 4; ++i)
        if (!reg.record.activity_code.empty() && company.activity_codes[i] == reg.record.activity_code)
            return i;
    return current;
}

// Gathers what settle_period needs from three places: the sums of the registers, the deferred and
// cash totals in the result, and the balances in the company status. The registers must already
// have their ventilation and pro-rata applied, since their VAT is summed here as it stands.
business::SettlementInput settlement_input(const SettlementOptions& options, const SettlementResult& out)
{
    const SystemStatus& status = company_state().status;
    business::SettlementInput in{};
    in.sales_taxable = in.sales_eu_taxable = in.purchase_taxable = in.purchase_eu_taxable = zero();
    in.vat_due = in.vat_deducted = in.split_payment_vat = zero();
    // The intra-EU taxable is counted twice on purpose: inside the total taxable and again on its
    // own. A register with 800.00 ordinary and 200.00 intra-EU gives 1000.00 and 200.00.
    for (const RegisterVat& reg : out.period.registers) {
        bool sales = is_sales_register(reg.record.kind);
        (sales ? in.sales_taxable : in.purchase_taxable) += reg.taxable + reg.eu_taxable;
        (sales ? in.sales_eu_taxable : in.purchase_eu_taxable) += reg.eu_taxable;
        (sales ? in.vat_due : in.vat_deducted) += reg.vat;
        if (sales)
            in.split_payment_vat += reg.split_payment_vat;
    }
    // VAT registered in the period but not yet due is taken out, and VAT that falls due now is put
    // in. With 1000.00 on the registers, 200.00 of it deferred and 50.00 falling due, the VAT due
    // is 850.00. The deductible side below works in the same way.
    in.vat_due =
        in.vat_due - out.sales_deferred - out.sales_cash + out.sales_deferred_due + out.sales_cash_due;
    in.vat_deducted = in.vat_deducted - out.purchase_deferred - out.purchase_cash +
                      out.purchase_deferred_due + out.purchase_cash_due;
    in.first_period = business::get_vat_period(options.to, company_state().company.vat_periodicity ==
                                                               Company::VatPeriodicity::monthly)
                          .first_period;
    in.keep_decimals = options.keep_decimals;
    in.deduct_advance = options.deduct_advance;
    in.credit_used_for_taxes = options.credit_used;
    in.period_credit = working_half(status.vat_period_credit);
    in.december_advance = working_half(status.vat_december_advance);
    in.quarterly_interest = status.vat_quarterly_interest;
    in.minimum_payment = working_half(status.vat_minimum_payment);
    in.offset_credit = working_half(status.vat_offset_credit);
    in.offset_used_for_taxes = working_half(status.vat_offset_used_for_taxes);
    in.offset_used_in_settlements = working_half(status.vat_offset_used_in_settlements);
    return in;
}

// Copies the figures into the record that is both printed and stored. It reads the status as it
// was before this settlement, so it has to run before move_status_on.
void fill_record(const SettlementOptions& options, SettlementResult& out)
{
    const SystemStatus& status = company_state().status;
    const business::SettlementFigures& f = out.figures;
    VatSettlement& r = out.record;
    r = VatSettlement{};
    r.description = options.description;
    r.from_date = settlement_from(options);
    r.to_date = options.to;
    r.vat_year = static_cast<int16_t>(options.to.date().year);
    // The next number in the progressive of the settlement's own year: after 3 settlements this
    // one is 4. move_status_on chooses the progressive by the same year test and raises it by one,
    // so the two must change together.
    r.period_number =
        static_cast<int16_t>((in_next_vat_year(options.to) ? status.next_year_vat_settlement_progressive
                                                           : status.vat_settlement_progressive) +
                             1);
    r.vat_payable = f.vat_due;
    r.split_payment_vat = f.split_payment_vat;
    r.vat_deducted = f.vat_deducted;
    r.vat_debit = f.vat_debit;
    r.vat_credit = f.vat_credit;
    r.credit_used_for_other_taxes = f.credit_used_for_taxes;
    r.previous_period_debit = f.previous_debit;
    r.previous_period_credit = f.previous_credit;
    r.previous_year_credit = f.previous_year_credit;
    r.total_vat_due = f.total_due;
    r.total_vat_credit = f.total_credit;
    r.interest = f.interest;
    r.advance_paid = f.advance_paid;
    r.amount_to_pay = f.to_pay;
    // The annual credit fields stay at their defaults when there is no annual credit and none was
    // used; the printed block tests them again to decide whether to show the credit section.
    if (!working_half(status.vat_offset_credit).is_zero() || !options.credit_used.is_zero()) {
        r.annual_credit_available = working_half(status.vat_offset_credit);
        // The status does not yet hold the credit used in this settlement, so it is added here:
        // 200.00 used before and 50.00 now give 250.00, the value move_status_on will leave in the
        // status.
        r.annual_credit_used_for_taxes = working_half(status.vat_offset_used_for_taxes) + options.credit_used;
        r.annual_credit_used_in_settlements = f.offset_used_in_settlements;
    }
    r.sales_deferred_vat = out.sales_deferred;
    r.sales_deferred_vat_due = out.sales_deferred_due;
    r.purchases_deferred_vat = out.purchase_deferred;
    r.purchases_deferred_vat_due = out.purchase_deferred_due;
    r.sales_cash_vat = out.sales_cash;
    r.sales_cash_vat_due = out.sales_cash_due;
    r.purchases_cash_vat = out.purchase_cash;
    r.purchases_cash_vat_due = out.purchase_cash_due;
    // Ventilated VAT of the earlier settlements only; this period's is kept apart in the result,
    // and the print adds the two.
    r.earlier_ventilated_vat = working_half(status.ventilated_vat);
}

// The settlement from the progressives takes its deferred VAT from the
// deferred-VAT archive, as the status fields it reads when final are kept,
// and not from the journal's rows by regime.
Result deferred_from_archive(const PeriodRequest& request, SettlementResult& out)
{
    DeferredArchiveVat archive;
    TRY(deferred_archive_vat(request.from, request.to, archive));
    // The registers' own deferred and cash amounts are cleared because add_deferred will still go
    // through them later: left in place, they would be added on top of the archive's totals.
    for (RegisterVat& reg : out.period.registers)
        reg.deferred_registered = reg.deferred_due = reg.cash_registered = reg.cash_due = zero();
    out.sales_deferred = archive.sales_registered;
    out.sales_deferred_due = archive.sales_due;
    out.purchase_deferred = archive.purchase_registered;
    out.purchase_deferred_due = archive.purchase_due;
    return 0;
}

} // namespace

// Gathers and computes without storing anything, so it serves provisional and final settlements
// alike. A failure in gathering or in the deferred archive returns at once, before the figures and
// the record are filled.
Result work_out_settlement(const SettlementOptions& options, SettlementResult& out,
                           const std::function<bool(int32_t)>& step)
{
    // The credits, progressives and VAT year used below come from the local copy of the status,
    // which another workstation may have made out of date.
    refresh_local_status();
    const Company& company = company_state().company;
    PeriodRequest request{.from = settlement_from(options), .to = options.to, .step = step};
    CalendarDate cutoff = options.to.date();
    // The cutoff is the same day a year earlier. A 29 February has no such day, so 365 days are
    // counted back instead: 29 February 2024 gives 1 March 2023. A settlement from the
    // progressives sets no cutoff here.
    if (!options.from_progressives)
        request.twelve_month_cutoff = DayNumber::from_date(cutoff.day, cutoff.month, cutoff.year - 1)
                                          .value_or(DayNumber(options.to.count() - 365));
    request.takings_after_printed = options.from_progressives;
    if (options.one_activity)
        request.activity = std::string(company.activity_codes[activity_index(options)].view());
    TRY(gather_period_vat(request, out.period));

    // These totals are later added to register by register, so a result used before must not bring
    // its old amounts along. The zeroing comes before the archive step, which assigns its own
    // totals and would lose them if the order were reversed.
    Amount z = zero();
    for (Amount* amount :
         {&out.sales_deferred, &out.sales_deferred_due, &out.purchase_deferred, &out.purchase_deferred_due,
          &out.sales_cash, &out.sales_cash_due, &out.purchase_cash, &out.purchase_cash_due})
        *amount = z;
    if (options.from_progressives)
        TRY(deferred_from_archive(request, out));
    finish_settlement(options, out);
    return 0;
}

// Turns the registers as gathered into the registers as settled, changing them in place. Running
// it twice on the same result would add the deferred totals again and apply the pro-rata to VAT
// already reduced.
void spread_takings_and_pro_rata(const SettlementOptions& options, SettlementResult& out)
{
    const Company& company = company_state().company;
    out.ventilated_vat = zero();
    // The takings of a ventilation register become the VAT of the rates they are spread over.
    out.ventilation =
        business::ventilate_takings(settings(), out.period.purchases, out.period.takings_to_ventilate);
    for (RegisterVat& reg : out.period.registers) {
        if (reg.record.kind != RegisterKind::ventilated_takings)
            continue;
        // The VAT is taken out of the takings, which include it, so taxable and VAT together still
        // make the same total: 122.00 of takings with 22.00 of VAT become 100.00 taxable and 22.00
        // VAT.
        reg.vat = out.ventilation.vat;
        reg.taxable -= out.ventilation.vat;
        out.ventilated_vat += out.ventilation.vat;
    }
    // Sorting by activity and then by code brings the registers of one activity together. The
    // activity carried from register to register below and the activity headings in the print both
    // depend on this order.
    std::stable_sort(out.period.registers.begin(), out.period.registers.end(),
                     [](const RegisterVat& a, const RegisterVat& b) {
                         return std::pair(a.record.activity_code.stored(), a.record.code.stored()) <
                                std::pair(b.record.activity_code.stored(), b.record.code.stored());
                     });
    int activity = activity_index(options);
    for (RegisterVat& reg : out.period.registers) {
        // The activity chosen in the options is the starting value; from then on a register
        // without a known activity takes that of the one sorted before it.
        activity = activity_of_register(reg, activity);
        add_deferred(out, reg);
        // Pro-rata reduces purchase VAT only, and not in a settlement from the progressives. The
        // print repeats this condition before its pro-rata line.
        if (reg.record.kind == RegisterKind::purchases && !options.from_progressives)
            reg.vat = after_pro_rata(company.pro_rata_percents[activity], reg.vat);
    }
}

// The three steps depend on one another in this order: the first changes the registers, the second
// sums them into figures, and the third copies those figures into the record. Call it once for
// each gathering of the registers.
void finish_settlement(const SettlementOptions& options, SettlementResult& out)
{
    spread_takings_and_pro_rata(options, out);
    out.figures = business::settle_period(settings(), settlement_input(options, out));
    fill_record(options, out);
}

namespace {

std::string period_text(const SettlementOptions& options)
{
    return report_text(text::from_date_word) + " " + format_report_date(settlement_from(options)) + " " +
           report_text(text::to_date_word) + " " + format_report_date(options.to);
}

// Prints the pages of one settlement into a run that is already open. It holds references to the
// run, the options and the result, so these must outlive it; the register is a pointer because a
// settlement printed on its own sheets has none.
class SettlementPrint
{
public:
    SettlementPrint(PrintRun& run, const SettlementOptions& options, const SettlementResult& result,
                    const VatRegister* printed_on)
        : run_(run), options_(options), result_(result), printed_on_(printed_on)
    {}

    // The heading is set up first, since the sections after it may start a new page. The sections
    // then print in this order, and the first one to fail ends the print.
    bool print()
    {
        fill_heading();
        return ventilation() && twelve_month_list() && registers() && deferred_lines() && block();
    }

private:
    bool detail(std::string_view text, const Amount& amount)
    {
        return print_detail_line<Sections>(run_, text, amount);
    }

    // On a register, its own heading when the settings ask for it.
    void fill_heading()
    {
        if (printed_on_ && prints_register_headings())
            return fill_register_heading();
        // The summaries' pages before it may have had a heading of their own.
        (void)RPSetJobBands(run_.job(), static_cast<int32_t>(Sections::heading.value), -1);
        (void)run_.heading(Sections::heading);
        run_.edit<SettlementReportHeading>(Sections::heading, [&](SettlementReportHeading& heading) {
            heading.title.assign_cut(options_.description.view());
            heading.period.assign_cut(period_text(options_));
            heading.kind_text.assign_cut(
                options_.final_settlement ? "" : report_text(text::provisional_settlement));
        });
    }

    bool ventilation()
    {
        // Nothing to spread, nothing to show.
        if (result_.period.takings_to_ventilate.is_zero())
            return true;
        // The total shown runs from the start of the year: 120.00 ventilated in earlier
        // settlements and 30.00 in this one print as 150.00.
        return print_ventilation<Sections>(run_, result_.ventilation,
                                           result_.ventilation.vat + result_.record.earlier_ventilated_vat);
    }

    // The cash-accounting documents a year old, which fall due now whether collected or not.
    bool twelve_month_list()
    {
        if (!result_.period.twelve_month_due)
            return true;
        for (const RegisterVat& reg : result_.period.registers)
            if (!twelve_month_register(reg))
                return false;
        return true;
    }
    // Lists one register's documents, reading the archive again for each register so that they
    // come out grouped with a heading and a total of their own.
    bool twelve_month_register(const RegisterVat& reg)
    {
        CalendarDate to = options_.to.date();
        DayNumber cutoff = DayNumber::from_date(to.day, to.month, to.year - 1).value_or(options_.to);
        Amount total = zero();
        bool first = true;
        Result read =
            db::each<DeferredVat>(DeferredVat::by_vat_date.number, [&](const DeferredVat& doc) -> Result {
                // The documents are read in order of VAT date, so the first one past the cutoff
                // ends the scan. With a settlement to 31 March 2024, a document of 31 March 2023
                // is still listed and one of 1 April 2023 stops the reading.
                if (doc.vat_date > cutoff)
                    return db::end_of_scan;
                // A document with no balance left has nothing more to fall due, so it is passed
                // over along with other kinds and other registers.
                if (doc.kind != DeferredVat::Kind::cash_accounting || doc.balance.euro.is_zero() ||
                    doc.vat_register_code != reg.record.code)
                    return 0;
                TwelveMonthDocument line{};
                line.party_code.assign_cut(doc.party_code.view());
                line.document_number = doc.document_number;
                line.document_date = doc.document_date;
                line.vat_date = doc.vat_date;
                line.balance = working_half(doc.balance);
                line.due_date = one_year_after(doc.vat_date);
                line.register_code.assign_cut(reg.record.code.view());
                line.register_text.assign_cut(reg.record.description.view());
                // The heading waits for the first document found, so a register without any prints
                // nothing. The comma puts that document's data into the heading section before it
                // is printed, which gives the heading its register code and text.
                if (first && (run_.put(Sections::twelve_month_heading, line),
                              !run_.print(Sections::twelve_month_heading)))
                    return print_stopped;
                first = false;
                if (!run_.print(Sections::twelve_month_line, line))
                    return print_stopped;
                total += line.balance;
                return 0;
            });
        // A stopped print also comes back as a failure of the scan, but it is not an error of the
        // archive, so it ends the list without a message.
        if (failed(read)) {
            if (read != print_stopped)
                report_generic_error(read);
            return false;
        }
        if (first)
            return true;
        SettlementDetailLine footer{};
        footer.text.assign_cut(report_text(text::twelve_month_total));
        footer.amount = total;
        return run_.print(Sections::twelve_month_footer, footer);
    }

    bool registers()
    {
        const Company& company = company_state().company;
        bool headings = options_.one_activity || company.several_activities == YesNo::yes;
        std::string activity;
        for (const RegisterVat& reg : result_.period.registers) {
            // Headings rely on the sorted registers: one is printed when the activity code
            // changes. The comparison starts from an empty code, so registers without an activity
            // come first without a heading.
            if (headings && reg.record.activity_code.str() != activity) {
                activity = reg.record.activity_code.str();
                if (!activity_headings(activity))
                    return false;
            }
            // A register without VAT gets no line, though its activity heading may already be out.
            // A purchase register under pro-rata 999 is one of these, its VAT having been brought
            // to zero.
            if (reg.vat.is_zero())
                continue;
            if (!print_register_line<Sections>(run_, reg))
                return false;
            if (reg.record.kind == RegisterKind::purchases && !options_.from_progressives &&
                !pro_rata_line(reg))
                return false;
        }
        return true;
    }
    // Prints the heading of the company activity with this code and remembers its index for the
    // pro-rata lines that follow. A code the company does not have prints nothing and is not a
    // failure.
    bool activity_headings(const std::string& code)
    {
        const Company& company = company_state().company;
        for (int i = 0; i < 4; ++i) {
            if (company.activity_codes[i].str() != code)
                continue;
            SettlementActivityLine line{};
            line.code = company.activity_codes[i];
            line.description = company.activity_descriptions[i];
            current_activity_ = i;
            if (!run_.print(Sections::activity, line))
                return false;
        }
        return true;
    }
    bool pro_rata_line(const RegisterVat& reg)
    {
        const Percent& pro_rata = company_state().company.pro_rata_percents[current_activity_];
        if (pro_rata.is_zero())
            return true;
        // The amount is the VAT after pro-rata, already reduced in the result, so nothing is
        // computed again here: 100.00 at 60% shows 60.00.
        return detail(report_text(text::pro_rata_text) + " " + pro_rata.text() + "%", reg.vat);
    }

    bool deferred_lines()
    {
        const SettlementResult& r = result_;
        struct Line
        {
            TextKey text;
            const Amount& amount;
        };
        // The lines print in the order of this table, and those at zero are left out. The amounts
        // are references into the result, which outlives the table.
        const Line lines[] = {{text::sales_deferred_text, r.sales_deferred},
                              {text::sales_deferred_due_text, r.sales_deferred_due},
                              {text::purchase_deferred_text, r.purchase_deferred},
                              {text::purchase_deferred_due_text, r.purchase_deferred_due},
                              {text::sales_cash_text, r.sales_cash},
                              {text::sales_cash_due_text, r.sales_cash_due},
                              {text::purchase_cash_text, r.purchase_cash},
                              {text::purchase_cash_due_text, r.purchase_cash_due}};
        for (const Line& line : lines)
            if (!line.amount.is_zero() && !detail(report_text(line.text), line.amount))
                return false;
        return true;
    }

    std::string period_name() const
    {
        business::VatPeriod period = business::get_vat_period(
            options_.to, company_state().company.vat_periodicity == Company::VatPeriodicity::monthly);
        std::string year = std::to_string(options_.to.date().year);
        // A month in the answer decides the wording: a monthly company settling to 31 March 2024
        // gets "3/2024" after the word for month, a quarterly one "1/2024" after the word for
        // quarter.
        if (period.month)
            return report_text(text::month_word) + " " + std::to_string(*period.month) + "/" + year;
        return report_text(text::quarter_word) + " " + std::to_string(period.quarter.value_or(0)) + "/" +
               year;
    }

    bool block()
    {
        const business::SettlementFigures& f = result_.figures;
        SettlementBlock b{};
        b.period_text.assign_cut(period_name());
        b.sales_taxable = f.sales_taxable;
        b.sales_eu_taxable = f.sales_eu_taxable;
        b.purchase_taxable = f.purchase_taxable;
        b.purchase_eu_taxable = f.purchase_eu_taxable;
        b.vat_due_with_split = f.vat_due_with_split;
        b.split_payment_vat = f.split_payment_vat;
        b.vat_due = f.vat_due;
        b.vat_deducted = f.vat_deducted;
        b.vat_debit = f.vat_debit;
        b.vat_credit = f.vat_credit;
        b.credit_used_for_taxes = f.credit_used_for_taxes;
        b.previous_debit = f.previous_debit;
        b.previous_credit = f.previous_credit;
        b.previous_year_credit = f.previous_year_credit;
        b.advance_paid = f.advance_paid;
        b.total_due = f.total_due;
        b.total_credit = f.total_credit;
        b.interest = f.interest;
        b.to_pay = f.to_pay;
        b.paid = f.paid;
        if (!run_.print(Sections::block, b))
            return false;
        const VatSettlement& r = result_.record;
        // The same test on the credit that fill_record makes, so the section appears just when the
        // record's credit fields were filled.
        if (r.annual_credit_available.is_zero() && options_.credit_used.is_zero())
            return true;
        // The credit used for taxes already includes this settlement's, so it must not be taken
        // off again: 1000.00 available, 250.00 used for taxes and 300.00 in settlements leave
        // 450.00.
        SettlementOffsetCredit credit{.available = r.annual_credit_available,
                                      .used_for_taxes = r.annual_credit_used_for_taxes,
                                      .used_in_settlements = r.annual_credit_used_in_settlements,
                                      .remaining = r.annual_credit_available -
                                                   r.annual_credit_used_for_taxes -
                                                   r.annual_credit_used_in_settlements};
        return run_.print(Sections::offset_credit, credit);
    }

    // Needs a register to print on; fill_heading has made sure of it before coming here.
    void fill_register_heading()
    {
        (void)RPSetJobBands(run_.job(), static_cast<int32_t>(Sections::register_heading.value), -1);
        SettlementSummaryHeading heading{};
        fill_register_page_heading(heading, report_text(text::settlement_title), *printed_on_,
                                   settlement_from(options_), options_.to, options_.final_settlement);
        heading.description = options_.description;
        // Must follow the filling of the page heading, which writes a text of its own into this
        // field.
        heading.kind_text.assign_cut(options_.final_settlement ? ""
                                                               : report_text(text::provisional_settlement));
        run_.put(Sections::register_heading, heading);
    }

    PrintRun& run_;
    const SettlementOptions& options_;
    const SettlementResult& result_;
    const VatRegister* printed_on_;
    // Index from 0 to 3 of the last activity heading printed, shared between activity_headings,
    // which sets it, and pro_rata_line, which reads its percentage.
    int current_activity_ = 0;
};

} // namespace

// The wide sheets have the same sections under the same tags.
static_assert(WideSettlementReport::sections::heading == Sections::heading &&
              WideSettlementReport::sections::register_line == Sections::register_line &&
              WideSettlementReport::sections::activity == Sections::activity &&
              WideSettlementReport::sections::detail == Sections::detail &&
              WideSettlementReport::sections::block == Sections::block &&
              WideSettlementReport::sections::offset_credit == Sections::offset_credit &&
              WideSettlementReport::sections::ventilation_heading == Sections::ventilation_heading &&
              WideSettlementReport::sections::ventilation_line == Sections::ventilation_line &&
              WideSettlementReport::sections::ventilation_footer == Sections::ventilation_footer &&
              WideSettlementReport::sections::twelve_month_heading == Sections::twelve_month_heading &&
              WideSettlementReport::sections::twelve_month_line == Sections::twelve_month_line &&
              WideSettlementReport::sections::twelve_month_footer == Sections::twelve_month_footer &&
              WideSettlementReport::sections::register_heading == Sections::register_heading &&
              WideSettlementReport::sections::summary_register_heading ==
                  Sections::summary_register_heading &&
              WideSettlementReport::sections::summary_page_heading == Sections::summary_page_heading &&
              WideSettlementReport::sections::summary_register == Sections::summary_register &&
              WideSettlementReport::sections::summary_row == Sections::summary_row &&
              WideSettlementReport::sections::summary_footer == Sections::summary_footer);
// The heading is written through SettlementReportHeading whichever layout is in use, so both must
// have the same size. The check does not cover the order of the fields, which has to be kept alike
// by hand.
static_assert(sizeof(WideSettlementReportHeading) == sizeof(SettlementReportHeading));

int32_t register_settlement_layout()
{
    using Options = ProgramConfig::FiscalPrintOptions;
    return program_config().fiscal_print_options.has(Options::portrait_fiscal_prints)
               ? SettlementReport::id
               : WideSettlementReport::id;
}

// Prints into the caller's run and leaves it open: finishing the run, and deciding whether the
// print counts as complete, stay with the caller. Without a register the settlement uses its own
// heading.
bool print_settlement_pages(PrintRun& run, const SettlementOptions& options, const SettlementResult& result,
                            const VatRegister* printed_on)
{
    return SettlementPrint(run, options, result, printed_on).print();
}

namespace {

// What the status keeps of a final settlement, applied to the status as the server holds it now.
void move_status_on(SystemStatus& status, const SettlementOptions& options, const SettlementResult& result)
{
    const business::SettlementFigures& f = result.figures;
    bool next_year = in_next_vat_year(options.to);
    // The credit carried replaces the old one, because the settlement has already taken the old
    // one into account. It has to be set before the closing of the year below, which reads it.
    working_half(status.vat_period_credit) = f.carried_credit;
    working_half(status.vat_offset_used_for_taxes) += options.credit_used;
    // Assigned and not added, unlike the credit used for taxes above: this figure started from the
    // status's own total when the settlement was computed, while credit_used is the amount of this
    // settlement alone.
    working_half(status.vat_offset_used_in_settlements) = f.offset_used_in_settlements;
    working_half(next_year ? status.next_year_ventilated_takings : status.ventilated_takings) +=
        result.period.takings_to_ventilate;
    working_half(status.takings_to_ventilate) = zero();
    working_half(status.ventilated_vat) += result.ventilated_vat;
    status.last_vat_settlement_date = options.to;
    for (AmountPair* period : {&status.sales_deferred_vat_registered, &status.sales_deferred_vat_due,
                               &status.purchase_deferred_vat_registered, &status.purchase_deferred_vat_due})
        working_half(*period) = zero();
    // Only the difference stays pending: 200.00 registered and 50.00 falling due raise the pending
    // VAT by 150.00. When more falls due than is registered, the pending VAT goes down.
    working_half(next_year ? status.next_year_sales_deferred_vat_pending
                           : status.sales_deferred_vat_pending) +=
        result.sales_deferred - result.sales_deferred_due;
    working_half(next_year ? status.next_year_purchase_deferred_vat_pending
                           : status.purchase_deferred_vat_pending) +=
        result.purchase_deferred - result.purchase_deferred_due;
    ++(next_year ? status.next_year_vat_settlement_progressive : status.vat_settlement_progressive);
    // Closing the year comes last because it hands on balances that the lines above have just
    // updated.
    if (!closes_vat_year(options.to, status))
        return;
    working_half(status.next_year_vat_annual_credit) = working_half(status.vat_period_credit);
    // The year's final credit becomes the new annual credit, and both uses restart from zero: a
    // closing credit of 800.00 makes residual_offset_credit answer 800.00.
    working_half(status.vat_offset_credit) = working_half(status.next_year_vat_annual_credit);
    working_half(status.vat_offset_used_for_taxes) = zero();
    working_half(status.vat_offset_used_in_settlements) = zero();
    working_half(status.ventilated_vat) = zero();
    status.next_year_sales_deferred_vat_pending = status.sales_deferred_vat_pending;
    status.next_year_purchase_deferred_vat_pending = status.purchase_deferred_vat_pending;
}

// A summary of the settlement: new for an ordinary code, the same record for an intra-EU one.
Result write_summary(VatRegisterSummary& summary, int32_t id, Tag context)
{
    // An id of 0 adds a new record, another id rewrites that one. The failure is logged with its
    // context and also returned, so that the caller can give up the transaction.
    Result written = db::put(summary, id);
    if (failed(written))
        (void)VDXAdd_Internal_Err(VatRegisterSummary::tag, written, 0, context.text().c_str());
    return written;
}

VatRegisterSummary summary_of(int32_t settlement, int16_t year, const VatCodeKey& key)
{
    VatRegisterSummary summary{};
    summary.settlement_number = settlement;
    summary.vat_year = year;
    summary.vat_register_code.assign_cut(key.first);
    summary.vat_code.assign_cut(key.second);
    return summary;
}

// The period's summaries by register and VAT code and its purchases for
// resale, in the caller's transaction; the first failure ends them, a VAT code
// that does not read among them.
Result store_summaries(int32_t settlement, int16_t year, const SettlementResult& result)
{
    VatCodes codes;
    // The ordinary totals must be written first: they are added as new records without a search,
    // and the intra-EU loop then looks for them to add its own amounts.
    for (const auto& [key, totals] : result.period.ordinary) {
        VatRegisterSummary s = summary_of(settlement, year, key);
        working_half(s.taxable) = totals.taxable;
        working_half(s.vat) = totals.vat;
        working_half(s.non_deductible_vat) = totals.non_deductible;
        working_half(s.deferred_vat) = totals.deferred_vat;
        working_half(s.cash_accounting_vat) = totals.cash_accounting_vat;
        working_half(s.reverse_charge_taxable) = totals.reverse_charge_taxable;
        working_half(s.reverse_charge_self_invoice_taxable) = totals.reverse_charge_causal_taxable;
        working_half(s.split_payment_taxable) = totals.split_payment_taxable;
        working_half(s.split_payment_vat) = totals.split_payment_vat;
        if (codes.out_of_scope(key.second))
            s.out_of_scope_taxable = s.taxable;
        // out_of_scope answers only yes or no, so a VAT code that could not be read shows up here.
        // Checking before the write keeps a summary with a wrong out-of-scope amount from being
        // stored.
        TRY(codes.error());
        TRY(write_summary(s, 0, summary_context));
    }
    for (const auto& [key, totals] : result.period.intra_eu) {
        VatRegisterSummary probe = summary_of(settlement, year, key);
        // Looks up settlement, register and VAT code, the first three parts of the key. A code
        // with both ordinary and intra-EU entries thus ends in one record, and a code with
        // intra-EU entries alone starts from the empty probe with id 0.
        auto stored = db::find<VatRegisterSummary>(
            VatRegisterSummary::by_settlement_number_vat_register_code_vat_code.number,
            key_prefix(VatRegisterSummary::by_settlement_number_vat_register_code_vat_code, probe, 3));
        TRY(stored.error);
        VatRegisterSummary s = stored ? *stored : probe;
        int32_t id = stored ? stored->header.id : 0;
        // The total taxable takes both intra-EU parts, which are also kept separately: 1000.00
        // ordinary, 200.00 intra-EU and 50.00 self-invoiced give 1250.00, 200.00 and 50.00.
        working_half(s.taxable) += totals.taxable + totals.eu_self_invoice_taxable;
        working_half(s.intra_eu_taxable) += totals.taxable;
        working_half(s.eu_self_invoice_taxable) += totals.eu_self_invoice_taxable;
        working_half(s.vat) += totals.vat;
        working_half(s.non_deductible_vat) += totals.non_deductible;
        // Copied after the additions, so that for an out-of-scope code it covers the ordinary and
        // the intra-EU taxable together.
        if (codes.out_of_scope(key.second))
            s.out_of_scope_taxable = s.taxable;
        TRY(codes.error());
        TRY(write_summary(s, id, eu_summary_context));
    }
    for (const business::ResalePurchase& purchase : result.period.purchases) {
        ResalePurchases record{};
        record.vat_code.assign_cut(purchase.vat_code);
        record.settlement_number = settlement;
        record.vat_year = year;
        working_half(record.taxable) = purchase.period_amount;
        if (Result written = db::put(record, 0); failed(written)) {
            (void)VDXAdd_Internal_Err(ResalePurchases::tag, written, 0, purchases_context.text().c_str());
            return written;
        }
    }
    return 0;
}

// Cash-accounting VAT a year old falls due: each such document gets its
// ">12 MESI" row for what was left, and is left with nothing.
void close_twelve_month_documents(const SettlementOptions& options)
{
    CalendarDate to = options.to.date();
    DayNumber cutoff = DayNumber::from_date(to.day, to.month, to.year - 1).value_or(options.to);
    // The ids are collected first and the documents changed afterwards, so the scan does not run
    // over records that are being rewritten.
    std::vector<int32_t> due;
    Result read = db::each<DeferredVat>(DeferredVat::by_vat_date.number, [&](const DeferredVat& doc) {
        if (doc.vat_date > cutoff)
            return false;
        if (doc.kind == DeferredVat::Kind::cash_accounting && !doc.balance.euro.is_zero())
            due.push_back(doc.header.id);
        return true;
    });
    if (failed(read)) {
        report_generic_error(read);
        return;
    }
    for (int32_t id : due) {
        db::FoundCard<DeferredVat, DeferredVatRow> stored = db::read_card<DeferredVat, DeferredVatRow>(id);
        // A document that cannot be read is reported and the others still go on. A missing record
        // comes without an error of its own, so it is reported as no_record.
        if (!stored.card) {
            report_generic_error(failed(stored.error) ? stored.error : Result{db::no_record});
            continue;
        }
        auto& card = *stored.card;
        DeferredVatRow row{};
        row.payable_date = one_year_after(card.master.vat_date);
        row.document_date = options.to;
        row.document_number.assign_cut(">12 MESI");
        row.causal_code = company_state().fixed.twelve_month_causal_code;
        // The row takes the balance before the master is cleared below; in the other order it
        // would record zero. Row and master are then saved together with the card, and the zero
        // balance keeps the document out of later runs.
        row.vat = card.master.balance;
        card.rows.push_back(row);
        card.master.balance = AmountPair{};
        if (Result written = db::update_card(card, id); failed(written))
            report_generic_error(written);
    }
}

// The settlement's number; 0 for a company that keeps no settlements, whose
// period moves on all the same.
Result add_settlement(const VatSettlement& record)
{
    if (!company_has_archive(VatSettlement::tag))
        return 0;
    db::CardOf<VatSettlement> card{.master = record};
    // The card is checked before it is added, and a failure of either step is logged and returned
    // the same way. On success the answer is the new settlement's number, which the summaries are
    // stored under.
    Result check = db::check_card(card, db::CheckFor::new_card);
    Result settlement = failed(check) ? check : db::add_card(card);
    if (failed(settlement))
        (void)VDXAdd_Internal_Err(VatSettlement::tag, settlement, settlement_store_failed,
                                  settlement_context.text().c_str());
    return settlement;
}

} // namespace

Result store_settlement(const SettlementOptions& options, SettlementResult& result)
{
    // The settlement first: without it the period must stay open to be settled again.
    Result settlement = add_settlement(result.record);
    if (failed(settlement))
        return settlement;
    // Found out inside the update, from the status the server holds and before move_status_on
    // changes it, then kept for the message and the journal entry at the end.
    bool year_closed = false;
    TRY(update_status([&](SystemStatus& status) {
        year_closed = closes_vat_year(options.to, status);
        move_status_on(status, options, result);
    }));
    // Summaries that could not all be written are none, and the failure is the answer.
    Result summaries = 0;
    // Summaries are stored under the settlement's number, so a company that keeps no settlements,
    // with number 0, has none. The transaction ends with this block and is not held open while the
    // year-end message waits for the user.
    if (succeeded(settlement) && settlement > 0) {
        db::Transaction transaction;
        summaries = store_summaries(settlement, result.record.vat_year, result);
        if (succeeded(summaries))
            summaries = transaction.commit();
    }
    if (result.period.twelve_month_due)
        close_twelve_month_documents(options);
    if (year_closed) {
        (void)run_message_box(report_text(text::vat_year_closed), 0, buttons::go_on);
        (void)VDXAdd2Journal(year_closed_entry, 0, options.to.count(), 0, 0, nullptr);
    }
    return summaries;
}

namespace {

bool wants_final_update(const SettlementOptions& options, const SettlementResult& result, bool printed,
                        bool to_paper)
{
    // A provisional settlement or an incomplete print ends here without a question, so the books
    // cannot move on from pages that did not all come out.
    if (!options.final_settlement || !printed)
        return false;
    // The rows written for documents a year old need this causal code. Its absence is caught here,
    // before anything is stored, because the settlement and the status are written ahead of those
    // rows.
    if (result.period.twelve_month_due && company_state().fixed.twelve_month_causal_code.empty()) {
        (void)show_numbered_message(msg::twelve_month_causal_missing);
        return false;
    }
    return is_final_update_allowed(!to_paper) &&
           ask_text(report_text(text::settlement_update), buttons::no_yes) == 0;
}

Result refused_start(const SettlementOptions& options)
{
    refresh_local_status();
    int year = options.to.date().year;
    int vat_year = company_state().status.vat_year;
    // With VAT year 2024, dates in 2024 and 2025 are accepted and those in 2023 or 2026 refused.
    // The status keeps balances for these two years only, and in_next_vat_year depends on this
    // limit.
    if (year != vat_year && year != vat_year + 1)
        return msg::settlement_outside_vat_year;
    // The status holds one set of credits and progressives for the whole company, so a single
    // activity can be settled provisionally but cannot move them on.
    if (options.final_settlement && options.one_activity)
        return msg::final_settlement_one_activity;
    return 0;
}

} // namespace

Result run_vat_settlement(const SettlementOptions& options)
{
    if (Result refused = refused_start(options); failed(refused)) {
        (void)show_numbered_message(refused);
        return refused;
    }
    SettlementResult result;
    // Declared outside the block because they are needed after the print run has closed: the
    // question about the update and the storing come once the run object is gone.
    bool printed = false, stopped = false, to_paper = false;
    {
        PrintRun run({.busy = settlement_command,
                      .report = settlement_command,
                      .layout = SettlementReport::id,
                      .count = get_record_count(VatRegister::tag)});
        if (!run)
            return run.result();
        to_paper = run.updates_books();
        // Called as the gathering advances: it moves the progress on and answers false when the
        // user has asked to stop.
        Result worked = work_out_settlement(options, result, [&](int32_t position) {
            run.step(position);
            return !run.stop_asked();
        });
        // A stop asked by the user is not an error and gets no message; it still leaves the print
        // incomplete.
        if (failed(worked) && worked != print_stopped)
            report_generic_error(worked);
        bool whole = succeeded(worked) && print_settlement_pages(run, options, result);
        // The run is finished even when the pages failed. The print counts as complete only if the
        // pages, the finish and the run itself all went through.
        Result finished = run.finish();
        stopped = !whole || failed(finished) || run.stopped();
        printed = !stopped;
    }
    bool updated = wants_final_update(options, result, printed, to_paper);
    Result stored = updated ? store_settlement(options, result) : Result{0};
    if (failed(stored))
        report_generic_error(stored);
    // The journal gets its entry for provisional and stopped prints too; the update is marked as
    // done only if it was both wanted and stored without failure.
    journal_print(settlement_command, updated && succeeded(stored), settlement_from(options).count(),
                  options.to.count(), stopped);
    return stored;
}

namespace {

namespace form_items = item::vat_settlement;

SettlementOptions options_of(FormRecord* form)
{
    SettlementPageBuffer page{};
    (void)read_grid(form, form_items::fm01, page);
    // The choices of activity and of print type are compared as whole values, while the two check
    // boxes are tested by their bit. The option to settle from the progressives is not set here
    // and keeps its default.
    return {.one_activity = control_value(form, form_items::qatt) == form_items::solo_bit,
            .keep_decimals = (control_value(form, form_items::arro) & form_items::arro_bit) != 0,
            .final_settlement = control_value(form, form_items::tist) == form_items::defi_bit,
            .deduct_advance = (control_value(form, form_items::elem) & form_items::elem_bit) != 0,
            .description = page.description,
            .last_settlement = page.last_settlement,
            .to = page.to_date,
            .activity = page.activity,
            .credit_used = page.credit_used};
}

// The period starts the day after the last settlement; its end must come after that.
Result check_page(FieldGrid* grid, uint8_t* record, Tag, int32_t operation, Param, int32_t)
{
    return check_settlement_page<SettlementPageBuffer>(cell_page(grid, record), operation, true,
                                                       [](SettlementPageBuffer& page) { page.activity = 1; });
}

void settlement_shown(WindowId window, FormRecord* form)
{
    // Opens on all activities, provisional and with decimals kept. The activity field is locked to
    // match the first choice, as settlement_changed would leave it.
    set_control_value(window, form, form_items::qatt, form_items::tutt_bit);
    set_control_value(window, form, form_items::tist, form_items::prov_bit);
    set_control_value(window, form, form_items::arro, form_items::arro_bit);
    set_grid_field_available(window, form, SettlementPage::activity, false);
}

// One activity is settled alone and without the December advance.
void settlement_changed(WindowId window, FormRecord* form, Tag control)
{
    if (control != form_items::qatt)
        return;
    bool one_activity = control_value(form, form_items::qatt) == form_items::solo_bit;
    set_grid_field_available(window, form, SettlementPage::activity, one_activity);
    enable_item(window, form, form_items::elem, !one_activity);
}

// After a final settlement the window is ready for the next period.
void settle_from_window(FormRecord* form, const business::SelectionFilter*)
{
    // The options are kept from before the run, because the page is read again afterwards and its
    // last settlement compared with the date just asked for.
    SettlementOptions options = options_of(form);
    (void)run_vat_settlement(options);
    SettlementPageBuffer page{};
    (void)read_grid(form, form_items::fm01, page);
    propose_settlement_status(page);
    // The last settlement equals the end date only if the status has moved on, since an end date
    // must come after the settlement before it. A provisional, refused or stopped run returns here
    // and leaves the user's date in the window.
    if (page.last_settlement != options.to)
        return;
    page.to_date = DayNumber{};
    show_grid(form, form_items::fm01, page);
}

} // namespace

void register_vat_settlement_window()
{
    register_accounting_print_window({.tag = settlement_command,
                                      .member = vat_settlement_member,
                                      .window = window::vat_settlement,
                                      .grid_check = check_page,
                                      .caret_field = SettlementPage::to_date,
                                      .shown = settlement_shown,
                                      .changed = settlement_changed,
                                      .run = settle_from_window});
}

} // namespace velto
