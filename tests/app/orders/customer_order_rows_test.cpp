// The rows of an order from a customer as its card works on them: the stock
// figures of a row against the order's own rows, packages and weight, the
// stored rows, and the delivery forecast over what suppliers will bring.

#include "app/orders/customer_order_rows.h"
#include "app/orders/order_forecast.h"

#include <gtest/gtest.h>

namespace velto::testing {
namespace {

const business::CompanySettings company{};

Quantity qty(std::string_view text)
{
    return Quantity::from_text(text, 3);
}
AmountPair price(std::string_view text)
{
    AmountPair pair;
    pair.euro = Amount::from_text(text, 4);
    return pair;
}
DayNumber day(int d)
{
    return DayNumber::from_date(d, 3, 2026).value_or(DayNumber{});
}

CustomerOrderRow stored(std::string_view ordered)
{
    CustomerOrderRow row{};
    row.article_code.assign_cut("A");
    row.description.assign_cut("Articolo A");
    row.vat_code.assign_cut("22");
    row.quantity = qty(ordered);
    row.unit_price = price("5");
    row.flags.set_bits(0xF);
    return row;
}

Article article_a()
{
    Article article{};
    article.header.id = 7;
    article.ordered_by_customers = qty("20");
    article.ordered_from_suppliers = qty("3");
    article.weight = qty("1,5");
    article.package_count = 2;
    return article;
}

CustomerOrderWorkRow loaded(std::string_view ordered)
{
    std::optional<CustomerOrderWorkRow> row =
        customer_order_work_row(company, stored(ordered), article_a(), "", RowCopy::none);
    return row.value_or(cleared_customer_order_row());
}

// Two rows of one article: what customers have on order counts both rows as
// they stand now and neither as it was read, which the article already holds.
TEST(CustomerOrderRows, TheOrderedByCustomersCountEachRowOnceAsItStands)
{
    std::vector<CustomerOrderWorkRow> rows = {loaded("4"), loaded("6")};
    rows[1].line.quantity = qty("9");
    CustomerOrderStock stock = customer_order_row_stock(company, rows, 0);
    EXPECT_EQ(stock.ordered_by_customers, qty("23")); // 20 - 4 - 6 + 4 + 9
    EXPECT_EQ(stock.free, Quantity{} - qty("23"));
    EXPECT_EQ(stock.projected, qty("3") - qty("23"));
}

// Reading a stored order takes each row's weight and packages from its
// article, so that recomputing them counts the rows that were there.
TEST(CustomerOrderRows, PackagesAndWeightCountTheRowsAsRead)
{
    std::vector<CustomerOrderWorkRow> rows = {loaded("4"), loaded("2")};
    PackagesAndWeight both = packages_and_weight(company, rows);
    EXPECT_EQ(both.packages, 12);
    EXPECT_EQ(std::string(both.weight.view()), "9,000");
    rows[0].unit_weight = qty("123456789");
    EXPECT_EQ(std::string(packages_and_weight(company, rows).weight.view()), "********");
}

// A copy of an order starts with nothing delivered; the stored rows carry
// their net price and its total, numbered as the archive keeps them.
TEST(CustomerOrderRows, ACopyStartsUndeliveredAndRowsAreStoredWithTheirNetPrice)
{
    CustomerOrderRow kept = stored("10");
    kept.fulfilled_quantity = qty("3");
    kept.cancelled_quantity = qty("2");
    std::optional<CustomerOrderWorkRow> copy =
        customer_order_work_row(company, kept, article_a(), "10", RowCopy::whole);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->line.fulfilled_quantity, Quantity{});
    EXPECT_EQ(copy->line.remaining_quantity, qty("10"));
    std::vector<CustomerOrderWorkRow> rows = {cleared_customer_order_row(), *copy,
                                              cleared_customer_order_row(), *copy};
    std::vector<CustomerOrderRow> out = stored_customer_order_rows(company, rows, "10");
    ASSERT_EQ(out.size(), 2u); // the blank rows, first or between, are left out
    EXPECT_EQ(out[0].net_unit_price.euro, Amount::from_text("4,5", 4));
    EXPECT_EQ(out[0].row_total.euro, Amount::from_text("45", 2));
    EXPECT_EQ(out[0].article_id, 7);
}

TEST(CustomerOrderRows, WhatRemainsIsNeverBelowZero)
{
    CustomerOrderRow kept = stored("10");
    kept.fulfilled_quantity = qty("8");
    kept.cancelled_quantity = qty("4");
    std::optional<CustomerOrderWorkRow> row =
        customer_order_work_row(company, kept, std::nullopt, "", RowCopy::none);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->line.remaining_quantity, Quantity{});
}

struct ForecastCase
{
    const char* available;
    const char* ordered;
    const char* wanted;
    std::vector<ArrivingRow> arriving;
    int expected_day; // 0: none
    size_t log_lines;
};

TEST(OrderForecast, TheDateIsWhereWhatArrivesCoversTheRow)
{
    const ForecastCase cases[] = {
        {"10", "4", "6", {}, 1, 5},
        {"10", "8", "5", {{day(10), 2, 1, qty("2")}, {day(5), 3, 1, qty("1")}}, 10, 7},
        {"10", "8", "9", {{day(10), 2, 1, qty("2")}, {day(5), 3, 1, qty("1")}}, 0, 7},
        {"0", "0", "1", {}, 0, 5},
    };
    for (const ForecastCase& c : cases) {
        DeliveryForecast forecast =
            forecast_delivery(company, qty(c.available), qty(c.ordered), qty(c.wanted), day(1), c.arriving);
        EXPECT_EQ(forecast.date, c.expected_day ? day(c.expected_day) : DayNumber{}) << c.wanted;
        EXPECT_EQ(forecast.log.size(), c.log_lines) << c.wanted;
    }
    DeliveryForecast sorted = forecast_delivery(company, qty("10"), qty("8"), qty("5"), day(1),
                                                {{day(10), 2, 1, qty("2")}, {day(5), 3, 1, qty("1")}});
    EXPECT_NE(sorted.log[5].find("nr int. 3 riga 1"), std::string::npos);
    EXPECT_NE(sorted.log[6].find("nr int. 2 riga 1"), std::string::npos);
}

} // namespace
} // namespace velto::testing
