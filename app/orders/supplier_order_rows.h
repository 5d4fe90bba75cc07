#pragma once
// The rows of an order to a supplier as its card, its print and the
// procedures over stored orders work on them: the line the rows page shows,
// the rest of the stored row, and the figures worked out beside them.

#include "app/orders/order_rows.h"
#include "app/orders/order_work_rows.h"
#include "app/warehouse/stock_movement_rows.h"
#include "records/supplier_order.h"
#include "records/supplier_order_row.h"
#include "resources/orders/supplier_orders.h"

#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace velto {

#pragma pack(push, 1)
struct SupplierOrderWorkRow
{
    SupplierOrderRowLine line;
    SupplierOrderRow
        stored; // full description, VAT code, agreement, quantities; the line's are copied in at a save
    OrderRowFigures figures;
};
#pragma pack(pop)
static_assert(std::is_trivially_copyable_v<SupplierOrderWorkRow>);

// An empty row: texts blank, figures zero, printed on every kind of paper.
SupplierOrderWorkRow cleared_supplier_order_row();

// The row's amounts from its line.
void price_supplier_order_row(const business::CompanySettings& company, SupplierOrderWorkRow& row,
                              std::string_view general_discount);

// A stored row as the card works on it; `article` as read in the order's
// entry warehouse, none for a descriptive row or a code that names none.
// None when a residual copy leaves the row out.
std::optional<SupplierOrderWorkRow> supplier_order_work_row(const business::CompanySettings& company,
                                                            const SupplierOrderRow& stored,
                                                            const std::optional<Article>& article,
                                                            std::string_view general_discount, RowCopy copy,
                                                            std::string_view deposit_title = {});

// The rows with a code, in order, as the archive keeps them.
std::vector<SupplierOrderRow> stored_supplier_order_rows(const business::CompanySettings& company,
                                                         std::span<const SupplierOrderWorkRow> rows,
                                                         std::string_view general_discount);

business::OrderMoney supplier_order_money(std::span<const SupplierOrderWorkRow> rows,
                                          const SupplierOrderHeaderPageBuffer& header);
business::OrderMoney supplier_order_money(std::span<const SupplierOrderWorkRow> rows,
                                          const SupplierOrder& order);
AmountPair supplier_order_expenses(const business::CompanySettings& company, const SupplierOrder& order);

// The whole-order checks before a save: an article row without quantity or
// price (warnings), no row at all.
[[nodiscard]] Result check_supplier_order_rows(const business::CompanySettings& company,
                                               std::span<const SupplierOrderWorkRow> rows);

} // namespace velto
