#pragma once
// Customer and supplier orders as the server keeps them: each row's fulfilled
// quantity and state from the stock movement rows that name it, the order's
// state from its rows, and the open quantities of confirmed rows on order in
// the articles' figures. The two kinds differ only by the data below.

#include "business/order_fulfilment.h"
#include "database/rules/rule.h"
#include "records/article.h"
#include "records/customer_order.h"
#include "records/customer_order_row.h"
#include "records/stock_movement_row.h"
#include "records/supplier_order.h"
#include "records/supplier_order_row.h"

namespace velto::db {

struct CustomerOrders
{
    using Order = CustomerOrder;
    using Row = CustomerOrderRow;
    static constexpr int32_t link_mark = 0;
    static constexpr auto on_order = &Article::ordered_by_customers;
    static constexpr auto order_party = &CustomerOrder::customer_code;
    static constexpr auto row_party = &CustomerOrderRow::customer_code;
};

struct SupplierOrders
{
    using Order = SupplierOrder;
    using Row = SupplierOrderRow;
    static constexpr int32_t link_mark = business::supplier_order_link_mark;
    static constexpr auto on_order = &Article::ordered_from_suppliers;
    static constexpr auto order_party = &SupplierOrder::supplier_code;
    static constexpr auto row_party = &SupplierOrderRow::supplier_code;
};

// What a movement row's link says: the order's kind and number, and its row; a
// number or row of 0 is no link.
struct OrderLink
{
    bool supplier = false;
    int32_t order_id = 0;
    int16_t row_number = 0;
    explicit operator bool() const { return order_id != 0 && row_number != 0; }
};
OrderLink order_link_of(const StockMovementRow& row);

std::unique_ptr<Rule> customer_order_rule();
std::unique_ptr<Rule> supplier_order_rule();

// A movement's rows before they are stored: a link to a row of another article
// moves to the order's first row of that article, or goes when it has none or
// the row is a text; the order's progressive number is filled in again.
[[nodiscard]] Result keep_order_links(RuleStore& store, std::vector<Bytes>& rows);
// The orders a movement's rows named before or name now, fulfilled again from
// the movement rows stored; those of `passed_over` (a movement about to go) do not count.
[[nodiscard]] Result follow_order_links(RuleStore& store, const Card* before, const Card* after,
                                        int32_t passed_over);

// The end of the stock carry-forward: each order row keeps as carried what the
// movements it removed had fulfilled.
[[nodiscard]] Result carry_order_fulfilment(RuleStore& store);

} // namespace velto::db
