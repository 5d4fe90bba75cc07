#pragma once
// How far an order is fulfilled, from what its rows ordered and what the stock
// movement rows that name them carried away. Customer and supplier orders keep
// the same figures under the same names, so one set of routines serves both:
// the server derives them on every write, and the order verification rebuilds
// them the same way to find what differs.

#include "business/amounts.h"
#include "business/company_settings.h"
#include "platform/numbers/decimal_value.h"

#include <span>
#include <string_view>

namespace velto::business {

// A stock movement row names the order row it fulfils by the order's internal
// number, marked so for a supplier order, and the row's number.
inline constexpr int32_t supplier_order_link_mark = 0x40000000;
constexpr int32_t order_link_of(bool supplier, int32_t order_id)
{
    return supplier ? order_id | supplier_order_link_mark : order_id;
}
constexpr int32_t order_number_of_link(int32_t link)
{
    return link & ~supplier_order_link_mark;
}

// A row whose article code begins with "#" carries a text and orders nothing.
template <class Row>
bool is_text_row(const Row& row)
{
    std::string_view code = row.article_code.view();
    return !code.empty() && code.front() == '#';
}

// What is still to come of a row: ordered less fulfilled less what will not be, at least 0.
template <class Row>
Quantity open_quantity(const CompanySettings& company, const Row& row)
{
    Quantity open =
        subtract_quantity_from(company, subtract_quantity_from(company, row.quantity, row.fulfilled_quantity),
                               row.cancelled_quantity);
    return open.sign() > 0 ? open : Quantity{};
}

// What the row puts on order in its article's figures: only a confirmed article row counts.
template <class Row>
Quantity on_order_quantity(const CompanySettings& company, const Row& row)
{
    using Flag = typename Row::Flags;
    return row.flags.has(Flag::confirmed) && !is_text_row(row) ? open_quantity(company, row) : Quantity{};
}

// The row's fulfilled quantity and its state bits. `moved` is the sum of the
// quantities of the movement rows that name it; the print bits stay as sent.
template <class Row>
void fulfil_row(const CompanySettings& company, Row& row, bool confirmed_order, const Quantity& moved)
{
    using Flag = typename Row::Flags;
    row.fulfilled_quantity = add_quantity_to(company, row.carried_fulfilled_quantity, moved);
    for (Flag derived :
         {Flag::fulfilled, Flag::confirmed, Flag::partly_fulfilled, Flag::done_without_fulfilment})
        row.flags.set(derived, false);
    row.flags.set(Flag::confirmed, confirmed_order);
    if (is_text_row(row)) {
        row.flags.set(Flag::done_without_fulfilment); // a text holds no order open
        return;
    }
    if (add_quantity_to(company, row.fulfilled_quantity, row.cancelled_quantity) >= row.quantity)
        row.flags.set(Flag::fulfilled);
    else if (!row.fulfilled_quantity.is_zero())
        row.flags.set(Flag::partly_fulfilled);
}

// The order's state from its rows, once they are fulfilled: fulfilled when every
// row is done, partly when some article row has had goods, and its status to match.
template <class Order, class Row>
void fulfil_order(Order& order, std::span<const Row> rows)
{
    using Flag = typename Order::Flags;
    using RowFlag = typename Row::Flags;
    using Status = typename Order::OrderStatus;
    auto done = [](const Row& row) {
        return row.flags.has(RowFlag::fulfilled) || row.flags.has(RowFlag::done_without_fulfilment);
    };
    bool all = true, some = false;
    for (const Row& row : rows) {
        all = all && done(row);
        some = some || row.flags.has(RowFlag::fulfilled) || row.flags.has(RowFlag::partly_fulfilled);
    }
    order.flags.set(Flag::fulfilled, all);
    order.flags.set(Flag::partly_fulfilled, !all && some);
    order.order_status = !order.flags.has(Flag::confirmed) ? Status::unconfirmed
                         : all                             ? Status::fulfilled
                         : some                            ? Status::partly_fulfilled
                                                           : Status::open;
}

} // namespace velto::business
