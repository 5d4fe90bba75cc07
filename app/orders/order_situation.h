#pragma once
// The order situation: every stock movement row that names an order, with its
// movement. The same print serves orders from customers and to suppliers.

#include "platform/core/error.h"
#include "platform/dates/day_number.h"

#include <string>
#include <string_view>

namespace velto {

struct OrderSituationTitle
{
    bool supplier_order = false;
    int32_t order_id = 0; // its internal number
    std::string title;    // the order as its card names it: number and date
    std::string party;    // the customer or supplier, code and name
};

// "Ordine a fornitore n. 12, progressivo 3 del 05/03/2026" and "Fornitore F00001 Rossi Srl"; an
// order that does not keep its party's name takes it from the party's card.
OrderSituationTitle situation_title_of(bool supplier_order, int32_t order_id, int32_t number, DayNumber date,
                                       std::string_view party_code, std::string_view party_name);

// To the screen; with Ctrl held the destination dialog opens, for a text file among the others.
[[nodiscard]] Result print_order_situation(const OrderSituationTitle& order);

} // namespace velto
