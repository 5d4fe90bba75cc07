/*
 * Recomputes from the stock movements how far each customer and supplier order is fulfilled, and
 * compares that with what the rows, orders and articles store. `verify_orders` only reads: it
 * gathers the movements of each order onto its rows, rebuilds the rows and the order from them,
 * and sums per article what is still on order. The differences collect in one `OrderCheckResult`,
 * which `repair_orders` later writes back in a single transaction. The repair uses the quantities
 * found by the check and does not walk the movements again, so the result passed to it must still
 * match the archive.
 */
#include "database/order_check.h"

#include "business/order_fulfilment.h"
#include "database/db.h"
#include "records/article.h"
#include "records/customer_order.h"
#include "records/customer_order_row.h"
#include "records/stock_movement_row.h"
#include "records/supplier_order.h"
#include "records/supplier_order_row.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>

namespace velto::db {

namespace {

// The confirmed quantities each article has open on the orders of one kind; an
// article with confirmed rows all fulfilled is there with 0.
using OnOrder = std::map<std::string, Quantity, std::less<>>;

// An order row as stored, with the total its movement rows have moved. That total starts at zero,
// so a row without movements is rebuilt as unfulfilled. The id is kept because the repair finds
// the row by it.
template <class Row>
struct CollectedRow
{
    int32_t id = 0;
    Row row{};
    Quantity moved;
};

template <class Row>
Result rows_of_order(int32_t order_id, std::vector<CollectedRow<Row>>& rows)
{
    typename Row::keys::by_master_id_row_number key{order_id};
    return each_with_id<Row>(Row::by_master_id_row_number.number, key.first(1),
                             [&](int32_t id, const Row& row) {
                                 // The scan starts at the order's first row and can run on into
                                 // the next order's, so the first foreign row ends it.
                                 if (row.master_id != order_id)
                                     return false;
                                 rows.push_back({id, row, {}});
                                 return true;
                             });
}

// The row a movement row fulfils: the row it names when that row is of its
// article, else the order's first row of its article, else the row it names
// all the same; none when the order has neither.
template <class Row>
CollectedRow<Row>* fulfilled_row(std::vector<CollectedRow<Row>>& rows, const StockMovementRow& movement)
{
    // Text rows are never matched, even when a movement names one by number.
    auto article_row = [](const CollectedRow<Row>& r) { return !business::is_text_row(r.row); };
    auto named = std::find_if(rows.begin(), rows.end(), [&](const CollectedRow<Row>& r) {
        return article_row(r) && r.row.row_number == movement.order_row_number;
    });
    // Say a movement of article B names row 2, which holds A, while row 3 holds B: the result is
    // row 3. Without any B row it is row 2. The pointer leads into `rows`, which must not grow
    // while it is used.
    if (named != rows.end() && named->row.article_code == movement.article_code)
        return &*named;
    auto same = std::find_if(rows.begin(), rows.end(), [&](const CollectedRow<Row>& r) {
        return article_row(r) && r.row.article_code == movement.article_code;
    });
    if (same != rows.end())
        return &*same;
    return named == rows.end() ? nullptr : &*named;
}

// Adds each movement row of one order to the order row it fulfils. `link` is the order id with the
// mark of its kind, so customer order 12 and supplier order 12 have different links and their
// movements stay apart.
template <class Order, class Row>
Result collect_movements(const business::CompanySettings& company, int32_t link,
                         std::vector<CollectedRow<Row>>& rows, OrderCheckResult& result)
{
    int32_t order_id = business::order_number_of_link(link);
    StockMovementRow::keys::by_order_link_order_row_number key{link};
    return each_with_id<StockMovementRow>(
        StockMovementRow::by_order_link_order_row_number.number, key.first(1),
        [&](int32_t id, const StockMovementRow& movement) {
            if (movement.order_link != link)
                return false;
            // A movement row with row number 0 names no order row: it counts towards none and is
            // not reported.
            if (movement.order_row_number == 0)
                return true;
            CollectedRow<Row>* row = fulfilled_row(rows, movement);
            if (!row) {
                // No row can take the quantity, so it is reported as an orphan with the movement's
                // own numbers to find it by. The repair writes nothing for it.
                result.orders.push_back({.tag = Order::tag,
                                         .order_id = order_id,
                                         .row_number = movement.order_row_number,
                                         .orphan = true,
                                         .article_code = movement.article_code,
                                         .rebuilt = movement.quantity,
                                         .moved = movement.quantity,
                                         .movement_id = movement.master_id,
                                         .movement_row = movement.row_number});
                return true;
            }
            // Reached only when the row was found by its article instead of its number. The
            // quantity counts for that row all the same, and the relink makes the movement name
            // it.
            if (row->row.row_number != movement.order_row_number)
                result.relinks.push_back({Order::tag, order_id, id, movement.master_id, movement.row_number,
                                          movement.order_row_number, row->row.row_number});
            row->moved = business::add_quantity_to(company, row->moved, movement.quantity);
            return true;
        });
}

template <class Row>
bool same_fulfilment(const Row& a, const Row& b)
{
    // The rebuilt row is a copy of the stored one, so flag bits differ only where `fulfil_row`
    // changed them.
    return a.fulfilled_quantity == b.fulfilled_quantity && a.flags.bits() == b.flags.bits();
}

// Rebuilds one order in memory, reports what differs and adds its open quantities to `on_order`.
// The sums use the rebuilt rows, not the stored ones, so the article totals are compared with what
// they will be once the rows are repaired.
template <class Order, class Row>
Result check_order(const business::CompanySettings& company, const Order& stored, int32_t link_mark,
                   OnOrder& on_order, OrderCheckResult& result)
{
    using Flag = typename Order::Flags;
    int32_t id = stored.header.id;
    std::vector<CollectedRow<Row>> rows;
    TRY(rows_of_order(id, rows));
    TRY((collect_movements<Order, Row>(company, id | link_mark, rows, result)));
    bool confirmed = stored.flags.has(Flag::confirmed);
    bool differs = false;
    std::vector<Row> rebuilt_rows;
    for (const CollectedRow<Row>& collected : rows) {
        Row rebuilt = collected.row;
        business::fulfil_row(company, rebuilt, confirmed, collected.moved);
        if (!same_fulfilment(rebuilt, collected.row)) {
            differs = true;
            result.orders.push_back({.tag = Order::tag,
                                     .order_id = id,
                                     .row_number = collected.row.row_number,
                                     .row_id = collected.id,
                                     .article_code = collected.row.article_code,
                                     .stored = collected.row.fulfilled_quantity,
                                     .rebuilt = rebuilt.fulfilled_quantity,
                                     .moved = collected.moved,
                                     .confirmed = confirmed});
        }
        if (rebuilt.flags.has(Row::Flags::confirmed) && !business::is_text_row(rebuilt)) {
            // The entry is made even when nothing is left open, which tells an article with
            // fulfilled rows from one without confirmed rows.
            Quantity& sum = on_order[std::string(rebuilt.article_code.view())];
            sum = business::add_quantity_to(company, sum, business::on_order_quantity(company, rebuilt));
        }
        rebuilt_rows.push_back(rebuilt);
    }
    Order order = stored;
    business::fulfil_order(order, std::span<const Row>(rebuilt_rows));
    // The order's own state is reported only when no row differs, since a row difference already
    // makes `repair_orders` restate the order. The entry gives no row number, and
    // `repair_difference` skips it for that reason.
    if (!differs && (order.flags.bits() != stored.flags.bits() || order.order_status != stored.order_status))
        result.orders.push_back({.tag = Order::tag, .order_id = id, .confirmed = confirmed});
    return 0;
}

template <class Order, class Row>
Result check_orders(const business::CompanySettings& company, int32_t link_mark, OnOrder& on_order,
                    OrderCheckResult& result, const VerificationProgress& progress)
{
    // Read whole first: the rows and movement rows are walked with scans of their own.
    std::vector<Order> orders;
    TRY(each<Order>(1, [&](const Order& order) { orders.push_back(order); }));
    for (const Order& order : orders) {
        // The count runs on from customer to supplier orders: after 30 of the first, the first
        // supplier order is reported as 31.
        ++result.orders_read;
        if (progress && !progress(result.orders_read))
            return verification_stopped;
        TRY((check_order<Order, Row>(company, order, link_mark, on_order, result)));
    }
    return 0;
}

// An article missing from the sums is compared with zero, so a quantity left stored on it is
// reported. The flag after `from_suppliers` records that it was missing.
void compare_on_order(const Article& article, bool from_suppliers, const OnOrder& on_order,
                      OrderCheckResult& result)
{
    const Quantity& stored = from_suppliers ? article.ordered_from_suppliers : article.ordered_by_customers;
    auto found = on_order.find(article.code.view());
    Quantity rebuilt = found == on_order.end() ? Quantity{} : found->second;
    if (stored != rebuilt)
        result.articles.push_back({article.code, from_suppliers, found == on_order.end(), stored, rebuilt});
}

// ---- The final run ----------------------------------------------------------------

Result relink(const MovementRelink& relink)
{
    // The row is read anew and only its order row number changes, so its other fields are written
    // back as they are now.
    Found<StockMovementRow> row = find_by_id<StockMovementRow>(relink.movement_row_id);
    if (!row)
        return row.error ? row.error : no_record;
    StockMovementRow moved = *row;
    moved.order_row_number = relink.to_row;
    return put(moved, relink.movement_row_id);
}

// The row's fulfilled quantity and every mark derived from it as rebuilt: the
// fulfilled and partly fulfilled marks are cleared before either is set again,
// so a row corrected down or to zero opens again; the print bits stay.
template <class Row>
Result repair_row(const business::CompanySettings& company, const OrderDifference& difference)
{
    // Works on the row as it is stored now, but with the moved quantity and confirmed mark of the
    // check.
    Found<Row> row = find_by_id<Row>(difference.row_id);
    if (!row)
        return row.error ? row.error : no_record;
    Row repaired = *row;
    business::fulfil_row(company, repaired, difference.confirmed, difference.moved);
    return put(repaired, difference.row_id);
}

// Derives the order's state from its rows as stored, so it must run after `repair_row` has written
// them.
template <class Order, class Row>
Result repair_order_state(int32_t order_id)
{
    Found<Order> order = find_by_id<Order>(order_id);
    if (!order)
        return order.error ? order.error : no_record;
    std::vector<Row> rows;
    TRY(for_each_detail<Row>(order_id, [&](const Row& row) {
        rows.push_back(row);
        return Result{0};
    }));
    Order repaired = *order;
    business::fulfil_order(repaired, std::span<const Row>(rows));
    return put(repaired, order_id);
}

Result repair_difference(const business::CompanySettings& company, const OrderDifference& difference)
{
    // Orphans have no row to write, and a difference without a row number concerns the order's
    // state, which `repair_state` handles.
    if (difference.orphan || difference.row_number == 0)
        return 0;
    return difference.tag == CustomerOrder::tag ? repair_row<CustomerOrderRow>(company, difference)
                                                : repair_row<SupplierOrderRow>(company, difference);
}

Result repair_state(Tag tag, int32_t order_id)
{
    return tag == CustomerOrder::tag ? repair_order_state<CustomerOrder, CustomerOrderRow>(order_id)
                                     : repair_order_state<SupplierOrder, SupplierOrderRow>(order_id);
}

Result repair_article(const OnOrderDifference& difference)
{
    // The code only leads to the id. The record is then read again by that id, and one of its two
    // on-order quantities is replaced before it goes back whole.
    Found<Article> found =
        find<Article>(Article::by_code.number, key_bytes(difference.article_code.stored()));
    if (!found)
        return found.error ? found.error : no_record;
    Article article{};
    int32_t id = found->header.id;
    TRY(VDXGetArchFromRecID(Article::tag, id, &article, sizeof article));
    (difference.from_suppliers ? article.ordered_from_suppliers : article.ordered_by_customers) =
        difference.rebuilt;
    return VDXPutArchFromRecID(Article::tag, id, &article, sizeof article);
}

} // namespace

// Orders come first because they fill the two sums that the articles are then compared with. The
// result is cleared at the start, and after a stop it holds what was found until then.
Result verify_orders(const business::CompanySettings& company, OrderCheckResult& result,
                     const VerificationProgress& progress)
{
    result = {};
    OnOrder by_customers, from_suppliers;
    TRY((check_orders<CustomerOrder, CustomerOrderRow>(company, 0, by_customers, result, progress)));
    TRY((check_orders<SupplierOrder, SupplierOrderRow>(company, business::supplier_order_link_mark,
                                                       from_suppliers, result, progress)));
    bool stopped = false;
    TRY(each<Article>(Article::by_code.number, [&](const Article& article) {
        // Articles are not counted: progress gets 0 for each. Returning false merely ends the
        // walk, so `stopped` carries the reason out of it.
        if (progress && !progress(0)) {
            stopped = true;
            return false;
        }
        // Kits and associated codes are never on order themselves.
        if (article.kind != Article::Kind::kit && article.kind != Article::Kind::associated) {
            compare_on_order(article, false, by_customers, result);
            compare_on_order(article, true, from_suppliers, result);
        }
        return true;
    }));
    return stopped ? verification_stopped : Result{0};
}

// Writes the differences in a fixed order: relinks, rows, order states, articles. With nothing
// found, no transaction is opened.
Result repair_orders(const business::CompanySettings& company, const OrderCheckResult& found,
                     int& write_failures)
{
    if (found.orders.empty() && found.relinks.empty() && found.articles.empty())
        return 0;
    Transaction transaction;
    TRY(transaction.status());
    // A failed write is counted and the rest go on, and what succeeded is still committed. The
    // caller must therefore look at `write_failures` as well as the result; it is added to, not
    // reset here.
    auto count = [&](Result written) {
        if (failed(written))
            ++write_failures;
    };
    for (const MovementRelink& r : found.relinks)
        count(relink(r));
    // An order with three differing rows is restated once. The tag is part of the entry because a
    // customer and a supplier order can share an id.
    std::set<std::pair<uint32_t, int32_t>> orders;
    for (const OrderDifference& difference : found.orders) {
        count(repair_difference(company, difference));
        if (!difference.orphan)
            orders.emplace(difference.tag.value, difference.order_id);
    }
    // A separate loop, so that all rows of an order are written before its state is derived from
    // them.
    for (auto [tag, order_id] : orders)
        count(repair_state(Tag(tag), order_id));
    for (const OnOrderDifference& difference : found.articles)
        count(repair_article(difference));
    return transaction.commit();
}

} // namespace velto::db
