#pragma once
// The update of the payment orders: the same instalments as the run, each
// with the state of its open item, to be paid or suspended. The states
// changed go back to the items and to the entries that opened them.

#include "app/procedures/payment_orders.h"
#include "platform/shell/window_table.h"
#include "resources/shell/lists.h"

#include <span>
#include <string>
#include <vector>

namespace velto {

struct PaymentStateEntry
{
    int32_t item_id = 0;
    DayNumber due_date;
    std::string supplier;
    std::string document_number;
    DayNumber document_date;
    int32_t protocol = 0;
    std::string terms_code;
    AmountPair residual; // the instalment's
    PaymentState stored = PaymentState::normal;
    PaymentState pending = PaymentState::normal;
};

struct PaymentStateTotals
{
    AmountPair to_pay, suspended, total;
};

std::vector<PaymentStateEntry> collect_payment_order_items(const PaymentOrderRun& run,
                                                           Result* error = nullptr);
// Over every entry, by its pending state.
PaymentStateTotals payment_state_totals(std::span<const PaymentStateEntry> entries);

// The pending states that differ, written in one transaction: the entry
// first, then its item, so that an item is never left out of step with it.
// A write that fails is logged and shown, since an item believed suspended
// would otherwise be paid by the next run; the others are still written.
Result apply_payment_states(std::span<const PaymentStateEntry> entries);

// From the "Aggiorna" button of the payment orders, whose window is where
// the user goes on once it is closed.
void open_payment_orders_update(const PaymentOrderRun& run, WindowId opener);
void register_payment_orders_update();

} // namespace velto
