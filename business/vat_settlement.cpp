/*
 * Adds up VAT rows, spreads takings over purchase rates and works out a period's VAT balance,
 * keeping no state between calls. Rounded figures and figures at the working scale are both plain
 * Amounts, so the code has to keep track of which is which. settle_period rounds its inputs,
 * combines them and restores the results at the end. ventilate_takings fixes the shares, then the
 * parts, then the VAT within each part.
 */
#include "business/vat_settlement.h"

#include "business/amounts.h"
#include "business/exact.h"

namespace velto::business {

namespace {

const Amount hundred{100, 0};
const Amount thousand{1000, 0};
constexpr int share_decimals = 3;

bool in_euro(const CompanySettings& company)
{
    return company.get_working_currency() == Currency::euro;
}

Amount zero_at(const CompanySettings& company)
{
    return Amount(0, company.working_amount_decimals());
}

} // namespace

// In euro 1234.50 becomes 1235; in lire 1234500 also becomes 1235, now counted in thousands, so it
// must be restored before it meets unrounded amounts.
Amount round_vat_amount(const CompanySettings& company, const Amount& amount)
{
    if (in_euro(company))
        return at(amount, 0, Rounding::half_up);
    return over(amount, thousand, 0, Rounding::half_up);
}

Amount restore_vat_amount(const CompanySettings& company, const Amount& amount)
{
    if (in_euro(company))
        return at(amount, company.decimals.euro_amounts, Rounding::half_up);
    return times(amount, thousand, company.decimals.lire_amounts, Rounding::half_up);
}

Amount non_deductible_of(const VatRowInput& row)
{
    return row.amount - row.taxable;
}

void accumulate_vat_row(const CompanySettings& company, VatRowTotals& totals, const VatRowInput& row)
{
    auto add = [&](Amount& total, const Amount& amount) { total = add_amount_to(company, total, amount); };
    Amount non_deductible = non_deductible_of(row);
    // With taxable 100, VAT 22 and amount 108.80, the non-deductible part is 8.80 and the
    // deductible one 13.20.
    Amount deductible = row.vat - non_deductible;
    add(totals.taxable, row.taxable);
    add(totals.non_deductible, non_deductible);
    auto regime = static_cast<VatRegime>(row.regime);
    // Split-payment VAT is kept out of totals.vat, while the deferred and cash-accounting totals
    // below repeat VAT already counted there.
    if (regime == VatRegime::split_payment) {
        add(totals.split_payment_taxable, row.taxable);
        add(totals.split_payment_vat, deductible);
    } else {
        add(totals.vat, deductible);
    }
    if (regime == VatRegime::deferred)
        add(totals.deferred_vat, deductible);
    if (regime == VatRegime::cash_accounting)
        add(totals.cash_accounting_vat, deductible);
    // These totals take the row's whole VAT, non-deductible part included. Causal flags and regime
    // are tested separately, so one row can add to several.
    if (row.reverse_charge_causal) {
        add(totals.reverse_charge_causal_taxable, row.taxable);
        add(totals.reverse_charge_causal_vat, row.vat);
    }
    if (row.self_invoice_causal) {
        add(totals.self_invoice_causal_taxable, row.taxable);
        add(totals.self_invoice_causal_vat, row.vat);
    }
    if (regime == VatRegime::reverse_charge ||
        (regime == VatRegime::reverse_charge_by_vat_code && row.code_requires_reverse_charge)) {
        add(totals.reverse_charge_taxable, row.taxable);
        add(totals.reverse_charge_vat, row.vat);
    }
    if (regime == VatRegime::self_invoice) {
        add(totals.self_invoice_taxable, row.taxable);
        add(totals.self_invoice_vat, row.vat);
    }
    // The mirror of an EU purchase counts as a self-invoice, not as a taxable sale.
    if (row.intra_eu_row && row.eu_self_invoice) {
        add(totals.eu_self_invoice_taxable, row.taxable);
        // Takes back the taxable added at the top, so the row leaves totals.taxable where it was.
        totals.taxable = subtract_amount_from(company, totals.taxable, row.taxable);
    }
}

namespace {

Amount with_vat(const CompanySettings& company, const ResalePurchase& purchase)
{
    return purchase.year_amount +
           compute_percent_of_price(company, purchase.rate, purchase.year_amount, false);
}

// The share in percent of a purchase with its VAT, at three decimals.
Percent share_of(const CompanySettings& company, const Amount& purchase_with_vat, const Amount& total)
{
    if (total.is_zero())
        return Percent(0, share_decimals);
    // Multiplying by 100 before dividing keeps the precision: 122 of 366 gives 12200 / 366 =
    // 33.333.
    Amount scaled = times(purchase_with_vat, hundred, company.working_amount_decimals(), Rounding::half_up);
    Amount share = over(scaled, total, share_decimals, Rounding::half_up);
    Percent out;
    DNCopyDecimal(share.data(), Amount::size, out.data(), Percent::size);
    return out;
}

Amount part_of(const CompanySettings& company, const Percent& share, const Amount& takings)
{
    Amount product =
        times(takings, share, company.working_amount_decimals() + share_decimals, Rounding::half_up);
    return over(product, hundred, company.working_amount_decimals(), Rounding::half_up);
}

} // namespace

Ventilation ventilate_takings(const CompanySettings& company, const std::vector<ResalePurchase>& purchases,
                              const Amount& takings)
{
    Ventilation out;
    out.takings = takings;
    out.purchases = out.purchases_with_vat = out.vat = out.net = zero_at(company);
    out.shares = Percent(0, share_decimals);
    for (const ResalePurchase& purchase : purchases)
        out.purchases_with_vat += with_vat(company, purchase);

    std::vector<Percent> shares(purchases.size(), Percent(0, share_decimals));
    Percent share_rest(100'000, share_decimals);
    // The size of the list stands for no largest share.
    size_t largest = purchases.size();
    for (size_t i = 0; i < purchases.size(); ++i) {
        if (purchases[i].year_amount.is_zero())
            continue;
        shares[i] = share_of(company, with_vat(company, purchases[i]), out.purchases_with_vat);
        share_rest -= shares[i];
        if (largest == purchases.size() || shares[i] > shares[largest])
            largest = i;
    }
    // Purchases that are not zero but sum to zero leave every share at zero; dropping the largest
    // keeps it from receiving the full 100 and the whole takings.
    if (out.purchases_with_vat.is_zero())
        largest = purchases.size();
    // Three equal purchases get 33.333 each, and the first becomes 33.334, since a tie keeps the
    // earlier one.
    if (largest < purchases.size())
        shares[largest] += share_rest;

    Amount takings_rest = takings;
    std::vector<Amount> parts(purchases.size(), zero_at(company));
    for (size_t i = 0; i < purchases.size(); ++i) {
        if (purchases[i].year_amount.is_zero() || largest == purchases.size())
            continue;
        parts[i] = part_of(company, shares[i], takings);
        takings_rest -= parts[i];
    }
    // With those shares, takings of 100.00 give three parts of 33.33, and the missing 0.01 makes
    // the first 33.34.
    if (largest < purchases.size())
        parts[largest] += takings_rest;

    bool euro = in_euro(company);
    for (size_t i = 0; i < purchases.size(); ++i) {
        const ResalePurchase& purchase = purchases[i];
        VentilationRow row{.vat_code = purchase.vat_code,
                           .purchases = purchase.year_amount,
                           .purchases_with_vat = with_vat(company, purchase),
                           .share = shares[i],
                           .takings_part = parts[i],
                           .vat = compute_vat_from_gross(company, purchase.rate, parts[i], euro, false)};
        row.net = row.takings_part - row.vat;
        out.purchases += row.purchases;
        out.shares += row.share;
        out.vat += row.vat;
        out.net += row.net;
        out.rows.push_back(row);
    }
    return out;
}

SettlementFigures settle_period(const CompanySettings& company, const SettlementInput& input)
{
    auto round = [&](const Amount& amount) {
        return input.keep_decimals ? amount : round_vat_amount(company, amount);
    };
    auto restore = [&](const Amount& amount) {
        return input.keep_decimals ? amount : restore_vat_amount(company, amount);
    };
    const Amount zero = zero_at(company);
    SettlementFigures f{};
    f.advance_paid = input.deduct_advance ? input.december_advance : zero;
    f.previous_credit = f.previous_year_credit = f.previous_debit = zero;
    // A positive carry is a credit, of the previous year when this is the first period; a negative
    // one becomes a positive debt, -50 giving 50.
    if (input.period_credit.sign() > 0)
        (input.first_period ? f.previous_year_credit : f.previous_credit) = input.period_credit;
    else
        f.previous_debit = -input.period_credit + zero;
    f.credit_used_for_taxes = input.credit_used_for_taxes;
    f.split_payment_vat = input.split_payment_vat;
    f.vat_due_with_split = input.vat_due;
    f.vat_due = input.vat_due - input.split_payment_vat;
    f.vat_deducted = input.vat_deducted;
    f.sales_taxable = input.sales_taxable;
    f.sales_eu_taxable = input.sales_eu_taxable;
    f.purchase_taxable = input.purchase_taxable;
    f.purchase_eu_taxable = input.purchase_eu_taxable;
    // Each figure is rounded on its own before the sums, so that the balance is made of the
    // figures shown. In whole euros the net due can differ from its rounded parts: 100.40 less
    // 50.60 is 49.80, shown as 50 beside 100 and 51.
    for (Amount* amount :
         {&f.sales_taxable, &f.sales_eu_taxable, &f.purchase_taxable, &f.purchase_eu_taxable,
          &f.vat_due_with_split, &f.split_payment_vat, &f.vat_due, &f.vat_deducted, &f.previous_credit,
          &f.previous_debit, &f.previous_year_credit, &f.credit_used_for_taxes, &f.advance_paid})
        *amount = round(*amount);

    Amount due_less_deducted = f.vat_due - f.vat_deducted;
    // Kept at the working scale for the use of the annual credit further down.
    Amount x = restore(due_less_deducted - f.advance_paid);
    f.vat_debit = f.vat_credit = f.total_due = f.total_credit = round(zero);
    if (due_less_deducted.sign() > 0)
        f.vat_debit = due_less_deducted;
    else
        f.vat_credit = -due_less_deducted + round(zero);

    Amount balance = f.vat_debit + f.credit_used_for_taxes + f.previous_debit - f.vat_credit -
                     f.previous_credit - f.previous_year_credit;
    if (balance.sign() > 0)
        f.total_due = balance;
    balance = restore(balance);
    // The advance comes off unrounded, at the working scale, after total_due is set: a debt of 300
    // with an advance of 500 leaves total_due 300, total_credit 200 and balance -200.
    if (input.deduct_advance)
        balance -= input.december_advance;
    balance = round(balance);
    if (balance.sign() < 0)
        f.total_credit = -balance;
    f.balance = restore(balance);

    Amount owed = f.balance.sign() > 0 ? f.balance : zero;
    f.interest = round(input.quarterly_interest.is_zero()
                           ? zero
                           : compute_percent_of_amount(company, input.quarterly_interest, owed));
    // Total due 1000, advance 200 and interest of 1 percent on the remaining 800 give 808 to pay.
    f.to_pay = f.total_due + f.interest - f.advance_paid;
    if (f.to_pay.sign() < 0)
        f.to_pay = round(zero);
    // An amount equal to the minimum is still paid; a smaller one becomes zero.
    f.paid = f.to_pay < round(input.minimum_payment) ? round(zero) : f.to_pay;

    Amount available = input.offset_credit - input.offset_used_for_taxes - input.offset_used_in_settlements;
    f.offset_used_in_settlements = input.offset_used_in_settlements;
    // A carried credit beyond what is left of the annual credit lowers x by the excess.
    if (input.period_credit > available)
        x = x - input.period_credit + available;
    if (x.sign() > 0) {
        f.offset_used_in_settlements += x + restore(f.interest);
        Amount used =
            input.offset_used_for_taxes + input.credit_used_for_taxes + f.offset_used_in_settlements;
        // Total use is capped at the annual credit: with credit 1000, 300 used for taxes, 200 in
        // settlements, x 600 and no interest, 800 in settlements would bring the use to 1100, so
        // 700 is kept.
        if (used > input.offset_credit)
            f.offset_used_in_settlements -= used - input.offset_credit;
    }

    // A credit goes on to the next period, and so does a debt that is not paid now.
    f.carried_credit = zero;
    // A debt left unpaid is carried as a negative amount, the sign convention of period_credit: 20
    // owed under a minimum of 25 gives -20.
    if (f.balance.sign() < 0 || (f.balance.sign() > 0 && f.paid.is_zero()))
        f.carried_credit = -f.balance + zero;

    // The balance, the carried credit and the offset use are not in this list because they are
    // already at the working scale; restoring lire twice would multiply them by a thousand again.
    for (Amount* amount : {&f.sales_taxable,
                           &f.sales_eu_taxable,
                           &f.purchase_taxable,
                           &f.purchase_eu_taxable,
                           &f.vat_due_with_split,
                           &f.split_payment_vat,
                           &f.vat_due,
                           &f.vat_deducted,
                           &f.vat_debit,
                           &f.vat_credit,
                           &f.credit_used_for_taxes,
                           &f.previous_debit,
                           &f.previous_credit,
                           &f.previous_year_credit,
                           &f.advance_paid,
                           &f.total_due,
                           &f.total_credit,
                           &f.interest,
                           &f.to_pay,
                           &f.paid})
        *amount = restore(*amount);
    return f;
}

} // namespace velto::business
