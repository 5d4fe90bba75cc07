/*
 * Prints either the open deferred-VAT documents of a date range or a year's summary, as the
 * window's controls choose. Both reports load the documents in VAT-date order through
 * documents_from, keep one side at a time by the kind of the document's causal, and take amounts
 * in the working currency through working_half. The situation derives the collected VAT from the
 * stored balance, while the summary reads each document's card and adds up the collection rows
 * dated in the year. Sales are printed first, and purchases follow only when the sales side went
 * through.
 */
#include "app/vat/deferred_vat_situation.h"

#include "app/account_reports/print_options.h"
#include "app/account_reports/report_texts.h"
#include "app/print/print_run.h"
#include "app/shell/company.h"
#include "app/shell/company_settings.h"
#include "app/shell/counters.h"
#include "app/shell/form_controls.h"
#include "app/shell/grid_fields.h"
#include "app/shell/lookups.h"
#include "app/shell/messages.h"
#include "app/vat/period_vat.h"
#include "business/amounts.h"
#include "business/codes.h"
#include "business/exact.h"
#include "database/db.h"
#include "records/deferred_vat_row.h"
#include "resources/account_reports/ledgers.h"
#include "resources/vat/deferred_vat_situation.h"

namespace velto {

namespace {

constexpr Tag situation_command("SIVD"), summary_command("SIAD");
constexpr int purchase_class = 0; // the causal kinds of purchases

// Zero at the company's working decimals. The totals and collected sums below start from it rather
// than from a default Amount.
Amount zero()
{
    return Amount(0, company_settings().working_amount_decimals());
}

// 1 when the document's causal is of the side, 0 when not (a causal not in
// the table is of neither), or the failed read.
Result of_side(const DeferredVat& doc, bool sales)
{
    Result kind = get_tbcc_kind(doc.causal_code.view());
    // A kind of 0 or less goes back as it is, so the caller tests for failure first and then for
    // 0. Classifying it would turn a failed read into a side.
    if (kind <= 0)
        return kind;
    bool purchases = business::classify_tbcc_kind(kind) == purchase_class;
    // True when exactly one of the two holds: a purchase causal gives 1 with sales false and 0
    // with sales true, any other class the reverse.
    return sales != purchases;
}

// The two kinds are switched on independently. Whatever is not cash accounting answers to the
// deferred switch.
bool of_kinds(const DeferredVat& doc, const DeferredKinds& kinds)
{
    return doc.kind == DeferredVat::Kind::cash_accounting ? kinds.cash_accounting : kinds.deferred;
}

// Adds to `out` without clearing it, in the order of the VAT-date key, which
// open_deferred_documents relies on to stop early. There is no upper bound here: each caller
// applies its own.
Result documents_from(DayNumber from, std::vector<DeferredVat>& out)
{
    return db::each<DeferredVat>(DeferredVat::by_vat_date.number, [&](const DeferredVat& doc) {
        if (doc.vat_date >= from)
            out.push_back(doc);
    });
}

} // namespace

// Returns 0 or the failed read. On failure `out` may already hold some lines, so a caller must not
// print it.
Result open_deferred_documents(const SituationRequest& request, bool sales, std::vector<SituationLine>& out)
{
    std::vector<DeferredVat> documents;
    TRY(documents_from(request.from, documents));
    for (const DeferredVat& doc : documents) {
        // The documents come by VAT date, so the first one past the end closes the list. The end
        // date itself is included.
        if (!request.to.is_null() && doc.vat_date > request.to)
            break;
        // These tests need nothing but the document, so they run before of_side, which looks the
        // causal up.
        if (doc.balance.euro.is_zero() || !passes_selections(doc, request.extra) ||
            !of_kinds(doc, request.kinds))
            continue;
        Result side = of_side(doc, sales);
        // A failed lookup ends the whole list instead of dropping one document, which would leave
        // the totals short without notice.
        TRY(side);
        if (side == 0)
            continue;
        // What is no longer in the balance has been collected: with VAT 220.00 and a balance of
        // 120.00 the line carries 100.00.
        out.push_back({doc, working_half(doc.vat) - working_half(doc.balance)});
    }
    return 0;
}

namespace {

// Prints one side per call of side(). It keeps references to the run and the request, so both must
// outlive it, as they do in print_deferred_vat_situation.
class SituationPrint
{
public:
    SituationPrint(PrintRun& run, const SituationRequest& request) : run_(run), request_(request) {}

    // Gives false when the documents can't be read or a section can't be printed, and the caller
    // then leaves out the other side. The heading is rewritten at each call because it names the
    // side.
    bool side(bool sales)
    {
        using Sections = DeferredVatSituation::sections;
        (void)run_.heading(Sections::heading);
        run_.edit<DeferredVatSituationHeading>(Sections::heading, [&](DeferredVatSituationHeading& h) {
            h.side_text.assign_cut("IVA " + report_text(sales ? text::sales_side : text::purchases_side));
            std::string period = report_text(text::from_date_word) + " " + format_report_date(request_.from);
            if (!request_.to.is_null())
                period += " " + report_text(text::to_date_word) + " " + format_report_date(request_.to);
            h.period.assign_cut(period);
        });
        DeferredVatTotals totals{};
        totals.kind_text.assign_cut(
            report_text(request_.kinds.deferred ? text::deferred_kind_text : text::cash_kind_text));
        totals.taxable = totals.vat = totals.collected = totals.balance = zero();
        std::vector<SituationLine> lines;
        // The whole side is read before its first row is printed, so a failed read leaves neither
        // rows nor totals for it.
        if (Result read = open_deferred_documents(request_, sales, lines); failed(read)) {
            report_generic_error(read);
            return false;
        }
        bool whole = true;
        for (const SituationLine& line : lines) {
            DeferredVatLine row{};
            row.party_code.assign_cut(line.document.party_code.view());
            row.document_number.assign_cut(line.document.document_number.view());
            row.vat_date = line.document.vat_date;
            row.taxable = working_half(line.document.taxable);
            row.vat = working_half(line.document.vat);
            row.collected = line.collected;
            row.balance = working_half(line.document.balance);
            // Added before the totals_only test, so a totals-only print gives the same totals as
            // the full one.
            totals.taxable += row.taxable;
            totals.vat += row.vat;
            totals.collected += row.collected;
            totals.balance += row.balance;
            if (request_.totals_only)
                continue;
            if (!run_.print(Sections::document, row)) {
                whole = false;
                break;
            }
        }
        // The totals are printed even after a document row has failed. `whole` then still makes
        // the side answer false.
        return run_.print(Sections::totals, totals) && whole;
    }

private:
    PrintRun& run_;
    const SituationRequest& request_;
};

} // namespace

// Refuses a range that ends before it starts, with a message, and returns that message's number. A
// null end passes, being no limit.
Result print_deferred_vat_situation(const SituationRequest& request)
{
    if (!request.to.is_null() && request.to < request.from) {
        (void)show_numbered_message(msg::date_range_invalid);
        return msg::date_range_invalid;
    }
    // An archive that keeps no deferred-VAT documents has no situation to print.
    if (!company_has_archive(DeferredVat::tag))
        return 0;
    // The count is twice the archive's records because the archive is gone through once for each
    // side.
    PrintRun run({.busy = situation_command,
                  .report = situation_command,
                  .layout = DeferredVatSituation::id,
                  .count = 2 * get_record_count(DeferredVat::tag)});
    if (!run)
        return run.result();
    SituationPrint print(run, request);
    // Purchases start on a new page, and not at all if the sales side or the page change failed.
    // The outcome of the run is taken from finish() in every case.
    if (print.side(true) && succeeded(run.new_page()))
        (void)print.side(false);
    return run.finish();
}

// Sorts a side's documents into two lists: those of the year with VAT left over at its end, and
// those of earlier years with VAT collected in it. Errors come back in `error`, and the lists are
// then incomplete.
YearSummary summarise_deferred_year(const SituationRequest& request, bool sales)
{
    YearSummary out;
    out.carried_taxable = out.carried_cash_taxable = out.carried_vat = zero();
    out.earlier_taxable = out.earlier_vat = zero();
    std::vector<DeferredVat> documents;
    // A default start date lets in the earlier years too, since their collections may fall in the
    // requested year.
    if (out.error = documents_from(DayNumber{}, documents); failed(out.error))
        return out;
    for (const DeferredVat& doc : documents) {
        int year = doc.vat_date.date().year;
        if (year > request.year || !passes_selections(doc, request.extra))
            continue;
        Result side = of_side(doc, sales);
        if (failed(side)) {
            out.error = side;
            return out;
        }
        if (side == 0)
            continue;
        // The collection rows are in the document's card, not in the list record, so each document
        // that passes the filters costs one more read.
        db::FoundCard<DeferredVat, DeferredVatRow> card =
            db::read_card<DeferredVat, DeferredVatRow>(doc.header.id);
        if (failed(card.error)) {
            out.error = card.error;
            return out;
        }
        // Counts the collections of the requested year alone. Those of later years don't reduce
        // what is carried, so the summary of a past year is not changed by payments made after it.
        Amount collected = zero();
        if (card.card)
            for (const DeferredVatRow& row : card.card->rows)
                if (!row.payable_date.is_null() && row.payable_date.date().year == request.year)
                    collected += working_half(row.vat);
        const Amount& vat = working_half(doc.vat);
        const Amount& taxable = working_half(doc.taxable);
        // The taxable part in proportion to the VAT, at three decimals of percent.
        auto part_of = [&](const Amount& share) {
            // With taxable 1000.00, VAT 220.00 and a share of 30.00: 3000 over 220 gives 13.636
            // percent, and the taxable part is 136.36. The product keeps eight decimals so that
            // the rounding happens in the division.
            Amount percent = business::over(business::times(share, Amount(100, 0), 8, Rounding::half_up), vat,
                                            3, Rounding::half_up);
            return business::compute_percent_of_amount(company_settings(), Percent::from_text(percent.text()),
                                                       taxable);
        };
        if (year == request.year) {
            // Collected in full within its own year, so nothing is carried.
            if (vat == collected)
                continue;
            // The line starts with the full amounts, and a document with no collection keeps them
            // exactly. Only a part collection goes through the percentage: with 22.00 of 220.00
            // collected, 198.00 is carried, 90.000 percent, so 900.00 of a taxable 1000.00.
            YearSummaryLine line{doc, taxable, vat};
            if (!collected.is_zero()) {
                line.vat = vat - collected;
                line.taxable = part_of(line.vat);
            }
            out.carried_taxable += line.taxable;
            out.carried_vat += line.vat;
            // A share of carried_taxable shown apart, not an amount to add to it.
            if (doc.kind == DeferredVat::Kind::cash_accounting)
                out.carried_cash_taxable += line.taxable;
            out.carried.push_back(line);
        } else {
            // An earlier document with no collection in the year has no place in this list, even
            // if its VAT is still open.
            if (collected.is_zero())
                continue;
            // VAT collected entirely in the year takes the document's own taxable amount, with no
            // rounding through the percentage.
            YearSummaryLine line{doc, vat == collected ? taxable : part_of(collected), collected};
            out.earlier_taxable += line.taxable;
            out.earlier_vat += line.vat;
            out.earlier.push_back(line);
        }
    }
    return out;
}

namespace {

bool print_summary_lines(PrintRun& run, const std::vector<YearSummaryLine>& lines, bool totals_only)
{
    using Sections = DeferredVatSummary::sections;
    // True, not false: leaving out the lines is no failure, and the caller must go on to the
    // totals.
    if (totals_only)
        return true;
    for (const YearSummaryLine& line : lines) {
        DeferredVatSummaryLine row{};
        row.party_code.assign_cut(line.document.party_code.view());
        row.document_number.assign_cut(line.document.document_number.view());
        row.vat_date = line.document.vat_date;
        row.taxable = line.taxable;
        row.vat = line.vat;
        if (!run.print(Sections::document, row))
            return false;
    }
    return true;
}

// Prints carried title, lines and totals, then the same for the earlier years, stopping at the
// first section that fails. The summary is worked out beforehand, so a read error prints nothing
// of this side.
bool print_summary_side(PrintRun& run, const SituationRequest& request, bool sales)
{
    using Sections = DeferredVatSummary::sections;
    YearSummary summary = summarise_deferred_year(request, sales);
    if (failed(summary.error)) {
        report_generic_error(summary.error);
        return false;
    }
    DeferredVatSummaryTitle title{};
    title.title.assign_cut(report_text(sales ? text::sales_carried : text::purchases_carried));
    if (!run.print(Sections::title, title) || !print_summary_lines(run, summary.carried, request.totals_only))
        return false;
    if (!run.print(Sections::carried, CarriedVatTotals{.taxable = summary.carried_taxable,
                                                       .cash_taxable = summary.carried_cash_taxable,
                                                       .vat = summary.carried_vat}))
        return false;
    title.title.assign_cut(report_text(sales ? text::sales_earlier : text::purchases_earlier));
    if (!run.print(Sections::title, title) || !print_summary_lines(run, summary.earlier, request.totals_only))
        return false;
    return run.print(Sections::earlier,
                     EarlierVatTotals{.taxable = summary.earlier_taxable, .vat = summary.earlier_vat});
}

} // namespace

// Uses the request's year and neither its dates nor its kinds, so there is no range to check. The
// heading carries the year alone and is set once for both sides.
Result print_deferred_vat_summary(const SituationRequest& request)
{
    if (!company_has_archive(DeferredVat::tag))
        return 0;
    PrintRun run({.busy = summary_command,
                  .report = summary_command,
                  .layout = DeferredVatSummary::id,
                  .count = 2 * get_record_count(DeferredVat::tag)});
    if (!run)
        return run.result();
    (void)run.heading(DeferredVatSummary::sections::heading);
    run.edit<DeferredVatSummaryHeading>(
        DeferredVatSummary::sections::heading, [&](DeferredVatSummaryHeading& h) {
            h.year_text.assign_cut(report_text(text::year_word) + " " + std::to_string(request.year));
        });
    if (print_summary_side(run, request, true))
        (void)print_summary_side(run, request, false);
    return run.finish();
}

namespace {

namespace form_items = item::deferred_vat_situation;

// Turns the window's page and controls into a request. `extra` is passed on as a pointer, so the
// filter must last until the print returns.
void print_from_window(FormRecord* form, const business::SelectionFilter* extra)
{
    DeferredVatSituationPageBuffer page{};
    (void)read_grid(form, form_items::fm01, page);
    uint32_t kinds = control_value(form, form_items::tipo);
    SituationRequest request{.from = page.from_date,
                             .to = page.to_date,
                             .year = page.year,
                             .kinds = {.deferred = (kinds & form_items::diff_bit) != 0,
                                       .cash_accounting = (kinds & form_items::cass_bit) != 0},
                             .totals_only =
                                 (control_value(form, form_items::soto) & form_items::soto_bit) != 0,
                             .extra = extra};
    // The print choice is compared as a whole value, while the kinds above are tested bit by bit
    // because both may be on.
    if (control_value(form, form_items::stmp) == form_items::riep_bit)
        (void)print_deferred_vat_summary(request);
    else
        (void)print_deferred_vat_situation(request);
}

// The situation lists documents of a range of VAT dates and kinds; the summary is of a year.
void show_print_kind(WindowId window, FormRecord* form)
{
    bool situation = control_value(form, form_items::stmp) == form_items::situ_bit;
    // A mask of 0 leaves none of the kind buttons enabled, as the summary takes both kinds.
    enable_buttons(window, form, form_items::tipo, situation ? form_items::tipo_all : 0);
    set_grid_field_available(window, form, DeferredVatSituationPage::from_date, situation);
    set_grid_field_available(window, form, DeferredVatSituationPage::to_date, situation);
    set_grid_field_available(window, form, DeferredVatSituationPage::year, !situation);
}

void situation_shown(WindowId window, FormRecord* form)
{
    // The choice must be set before show_print_kind, which reads it back from the control to
    // decide which fields are available.
    set_control_value(window, form, form_items::stmp, form_items::situ_bit);
    set_control_value(window, form, form_items::tipo, form_items::tipo_all);
    show_print_kind(window, form);
}

void situation_changed(WindowId window, FormRecord* form, Tag control)
{
    // The other controls don't affect which fields are available.
    if (control == form_items::stmp)
        show_print_kind(window, form);
}

Result check_page(FieldGrid* grid, uint8_t* record, Tag, int32_t operation, Param, int32_t)
{
    if (operation != cell_record_changed)
        return 0;
    // A changed page record gets the VAT year of the company's status as its year. Other
    // operations leave the page alone.
    return edit_page<DeferredVatSituationPageBuffer>(
        cell_page(grid, record),
        [](DeferredVatSituationPageBuffer& page) { page.year = company_state().status.vat_year; });
}

} // namespace

void register_deferred_vat_situation_window()
{
    // The caret starts on the first date, which is available on opening because situation_shown
    // selects the situation.
    register_accounting_print_window({.tag = situation_command,
                                      .member = deferred_vat_situation_member,
                                      .window = window::deferred_vat_situation,
                                      .extra = true,
                                      .grid_check = check_page,
                                      .caret_field = DeferredVatSituationPage::from_date,
                                      .shown = situation_shown,
                                      .changed = situation_changed,
                                      .run = print_from_window});
}

} // namespace velto
