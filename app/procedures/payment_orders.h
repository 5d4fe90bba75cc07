#pragma once
// Payment orders: the suppliers' instalments due, printed as a list or as a
// payment form a supplier, turned into a credit-transfer file and into the
// entries that pay them from the bank or the cash account.

#include "business/maturities.h"
#include "business/payment_orders.h"
#include "business/record_filter.h"
#include "platform/core/error.h"
#include "records/open_item.h"

#include <span>
#include <string>
#include <vector>

namespace velto {

struct PaymentOrderRun
{
    business::PaymentSelection selection;
    DayNumber from;   // first due date
    DayNumber to;     // last due date; null: no limit
    std::string bank; // the company bank that pays
    DayNumber execution;
    DayNumber value;
    DayNumber entry_date;
    bool write_file = false;
    bool post_entries = false;
    bool forms = false; // one payment form a supplier, else the list
    // "Altre Opzioni": the items, and their suppliers when they can be read, must pass it.
    const business::SelectionFilter* extra = nullptr;
};

// One instalment to pay, with the item it belongs to.
struct PayableInstalment
{
    business::MaturityRecord maturity;
    OpenItem item;
    int kind = 0; // its terms' kind
};

// The selected items' open instalments within the dates, by due date, then
// supplier, then document. A failed read is reported and set in `error`.
std::vector<PayableInstalment> payable_instalments(const PaymentOrderRun& run, Result* error = nullptr);

// The order row an instalment pays.
business::OrderRow order_row_of(const PayableInstalment& instalment);

// The entry that pays the rows, and the bank's charges for `orders`
// transfers once that entry stands, each written on its own so that refused
// charges leave the payments posted. The residuals are taken in the working
// currency. 0, or the failure already shown.
Result post_payment_entries(std::span<const business::OrderRow> rows, const PaymentOrderRun& run,
                            size_t orders);

// The whole run from the window: the print, then the file and the entries.
Result print_payment_orders(const PaymentOrderRun& run);

void register_payment_orders_window();

} // namespace velto
