#include "business/fixtures.h"
#include "business/payment_days.h"

#include <gtest/gtest.h>

namespace velto::business {
namespace {

using namespace testing;

TEST(PaymentDays, APaidItemWeighsItsPaymentsByAmount)
{
    const CompanySettings company = euro_company();
    PaymentDays days(company);
    days.begin_item(money("100,00"));
    days.add_row(money("60,00"), 30, -1);
    days.add_row(money("40,00"), 90, -1);
    EXPECT_EQ(days.finish_item(), 54);

    // Partly paid: no average, and the account's stays that of the first item.
    days.begin_item(money("200,00"));
    days.add_row(money("100,00"), 10, -1);
    EXPECT_EQ(days.finish_item(), no_average);
    EXPECT_EQ(days.account_items(), 1);

    // A charge raises what is owed: paid only once the charge is too.
    days.begin_item(money("50,00"));
    days.add_row(money("10,00"), 0, 1);
    days.add_row(money("60,00"), 20, -1);
    EXPECT_EQ(days.finish_item(), 20);
    // (60 x 30 + 40 x 90 + 60 x 20) / 160
    EXPECT_EQ(days.account_average(), 41);

    days.reset_account();
    EXPECT_EQ(days.account_average(), no_average);
    EXPECT_EQ(days.report_average(), 41);
}

TEST(PaymentDays, NothingToWeighByGivesNoAverage)
{
    const CompanySettings company = euro_company();
    PaymentDays days(company);
    EXPECT_EQ(days.report_average(), no_average);

    days.begin_item(Amount{});
    EXPECT_EQ(days.finish_item(), no_average);

    // A credit note with nothing paid back counts as settled, and leaves the
    // account with a zero sum of amounts.
    days.begin_item(money("-100,00"));
    EXPECT_EQ(days.finish_item(), 0);
    EXPECT_EQ(days.account_items(), 1);
    EXPECT_EQ(days.account_average(), no_average);
    EXPECT_EQ(days.report_average(), no_average);
}

} // namespace
} // namespace velto::business
