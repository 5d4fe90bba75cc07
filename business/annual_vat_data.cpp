/*
 * Adds VAT rows one at a time to a running set of annual totals. The totals start from zeros at
 * the caller's decimals; add_annual_vat_row then settles the VAT that counts and hands the row to
 * the purchase or the sale adder. Rows out of scope leave the totals as they were.
 */
#include "business/annual_vat_data.h"

namespace velto::business {

AnnualVatTotals zero_annual_totals(int decimals)
{
    Amount z(0, decimals);
    return {z, z, z, z, z, z, z, z, z, z};
}

namespace {

void add_purchase(AnnualVatTotals& t, const VatRowInput& row, const Amount& vat, VatListClass kind)
{
    t.purchases += row.taxable;
    t.vat_deducted += vat;
    if (kind == VatListClass::exempt)
        t.exempt_purchases += row.taxable;
    if (kind == VatListClass::non_taxable)
        t.non_taxable_purchases += row.taxable;
    if (row.intra_eu_row)
        t.intra_eu_purchases += row.taxable;
}

void add_sale(AnnualVatTotals& t, const VatRowInput& row, const Amount& vat, VatListClass kind)
{
    t.sales += row.taxable;
    t.vat_payable += vat;
    bool mirror = false;
    if (row.intra_eu_row) {
        t.intra_eu_sales += row.taxable;
        // The mirror of an intra-EU purchase is no sale of the company's.
        if (row.eu_self_invoice) {
            t.intra_eu_sales -= row.taxable;
            t.sales -= row.taxable;
            mirror = true;
        }
    }
    if (row.reverse_charge_causal || row.self_invoice_causal) {
        t.sales -= row.taxable;
        mirror = true;
    }
    // A mirror row keeps its VAT payable but no sales by kind. A reverse-charge row of 100 with
    // VAT 22 leaves sales unchanged and adds 22 to the VAT payable.
    if (mirror)
        return;
    if (kind == VatListClass::exempt)
        t.exempt_sales += row.taxable;
    if (kind == VatListClass::non_taxable)
        t.non_taxable_sales += row.taxable;
}

} // namespace

void add_annual_vat_row(AnnualVatTotals& totals, const VatRowInput& row, bool purchases, VatListClass kind)
{
    if (kind == VatListClass::out_of_scope)
        return;
    auto regime = static_cast<VatRegime>(row.regime);
    bool collected_later = regime == VatRegime::deferred || regime == VatRegime::cash_accounting;
    Amount vat = row.vat - non_deductible_of(row);
    // Only the VAT is zeroed, at its own scale; the taxable amount still counts among the
    // operations.
    if (collected_later)
        vat = Amount(0, vat.scale());
    (purchases ? add_purchase : add_sale)(totals, row, vat, kind);
}

} // namespace velto::business
