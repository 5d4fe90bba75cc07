// "D.OL" on the starter company: each article row asked of the distributor's
// platform, its answer set beside what the order asks.

#include "../print/archive_print_fixture.h"
#include "app/orders/order_availability.h"
#include "database/db.h"
#include "records/article.h"
#include "resources/orders/order_availability.h"

#include <gtest/gtest.h>
#include <map>

namespace velto::testing {
namespace {

// Compares the stock a distributor reports with the quantities an order asks for. The tests hand
// order_availability a list of ordered articles and a fake platform, which answers from a map and
// notes in the fixture's asked list the codes it was given. Articles A and B are put into the
// archive beforehand, with alternative codes ALT-A and ALT-B, so a test can tell which code was
// used for the question.
Quantity qty(const char* text)
{
    return Quantity::from_text(text, 2);
}

class OrderAvailabilityTest : public ArchivePrintTest
{
protected:
    void SetUp() override
    {
        ArchivePrintTest::SetUp();
        for (const char* code : {"A", "B"}) {
            Article article = cleared_record<Article>();
            article.code.assign_cut(code);
            article.alternative_code.assign_cut(std::string("ALT-") + code);
            article.description.assign_cut(std::string("Articolo ") + code);
            ASSERT_GT(db::put(article, 0), 0);
        }
    }
    // The platform's stock of each code it is asked for.
    DistributorQuery platform(std::map<std::string, const char*> stock)
    {
        return [this, stock](std::string_view code) -> DistributorAnswer {
            asked.emplace_back(code);
            auto found = stock.find(std::string(code));
            // A code outside the map gets a failed answer, not a stock of zero, so a question
            // under the wrong code is not mistaken for an article in short supply.
            if (found == stock.end())
                return {.result = -1};
            return {.available = qty(found->second), .price = Amount::from_text("3,50", 2)};
        };
    }
    std::vector<std::string> asked;
};

TEST_F(OrderAvailabilityTest, EachArticleRowIsOkOrNotAvailable)
{
    std::vector<OrderedArticle> rows = {{"A", qty("10")},
                                        {"################", qty("0")},
                                        {"B", qty("10")},
                                        {"", qty("0")},
                                        {"NESSUNO", qty("1")}};
    Availability got = order_availability(rows, "", platform({{"A", "12"}, {"B", "8"}, {"NESSUNO", "5"}}));
    ASSERT_EQ(got.result, 0);
    // Descriptive and blank rows are not asked about; an article the archive lacks is not shown.
    EXPECT_EQ(asked, (std::vector<std::string>{"A", "B", "NESSUNO"}));
    // Three codes were asked but two lines come back: NESSUNO has a stock of 5 on the platform and
    // no article in the archive. A has 12 for 10 ordered, B has 8 for 10.
    ASSERT_EQ(got.lines.size(), 2u);
    EXPECT_EQ(got.lines[0].code, "A");
    EXPECT_EQ(got.lines[0].alternative_code, "ALT-A");
    EXPECT_EQ(got.lines[0].description, "Articolo A");
    EXPECT_TRUE(got.lines[0].enough);
    EXPECT_EQ(got.lines[0].available.text(), "12,00");
    EXPECT_EQ(got.lines[1].code, "B");
    EXPECT_FALSE(got.lines[1].enough);
}

TEST_F(OrderAvailabilityTest, ExactlyTheQuantityOrderedIsEnough)
{
    std::vector<OrderedArticle> rows = {{"A", qty("10")}};
    Availability got = order_availability(rows, "", platform({{"A", "10"}}));
    ASSERT_EQ(got.lines.size(), 1u);
    EXPECT_TRUE(got.lines[0].enough);
}

TEST_F(OrderAvailabilityTest, AskedByTheAlternativeCodeWhenTheCompanyKeepsTheSuppliersThere)
{
    change(company_state().status, [](SystemStatus& status) { status.alternative_code_from_supplier = 1; });
    std::vector<OrderedArticle> rows = {{"A", qty("2")}};
    // The map knows ALT-A alone, so the line below exists because the alternative code was asked;
    // 1 in stock against 2 ordered is not enough.
    Availability got = order_availability(rows, "", platform({{"ALT-A", "1"}}));
    EXPECT_EQ(asked, (std::vector<std::string>{"ALT-A"}));
    ASSERT_EQ(got.lines.size(), 1u);
    EXPECT_FALSE(got.lines[0].enough);
}

TEST_F(OrderAvailabilityTest, WithoutTheLinksSettingsNothingIsAskedFurther)
{
    set_distributor_query(nullptr);
    std::vector<OrderedArticle> rows = {{"A", qty("1")}, {"B", qty("1")}};
    Availability got = order_availability(rows, "", ask_distributor);
    // The missing settings come back as the result of the whole call, with no lines at all,
    // instead of as a refusal for each of the two rows.
    EXPECT_EQ(got.result, msg::distributor_settings_missing);
    EXPECT_TRUE(got.lines.empty());
}

} // namespace
} // namespace velto::testing
