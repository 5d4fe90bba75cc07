#pragma once
// A payment run: which suppliers' open items it takes, how their instalments
// become one order a supplier, and how its journal rows describe them.

#include "business/company_settings.h"
#include "platform/dates/day_number.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velto::business {

enum class KindFilter
{
    only = 1,    // only the chosen kind
    all_but = 2, // every kind but the chosen one
    any = 3,
};

// The states a run takes; "Tutti" sets neither of the first two.
enum PaymentStates : uint32_t
{
    state_normal = 1,
    state_suspended = 2,
    state_all = 4,
};

// The window's six kinds, in its own order, as the payment terms' kinds.
int payment_kind_of_choice(int choice);
inline constexpr int bank_transfer_kind = 6;

struct PaymentSelection
{
    std::string first_supplier; // blank: no limit
    std::string last_supplier;  // blank: no limit
    std::string terms_code;     // blank: any
    uint32_t states = state_normal;
    KindFilter kind_filter = KindFilter::only;
    int kind_choice = 1;
};

// What the selection looks at of an open item.
struct PayableItem
{
    std::string_view party;
    Amount residual; // in the working currency
    std::string_view terms_code;
    int state = 1; // 1 normal, 2 suspended
    int kind = 0;  // its terms' kind, 0 when they are gone
};

bool selects(const PaymentSelection& selection, const PayableItem& item);

// One instalment to pay, as the run gathers it.
struct OrderRow
{
    AmountPair residual; // the file takes the euro half, the entry the working one
    std::string supplier;
    std::string year;   // the document's, two characters
    std::string number; // ten characters as stored
    int kind = 0;
    DayNumber date;
    std::string description;
};

struct OrderDraft
{
    Amount amount; // in euro
    std::string supplier;
    std::string description; // at most 450 characters
};

inline constexpr size_t order_description_limit = 450;

// What the entry pays for the row: its residual in the working currency,
// whereas the transfer file is always in euro.
Amount entry_amount(const CompanySettings& company, const OrderRow& row);

// Consecutive rows of one supplier make one order; a run that nets to zero
// or less (credit notes) makes none.
std::vector<OrderDraft> gather_payment_orders(std::span<const OrderRow> rows);

// The journal row's 24 characters: the causal's words, cut to five when the
// document reference would not fit after them, then number and date.
std::string payment_row_description(std::string_view causal_description, const OrderRow& row);

// "DD/MM/YY".
std::string short_date(DayNumber day);

} // namespace velto::business
