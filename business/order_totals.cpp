/*
 * Totals an order in one pass over its rows, valuing the fulfilled and remaining quantities at
 * each row's net unit price while collecting the rows for the VAT summary. Taxable, VAT and total
 * are then added up from the summary's lines, which can also replace the fulfilled amount reached
 * row by row.
 */
#include "business/order_totals.h"

#include "business/amounts.h"

#include <vector>

namespace velto::business {

Quantity remaining_quantity(const CompanySettings&, const Quantity& ordered, const Quantity& fulfilled,
                            const Quantity& not_fulfillable)
{
    // Exact, and shown with the ordered quantity's decimals.
    Quantity left = ordered - fulfilled - not_fulfillable;
    // Ten ordered and twelve fulfilled would leave -2; the row then counts as having nothing to
    // come, so it cannot reduce what other rows still await.
    if (left.sign() < 0)
        return Quantity{};
    return left.with_scale(ordered.scale(), Rounding::half_up);
}

OrderMoney compute_order_money(const CompanySettings& company, std::span<const OrderSummaryRow> rows,
                               std::string_view general_discount, const AmountPair& expenses,
                               const SummarySettings& settings, const VatRates& rates)
{
    OrderMoney money;
    std::vector<SummaryRow> summed;
    summed.reserve(rows.size());
    Quantity given_up;
    OrderTotals& totals = money.totals;
    for (const OrderSummaryRow& row : rows) {
        // A row without a VAT code enters neither the summary nor the quantities.
        if (row.row.vat_code.empty())
            continue;
        summed.push_back(row.row);
        Quantity left = remaining_quantity(company, row.ordered, row.fulfilled, row.not_fulfillable);
        totals.remaining_quantity = add_quantity_to(company, totals.remaining_quantity, left);
        totals.remaining_amount =
            add_amount_pair_to(company, totals.remaining_amount,
                               multiply_amount_pair_by_quantity(company, row.net_unit_price, left));
        totals.fulfilled_quantity = add_quantity_to(company, totals.fulfilled_quantity, row.fulfilled);
        totals.fulfilled_amount =
            add_amount_pair_to(company, totals.fulfilled_amount,
                               multiply_amount_pair_by_quantity(company, row.net_unit_price, row.fulfilled));
        given_up = add_quantity_to(company, given_up, row.not_fulfillable);
    }
    money.summary = compute_vat_summary(company, summed, general_discount, expenses, {}, settings, rates);
    // Here the quantities and amounts taken from the rows are already filled in, while taxable,
    // VAT and total keep their initial values.
    if (money.summary.result == too_many_vat_codes)
        return money;
    money.summary.result = 0;
    AmountPair before_expenses;
    for (const VatSummaryLine& line : money.summary.lines) {
        if (!line.used())
            continue;
        // Expenses are left out because the fulfilled amount it may replace covers goods alone.
        before_expenses =
            add_amount_pair_to(company, before_expenses,
                               subtract_amount_pair_from(company, line.goods_net, line.general_discount));
        money.taxable = add_amount_pair_to(company, money.taxable, line.taxable);
        money.vat = add_amount_pair_to(company, money.vat, line.vat);
    }
    // A rounded unit price can miss the row's net: 3 pieces at 3.33 make 9.99 where the row says
    // 10.00. With nothing remaining or given up, the summary's figure is taken instead.
    if (given_up.is_zero() && totals.remaining_quantity.is_zero())
        totals.fulfilled_amount = before_expenses;
    money.total = add_amount_pair_to(company, money.taxable, money.vat);
    return money;
}

} // namespace velto::business
