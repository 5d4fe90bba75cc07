// What the order cards of the customer edition work out alike: the revenue
// account a customer's own group takes, and the marks of the agreements an
// order's rows name.

#include "app/orders/order_card_parts.h"

#include <gtest/gtest.h>
#include <set>

namespace velto::testing {
namespace {

FixedText<10> account(std::string_view text)
{
    FixedText<10> out;
    out.assign_cut(text);
    return out;
}

TEST(EditionRevenueAccount, OnlyGroup4002GoesToTheCustomersGroup)
{
    struct Case
    {
        std::string_view article, customer, expected;
    } cases[] = {
        {"40.02.001", "41.05.009", "41.05.001"},
        {"40.02.001", "", "40.02.001"},          // a customer without an account of its own
        {"40.03.001", "41.05.009", "40.03.001"}, // another group stays
        {"40.02.001", "7", "7    .001"},         // a short account leads with blanks
        {"", "41.05.009", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(edition_revenue_account(account(c.article), c.customer).view(), c.expected)
            << c.article << " for " << c.customer;
}

TEST(AgreementMarkers, SayWhetherTheRowsNameOneAgreementSeveralOrAnotherCustomers)
{
    std::set<std::string> foreign = {"AQ-ALTRI"};
    auto of_another = [&](const std::string& code) { return foreign.count(code) != 0; };
    struct Case
    {
        std::vector<std::string> codes;
        std::string_view expected;
    } cases[] = {
        {{}, ""},
        {{"AQ1"}, "SB"},
        {{"AQ1", "AQ1"}, "SB"},
        {{"AQ1", "AQ2"}, "SB #"},
        {{"AQ1", "AQ-ALTRI"}, "SB!#"},
        {{"AQ-ALTRI"}, "SB!"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(agreement_markers(c.codes, of_another).view(), c.expected) << c.codes.size() << " codes";
}

} // namespace
} // namespace velto::testing
