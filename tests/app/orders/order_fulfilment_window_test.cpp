// What an entry of the fulfilment window asks the card for, and what the
// entries show once the card took it.

#include "app/orders/order_fulfilment_window.h"

#include <gtest/gtest.h>

namespace velto::testing {
namespace {

// Works on a flat list of entries in which an order's heading stands before its rows. listed_rows
// turns one chosen position into the order's id and the rows to ask the card for, and record_taken
// writes back into the same entries what the card took. The small builders make the entries, and
// the tests compare row numbers and quantities, so a heading counts as a position of its own.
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

// Ten are ordered whatever is left to fulfil, and fulfilled and taken_now stay zero, so what a
// test later finds in them was put there by record_taken.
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

    // Positions count from 1, headings included: 1 is the first heading and 5 is the row of order
    // 2. That makes 0 and 6 the nearest positions outside the list, and both give nothing back.
    std::optional<ListedOrderRows> one = listed_rows(entries, 5);
    ASSERT_TRUE(one);
    EXPECT_EQ(one->order_id, 2);
    ASSERT_EQ(one->rows.size(), 1u);
    EXPECT_FALSE(listed_rows(entries, 0));
    EXPECT_FALSE(listed_rows(entries, 6));
}

// A text row is built with a code of sixteen # signs and has nothing ordered and nothing to
// fulfil.
FulfilmentEntry text_row(int32_t order, int16_t number)
{
    FulfilmentEntry entry = row(order, number, "0");
    entry.code.assign_cut("################");
    entry.ordered = {};
    return entry;
}

// Text rows go with the article row right above them in the order; one under
// a row that is not listed (delivered already) is not that row's.
TEST(OrderFulfilmentWindow, ARowBringsTheTextRowsUnderIt)
{
    // Row 5 is left out on purpose: text row 6 follows row 4 in the list but not in numbering, so
    // choosing row 4 must not bring it along.
    std::vector<FulfilmentEntry> entries = {heading(1),     row(1, 1, "10"), text_row(1, 2), text_row(1, 3),
                                            row(1, 4, "3"), text_row(1, 6),  heading(2),     text_row(2, 1)};
    auto numbers = [&](size_t chosen) {
        std::vector<int16_t> asked;
        if (std::optional<ListedOrderRows> listed = listed_rows(entries, chosen))
            for (const OrderRowWanted& wanted : listed->rows)
                asked.push_back(wanted.row_number);
        return asked;
    };
    EXPECT_EQ(numbers(2), (std::vector<int16_t>{1, 2, 3}));
    EXPECT_EQ(numbers(5), (std::vector<int16_t>{4}));
    EXPECT_EQ(numbers(3), (std::vector<int16_t>{2})) << "a text row chosen is only itself";
}

TEST(OrderFulfilmentWindow, WhatWasTakenLeavesNothingToTakeAgain)
{
    std::vector<FulfilmentEntry> entries = {heading(1), row(1, 1, "10"), row(1, 3, "4"), heading(2),
                                            row(2, 1, "3")};
    // What was taken names its rows by row number. Row 3 had 4 to fulfil and gave 2, so 2 stay
    // open.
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
