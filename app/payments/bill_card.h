#pragma once
// "Portafoglio Effetti": the card of a bill receivable, and what marking it
// unpaid does to the open items of the invoices it pays.

#include "platform/core/error.h"
#include "platform/text/fixed_text.h"
#include "records/bill.h"
#include "records/customer_supplier.h"
#include "records/open_item_row.h"

#include <string>
#include <string_view>
#include <vector>

namespace velto {

// msg::direct_debit_not_enabled for a direct debit of a customer not enabled for it.
[[nodiscard]] Result kind_allowed(const Bill& bill, const CustomerSupplier& customer);

struct MovedOpenItem
{
    int32_t number = 0;
    FixedText<6> party;
};
// Each invoice of the bill that has an open item gets a movement for its amount due, signed
// by the causal; a write that fails is reported and the others go on.
std::vector<MovedOpenItem> move_open_items_for_bill(const Bill& bill, std::string_view causal,
                                                    std::string_view prefix);
OpenItemRow bill_movement(const Bill& bill, const BillDocument& document, std::string_view causal,
                          std::string_view prefix, bool subtracts);
// "insoluto del 10/04/26": the prefix cut to 13 characters and the bill's due date.
std::string bill_row_description(std::string_view prefix, DayNumber due_date);
// Two digits of a date's year, as the keys of open items hold it.
std::string two_digit_year(DayNumber date);

} // namespace velto
