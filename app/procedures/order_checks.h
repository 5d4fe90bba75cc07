#pragma once
// The order verification: each order row's fulfilled quantity against the
// stock movement rows that name it, each article's quantities on order
// against the open order rows; what differs is printed, and in the final run
// written back (database/order_check.h).

#include "platform/core/error.h"

namespace velto {

[[nodiscard]] Result verify_orders_print(bool definitive);

void register_order_checks();

} // namespace velto
