// What an entry of the fulfilment window asks the card for, and what the
// entries show once the card took it.

#include "app/orders/order_fulfilment_window.h"

#include <gtest/gtest.h>

namespace velto::testing {
namespace {

Quantity qty(std::string_view text)
{
    return Quantity::from_text(text, 3);
}

FulfilmentEntry heading(int32_t order)
{
    FulfilmentEntry entry{};
    entry.order_id = order;
    entry.heading = true;
    return entry;
}

FulfilmentEntry row(int32_t order, int16_t number, std::string_view to_fulfil)
{
    FulfilmentEntry entry{};
    entry.order_id = order;
    entry.row_number = number;
    entry.ordered = qty("10");
    entry.to_fulfil = qty(to_fulfil);
    return entry;
}

TEST(OrderFulfilmentWindow, AHeadingAsksForItsOrdersRowsAndARowForItself)
{
    std::vector<FulfilmentEntry> entries = {heading(1), row(1, 1, "10"), row(1, 3, "4"), heading(2),
                                            row(2, 1, "3")};
    std::optional<ListedOrderRows> whole = listed_rows(entries, 1);
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->order_id, 1);
    ASSERT_EQ(whole->rows.size(), 2u) << "the next order's rows are not asked for";
    EXPECT_EQ(whole->rows[1].row_number, 3);
    EXPECT_EQ(whole->rows[1].quantity, qty("4"));

    std::optional<ListedOrderRows> one = listed_rows(entries, 5);
    ASSERT_TRUE(one);
    EXPECT_EQ(one->order_id, 2);
    ASSERT_EQ(one->rows.size(), 1u);
    EXPECT_FALSE(listed_rows(entries, 0));
    EXPECT_FALSE(listed_rows(entries, 6));
}

TEST(OrderFulfilmentWindow, WhatWasTakenLeavesNothingToTakeAgain)
{
    std::vector<FulfilmentEntry> entries = {heading(1), row(1, 1, "10"), row(1, 3, "4"), heading(2),
                                            row(2, 1, "3")};
    std::vector<OrderRowWanted> taken = {{1, qty("10")}, {3, qty("2")}};
    record_taken(entries, 1, taken);
    EXPECT_EQ(entries[1].taken_now, qty("10"));
    EXPECT_EQ(entries[1].fulfilled, qty("10"));
    EXPECT_TRUE(entries[1].to_fulfil.is_zero());
    EXPECT_EQ(entries[2].to_fulfil, qty("2")) << "the stock let only 2 go";
    EXPECT_EQ(entries[4].to_fulfil, qty("3")) << "row 1 of another order";
}

} // namespace
} // namespace velto::testing
