#pragma once
// The order verification: each order row's fulfilled quantity and state, each
// order's state, and each article's quantities on order rebuilt from the
// stock movement rows by the routines the server derives them with
// (business/order_fulfilment.h), and compared with what is stored.

#include "business/company_settings.h"
#include "platform/core/error.h"
#include "platform/core/tag.h"
#include "platform/numbers/decimal_value.h"
#include "platform/text/fixed_text.h"

#include <vector>

namespace velto::db {

// An order whose header or one of whose rows differs from its rebuilt form.
struct OrderDifference
{
    Tag tag; // the customer or supplier order archive
    int32_t order_id = 0;
    int16_t row_number = 0; // 0: the order's own state
};

struct OnOrderDifference
{
    FixedText<16> article_code;
    bool from_suppliers = false;
    Quantity stored, rebuilt;
};

struct OrderCheckResult
{
    std::vector<OrderDifference> orders;
    std::vector<OnOrderDifference> articles;
    int orders_read = 0;
};

[[nodiscard]] Result verify_orders(const business::CompanySettings& company, OrderCheckResult& result);

} // namespace velto::db
