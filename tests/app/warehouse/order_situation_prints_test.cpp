// Which order rows the cards' order situations keep: confirmed, not
// fulfilled, of a quantity; the same on both kinds of order.

#include "app/warehouse/order_situation_prints.h"
#include "records/customer_order_row.h"
#include "records/supplier_order_row.h"

#include <gtest/gtest.h>

namespace velto::testing {
namespace {

template <class Row>
void expect_open_rows()
{
    using Flag = typename Row::Flags;
    struct Case
    {
        int quantity;
        bool confirmed, fulfilled, partly;
        bool open;
    } cases[] = {
        {8, true, false, false, true},  {8, true, false, true, true},    // partly fulfilled is still open
        {0, true, false, false, false}, {8, false, false, false, false}, // no quantity, not confirmed
        {8, true, true, false, false},
    };
    for (const Case& c : cases) {
        Row row{};
        row.quantity = Quantity(c.quantity, 0);
        row.flags.set(Flag::confirmed, c.confirmed);
        row.flags.set(Flag::fulfilled, c.fulfilled);
        row.flags.set(Flag::partly_fulfilled, c.partly);
        EXPECT_EQ(is_open_order_row(row), c.open) << c.quantity << c.confirmed << c.fulfilled << c.partly;
    }
}

TEST(OrderSituation, OnlyConfirmedRowsOfAQuantityNotYetFulfilledAreOpen)
{
    expect_open_rows<CustomerOrderRow>();
    expect_open_rows<SupplierOrderRow>();
}

} // namespace
} // namespace velto::testing
