/*
 * Works out a document's money and hands it to the pages or back to the document. Rows become
 * summary rows, the VAT summary is computed from them with the header's expenses and general
 * discount, and the totals are then computed from that summary with the advances, carried items,
 * deposit and payment terms. Company settings and payment terms are looked up on each call, and
 * nothing is kept here between calls. Computing leaves the document untouched: its totals and
 * maturities change only through store_document_money, which expects money computed from that same
 * document.
 */
#include "app/documents/document_totals_page.h"

#include "app/shell/company.h"
#include "app/shell/company_settings.h"
#include "app/shell/lookups.h"
#include "app/shell/settings.h"
#include "business/amounts.h"
#include "records/payment_terms.h"
#include "records/program_config.h"
#include "records/warehouse_causal.h"

namespace velto {

namespace {

AmountPair expenses_of(const business::CompanySettings& company, const FiscalDocument& document)
{
    AmountPair total;
    for (const AmountPair& expense : {document.packing_expenses, document.transport_expenses,
                                      document.collection_expenses, document.other_expenses})
        total = business::add_amount_pair_to(company, total, expense);
    return total;
}

// The result keeps a pointer to `summary`, not a copy, so the summary must outlive it;
// compute_document_money passes the one inside its own result.
business::TotalsInput totals_input(const business::CompanySettings& company, const FiscalDocument& document,
                                   const business::VatSummary& summary, bool stamp_duty_worked_out)
{
    business::TotalsInput input{.summary = &summary};
    // The total of each advance is added up here from its two parts: 100 taxable with 22 of VAT
    // gives 122. The loop runs to the size of the input's array, so the document must hold at
    // least as many advances.
    for (size_t i = 0; i < input.advances.size(); ++i) {
        const AdvanceInvoice& advance = document.advance_invoices[i];
        input.advances[i] = {
            .taxable = advance.taxable_amount,
            .vat_code = advance.vat_code,
            .vat = advance.vat_amount,
            .total = business::add_amount_pair_to(company, advance.taxable_amount, advance.vat_amount)};
    }
    for (size_t i = 0; i < input.carried_items.size(); ++i)
        input.carried_items[i] = document.carried_open_items[i].amount;
    // A value other than with_installments, whatever it is, counts as paid at once.
    input.carried_items_paid =
        document.carried_items_payment == FiscalDocument::CarriedItemsPayment::with_installments
            ? business::CarriedItemsPaid::with_installments
            : business::CarriedItemsPaid::at_once;
    input.deposit_paid = document.deposit_paid;
    input.cash_on_delivery = document.cash_on_delivery;
    // Only an explicit yes charges the expenses; an unanswered field counts as no.
    input.charge_expenses = document.charge_expenses == YesNo::yes;
    input.terms = document_terms(document.payment_terms_code.view());
    input.document_date = document.date;
    input.stamp_duty = document.stamp_duty;
    input.stamp_duty_worked_out = stamp_duty_worked_out;
    return input;
}

} // namespace

// The days of the first installment come from the converted terms, not from the record, so they
// cannot differ from the table that is spread with those terms.
business::DocumentTerms document_terms(std::string_view payment_terms_code)
{
    std::optional<PaymentTerms> terms = shown_record(PaymentTerms::by_code, payment_terms_code);
    if (!terms)
        return {};
    business::PaymentTerms spread = business::instalment_terms(*terms);
    return {.payment_kind = static_cast<int>(terms->payment_kind),
            .installment_count = terms->installment_count,
            .first_installment_days = spread.days[0],
            .installments = spread};
}

business::SummarySettings summary_settings(bool vat_only)
{
    const SystemStatus& status = company_state().status;
    business::SummarySettings settings;
    // The rule travels as raw bits, so the business side must read the same bit positions; only
    // the low sixteen get through.
    settings.expenses_rule = static_cast<uint16_t>(status.expenses_vat_rule.bits());
    settings.expenses_vat_code = status.expenses_vat_code;
    settings.old_expenses_rate =
        program_config().extra_flags.has(ProgramConfig::ExtraFlags::old_expenses_rate);
    settings.vat_only = vat_only;
    settings.keep_summary_when_vat_only =
        program_config().document_options.has(ProgramConfig::DocumentOptions::gift_taxables);
    return settings;
}

// A causal that is not found gives false, just as one that is no gift does, so the caller has to
// look at the error in `reads` before relying on a false answer.
bool causal_moves_vat_only(std::string_view warehouse_causal_code, Reads& reads)
{
    std::optional<WarehouseCausal> causal = reads.named(WarehouseCausal::by_code, warehouse_causal_code);
    return causal && causal->type == WarehouseCausal::Type::gift_unload;
}

DocumentMoney compute_document_money(const FiscalDocument& document,
                                     std::span<const business::SummaryRow> rows, bool stamp_duty_worked_out,
                                     bool vat_only)
{
    business::CompanySettings company = company_settings();
    DocumentMoney money;
    // The summary is stored in `money` before the totals are computed, because their input points
    // at it there.
    money.summary = business::compute_vat_summary(company, rows, document.general_discount.view(),
                                                  expenses_of(company, document), document.date,
                                                  summary_settings(vat_only), get_vat_rate);
    money.totals = business::compute_document_totals(
        company, totals_input(company, document, money.summary, stamp_duty_worked_out));
    return money;
}

DocumentMoney compute_document_money(const FiscalDocument& document, std::span<const FiscalDocumentRow> rows,
                                     bool stamp_duty_worked_out, bool vat_only)
{
    business::CompanySettings company = company_settings();
    std::vector<business::SummaryRow> summed;
    // A row for which summary_row_of gives nothing is left out of the sums altogether. The
    // overload over priced rows then does the work, so stored and freshly priced rows follow one
    // calculation.
    for (const FiscalDocumentRow& row : rows)
        if (std::optional<business::SummaryRow> line = business::summary_row_of(company, row))
            summed.push_back(*line);
    return compute_document_money(document, summed, stamp_duty_worked_out, vat_only);
}

void show_vat_summary(DocumentVatSummary::Buffer& lines, const business::VatSummary& summary)
{
    // The page's line count sets the limit, so the summary must have at least that many lines.
    for (size_t i = 0; i < lines.size(); ++i) {
        const business::VatSummaryLine& line = summary.lines[i];
        lines[i] = {.goods = line.goods_gross,
                    .goods_net = line.goods_net,
                    .general_discount = line.general_discount,
                    .taxable = line.taxable,
                    .vat = line.vat,
                    .vat_code = line.vat_code};
    }
}

void show_document_totals(DocumentTotalsPageBuffer& page, const business::DocumentTotals& totals)
{
    page.taxable_total = totals.taxable;
    page.vat_total = totals.vat;
    page.total = totals.total;
    page.stamp_duty = totals.stamp_duty;
    page.total_cost = totals.cost;
    page.margin = totals.margin;
    page.advances_total = totals.advances;
    page.carried_total = totals.carried_items;
    page.by_maturities = totals.by_maturities;
    page.at_once = totals.at_once;
}

void store_document_money(FiscalDocument& document, const DocumentMoney& money)
{
    business::CompanySettings company = company_settings();
    const business::DocumentTotals& totals = money.totals;
    document.taxable_total = totals.taxable;
    document.vat_total = totals.vat;
    document.total = totals.total;
    document.stamp_duty = totals.stamp_duty;
    const business::VatSummaryLine& first = money.summary.lines[0];
    document.first_line_taxable_amount = first.taxable;
    document.first_line_vat_code = first.vat_code;
    document.first_line_vat_amount = first.vat;
    // The maturities spread the taxable amount with the duty, and the VAT.
    business::DocumentTerms terms = document_terms(document.payment_terms_code.view());
    // Payment kind 0 empties the table, otherwise the maturities of earlier terms would stay in
    // the document.
    if (terms.payment_kind == 0) {
        document.installments = {};
        return;
    }
    // With 1000 taxable, 2 of stamp duty and 220 of VAT, the amounts spread are 1002 and 220.
    AmountPair taxable = business::add_amount_pair_to(company, totals.taxable, totals.stamp_duty);
    std::array<Installment, business::max_instalments> table =
        business::compute_installment_table(company, document.date, taxable, totals.vat, terms.installments);
    // Copies max_instalments entries, so the document's array must have room for that many.
    std::copy(table.begin(), table.end(), document.installments.begin());
}

} // namespace velto
