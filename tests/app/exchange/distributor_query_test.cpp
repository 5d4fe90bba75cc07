// The online availability of one article, asked of a distributor's web
// interface run on the loopback address.

#include "../shell/starter_fixture.h"
#include "app/exchange/distributor_query.h"
#include "app/orders/order_availability.h"
#include "app/shell/settings.h"
#include "distributor_http.h"
#include "platform/files/temp_folder.h"
#include "resources/orders/order_availability.h"

#include <gtest/gtest.h>

namespace velto::testing {
namespace {

Quantity qty(const char* text)
{
    return Quantity::from_text(text, 3);
}

class DistributorQueryTest : public StarterTest
{
protected:
    void SetUp() override
    {
        StarterTest::SetUp();
        // A fatal failure here ends SetUp, and the test body is then skipped. The two settings
        // lines below carry the address (21) and the path (24) that the query joins, as in
        // "/dispo/A".
        ASSERT_FALSE(server.address().empty()) << "the HTTP server did not start";
        XoplConfig& config = xopl_config();
        default_xopl_config(config);
        set_xopl_line(config, 21, server.address());
        set_xopl_line(config, 24, "/dispo/");
    }
    void TearDown() override
    {
        // The settings live outside the fixture, so they go back to their defaults before the next
        // test reads them.
        default_xopl_config(xopl_config());
        StarterTest::TearDown();
    }
    // The folder must stay declared before the server, whose initializer takes its path;
    // destruction runs the other way, so the server goes first.
    TempFolder logs;
    DistributorHttp server{logs.path() + "/asked.txt"};
};

TEST_F(DistributorQueryTest, TheRepliesGiveTheirTwoQuantities)
{
    struct Case
    {
        const char* code;
        const char* available;
        const char* second;
    };
    for (Case c : {Case{"A               ", "12", "3"}, Case{"B", "7", "0"}, Case{"C D", "1,5", "2,25"},
                   Case{"ECO", "4", "5"}}) {
        // The start value 99 is in none of the replies, so a quantity left untouched would show.
        Quantity available = qty("99"), second = qty("99");
        ASSERT_EQ(query_revivudu_article(c.code, available, second), 0) << c.code;
        EXPECT_EQ(available, qty(c.available)) << c.code;
        EXPECT_EQ(second, qty(c.second)) << c.code;
    }
    // Trailing blanks are not sent; a blank inside the code does not end the path.
    EXPECT_EQ(server.asked(),
              (std::vector<std::string>{"/dispo/A", "/dispo/B", "/dispo/C%20D", "/dispo/ECO"}));
}

TEST_F(DistributorQueryTest, AFailureLeavesTheQuantitiesAsTheyWere)
{
    // Two different start values also show a failure that swaps the quantities.
    Quantity available = qty("99"), second = qty("98");
    EXPECT_LT(query_revivudu_article("NESSUNO", available, second), 0);
    EXPECT_EQ(available, qty("99"));
    EXPECT_EQ(second, qty("98"));
}

TEST_F(DistributorQueryTest, WithoutThePathOrTheServerNothingIsAsked)
{
    for (int blank : {21, 24}) {
        XoplConfig& config = xopl_config();
        set_xopl_line(config, 21, server.address());
        set_xopl_line(config, 24, "/dispo/");
        set_xopl_line(config, blank, "");
        Quantity available, second;
        EXPECT_EQ(query_revivudu_article("A", available, second), msg::distributor_settings_missing) << blank;
    }
    EXPECT_TRUE(server.asked().empty());
}

TEST_F(DistributorQueryTest, TheOrdersAvailabilityAsksThroughIt)
{
    install_distributor_query();
    DistributorAnswer answer = ask_distributor("A");
    EXPECT_EQ(answer.result, 0);
    EXPECT_EQ(answer.available, qty("12"));
    EXPECT_EQ(answer.price, Amount::from_text("3", 2));
    EXPECT_LT(ask_distributor("NESSUNO").result, 0);
    // The installed query is taken away again, because it would outlast this test.
    set_distributor_query(nullptr);
}

} // namespace
} // namespace velto::testing
