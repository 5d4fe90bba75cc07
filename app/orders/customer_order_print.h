#pragma once
// The printed customer order, the confirmation a customer keeps: our firm and
// the customer, where the goods go and on what terms with the bank to pay
// into, the rows with their delivery dates, the VAT and the total. One copy
// after another, as the order's type asks.

#include "platform/core/error.h"
#include "records/customer_order.h"
#include "records/customer_order_row.h"

#include <span>

namespace velto {

// 0 once every copy printed to its end; print_stopped, or why nothing printed.
// `number` is the number to show: an order not yet confirmed shows the one reserved for it, or none.
[[nodiscard]] Result print_customer_order(const CustomerOrder& order, std::span<const CustomerOrderRow> rows,
                                          int32_t number);

} // namespace velto
