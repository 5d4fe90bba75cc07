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

// Both tests work on articles this fixture stores. They write a wrong quantity into an article by
// hand, run the verification and read what it printed.
class StockChecksTest : public ArchivePrintTest
{
protected:
    // Returns the new record's id, which the tests need to read the article back and damage it.
    // Without a description the article is called "Articolo " plus its code, so "B" prints as
    // "Articolo B". An empty description counts as given and stays empty.
    static int32_t add_article(std::string_view code, std::optional<std::string> description = std::nullopt)
    {
        Article article = cleared_record<Article>();
        article.code.assign_cut(code);
        article.description.assign_cut(description.value_or("Articolo " + std::string(code)));
        article.kind = Article::Kind::standard;
        Result id = db::put(article, 0);
        // An ASSERT can't be used in a function that returns a value, so a failed put is only
        // noted here and its result is handed back as the id.
        EXPECT_GT(id, 0) << code;
        return id;
    }
};

TEST_F(StockChecksTest, AnUnreadableArticleIsToldAndTheOthersAreMended)
{
    add_article("A");
    int32_t b = add_article("B");
    Article damaged = *db::find_by_id<Article>(b);
    // Nothing was posted for B, so 9 loaded is a difference, and mending must bring its stock back
    // to zero.
    damaged.stock[0].loads_quantity = Quantity::from_text("9", 3);
    ASSERT_GT(db::put(damaged, b), 0);
    {
        // The damage object lives only inside this block, so B is read back after it is gone.
        DamagedRecord unreadable(archive_path, Article::tag);
        forget_reads_of(Article::archive);
        reports().clear();
        // The run returns 0 even with an article it can't read: the failure shows in the print and
        // in the reports, not in the result.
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

// Each row tells what differs: the current year's stock is marked, a
// difference of the previous year or of the titles alone is not; a final run
// mends what it prints, so the next one finds nothing.
TEST_F(StockChecksTest, EachRowTellsWhatDiffers)
{
    struct Case
    {
        // The damage is a plain function pointer, so the lambdas in the table can't capture
        // anything.
        std::string_view code, description;
        void (*damage)(Article&);
        bool marked, titles;
    } cases[] = {
        {"CORR", "Viti correnti", [](Article& a) { a.stock[0].loads_quantity = Quantity(9, 0); }, true,
         false},
        {"PREC", "Viti precedenti", [](Article& a) { a.stock[2].loads_quantity = Quantity(4, 0); }, false,
         false},
        {"TITO", "Viti per titolo", [](Article& a) { a.stock[0].depot_stock[1] = Quantity(3, 0); }, false,
         true},
        {"NODE", "", [](Article& a) { a.stock[0].loads_quantity = Quantity(2, 0); }, true, false},
    };
    // The articles pile up in one archive, so each round relies on the run before having mended
    // its own. A difference left over from CORR would put the mark in the print of PREC, where
    // none is expected.
    for (const Case& c : cases) {
        int32_t id = add_article(c.code, std::string(c.description));
        Article damaged = *db::find_by_id<Article>(id);
        c.damage(damaged);
        ASSERT_GT(db::put(damaged, id), 0) << c.code;
        forget_reads_of(Article::archive);
        ASSERT_EQ(verify_stocks_print(true), 0) << c.code;
        std::string text = printed();
        EXPECT_NE(text.find(c.code), std::string::npos) << text;
        // Comparing the two booleans also proves the mark absent where it is not expected.
        EXPECT_EQ(text.find("<DIFFGIAC>") != std::string::npos, c.marked) << text;
        EXPECT_EQ(text.find("Giacenze per titolo di deposito diverse") != std::string::npos, c.titles)
            << text;
        EXPECT_NE(text.find(c.description.empty() ? "(senza descrizione)" : c.description), std::string::npos)
            << text;
    }
    forget_reads_of(Article::archive);
    ASSERT_EQ(verify_stocks_print(true), 0);
    EXPECT_NE(printed().find("Nessuna differenza"), std::string::npos) << printed();
}

} // namespace
} // namespace velto::testing
