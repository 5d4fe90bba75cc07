#pragma once
// What every kind of order (to suppliers, from customers, offers) works out
// beside the rows it stores: each row's amounts and its article's figures,
// and the order's money. A kind keeps its own row record and page line and
// hands the shared code what it reads through `OrderRowFigures` and
// `business::OrderSummaryRow`.

#include "business/amounts.h"
#include "business/company_settings.h"
#include "business/order_totals.h"
#include "business/prices.h"
#include "records/article.h"

#include <span>
#include <string_view>

namespace velto {

#pragma pack(push, 1)
struct OrderRowFigures
{
    enum Flags : uint16_t
    {
        in_use = 0x800, // an article row or a descriptive row
        has_vat_code = 0x400,
        loaded = 0x200, // one of the rows the order was read with, article or text
    };

    AmountPair gross, discount, net; // unit price by quantity; the row discount; net with the surcharge
    AmountPair net_unit_price;       // after the order's general discount, at unit-price decimals
    Quantity stock;                  // of the article, as read
    Quantity ordered_by_customers;   // as the article holds it
    Quantity ordered_from_suppliers; // likewise
    Quantity loaded_quantity;        // the row's quantity as the order was read
    Quantity minimum_quantity;       // the article's minimum to buy (or to sell)
    int32_t article_id = -1;         // -1: no article
    int32_t loaded_article_id = -1;  // the article as the order was read
    uint16_t flags = 0;
    FixedText<16> alternative_code;
};
#pragma pack(pop)
static_assert(std::is_trivially_copyable_v<OrderRowFigures>);

// The row's mark that it has a VAT code, set or cleared.
inline void mark_vat_code(OrderRowFigures& figures, bool coded)
{
    figures.flags = coded ? (figures.flags | OrderRowFigures::has_vat_code)
                          : (figures.flags & static_cast<uint16_t>(~OrderRowFigures::has_vat_code));
}

// What the details page shows of a row's article.
struct OrderRowStock
{
    Quantity stock, available, ordered_by_customers, ordered_from_suppliers, future;
};

// The row's amounts from its price, quantity, discount and surcharge, and its
// net unit price after the order's general discount (blank: none).
void price_order_row(const business::CompanySettings& company, business::RowKind kind,
                     OrderRowFigures& figures, const AmountPair& unit_price, const Quantity& quantity,
                     std::string_view discount, const Percent& surcharge, std::string_view general_discount);

// The figures the article gives a row: stock (of the order's deposit title
// when it names one), orders, minimum, alternative code.
void take_order_article(const business::CompanySettings& company, OrderRowFigures& figures,
                        const Article& article, const Quantity& minimum, std::string_view deposit_title = {});

// The article's stock figures for the row at `index`: what the order itself
// has on order counts at once, and its rows as read are not counted twice.
// `figures_of(i)` and `quantity_of(i)` give row i's figures and quantity.
template <class FiguresOf, class QuantityOf>
OrderRowStock order_row_stock(const business::CompanySettings& company, size_t count, size_t index,
                              FiguresOf figures_of, QuantityOf quantity_of)
{
    OrderRowStock shown;
    const OrderRowFigures& row = figures_of(index);
    shown.stock = row.stock;
    shown.ordered_by_customers = row.ordered_by_customers;
    shown.available = business::subtract_quantity_from(company, row.stock, row.ordered_by_customers);
    if (row.article_id > 0) {
        Quantity on_order = row.ordered_from_suppliers;
        for (size_t i = 0; i < count; ++i) {
            const OrderRowFigures& other = figures_of(i);
            if ((other.flags & OrderRowFigures::in_use) == 0)
                continue;
            if (other.article_id == row.article_id)
                on_order = business::add_quantity_to(company, on_order, quantity_of(i));
            if (other.loaded_article_id == row.article_id)
                on_order = business::subtract_quantity_from(company, on_order, other.loaded_quantity);
        }
        shown.ordered_from_suppliers = on_order;
    }
    shown.future = business::add_quantity_to(company, shown.available, shown.ordered_from_suppliers);
    return shown;
}

// The order's money over its rows; a row counts when it is in use and has a VAT code.
business::OrderMoney compute_order_money(std::span<const business::OrderSummaryRow> rows,
                                         std::string_view general_discount, const AmountPair& expenses);

} // namespace velto
