#pragma once
// The printed order to a supplier: our firm and the supplier, where the
// goods go and on what terms, the rows with their delivery dates, the VAT
// and the total. One copy after another, as the order's type asks.

#include "platform/core/error.h"
#include "records/supplier_order.h"
#include "records/supplier_order_row.h"

#include <span>

namespace velto {

// 0 once every copy printed to its end; print_stopped, or why nothing printed.
// `number` is the number to show: an order not yet confirmed shows the one reserved for it, or none.
[[nodiscard]] Result print_supplier_order(const SupplierOrder& order, std::span<const SupplierOrderRow> rows,
                                          int32_t number);

} // namespace velto
