/*
 * Turns stored customer order rows into the work rows the card edits and back again, and works out
 * totals from them. Loading and editing both pass through the same pricing and article steps, so a
 * row read from the archive carries the same figures as one just typed. Much of the work goes to
 * helpers shared with other orders; what is added here is the article's weight, packages and
 * transport charge. The functions keep no state: callers pass the company settings and rows each
 * time.
 */
#include "app/orders/customer_order_rows.h"

#include "app/shell/company_settings.h"
#include "business/stock.h"

#include <algorithm>
#include <cstdlib>

namespace velto {

CustomerOrderWorkRow cleared_customer_order_row()
{
    return cleared_order_row<CustomerOrderWorkRow>();
}

void price_customer_order_row(const business::CompanySettings& company, CustomerOrderWorkRow& row,
                              std::string_view general_discount)
{
    price_order_work_row(company, business::RowKind::customer_order, row, general_discount);
}

void take_customer_order_article(const business::CompanySettings& company, CustomerOrderWorkRow& row,
                                 const Article& article, std::string_view deposit_title)
{
    take_order_article(company, row.figures, article, article.minimum_sale_quantity, deposit_title);
    row.unit_weight = article.weight;
    row.package_factor = article.package_count;
    row.transport_charge = article.transport_cost;
}

// Builds the work row, adds the article's figures when there is an article, and prices last, when
// the row is complete.
std::optional<CustomerOrderWorkRow> customer_order_work_row(const business::CompanySettings& company,
                                                            const CustomerOrderRow& stored,
                                                            const std::optional<Article>& article,
                                                            std::string_view general_discount, RowCopy copy,
                                                            std::string_view deposit_title)
{
    std::optional<CustomerOrderWorkRow> row = order_work_row<CustomerOrderWorkRow>(company, stored, copy);
    if (!row)
        return row;
    // A copy is a new order, so the extra fulfilled quantities of the original do not come along.
    if (copy != RowCopy::none)
        row->stored.extra_fulfilment_quantities = {};
    // Weight and packages come with the article as the order is read, so that
    // an edit recomputing them counts the stored rows too.
    if (article)
        take_customer_order_article(company, *row, *article, deposit_title);
    mark_loaded(*row, copy);
    price_customer_order_row(company, *row, general_discount);
    return row;
}

std::vector<CustomerOrderRow> stored_customer_order_rows(const business::CompanySettings& company,
                                                         std::span<const CustomerOrderWorkRow> rows,
                                                         std::string_view general_discount)
{
    return stored_order_rows<CustomerOrderRow>(company, business::RowKind::customer_order, rows,
                                               general_discount, RowTotalAt::net_unit_price);
}

business::OrderMoney customer_order_money(std::span<const CustomerOrderWorkRow> rows,
                                          std::string_view general_discount, const AmountPair& expenses)
{
    return order_money_of(rows, general_discount, expenses);
}

// Corrects the article's customer orders by what this order has changed since it was read. With 50
// ordered, of which this order was loaded with 10 and now asks 15, the result is 50 + 15 - 10 =
// 55. A stock of 80 then leaves 25 free, and 20 due from suppliers make 45 projected. An index
// past the rows gives cleared quantities.
CustomerOrderStock customer_order_row_stock(const business::CompanySettings& company,
                                            std::span<const CustomerOrderWorkRow> rows, size_t index)
{
    CustomerOrderStock shown;
    if (index >= rows.size())
        return shown;
    const OrderRowFigures& row = rows[index].figures;
    shown.available = row.stock;
    shown.ordered_from_suppliers = row.ordered_from_suppliers;
    Quantity ordered = row.ordered_by_customers;
    if (row.article_id > 0)
        for (const CustomerOrderWorkRow& other : rows) {
            if ((other.figures.flags & OrderRowFigures::in_use) == 0)
                continue;
            if (other.figures.article_id == row.article_id)
                ordered = business::add_quantity_to(company, ordered, other.line.quantity);
            // Tested apart from the present article because a row may have changed from one to
            // another: its loaded quantity is taken off the old article while its present one is
            // added to the new.
            if (other.figures.loaded_article_id == row.article_id)
                ordered = business::subtract_quantity_from(company, ordered, other.figures.loaded_quantity);
        }
    else if (row.article_id < 0)
        ordered = Quantity{};
    shown.ordered_by_customers = ordered;
    shown.free = business::subtract_quantity_from(company, shown.available, ordered);
    shown.projected = business::add_quantity_to(company, shown.free, shown.ordered_from_suppliers);
    return shown;
}

PackagesAndWeight packages_and_weight(const business::CompanySettings& company,
                                      std::span<const CustomerOrderWorkRow> rows)
{
    Quantity packages, weight;
    for (const CustomerOrderWorkRow& row : rows) {
        // Rows not in use, or with no fiscal quantity, add neither packages nor weight.
        if ((row.figures.flags & OrderRowFigures::in_use) == 0 || row.stored.fiscal_quantity.is_zero())
            continue;
        Quantity factor(row.package_factor, 0);
        packages = business::add_quantity_to(
            company, packages, business::multiply_quantity_by(company, row.stored.fiscal_quantity, factor));
        weight = business::add_quantity_to(
            company, weight,
            business::multiply_quantity_by(company, row.unit_weight, row.stored.fiscal_quantity));
    }
    PackagesAndWeight out;
    std::string whole = packages.text();
    // Cuts the decimals without rounding, at a comma or a point: "12,75" gives 12.
    whole = whole.substr(0, whole.find_first_of(",."));
    // Held within what the 16-bit field can take, so 40000 becomes 32767 and a negative count
    // becomes 0.
    out.packages = static_cast<int16_t>(std::clamp(std::atol(whole.c_str()), 0L, 32767L));
    std::string text = weight.text();
    // "12345,67" has exactly 8 characters and is shown; "123456,78" has 9 and turns to stars,
    // where a cut number would read as a smaller weight.
    out.weight.assign_cut(text.size() > 8 ? std::string(8, '*') : text);
    return out;
}

} // namespace velto
