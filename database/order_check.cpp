#include "database/order_check.h"

#include "business/order_fulfilment.h"
#include "database/db.h"
#include "records/article.h"
#include "records/customer_order.h"
#include "records/customer_order_row.h"
#include "records/stock_movement_row.h"
#include "records/supplier_order.h"
#include "records/supplier_order_row.h"

#include <map>
#include <string>

namespace velto::db {

namespace {

// The quantities the movement rows moved against each order row, by link and row.
using MovedQuantities = std::map<std::pair<int32_t, int16_t>, Quantity>;
using OnOrder = std::map<std::string, Quantity, std::less<>>;

Result moved_quantities(const business::CompanySettings& company, MovedQuantities& moved)
{
    Scan<StockMovementRow> scan(StockMovementRow::by_order_link_order_row_number.number);
    for (const StockMovementRow& row : scan.records())
        if (business::order_number_of_link(row.order_link) != 0 && row.order_row_number != 0) {
            Quantity& sum = moved[{row.order_link, row.order_row_number}];
            sum = business::add_quantity_to(company, sum, row.quantity);
        }
    return scan.error();
}

template <class Row>
bool same_fulfilment(const Row& a, const Row& b)
{
    return a.fulfilled_quantity == b.fulfilled_quantity && a.flags.bits() == b.flags.bits();
}

template <class Order, class Row>
Result check_orders(const business::CompanySettings& company, int32_t link_mark, const MovedQuantities& moved,
                    OnOrder& on_order, OrderCheckResult& result)
{
    using Flag = typename Order::Flags;
    std::vector<Order> orders;
    {
        Scan<Order> scan(1);
        for (const Order& order : scan.records())
            orders.push_back(order);
        TRY(scan.error());
    }
    for (const Order& stored : orders) {
        ++result.orders_read;
        int32_t id = stored.header.id;
        std::vector<Row> rows;
        TRY(for_each_detail<Row>(id, [&](const Row& row) {
            rows.push_back(row);
            return Result{0};
        }));
        Order order = stored;
        bool confirmed = order.flags.has(Flag::confirmed);
        for (Row& row : rows) {
            Row rebuilt = row;
            auto found = moved.find({id | link_mark, row.row_number});
            business::fulfil_row(company, rebuilt, confirmed,
                                 found == moved.end() ? Quantity{} : found->second);
            if (!same_fulfilment(rebuilt, row))
                result.orders.push_back({Order::tag, id, row.row_number});
            Quantity open = business::on_order_quantity(company, rebuilt);
            if (!open.is_zero()) {
                Quantity& sum = on_order[std::string(row.article_code.view())];
                sum = business::add_quantity_to(company, sum, open);
            }
            row = rebuilt;
        }
        business::fulfil_order(order, std::span<const Row>(rows));
        if (order.flags.bits() != stored.flags.bits() || order.order_status != stored.order_status)
            result.orders.push_back({Order::tag, id, 0});
    }
    return 0;
}

Quantity figure_of(const OnOrder& on_order, const FixedText<16>& code)
{
    auto found = on_order.find(code.view());
    return found == on_order.end() ? Quantity{} : found->second;
}

} // namespace

Result verify_orders(const business::CompanySettings& company, OrderCheckResult& result)
{
    result = {};
    MovedQuantities moved;
    TRY(moved_quantities(company, moved));
    OnOrder by_customers, from_suppliers;
    TRY((check_orders<CustomerOrder, CustomerOrderRow>(company, 0, moved, by_customers, result)));
    TRY((check_orders<SupplierOrder, SupplierOrderRow>(company, business::supplier_order_link_mark, moved,
                                                       from_suppliers, result)));
    Scan<Article> scan(Article::by_code.number);
    for (const Article& article : scan.records()) {
        bool standard = article.kind != Article::Kind::kit && article.kind != Article::Kind::associated;
        Quantity customers = standard ? figure_of(by_customers, article.code) : Quantity{};
        Quantity suppliers = standard ? figure_of(from_suppliers, article.code) : Quantity{};
        if (article.ordered_by_customers != customers)
            result.articles.push_back({article.code, false, article.ordered_by_customers, customers});
        if (article.ordered_from_suppliers != suppliers)
            result.articles.push_back({article.code, true, article.ordered_from_suppliers, suppliers});
    }
    return scan.error();
}

} // namespace velto::db
