/*
 * Builds a document's VAT summary and, from it, the totals and the way they are paid. Rows are
 * gathered into one line for each VAT code, the general discount is taken off each line, the
 * expenses go onto a single line, and only then is VAT worked out. The totals add up those lines,
 * deduct advances, add stamp duty and split the result between maturities and payment at once. The
 * summary must therefore be complete before the totals are asked for.
 */
#include "business/document_totals.h"

#include "business/amounts.h"
#include "business/charges.h"
#include "business/discount_formula.h"
#include "business/prices.h"
#include "records/fiscal_document_row.h"

namespace velto::business {

namespace {

constexpr std::string_view old_expenses_code = "20";

bool before_new_expenses_rate(DayNumber date)
{
    // A document without a date counts as an old one.
    static const DayNumber changed = *DayNumber::from_date(17, 9, 2011);
    // The day of the change itself already counts as new.
    return date < changed;
}

// The line of a code, a blank one taking it; none when eight others are used.
VatSummaryLine* line_for(VatSummaryLines& lines, const FixedText<4>& code)
{
    for (VatSummaryLine& line : lines) {
        // Lines fill from the front, so the first unused one proves that the code has not appeared
        // yet. Writing the code there claims the line and makes the comparison below succeed.
        if (!line.used())
            line.vat_code = code;
        if (line.vat_code == code)
            return &line;
    }
    return nullptr;
}

void apply_general_discount(const CompanySettings& company, VatSummaryLine& line, std::string_view formula)
{
    // Set before the formula is read, so that one that cannot be read leaves the line undiscounted
    // instead of without a taxable amount.
    line.taxable = line.goods_net;
    if (parse_discount_formula(company, formula).result < 0)
        return;
    // With no quantity, a formula such as "=10" takes a flat 10 off the line, not 10 for each
    // unit.
    line.general_discount = {
        compute_discount_value_lire(company, formula, std::nullopt, line.goods_net, false).value,
        compute_discount_value_euro(company, formula, std::nullopt, line.goods_net, false).value};
    line.taxable = subtract_amount_pair_from(company, line.goods_net, line.general_discount);
}

// The line the rules choose among the used ones; the last one a rule picks wins,
// and ties go to the first.
std::optional<size_t> chosen_by_rules(const CompanySettings& company, const VatSummaryLines& lines,
                                      const SummarySettings& settings, bool old_rate, const VatRates& rates)
{
    std::optional<size_t> chosen;
    // Both start at zero, so a line with a zero or negative taxable amount, or a zero rate, is not
    // picked by these rules. With both rules on, taxables 100 and 300 and rates 22 and 10, the
    // first line is chosen by both and then the second by its taxable, so the second wins.
    Amount largest;
    Percent highest;
    for (size_t i = 0; i < lines.size() && lines[i].used(); ++i) {
        const VatSummaryLine& line = lines[i];
        // Under the old rate the company's rules are ignored and only the old code counts.
        if (old_rate) {
            if (line.vat_code.view() == old_expenses_code)
                chosen = i;
            continue;
        }
        if (settings.expenses_rule & expenses_on_largest_taxable) {
            const Amount& taxable = working_half(company, line.taxable);
            if (taxable > largest) {
                largest = taxable;
                chosen = i;
            }
        }
        if (settings.expenses_rule & expenses_on_highest_rate) {
            Percent rate = rates ? rates(line.vat_code.view()) : Percent{};
            if (rate > highest) {
                highest = rate;
                chosen = i;
            }
        }
        if ((settings.expenses_rule & expenses_on_company_code) &&
            line.vat_code == settings.expenses_vat_code)
            chosen = i;
    }
    return chosen;
}

std::optional<size_t> free_line(const VatSummaryLines& lines, bool last)
{
    std::optional<size_t> free;
    for (size_t i = 0; i < lines.size(); ++i)
        if (!lines[i].used()) {
            free = i;
            if (!last)
                break;
        }
    return free;
}

// Where no rule chose: the first line, or a new line of the code the expenses must have.
std::optional<size_t> fallback_line(VatSummaryLines& lines, const SummarySettings& settings, bool old_rate)
{
    // A company that names no code for them has the expenses on the first line, as without the rule.
    bool on_company_code =
        (settings.expenses_rule & expenses_on_company_code) && names_vat_code(settings.expenses_vat_code);
    if (!old_rate && !on_company_code)
        return 0;
    std::optional<size_t> free = free_line(lines, settings.expenses_on_last_free_line && !old_rate);
    // No used line carries the wanted code at this point, or chosen_by_rules would have picked it,
    // so the new line cannot duplicate one. Writing the code brings the line into the VAT step.
    // With every line taken, the empty answer becomes no_line_for_expenses.
    if (free) {
        if (old_rate)
            lines[*free].vat_code.assign_cut(old_expenses_code);
        else
            lines[*free].vat_code = settings.expenses_vat_code;
    }
    return free;
}

} // namespace

VatSummary compute_vat_summary(const CompanySettings& company, std::span<const SummaryRow> rows,
                               std::string_view general_discount, const AmountPair& expenses,
                               DayNumber document_date, const SummarySettings& settings,
                               const VatRates& rates)
{
    VatSummary summary;
    bool old_rate = settings.old_expenses_rate && before_new_expenses_rate(document_date);
    for (const SummaryRow& row : rows) {
        // A row without a VAT code is left out of the cost as well as the taxable amounts.
        if (!names_vat_code(row.vat_code))
            continue;
        VatSummaryLine* line = line_for(summary.lines, row.vat_code);
        if (!line) {
            // The lines then hold only the goods gathered so far, with no discount, expenses or
            // VAT, so the result must be checked before they are used.
            summary.result = too_many_vat_codes;
            return summary;
        }
        line->goods_gross = add_amount_pair_to(company, line->goods_gross, row.gross);
        line->goods_net = add_amount_pair_to(company, line->goods_net, row.net);
        summary.total_cost =
            add_amount_pair_to(company, summary.total_cost,
                               multiply_amount_pair_by_quantity(company, row.unit_cost, row.quantity));
    }
    // Must come before the choice of line, because the largest-taxable rule compares discounted
    // amounts, and before the expenses are added, which the general discount must not reduce.
    for (VatSummaryLine& line : summary.lines)
        if (line.used())
            apply_general_discount(company, line, general_discount);

    std::optional<size_t> chosen = chosen_by_rules(company, summary.lines, settings, old_rate, rates);
    if (!chosen)
        chosen = fallback_line(summary.lines, settings, old_rate);
    if (chosen) {
        VatSummaryLine& line = summary.lines[*chosen];
        line.taxable = add_amount_pair_to(company, line.taxable, expenses);
        summary.result = static_cast<int32_t>(*chosen);
    } else {
        summary.result = no_line_for_expenses;
    }

    // Expenses placed on the last free line can leave unused lines before it, so this loop skips
    // them instead of stopping at the first.
    for (VatSummaryLine& line : summary.lines) {
        if (!line.used())
            continue;
        Percent rate = rates ? rates(line.vat_code.view()) : Percent{};
        // VAT is taken once on the line's whole taxable amount, expenses included, not row by row.
        line.vat = {compute_price_percent_lire(company, rate, line.taxable.lire, false),
                    compute_price_percent_euro(company, rate, line.taxable.euro, false)};
        // Wipes the taxable amounts, so it has to follow the VAT calculation. The code stays, so
        // that advances can still be matched to the line.
        if (settings.vat_only && !settings.keep_summary_when_vat_only)
            line = VatSummaryLine{.vat = line.vat, .vat_code = line.vat_code};
    }
    return summary;
}

std::optional<SummaryRow> summary_row_of(const CompanySettings& company, const FiscalDocumentRow& row)
{
    std::string_view code = row.article_code.view();
    if (code.empty() || code.front() == '#' || row.vat_code.empty())
        return std::nullopt;
    // The document's formula is left empty because compute_vat_summary takes the general discount
    // off each VAT line; giving it here as well would apply it twice.
    RowPrices prices = compute_row_prices(company, RowKind::document,
                                          {.unit_price = row.unit_price,
                                           .quantity = row.quantity,
                                           .formula = row.discount.view(),
                                           .surcharge = row.surcharge_percent,
                                           .document_formula = {}});
    return SummaryRow{.vat_code = row.vat_code,
                      .gross = prices.gross,
                      .net = prices.net,
                      .unit_cost = row.reference_cost,
                      .quantity = row.quantity};
}

// These kinds are all paid by maturities in compute_payment_split, so a duty added to the total
// ends up in the installments.
bool kind_carries_stamp_duty(int payment_kind)
{
    return payment_kind == 2 || payment_kind == 3 || payment_kind == 8;
}

PaymentSplit compute_payment_split(const CompanySettings& company, const DocumentTerms& terms,
                                   CarriedItemsPaid carried_items_paid, const AmountPair& total,
                                   const AmountPair& carried_items, const AmountPair& deposit_paid,
                                   const AmountPair& cash_on_delivery)
{
    int kind = terms.payment_kind;
    // Kind 1 leaves nothing to pay in either part.
    if (kind == 1)
        return {};
    bool single_cash_like = kind == 5 && terms.installment_count <= 1 && terms.first_installment_days == 0;
    bool by_maturities = (kind >= 2 && kind <= 6) || kind == 8;
    // Cash on delivery needs no separate handling here, as the whole sum is already due at once.
    if (!by_maturities || single_cash_like) {
        AmountPair at_once = add_amount_pair_to(company, total, carried_items);
        return {.by_maturities = {}, .at_once = subtract_amount_pair_from(company, at_once, deposit_paid)};
    }
    PaymentSplit split;
    // The two parts together make total plus carried items less deposit. With total 100, deposit
    // 20, cash on delivery 30 and carried items 5 paid with the installments, maturities get 50 +
    // 5 = 55 and 30 is due at once, 85 in all.
    split.by_maturities = subtract_amount_pair_from(
        company, subtract_amount_pair_from(company, total, deposit_paid), cash_on_delivery);
    split.at_once = cash_on_delivery;
    // A reference, so the addition below lands in the split itself.
    AmountPair& carried_into =
        carried_items_paid == CarriedItemsPaid::with_installments ? split.by_maturities : split.at_once;
    carried_into = add_amount_pair_to(company, carried_into, carried_items);
    return split;
}

namespace {

// The installments are built from taxable and VAT before any duty is added, so the duty is not
// counted in its own base.
AmountPair worked_out_stamp_duty(const CompanySettings& company, const TotalsInput& input,
                                 const AmountPair& taxable, const AmountPair& vat)
{
    std::vector<Installment> installments =
        compute_installments(company, input.document_date, taxable, vat, input.terms.installments);
    return compute_stamp_duty(company, input.terms.payment_kind, installments);
}

} // namespace

DocumentTotals compute_document_totals(const CompanySettings& company, const TotalsInput& input)
{
    DocumentTotals totals;
    // The caller must have set the summary pointer; it is read without a test.
    const VatSummary& summary = *input.summary;
    totals.cost = summary.total_cost;
    for (const VatSummaryLine& line : summary.lines) {
        if (!line.used())
            continue;
        totals.taxable = add_amount_pair_to(company, totals.taxable, line.taxable);
        totals.vat = add_amount_pair_to(company, totals.vat, line.vat);
        // An advance is deducted through the line with its VAT code, and since codes do not repeat
        // among the lines it is deducted once at most.
        for (const DeductedAdvance& advance : input.advances) {
            if (!is_amount_pair_nonzero(advance.total) || advance.vat_code != line.vat_code)
                continue;
            totals.taxable = subtract_amount_pair_from(company, totals.taxable, advance.taxable);
            totals.vat = subtract_amount_pair_from(company, totals.vat, advance.vat);
        }
    }
    totals.margin =
        compute_discount_percent(working_half(company, totals.cost), working_half(company, totals.taxable));
    totals.total = add_amount_pair_to(company, totals.taxable, totals.vat);

    // The incoming duty is only a starting point. Where duty applies it is worked out afresh and
    // joins the total; one worked out earlier that no longer applies is cleared; one not worked
    // out stays as given, outside the total.
    totals.stamp_duty = input.stamp_duty;
    totals.stamp_duty_worked_out = input.stamp_duty_worked_out;
    if (input.charge_expenses && kind_carries_stamp_duty(input.terms.payment_kind)) {
        totals.stamp_duty = worked_out_stamp_duty(company, input, totals.taxable, totals.vat);
        totals.stamp_duty_worked_out = true;
        totals.total = add_amount_pair_to(company, totals.total, totals.stamp_duty);
    } else if (input.stamp_duty_worked_out) {
        // A duty worked out for terms or charges that no longer apply would stay in
        // the maturities and the posting though it left the total.
        totals.stamp_duty = {};
        totals.stamp_duty_worked_out = false;
    }

    // Kept as a figure of its own; the total has already been reduced line by line above.
    for (const DeductedAdvance& advance : input.advances)
        totals.advances = add_amount_pair_to(company, totals.advances, advance.total);
    for (const AmountPair& item : input.carried_items)
        totals.carried_items = add_amount_pair_to(company, totals.carried_items, item);

    // Comes last because the total it splits must already include the stamp duty.
    PaymentSplit split =
        compute_payment_split(company, input.terms, input.carried_items_paid, totals.total,
                              totals.carried_items, input.deposit_paid, input.cash_on_delivery);
    totals.by_maturities = split.by_maturities;
    totals.at_once = split.at_once;
    return totals;
}

} // namespace velto::business
