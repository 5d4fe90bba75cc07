// The article an order row's code stands for: a replaced article gives way to
// the one that replaces it, however many times over, and a chain that goes
// nowhere, or round in a circle, is refused instead of followed for ever.

#include "app/orders/order_card_parts.h"
#include "app/shell/starter_fixture.h"
#include "database/db.h"
#include "records/article.h"
#include "resources/documents/documents.h"

namespace velto::testing {
namespace {

using OrderArticles = StarterTest;

void add_article(std::string_view code, std::string_view replaced_by = {})
{
    Article article = cleared_record<Article>();
    article.code.assign_cut(code);
    if (!replaced_by.empty()) {
        article.kind = Article::Kind::associated;
        article.main_article_code.assign_cut(replaced_by);
    }
    ASSERT_GT(db::put(article, 0), 0);
}

TEST_F(OrderArticles, AReplacedArticleGivesWayToTheOneAtTheEndOfItsChain)
{
    add_article("A", "B");
    add_article("B", "C");
    add_article("C");
    add_article("X", "Y");
    add_article("Y", "X");
    add_article("M", "NESSUNO");
    struct Case
    {
        std::string_view typed;
        Result result;
        std::string_view stood_for;
    };
    for (const Case& c :
         {Case{"A", 0, "C"}, Case{"B", 0, "C"}, Case{"C", 0, "C"}, Case{"X", msg::substitute_not_found, ""},
          Case{"M", msg::substitute_not_found, ""}, Case{"Z", msg::code_not_found, ""}}) {
        business::ArticleCode code;
        code.assign_cut(c.typed);
        Article article{};
        EXPECT_EQ(find_article_stood_for(code, article), c.result) << c.typed;
        if (c.result == 0) {
            std::string_view found = code.view();
            EXPECT_EQ(found.substr(0, found.find_last_not_of(' ') + 1), c.stood_for) << c.typed;
            EXPECT_NE(article.kind, Article::Kind::associated) << c.typed;
        }
    }
}

} // namespace
} // namespace velto::testing
