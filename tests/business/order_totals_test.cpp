/*
 * Adds up an order's rows into what has been received, what is still to come, and the taxable, VAT
 * and total by VAT code. Rows are built with a price, an ordered quantity and the parts received
 * or given up, then passed with the expenses and a rate lookup to one calculation. That
 * calculation groups them on a summary of eight VAT lines, and the tests look at both the totals
 * and the places the lines take.
 */
#include "business/amounts.h"
#include "business/fixtures.h"
#include "business/order_totals.h"

#include <gtest/gtest.h>

namespace velto::business {
namespace {

using namespace testing;

// An unknown code gives a zero rate, not an error, so rows with made-up codes can still be summed.
Percent rate_of(std::string_view code)
{
    return code == "22" ? pct("22") : code == "10" ? pct("10") : code == "4" ? pct("4") : Percent{};
}

AmountPair euro(std::string_view amount)
{
    return {Amount{}, money(amount)};
}

// A row of `ordered` at a net unit price of `price`, of which `fulfilled` came and `given_up` will not.
OrderSummaryRow row(std::string_view code, std::string_view ordered, std::string_view price,
                    std::string_view fulfilled = "0", std::string_view given_up = "0")
{
    // Gross and net start out equal, at price times ordered quantity; a test that needs a
    // differently rounded row overwrites them afterwards.
    OrderSummaryRow r;
    r.row.vat_code.assign_cut(code);
    r.ordered = qty(ordered);
    r.fulfilled = qty(fulfilled);
    r.not_fulfillable = qty(given_up);
    r.net_unit_price = euro(price);
    r.row.gross = r.row.net = multiply_amount_pair_by_quantity(euro_company(), r.net_unit_price, r.ordered);
    r.row.quantity = r.ordered;
    return r;
}

OrderMoney total(std::vector<OrderSummaryRow> rows, std::string_view expenses = "0",
                 SummarySettings settings = {})
{
    // Set after the caller's settings arrive, so it holds whatever the test passes in.
    settings.expenses_on_last_free_line = true;
    return compute_order_money(euro_company(), rows, "", euro(expenses), settings, rate_of);
}

TEST(OrderMoney, SplitsWhatCameFromWhatIsStillToCome)
{
    // Of 10 ordered, 4 came and 1 was given up, so 5 remain: 10,00 to come and 8,00 received at
    // 2,00 each. The taxable still covers all 10 ordered, 20,00, with 4,40 of VAT.
    OrderMoney order = total({row("22", "10", "2", "4", "1")});
    EXPECT_EQ(order.totals.remaining_quantity, qty("5"));
    EXPECT_EQ(order.totals.remaining_amount.euro, money("10"));
    EXPECT_EQ(order.totals.fulfilled_quantity, qty("4"));
    EXPECT_EQ(order.totals.fulfilled_amount.euro, money("8"));
    EXPECT_EQ(order.taxable.euro, money("20"));
    EXPECT_EQ(order.vat.euro, money("4.40"));
    EXPECT_EQ(order.total.euro, money("24.40"));
}

TEST(OrderMoney, AWhollyReceivedOrderCountsItsWholeTaxableBeforeExpensesAsReceived)
{
    // Three at 3,33 are 10,00 a row as priced, and 9,99 received: the order's 20,00 counts.
    OrderSummaryRow a = row("22", "3", "3.33", "3"), b = row("22", "3", "3.33", "3");
    // Price times quantity would give 9,99 + 9,99 = 19,98 received, 2 cents short of the rows.
    a.row.net = b.row.net = euro("10");
    OrderMoney order = total({a, b}, "5");
    EXPECT_EQ(order.totals.fulfilled_amount.euro, money("20"));
    EXPECT_EQ(order.taxable.euro, money("25"));
}

TEST(OrderMoney, RowsWithoutVatCodeCountNowhere)
{
    OrderMoney order = total({row("", "5", "1"), row("10", "1", "100")});
    EXPECT_EQ(order.taxable.euro, money("100"));
    EXPECT_EQ(order.totals.remaining_quantity, qty("1"));
}

TEST(OrderMoney, ExpensesOfTheCompanyCodeTakeTheLastFreeLine)
{
    SummarySettings settings;
    settings.expenses_rule = expenses_on_company_code;
    settings.expenses_vat_code.assign_cut("4");
    OrderMoney order =
        total({row("22", "1", "10"), row("10", "1", "10"), row("22", "1", "1")}, "7", settings);
    EXPECT_EQ(order.summary.lines[7].vat_code.view(), "4");
    EXPECT_EQ(order.summary.lines[7].taxable.euro, money("7"));
    for (size_t i = 2; i < 7; ++i)
        EXPECT_FALSE(order.summary.lines[i].used()) << i;
}

TEST(OrderMoney, ANinthVatCodeStopsTheSummary)
{
    std::vector<OrderSummaryRow> rows;
    // Nine different codes need one line more than the summary has.
    for (int code = 1; code <= 9; ++code)
        rows.push_back(row(std::to_string(code), "1", "1"));
    EXPECT_EQ(total(rows).summary.result, too_many_vat_codes);
}

TEST(OrderMoney, RemainingIsNeverBelowZero)
{
    // 5 - 4 - 3 would be -2, which is held at zero.
    EXPECT_EQ(remaining_quantity(euro_company(), qty("5"), qty("4"), qty("3")), Quantity{});
    EXPECT_EQ(remaining_quantity(euro_company(), qty("5"), qty("0"), qty("0")), qty("5"));
}

} // namespace
} // namespace velto::business
