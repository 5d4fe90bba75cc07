#pragma once
// The rows of an order from a customer as its card works on them: the line
// the rows page shows, the rest of the stored row, the figures worked out
// beside them, and what the row's article weighs and costs to carry.

#include "app/orders/order_work_rows.h"
#include "records/article.h"
#include "records/customer_order.h"
#include "records/customer_order_row.h"
#include "resources/orders/customer_orders.h"

#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace velto {

#pragma pack(push, 1)
struct CustomerOrderWorkRow
{
    CustomerOrderRowLine line;
    CustomerOrderRow stored; // whole description, VAT code, agent, agreement, quantities
    OrderRowFigures figures;
    Quantity unit_weight;        // of the article
    int16_t package_factor = 0;  // packages for each unit
    AmountPair transport_charge; // for each unit
};
#pragma pack(pop)
static_assert(std::is_trivially_copyable_v<CustomerOrderWorkRow>);

CustomerOrderWorkRow cleared_customer_order_row();

void price_customer_order_row(const business::CompanySettings& company, CustomerOrderWorkRow& row,
                              std::string_view general_discount);

// The article's weight, packages, transport charge and stock figures on the row.
void take_customer_order_article(const business::CompanySettings& company, CustomerOrderWorkRow& row,
                                 const Article& article, std::string_view deposit_title);

// A stored row as the card works on it; `article` as read in the order's
// exit warehouse. None when a residual copy leaves the row out.
std::optional<CustomerOrderWorkRow> customer_order_work_row(const business::CompanySettings& company,
                                                            const CustomerOrderRow& stored,
                                                            const std::optional<Article>& article,
                                                            std::string_view general_discount, RowCopy copy,
                                                            std::string_view deposit_title = {});

std::vector<CustomerOrderRow> stored_customer_order_rows(const business::CompanySettings& company,
                                                         std::span<const CustomerOrderWorkRow> rows,
                                                         std::string_view general_discount);

business::OrderMoney customer_order_money(std::span<const CustomerOrderWorkRow> rows,
                                          std::string_view general_discount, const AmountPair& expenses);

// What the details page shows of the article of row `index`: the customer
// orders count this order's rows as they stand, not as they were read.
struct CustomerOrderStock
{
    Quantity available, free, ordered_by_customers, ordered_from_suppliers, projected;
};
CustomerOrderStock customer_order_row_stock(const business::CompanySettings& company,
                                            std::span<const CustomerOrderWorkRow> rows, size_t index);

// Packages and weight of the rows, as the header shows them: whole packages,
// and the weight in 8 characters, stars when it does not fit.
struct PackagesAndWeight
{
    int16_t packages = 0;
    FixedText<8> weight;
};
PackagesAndWeight packages_and_weight(const business::CompanySettings& company,
                                      std::span<const CustomerOrderWorkRow> rows);

} // namespace velto
