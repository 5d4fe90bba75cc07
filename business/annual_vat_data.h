#pragma once
// The annual VAT data communication's totals, from the year's VAT rows: the
// operations by kind, the intra-EU ones, and the VAT payable and deducted.

#include "business/vat_settlement.h"

namespace velto::business {

// How a VAT code counts in the VAT lists.
enum class VatListClass
{
    out_of_scope,
    taxable,
    exempt,
    non_taxable,
};

struct AnnualVatTotals
{
    Amount sales, non_taxable_sales, exempt_sales, intra_eu_sales;
    Amount purchases, non_taxable_purchases, exempt_purchases, intra_eu_purchases;
    Amount vat_payable, vat_deducted;
};

AnnualVatTotals zero_annual_totals(int decimals);

// The VAT of a deferred or cash-accounting row counts when it is collected, not here.
void add_annual_vat_row(AnnualVatTotals& totals, const VatRowInput& row, bool purchases, VatListClass kind);

} // namespace velto::business
