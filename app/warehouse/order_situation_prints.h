#pragma once
// The open order rows that the customer, supplier and article cards show on
// the screen: of one customer or supplier by article, or of one article by
// customer or supplier. Open is confirmed, not fulfilled and of a quantity.

#include "platform/core/error.h"

#include <string_view>

namespace velto {

// The code is a prefix of the rows' key: every party or article it begins.
[[nodiscard]] Result print_cf_or_situation(std::string_view customer_code);
[[nodiscard]] Result print_cf_aq_situation(std::string_view supplier_code);
[[nodiscard]] Result print_mg_or_situation(std::string_view article_code);
[[nodiscard]] Result print_mg_aq_situation(std::string_view article_code);

// Whether an order row is still to be fulfilled, as these prints keep it.
template <class Row>
bool is_open_order_row(const Row& row)
{
    using Flag = typename Row::Flags;
    return row.quantity.sign() != 0 && row.flags.has(Flag::confirmed) && !row.flags.has(Flag::fulfilled);
}

} // namespace velto
