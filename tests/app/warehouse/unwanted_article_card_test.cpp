// The unwanted articles' card: its code is refused only by another unwanted article.

#include "../cards/card_test.h"
#include "../cards/test_card_view.h"
#include "records/article.h"
#include "records/unwanted_article.h"
#include "resources/shell/messages.h"
#include "resources/warehouse/unwanted_articles.h"

namespace velto::testing {
namespace {

// Stores one unwanted article and one ordinary article under different codes, then tries both
// codes on a single new card and saves it with the second.
class UnwantedArticleCardTest : public OneCardTest<TypedPageView<UnwantedArticle>>
{
protected:
    // The ordinary articles' archive is listed too, since the test adds a record to it.
    UnwantedArticleCardTest()
        : OneCardTest(UnwantedArticle::tag, {UnwantedArticle::archive, Article::archive})
    {}
};

TEST_F(UnwantedArticleCardTest, OnlyAnotherUnwantedArticleTakesTheCode)
{
    UnwantedArticle unwanted = blank_record<UnwantedArticle>();
    unwanted.code.assign_cut("TRAP-01");
    add(unwanted);
    Article article = blank_record<Article>();
    article.code.assign_cut("VITE-M6");
    add(article);

    start_new_record(*desc, *view);
    view->page.code.assign_cut("TRAP-01");
    EXPECT_EQ(view->leave(UnwantedArticlePage::tags::code), msg::duplicate_code);
    // Replaces the refused code on the same page, so the record saved below carries VITE-M6, which
    // an ordinary article already holds.
    view->page.code.assign_cut("VITE-M6");
    EXPECT_EQ(view->leave(UnwantedArticlePage::tags::code), 0);

    // The code was written straight into the page, so the test marks the card changed itself.
    view->changed = true;
    save_card(*desc, *view);
    // The key is spelled with its trailing blanks.
    db::Found<UnwantedArticle> saved = db::find<UnwantedArticle>(1, key_of("VITE-M6         "));
    ASSERT_TRUE(saved);
    EXPECT_TRUE(saved->description.empty());
}

} // namespace
} // namespace velto::testing
