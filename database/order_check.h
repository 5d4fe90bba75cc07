#pragma once
// The order verification: each order row's fulfilled quantity and state, each
// order's state, and each article's quantities on order rebuilt from the
// stock movement rows by the routines the server derives them with
// (business/order_fulfilment.h), and compared with what is stored. A movement
// row that names a row of another article is moved, when the order has a row
// of its own article, to the first such row; one whose row the order lacks
// altogether stays as it is and is only reported.

#include "business/company_settings.h"
#include "platform/core/error.h"
#include "platform/core/tag.h"
#include "platform/numbers/decimal_value.h"
#include "platform/text/fixed_text.h"

#include <functional>
#include <vector>

namespace velto::db {

// An order whose header or one of whose rows differs from its rebuilt form, or
// a movement row that names a row the order lacks.
struct OrderDifference
{
    Tag tag; // the customer or supplier order archive
    int32_t order_id = 0;
    int16_t row_number = 0; // 0: the order's own state
    bool orphan = false;    // a movement row whose order row is not there
    int32_t row_id = 0;     // the order row's record; 0 for the order's state and for an orphan
    FixedText<16> article_code;
    Quantity stored;  // the fulfilled quantity the row keeps
    Quantity rebuilt; // what the movement rows moved, with what the carry-forward carried
    Quantity moved;   // what the movement rows moved alone
    bool confirmed = false;
    int32_t movement_id = 0; // for an orphan: the movement row that names the missing row
    int16_t movement_row = 0;
};

// A movement row that names a row of another article, and the row of its own it goes to.
struct MovementRelink
{
    Tag tag;
    int32_t order_id = 0;
    int32_t movement_row_id = 0;
    int32_t movement_id = 0;
    int16_t movement_row = 0;
    int16_t from_row = 0, to_row = 0;
};

struct OnOrderDifference
{
    FixedText<16> article_code;
    bool from_suppliers = false;
    bool without_rows = false; // no confirmed row of the article is on order at all
    Quantity stored, rebuilt;
};

struct OrderCheckResult
{
    std::vector<OrderDifference> orders;
    std::vector<MovementRelink> relinks;
    std::vector<OnOrderDifference> articles;
    int orders_read = 0;
};

// Told the position of each order as it is checked (customer orders first,
// then supplier orders, from 1) and asked between articles with 0; answering
// false stops the check with `verification_stopped`.
using VerificationProgress = std::function<bool(int32_t position)>;
inline constexpr Result verification_stopped = -1;

[[nodiscard]] Result verify_orders(const business::CompanySettings& company, OrderCheckResult& result,
                                   const VerificationProgress& progress = {});

// The final run: the movement rows moved to their rows, the rows and orders
// that differ written as rebuilt, and the articles' quantities on order, in
// one transaction. A record that cannot be read again is left as it is and
// counted in `write_failures`; the rest go on.
[[nodiscard]] Result repair_orders(const business::CompanySettings& company, const OrderCheckResult& found,
                                   int& write_failures);

} // namespace velto::db
