#pragma once
// The arithmetic of the periodic VAT settlement, with no window and no
// database: the VAT rows of a register added up by VAT code, the spread of
// retail takings over the rates of the purchases for resale, and the balance
// of the period with what is carried, paid and used of the annual credit.
// The settlement, the register print and their tests call the same routines.

#include "business/company_settings.h"

#include <string>
#include <vector>

namespace velto::business {

// The settlement's rounding: whole euros, or thousands of lire, half up on
// the magnitude. `restore_vat_amount` brings a rounded amount back to the
// working scale (lire back from thousands).
Amount round_vat_amount(const CompanySettings& company, const Amount& amount);
Amount restore_vat_amount(const CompanySettings& company, const Amount& amount);

// The VAT regimes of an entry, as the causal gives them.
enum class VatRegime : int
{
    normal = 2,
    deferred = 3,
    reverse_charge = 5,
    self_invoice = 6,
    reverse_charge_by_vat_code = 7,
    cash_accounting = 8,
    split_payment = 10,
};

// One VAT row of an entry, as the accumulation needs it.
struct VatRowInput
{
    Amount taxable;
    Amount vat;    // all of it, the non-deductible part included
    Amount amount; // the row's amount: taxable plus the non-deductible VAT
    int regime = 0;
    bool code_requires_reverse_charge = false;
    bool intra_eu_row = false;
    // The entry's causal is the intra-EU mirror causal and it names a foreign supplier.
    bool eu_self_invoice = false;
    bool reverse_charge_causal = false; // the causal of the reverse-charge mirror entry
    bool self_invoice_causal = false;   // the causal of the self-invoice mirror entry
};

// The totals of one register and VAT code.
struct VatRowTotals
{
    Amount taxable;
    Amount vat; // deductible or payable, without the split-payment VAT
    Amount non_deductible;
    Amount eu_self_invoice_taxable;
    Amount deferred_vat;
    Amount reverse_charge_taxable;
    Amount reverse_charge_causal_taxable;
    Amount reverse_charge_vat;
    Amount reverse_charge_causal_vat;
    Amount self_invoice_taxable;
    Amount self_invoice_causal_taxable;
    Amount self_invoice_vat;
    Amount self_invoice_causal_vat;
    Amount cash_accounting_vat;
    Amount split_payment_taxable;
    Amount split_payment_vat;
};

Amount non_deductible_of(const VatRowInput& row);
void accumulate_vat_row(const CompanySettings& company, VatRowTotals& totals, const VatRowInput& row);

// Purchases of goods for resale of one VAT code.
struct ResalePurchase
{
    std::string vat_code;
    Amount year_amount; // of the year, the current period included
    Percent rate;
    Amount period_amount;
};

struct VentilationRow
{
    std::string vat_code;
    Amount purchases;
    Amount purchases_with_vat;
    Percent share; // of the purchases, three decimals
    Amount takings_part;
    Amount vat;
    Amount net;
};

struct Ventilation
{
    std::vector<VentilationRow> rows;
    Amount purchases;
    Amount purchases_with_vat;
    Percent shares;
    Amount takings;
    Amount vat;
    Amount net;
};

// The takings spread over the VAT codes in proportion to the purchases with
// their VAT; the largest share takes the rounding of both the shares and the
// parts, so that the shares add up to 100 and the parts to the takings.
Ventilation ventilate_takings(const CompanySettings& company, const std::vector<ResalePurchase>& purchases,
                              const Amount& takings);

// What the settlement of a period starts from, in the working currency.
struct SettlementInput
{
    Amount sales_taxable;
    Amount sales_eu_taxable;
    Amount purchase_taxable;
    Amount purchase_eu_taxable;
    Amount vat_due;      // on sales, the split-payment VAT and the deferred VAT falling due included
    Amount vat_deducted; // on purchases, after the pro-rata
    Amount split_payment_vat;
    bool first_period = false;
    bool keep_decimals = true;
    bool deduct_advance = false;
    Amount credit_used_for_taxes; // typed in the window
    // From the status.
    Amount period_credit; // credit (> 0) or debt (< 0) carried from the previous period
    Amount december_advance;
    Percent quarterly_interest;
    Amount minimum_payment;
    Amount offset_credit;
    Amount offset_used_for_taxes;
    Amount offset_used_in_settlements;
};

// The settlement's figures as printed and stored.
struct SettlementFigures
{
    Amount sales_taxable, sales_eu_taxable, purchase_taxable, purchase_eu_taxable;
    Amount vat_due; // net of the split-payment VAT
    Amount vat_due_with_split;
    Amount split_payment_vat;
    Amount vat_deducted;
    Amount vat_debit, vat_credit;
    Amount credit_used_for_taxes;
    Amount previous_debit, previous_credit, previous_year_credit;
    Amount advance_paid;
    Amount total_due, total_credit;
    Amount interest;
    Amount to_pay;  // before the minimum
    Amount paid;    // after the minimum: 0 below it
    Amount balance; // of the period, the advance deducted, at the working scale
    Amount offset_used_in_settlements;
    // What the status carries to the next period: the credit, or a debt not paid now.
    Amount carried_credit;
};

SettlementFigures settle_period(const CompanySettings& company, const SettlementInput& input);

} // namespace velto::business
