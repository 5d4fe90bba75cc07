#pragma once
// The money of an order: its rows summed by VAT code as a document's are,
// and besides what of it has been received (or delivered) and what is still
// to come. Supplier orders, customer orders and offers all total this way;
// they differ only in the rows they hand in.

#include "business/document_totals.h"

#include <span>

namespace velto::business {

// What the order summary reads of a row with a VAT code.
struct OrderSummaryRow
{
    SummaryRow row;            // VAT code, gross and net amounts
    AmountPair net_unit_price; // after the row's discount, surcharge and the order's discount
    Quantity ordered;
    Quantity fulfilled;
    Quantity not_fulfillable; // what the user says will not come
};

struct OrderTotals
{
    Quantity fulfilled_quantity;
    AmountPair fulfilled_amount;
    Quantity remaining_quantity;
    AmountPair remaining_amount;
};

struct OrderMoney
{
    VatSummary summary; // its result: 0 or too_many_vat_codes
    OrderTotals totals;
    AmountPair taxable, vat, total;
};

// What remains of a row: ordered less fulfilled less what will not come, never below zero.
Quantity remaining_quantity(const CompanySettings& company, const Quantity& ordered,
                            const Quantity& fulfilled, const Quantity& not_fulfillable);

// A ninth VAT code stops the summary where it stands, with no expenses added.
// An order wholly received, with nothing given up, counts its whole taxable
// (before the expenses) as received, whatever the rows' rounding.
OrderMoney compute_order_money(const CompanySettings& company, std::span<const OrderSummaryRow> rows,
                               std::string_view general_discount, const AmountPair& expenses,
                               const SummarySettings& settings, const VatRates& rates);

} // namespace velto::business
