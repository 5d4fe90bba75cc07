// The stock verification's print: an article that does not read is told on
// its row and left as it is, and the others are still checked and mended.

#include "../print/archive_print_fixture.h"
#include "../shell/damaged_record.h"
#include "app/procedures/stock_checks.h"
#include "app/shell/company_settings.h"
#include "business/stock.h"
#include "database/db.h"
#include "records/article.h"

#include <gtest/gtest.h>

namespace velto::testing {
namespace {

class StockChecksTest : public ArchivePrintTest
{
protected:
    static int32_t add_article(std::string_view code)
    {
        Article article = cleared_record<Article>();
        article.code.assign_cut(code);
        article.description.assign_cut("Articolo " + std::string(code));
        article.kind = Article::Kind::standard;
        Result id = db::put(article, 0);
        EXPECT_GT(id, 0) << code;
        return id;
    }
};

TEST_F(StockChecksTest, AnUnreadableArticleIsToldAndTheOthersAreMended)
{
    add_article("A");
    int32_t b = add_article("B");
    Article damaged = *db::find_by_id<Article>(b);
    damaged.stock[0].loads_quantity = Quantity::from_text("9", 3);
    ASSERT_GT(db::put(damaged, b), 0);
    {
        DamagedRecord unreadable(archive_path, Article::tag);
        forget_reads_of(Article::archive);
        reports().clear();
        ASSERT_EQ(verify_stocks_print(true), 0);
        std::string text = printed();
        EXPECT_NE(text.find("Articolo non leggibile"), std::string::npos) << text;
        EXPECT_NE(text.find("Articolo B"), std::string::npos) << text;
        EXPECT_NE(text.find("Articoli non leggibili:"), std::string::npos) << text;
        EXPECT_FALSE(reports().empty()) << "the unread article is reported too";
    }
    forget_reads_of(Article::archive);
    Article mended = *db::find_by_id<Article>(b);
    EXPECT_TRUE(business::compute_stock_quantity(company_settings(), mended.stock[0]).is_zero());
    reports().clear();
}

} // namespace
} // namespace velto::testing
