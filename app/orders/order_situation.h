#pragma once
// The order situation: every stock movement row that names an order, with its
// movement. The same print serves orders from customers and to suppliers.

#include "platform/core/error.h"

#include <string>

namespace velto {

struct OrderSituationTitle
{
    bool supplier_order = false;
    int32_t order_id = 0; // its internal number
    std::string title;    // the order as its card names it: number and date
    std::string party;    // the customer or supplier, code and name
};

// To the screen; with Ctrl held the destination dialog opens, for a text file among the others.
[[nodiscard]] Result print_order_situation(const OrderSituationTitle& order);

} // namespace velto
