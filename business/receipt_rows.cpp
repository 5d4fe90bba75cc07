/*
 * Builds a receipt from the register's rows, one call of apply_receipt_row for each. A call in
 * start mode empties the receipt; later ones add sales and returns, change the last sale or the
 * subtotal, or cancel. The row is first turned into a ReceiptRow with its article's data, and the
 * totals are rebuilt afterwards because the next subtotal change is measured against them.
 * settle_receipt_parties works on the header words alone.
 */
#include "business/receipt_rows.h"

#include "business/exact.h"
#include "business/prices.h"

#include <algorithm>

namespace velto::business {

namespace {

AmountPair operator+(AmountPair a, const AmountPair& b)
{
    return {a.lire + b.lire, a.euro + b.euro};
}

AmountPair operator-(AmountPair a, const AmountPair& b)
{
    return {a.lire - b.lire, a.euro - b.euro};
}

// The totals always follow the rows, so that a later subtotal discount is
// spread over what the receipt holds now.
void rebuild_totals(Receipt& receipt)
{
    receipt.total = {};
    receipt.second_total = {};
    for (const ReceiptRow& r : receipt.sales) {
        receipt.total = receipt.total + r.amount;
        receipt.second_total = receipt.second_total + r.second_amount;
    }
    for (const ReceiptRow& r : receipt.returns) {
        receipt.total = receipt.total - r.amount;
        receipt.second_total = receipt.second_total - r.second_amount;
    }
}

Quantity weighed_quantity(const CompanySettings& company, const AmountPair& amount, const Amount& price)
{
    // The article's price has to be in the working currency, as the amount chosen here is: 5.00
    // paid at 2.50 gives a quantity of 2. The caller has ruled out a zero price.
    const Amount& paid = company.get_working_currency() == Currency::euro ? amount.euro : amount.lire;
    return resize<6>(over(paid, price, company.decimals.quantities, Rounding::half_up));
}

ReceiptRow build_row(const CompanySettings& company, const RegisterRow& row, const ReceiptHeaderWords& header,
                     const std::optional<SoldArticle>& article)
{
    ReceiptRow out{row.receipt_number, row.row_number,    0,  row.article_code, row.quantity,
                   row.amount,         row.second_amount, {}, header,           row.word_72,
                   row.word_76,        row.word_80};
    if (article) {
        out.article_code = article->code;
        // A weighed article with no price keeps the quantity the register weighed.
        if (article->priced_by_weight && !article->price.is_zero())
            out.quantity = weighed_quantity(company, row.amount, article->price);
    }
    out.unit_price = compute_unit_price(company, out.quantity, out.amount);
    return out;
}

Amount share(const Amount& amount, const Percent& percentage, int scale)
{
    // Four more decimals hold the whole product with a four-decimal percentage, so the division by
    // 100 is the one place that rounds, unless max_scale cuts the scale.
    int exact = std::min(amount.scale() + 4, max_scale);
    return over(times(amount, percentage, exact, Rounding::toward_zero), Percent(100, 0), scale,
                Rounding::half_up);
}

AmountPair share(const CompanySettings& company, const AmountPair& amount, const Percent& percentage)
{
    return {share(amount.lire, percentage, company.amount_decimals(Currency::lire)),
            share(amount.euro, percentage, company.amount_decimals(Currency::euro))};
}

void change_last_row(const CompanySettings& company, Receipt& receipt, const ReceiptRow& row, bool add)
{
    // A change applies to the sale directly before it: after sale row 4, a change numbered 5
    // counts and one numbered 6 is ignored.
    if (receipt.sales.empty() || row.row_number != receipt.sales.back().row_number + 1)
        return;
    ReceiptRow& last = receipt.sales.back();
    last.amount = add ? last.amount + row.amount : last.amount - row.amount;
    last.second_amount =
        add ? last.second_amount + row.second_amount : last.second_amount - row.second_amount;
    last.unit_price = compute_unit_price(company, last.quantity, last.amount);
}

void change_subtotal(const CompanySettings& company, Receipt& receipt, const ReceiptRow& row, bool add)
{
    // The change becomes a percentage of the total left by the previous call, fixed before any
    // sale is altered. 10.00 on 200.00 is 5%, so sales of 150.00 and 50.00 move by 7.50 and 2.50.
    // The euro halves set the percentage for both currencies; a zero total gives 0 and changes
    // nothing.
    Percent first = percent_of(row.amount.euro, receipt.total.euro);
    Percent second = percent_of(row.second_amount.euro, receipt.second_total.euro);
    for (ReceiptRow& r : receipt.sales) {
        AmountPair part = share(company, r.amount, first);
        AmountPair second_part = share(company, r.second_amount, second);
        r.amount = add ? r.amount + part : r.amount - part;
        r.second_amount = add ? r.second_amount + second_part : r.second_amount - second_part;
        r.unit_price = compute_unit_price(company, r.quantity, r.amount);
    }
}

void cancel_sale(Receipt& receipt, const ArticleCode& code)
{
    // One row goes, the earliest with this code; others of the same article stay.
    auto found = std::find_if(receipt.sales.begin(), receipt.sales.end(),
                              [&](const ReceiptRow& r) { return r.article_code == code; });
    if (found != receipt.sales.end())
        receipt.sales.erase(found);
}

} // namespace

int apply_receipt_row(const CompanySettings& company, ReceiptMode mode, const RegisterRow& row,
                      const ReceiptHeaderWords& header, const std::optional<SoldArticle>& article,
                      Receipt& receipt)
{
    if (mode == ReceiptMode::start)
        receipt = {};
    ReceiptRow built = build_row(company, row, header, article);
    // A receipt can open with a sale or a return; after any other kind it stays empty.
    if (mode == ReceiptMode::start && row.kind != 1 && row.kind != 2)
        return row.kind;
    switch (row.kind) {
    case 1:
        built.side = 2;
        receipt.sales.push_back(built);
        break;
    case 2:
        built.side = 1;
        receipt.returns.push_back(built);
        break;
    case 3:
        // built carries the found article's code, as the stored sales do, so the two can be
        // compared.
        cancel_sale(receipt, built.article_code);
        break;
    case 4:
    case 6:
    case 5:
        change_last_row(company, receipt, built, row.kind == 5);
        break;
    case 7:
    case 9:
    case 8:
        change_subtotal(company, receipt, built, row.kind == 8);
        break;
    case 10:
        if (!receipt.sales.empty())
            receipt.sales.pop_back();
        break;
    default:
        break;
    }
    rebuild_totals(receipt);
    return row.kind;
}

void settle_receipt_parties(ReceiptHeaderWords& header, bool customer_found, bool agent_found,
                            const FixedText<6>& meter_customer)
{
    // An empty code stays empty. An unknown customer gives way to the meter's, while an unknown
    // agent is dropped.
    if (!header.customer_code.empty() && !customer_found)
        header.customer_code = meter_customer;
    if (!header.agent_code.empty() && !agent_found)
        header.agent_code.clear();
}

} // namespace velto::business
