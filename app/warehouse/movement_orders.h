#pragma once
// A stock movement filled from an order: a load from a supplier order, an
// unload, a move between titles or a transfer from a customer order. The
// order is found by the number typed, as the company recalls its orders; what
// it gives the movement is read here, and the movement card places it.

#include "business/company_settings.h"
#include "records/customer_order.h"
#include "records/customer_supplier.h"
#include "records/stock_movement.h"
#include "records/stock_movement_row.h"

#include <optional>
#include <vector>

namespace velto {

// An order row with something still to come: what the movement row takes of it.
struct OrderRowToTake
{
    int16_t row_number = 0;
    decltype(StockMovementRow::article_code) article_code;
    decltype(StockMovementRow::unit) unit;
    Quantity remaining;                             // ordered less fulfilled less what will not be
    AmountPair net_unit_price, unit_price_with_vat; // in the company's currency
    decltype(StockMovementRow::vat_code) vat_code;
    Percent vat_rate;
    decltype(StockMovementRow::internal_reference) internal_reference;
    decltype(StockMovementRow::agreement_code) agreement_code;
};

// What an order gives the movement's header and rows.
struct OrderToTake
{
    bool from_supplier = false;
    int32_t order_id = 0; // its internal number, which the rows' link names
    decltype(StockMovement::party_code) party_code;
    decltype(StockMovement::causal_code) causal_code;
    decltype(StockMovement::exit_warehouse_code) exit_warehouse_code, entry_warehouse_code;
    decltype(StockMovement::exit_depot_code) exit_depot_code, entry_depot_code;
    // Taken whatever the causal says.
    decltype(StockMovement::transport_mode) transport_mode{};
    decltype(StockMovement::delivery_terms_code) delivery_terms_code;
    decltype(StockMovement::payment_terms_code) payment_terms_code;
    decltype(StockMovement::transport_expenses) transport_expenses;
    decltype(StockMovement::intra_eu) intra_eu{};
    std::optional<decltype(StockMovement::destination_code)> destination_code; // a customer order's
    decltype(StockMovementRow::agent_code) agent_code; // a customer order's, for its rows
    bool partial_fulfilment = false;                   // a customer order that may go out in part
    std::vector<OrderRowToTake> rows;                  // article rows with something remaining, in order
};

// A party outside the member states, or one whose state is not given, trades from home.
YesNo party_intra_eu(const CustomerSupplier& party);

// The confirmed order, not yet all fulfilled, that `number` names for a
// movement of `kind`: a supplier order for a load, else a customer order.
// -2014 when there is none, -2250 when it is not confirmed, -2276 when all of it came.
[[nodiscard]] Result find_order_to_take(const business::CompanySettings& company, StockMovement::Kind kind,
                                        int32_t number, OrderToTake& order);

// What a customer order read by its internal number gives a movement, as it stands.
[[nodiscard]] Result customer_order_to_take(const business::CompanySettings& company,
                                            const CustomerOrder& order, OrderToTake& out);

// The confirmed customer order, not yet all fulfilled, that `number` names as
// the company recalls its orders, for whatever fulfils it: -2014 none, -2250
// not confirmed, -2276 all of it delivered.
[[nodiscard]] Result find_customer_order_to_fulfil(int32_t number, CustomerOrder& order);

} // namespace velto
