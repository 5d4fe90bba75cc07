// The inventory data's card: the years follow the company's first inventory
// year, and a save keeps what the card does not show.

#include "../cards/card_test.h"
#include "app/cards/card_flows.h"
#include "app/shell/company.h"
#include "database/db.h"
#include "records/article.h"
#include "records/inventory_data.h"
#include "records/product_category.h"
#include "resources/shell/messages.h"
#include "resources/warehouse/inventory_data.h"

#include <gtest/gtest.h>

namespace velto::testing {
namespace {

using YearLines = InventoryYearLines::Buffer;

// The view pairs two pages: page 1 is the inventory record itself, page 2 the lines of the years.
// Both members are references to the view's own buffers, so a value assigned through them is what
// the card sees at its next event.
class InventoryDataView : public PagesView<PagePreset::zeroed, InventoryData, YearLines>
{
public:
    explicit InventoryDataView(ArchiveDesc& desc) : PagesView(desc, "Dati Inventario") {}
    InventoryData& header = buffer<1>();
    YearLines& years = buffer<2>();
};

class InventoryDataCardTest : public OneCardTest<InventoryDataView>
{
protected:
    // Typing an article code looks up the article and then its category, so their archives are
    // needed beside the card's own.
    InventoryDataCardTest()
        : OneCardTest(InventoryData::tag,
                      {InventoryData::archive, Article::archive, ProductCategory::archive})
    {}

    // Three articles cover the cases: VITE-M6 already has inventory data, DADO-M6 has none and a
    // category that exists, CHIODO-30 has none and a category, NOCAT, that is never added.
    void fill_archive() override
    {
        ShellTest::fill_archive();
        SystemStatus status{};
        ASSERT_GE(VDXUpdate_Local_Systatus(&status, sizeof status), 0);
        status.first_inventory_year = 2008;
        ASSERT_GE(VDXWrite_Systatus(&status, sizeof status), 0);
        Article article = blank_record<Article>();
        article.code.assign_cut("VITE-M6");
        article.description.assign_cut("Viti M6 zincate");
        article.category_code.assign_cut("NOCAT");
        add(article);
        article.code.assign_cut("DADO-M6");
        article.description.assign_cut("Dadi M6");
        article.category_code.assign_cut("VTMT");
        add(article);
        article.code.assign_cut("CHIODO-30");
        article.description.assign_cut("Chiodi 30 mm");
        article.category_code.assign_cut("NOCAT");
        add(article);
        ProductCategory category = blank_record<ProductCategory>();
        category.code.assign_cut("VTMT");
        add(category);
        InventoryData data = blank_record<InventoryData>();
        data.article_code.assign_cut("VITE-M6");
        data.years[3].loaded_quantity = Quantity::from_text("12");
        // This cost has no field on the card. It is stored so that the first test can see whether
        // a save carries it over. It is given with a point and read back with a comma.
        data.years[3].further_cost.euro = Amount::from_text("7.25");
        stored = add(data);
    }
    // Id of the VITE-M6 inventory record, set by fill_archive and used to open the record and to
    // read it back.
    static inline int32_t stored = 0;
};

TEST_F(InventoryDataCardTest, TheYearsFollowTheFirstInventoryYearAndASaveKeepsWhatIsNotShown)
{
    show_stored_record(*desc, *view, stored);
    EXPECT_EQ(view->years[0].year, 2008);
    EXPECT_EQ(view->years[9].year, 2017);
    EXPECT_EQ(view->years[3].loaded_quantity.text(), "12");
    view->years[3].closing_stock = Quantity::from_text("5");
    // The quantity was assigned straight to the buffer and not typed, so the test marks the card
    // as changed before saving it.
    view->changed = true;
    save_card(*desc, *view);

    // The record is read again from the archive, so the checks below look at what was written and
    // not at the view.
    db::Found<InventoryData> saved = db::find_by_id<InventoryData>(stored);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->years[3].closing_stock.text(), "5");
    EXPECT_EQ(saved->years[3].loaded_quantity.text(), "12");
    EXPECT_EQ(saved->years[3].further_cost.euro.text(), "7,25") << "bytes the card does not show";
}

TEST_F(InventoryDataCardTest, ANewRecordNamesAnArticleWithoutInventoryData)
{
    start_new_record(*desc, *view);
    view->header.article_code.assign_cut("VITE-M6");
    // VITE-M6 exists but has its inventory record already, so it is refused as a duplicate; the
    // code tried next names no article and gets another message.
    EXPECT_EQ(view->type(1, InventoryDataPage::tags::article_code), msg::duplicate_code);
    view->header.article_code.assign_cut("NESSUNO");
    EXPECT_EQ(view->type(1, InventoryDataPage::tags::article_code), msg::code_not_found);
    view->header.article_code.assign_cut("DADO-M6");
    ASSERT_EQ(view->type(1, InventoryDataPage::tags::article_code), 0);
    // An accepted code also fills in the article's description and its category, VTMT.
    EXPECT_EQ(view->header.description.view(), "Dadi M6");
    EXPECT_EQ(view->header.category_code.view(), "VTMT");
}

// A category that names nothing is not taken: the field keeps what it held.
TEST_F(InventoryDataCardTest, AnArticlesMissingCategoryLeavesTheCategoryAsItWas)
{
    start_new_record(*desc, *view);
    // A value set beforehand tells a category left alone from one that was emptied or replaced by
    // NOCAT.
    view->header.category_code.assign_cut("ALTRA");
    view->header.article_code.assign_cut("CHIODO-30");
    // The result is 0 although NOCAT is missing: the missing category does not make the article
    // code an error.
    ASSERT_EQ(view->type(1, InventoryDataPage::tags::article_code), 0);
    EXPECT_EQ(view->header.description.view(), "Chiodi 30 mm");
    EXPECT_EQ(view->header.category_code.view(), "ALTRA");
}

} // namespace
} // namespace velto::testing
