/*
 * Gives the shared order-row templates the types and settings of a supplier order: its work row,
 * its stored row and the supplier_order row kind. supplier_order_work_row turns a stored row into
 * one the card can work on, price_supplier_order_row works out its amounts, and
 * stored_supplier_order_rows goes back the other way for a save. The functions keep no state of
 * their own; settings and discount come from the caller, except where noted below.
 */
#include "app/orders/supplier_order_rows.h"

#include "app/orders/order_work_rows.h"
#include "app/shell/company_settings.h"
#include "resources/shell/accounting_messages.h"

namespace velto {

SupplierOrderWorkRow cleared_supplier_order_row()
{
    return cleared_order_row<SupplierOrderWorkRow>();
}

void price_supplier_order_row(const business::CompanySettings& company, SupplierOrderWorkRow& row,
                              std::string_view general_discount)
{
    price_order_work_row(company, business::RowKind::supplier_order, row, general_discount);
}

// Builds the work row from the stored one, adds the article's data, marks the row as loaded and
// prices it last, on the row as the earlier steps have left it.
std::optional<SupplierOrderWorkRow> supplier_order_work_row(const business::CompanySettings& company,
                                                            const SupplierOrderRow& stored,
                                                            const std::optional<Article>& article,
                                                            std::string_view general_discount, RowCopy copy,
                                                            std::string_view deposit_title)
{
    std::optional<SupplierOrderWorkRow> row = order_work_row<SupplierOrderWorkRow>(company, stored, copy);
    // An empty optional means that the copy mode leaves this row out; the caller has to skip it.
    if (!row)
        return row;
    // Without an article the figures stay as order_work_row set them, and the row is still marked
    // and priced.
    if (article)
        take_order_article(company, row->figures, *article, article->minimum_purchase_quantity,
                           deposit_title);
    mark_loaded(*row, copy);
    price_supplier_order_row(company, *row, general_discount);
    return row;
}

std::vector<SupplierOrderRow> stored_supplier_order_rows(const business::CompanySettings& company,
                                                         std::span<const SupplierOrderWorkRow> rows,
                                                         std::string_view general_discount)
{
    return stored_order_rows<SupplierOrderRow>(company, business::RowKind::supplier_order, rows,
                                               general_discount, RowTotalAt::unit_price);
}

AmountPair supplier_order_expenses(const business::CompanySettings& company, const SupplierOrder& order)
{
    return order_expenses(company, order);
}

// For the card being edited: the header page already holds the expenses total, so it is taken as
// it stands.
business::OrderMoney supplier_order_money(std::span<const SupplierOrderWorkRow> rows,
                                          const SupplierOrderHeaderPageBuffer& header)
{
    return order_money_of(rows, header.general_discount.view(), header.expenses_total);
}

// For a stored order: the expenses are worked out from the order with the current company
// settings, which this overload fetches itself.
business::OrderMoney supplier_order_money(std::span<const SupplierOrderWorkRow> rows,
                                          const SupplierOrder& order)
{
    return order_money_of(rows, order.general_discount.view(),
                          supplier_order_expenses(company_settings(), order));
}

Result check_supplier_order_rows(const business::CompanySettings& company,
                                 std::span<const SupplierOrderWorkRow> rows)
{
    return check_order_rows(company, rows, msg::entry_without_rows);
}

} // namespace velto
