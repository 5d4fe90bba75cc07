#pragma once
// "Evasione dell'ordine": beside the new document or stock movement that
// fulfils a customer order, the open rows of every confirmed order of that
// customer, order by order. A double click on an order's heading takes all
// its listed rows into the card, one on a row takes that row; each entry then
// shows what was taken. The list is read by the customer's key of the orders.

#include "business/company_settings.h"
#include "platform/core/error.h"
#include "platform/numbers/decimal_value.h"
#include "platform/text/fixed_text.h"
#include "records/customer_order.h"

#include <optional>
#include <span>
#include <vector>

namespace velto {

// An order's heading or one of its rows with something still to deliver.
struct FulfilmentEntry
{
    FixedText<16> code; // the row's article; "Ordine nr." on a heading
    FixedText<40> description;
    FixedText<4> unit;
    Quantity ordered, fulfilled, to_fulfil, cancelled;
    Quantity taken_now; // what the last transfer took of it
    Quantity available; // the article's stock when the list was made
    int32_t order_id = 0;
    int16_t row_number = 0; // 0 on a heading
    bool heading = false;
};

// The open entries of the customer's confirmed orders not yet fulfilled, by
// order and row; `leave_out` is an order whose rows the card took already (0: none).
[[nodiscard]] Result build_fulfilment_list(const business::CompanySettings& company,
                                           const FixedText<6>& customer_code, int32_t leave_out,
                                           std::vector<FulfilmentEntry>& entries);

// A row the window asks the card for, and the quantity it still has to give.
struct OrderRowWanted
{
    int16_t row_number = 0;
    Quantity quantity;
};

// What the entry double-clicked asks for: its order's listed rows, or the one
// row with the text rows right under it.
struct ListedOrderRows
{
    int32_t order_id = 0;
    std::vector<OrderRowWanted> rows;
};
std::optional<ListedOrderRows> listed_rows(std::span<const FulfilmentEntry> entries, size_t chosen);
// Each entry the card took from now shows what it took.
void record_taken(std::span<FulfilmentEntry> entries, int32_t order_id,
                  std::span<const OrderRowWanted> taken);

// The customer order card's fulfilment of a stored, confirmed order: a new
// fiscal document, or else a stock movement, in its card (a document with the
// order's rows already in it when the company proposes them all), and beside
// it the window. Refused while a fulfilment window is open.
[[nodiscard]] Result fulfil_customer_order(const CustomerOrder& order);

// Opens the window for `order`'s customer beside the card that fulfils it (a
// new fiscal document, or else a stock movement); nothing when nothing is open.
// `rows_taken` says the card already took that order's own rows.
[[nodiscard]] Result open_order_fulfilment_window(const CustomerOrder& order, bool into_document,
                                                  bool rows_taken);
bool order_fulfilment_window_open();
bool order_fulfilment_window_serves(Tag card);
// The card that the window serves starts another record: the window goes.
void close_order_fulfilment_window();

// For the card the window serves, as it takes the entry chosen.
std::optional<ListedOrderRows> chosen_fulfilment_rows();
void record_fulfilment_taken(std::span<const OrderRowWanted> taken);

void register_order_fulfilment_window();

} // namespace velto
