// What the order cards of the customer edition work out alike: the revenue
// account a customer's own group takes, the marks of the agreements an
// order's rows name, and what base by height makes of a row.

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

TEST(AreaOutcome, AboveTheThresholdIsTheQuantityElseOneOfTheSubstitute)
{
    struct Case
    {
        int16_t threshold;
        std::string_view substitute;
        Quantity area, quantity;
        std::string_view goes_to;
    } cases[] = {
        {2, "S", Quantity(300, 2), Quantity(300, 2), ""},
        {2, "S", Quantity(200, 2), one_unit(), "S"}, // an area just at the threshold is small
        {2, "S", Quantity(150, 2), one_unit(), "S"},
        {2, "", Quantity(150, 2), Quantity{}, ""}, // no substitute: the row keeps what was typed
        {0, "S", Quantity(1, 2), Quantity(1, 2), ""},
    };
    for (const Case& c : cases) {
        Article article{};
        article.pack_quantity = c.threshold;
        article.main_article_code.assign_cut(c.substitute);
        DialogValues measures{};
        measures.base = Quantity(2000, 3);
        measures.height = Quantity(1500, 3);
        measures.answer = c.area;
        AreaOutcome outcome = area_outcome(article, measures);
        EXPECT_EQ(outcome.quantity, c.quantity) << c.area.text();
        EXPECT_EQ(outcome.substitute.view(), c.goes_to) << c.area.text();
        EXPECT_EQ(outcome.text, "2,000 x 1,500");
    }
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
