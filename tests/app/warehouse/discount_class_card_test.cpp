// The discount classes' card over a real archive: what a row may hold, the
// rows a save keeps, one class for each customer or group, and the warning
// of a code in two rows.

#include "../cards/card_test.h"
#include "app/cards/card_flows.h"
#include "app/cards/card_requests.h"
#include "app/warehouse/discount_class_rows.h"
#include "database/db.h"
#include "database/stored_records.h"
#include "records/article.h"
#include "records/customer_supplier.h"
#include "records/discount_class.h"
#include "records/discount_class_row.h"
#include "records/party_group.h"
#include "records/product_category.h"
#include "resources/shell/messages.h"
#include "resources/warehouse/discount_classes.h"

#include <gtest/gtest.h>

namespace velto::testing {
namespace {

using Lines = DiscountClassLines::Buffer;
using tags = DiscountClassLines::tags;

// Drives the discount classes' card through a view of two pages, the header and the rows, and
// checks the outcome both in the view's buffers and in the stored records. Tests write codes
// straight into the buffers, then either type a field to get its check's result or mark the view
// changed and save. The rule of one class for each party or group is also tried on the database
// functions directly, without the view. The last test needs no archive and searches rows held in
// memory.
class DiscountClassView : public PagesView<PagePreset::blank, DiscountClassPageBuffer, Lines>
{
public:
    explicit DiscountClassView(ArchiveDesc& desc) : PagesView(desc, "Classi di Sconto") {}
    // Columns from 1: producer, category, article, description, discount, net price.
    Result type_line(size_t row, Tag field, int column)
    {
        // Fields are numbered through the whole page, not within a row: rows count from 0 and
        // columns from 1, so column 2 is field 2 in row 0 and fields_per_row + 2 in row 1.
        return type(2, field, static_cast<int32_t>(row * DiscountClassLines::fields_per_row) + column);
    }
    // The empty tag and -1 name no single field: the page then checks its rows together, which is
    // how a repeated code is met.
    Result rows_final_check() { return type(2, Tag(), -1); }

    // Both members refer to the view's own buffers, so a test that assigns to them changes what
    // the card checks and saves. The base class is built first, so the buffers exist when these
    // are bound.
    DiscountClassPageBuffer& header = buffer<1>();
    Lines& lines = buffer<2>();
};

class DiscountClassCardTest : public OneCardTest<DiscountClassView>
{
protected:
    // Besides the class and its rows, the list holds the archives in which the codes of a header
    // or a row are looked up.
    DiscountClassCardTest()
        : OneCardTest(DiscountClass::tag,
                      {DiscountClass::archive, DiscountClassRow::archive, Article::archive,
                       CustomerSupplier::archive, ProductCategory::archive, PartyGroup::archive})
    {}

    void fill_archive() override
    {
        ShellTest::fill_archive();
        // Customers and producers come from the same archive: the C codes serve as parties in the
        // header, F00009 as the producer of a row.
        for (const char* code : {"C00001", "C00002", "F00009"}) {
            CustomerSupplier party = blank_record<CustomerSupplier>();
            party.code.assign_cut(code);
            party.name.assign_cut(std::string("Ditta ") + code);
            add(party);
        }
        PartyGroup group = blank_record<PartyGroup>();
        group.code.assign_cut("GR");
        group.description.assign_cut("Rivenditori");
        add(group);
        ProductCategory category = blank_record<ProductCategory>();
        category.code.assign_cut("VTMT");
        category.description.assign_cut("Viteria metrica");
        add(category);
        Article article = blank_record<Article>();
        article.code.assign_cut("VITE-M6");
        article.description.assign_cut("Viti M6 zincate");
        add(article);
    }

    // Returns the highest class id on file, not the result of the save. A refused save would give
    // back the id of an earlier class, or 0 if there is none, so a caller with classes already
    // stored must check that the id has grown.
    int32_t save_class(std::string_view party)
    {
        start_new_record(*desc, *view);
        view->header.party_code.assign_cut(party);
        view->changed = true;
        save_card(*desc, *view);
        return last_class();
    }
    // A new card goes on to a new record once saved: the class saved is the last.
    static int32_t last_class()
    {
        // Stays 0 when no class is stored, which the tests take as a failed save.
        int32_t id = 0;
        for (const DiscountClass& stored : testing::stored_records<DiscountClass>(1))
            id = std::max(id, int32_t{stored.header.id});
        return id;
    }
    static DiscountClassLine line(std::string_view producer, std::string_view category,
                                  std::string_view article, std::string_view discount = "",
                                  const char* price = "0")
    {
        // Starts from the card's own blank line, so the fields not passed in hold what an unused
        // row holds. Only the euro half of the net price is set, and the default "0" stands for no
        // net price.
        DiscountClassLine line = blank_class_line();
        line.producer_code.assign_cut(producer);
        line.category_code.assign_cut(category);
        line.article_code.assign_cut(article);
        line.discount.assign_cut(discount);
        line.net_price.euro = Amount::from_text(price);
        return line;
    }
};

// Each case places a whole row in the buffer and then types one field of it. The result depends on
// the field typed as well as on the row: a category beside an article gives
// discount_row_has_article from the category column, but discount_row_has_parts from the article
// column.
TEST_F(DiscountClassCardTest, ARowNamesAnArticleOrAProducerAndCategoryWithADiscountOrANetPrice)
{
    struct Case
    {
        const char* what;
        DiscountClassLine line;
        Tag field;
        // Must be the position of the field named by the tag, since type_line takes both: producer
        // 1, category 2, article 3, discount 5, net price 6.
        int column;
        Result expected;
    };
    const Case cases[] = {
        {"producer and category", line("F00009", "VTMT", ""), tags::category_code, 2, 0},
        {"producer beside an article", line("F00009", "", "VITE-M6"), tags::producer_code, 1,
         msg::discount_row_has_article},
        {"category beside an article", line("", "VTMT", "VITE-M6"), tags::category_code, 2,
         msg::discount_row_has_article},
        {"article beside a category", line("", "VTMT", "VITE-M6"), tags::article_code, 3,
         msg::discount_row_has_parts},
        {"unknown producer", line("F99999", "", ""), tags::producer_code, 1, msg::code_not_found},
        {"unknown category", line("", "XXXX", ""), tags::category_code, 2, msg::code_not_found},
        {"unknown article", line("", "", "NESSUNO"), tags::article_code, 3, msg::code_not_found},
        {"net price of a category", line("", "VTMT", "", "", "3.50"), tags::net_price, 6,
         msg::net_price_only_for_article},
        {"category given a net price row", line("", "VTMT", "", "", "3.50"), tags::category_code, 2,
         msg::net_price_only_for_article},
        {"net price after a discount", line("", "", "VITE-M6", "10", "3.50"), tags::net_price, 6,
         msg::net_price_with_discount},
        {"discount after a net price", line("", "", "VITE-M6", "10", "3.50"), tags::discount, 5,
         msg::discount_with_net_price},
        {"net price of an article", line("", "", "VITE-M6", "", "3.50"), tags::net_price, 6, 0},
    };
    for (const Case& c : cases) {
        // A new record for each case keeps the row of the case before from affecting the next
        // check.
        start_new_record(*desc, *view);
        view->lines[0] = c.line;
        EXPECT_EQ(view->type_line(0, c.field, c.column), c.expected) << c.what;
    }
    // An accepted category also fills the row's description, with the producer's name and, after
    // two dashes, the category's description. The two parts are looked for separately, so the test
    // does not fix the rest of the text.
    start_new_record(*desc, *view);
    view->lines[0] = line("F00009", "VTMT", "");
    ASSERT_EQ(view->type_line(0, tags::category_code, 2), 0);
    std::string description(view->lines[0].description.view());
    EXPECT_NE(description.find("Ditta F00009"), std::string::npos) << description;
    EXPECT_NE(description.find("--Viteria metrica"), std::string::npos) << description;
}

TEST_F(DiscountClassCardTest, ASavedClassKeepsItsRowsRenumberedWithoutTheEmptyOnes)
{
    start_new_record(*desc, *view);
    // The archive holds no class yet, so the number proposed is 1.
    EXPECT_EQ(view->header.number, 1);
    view->header.party_code.assign_cut("C00001");
    // Typing the party code is what brings the name; assigning it to the buffer alone looks
    // nothing up.
    EXPECT_EQ(view->type(1, DiscountClassPage::tags::party_code, 2), 0);
    EXPECT_EQ(view->header.name.view(), "Ditta C00001");
    view->lines[0] = line("", "", "VITE-M6", "10+5");
    // Row 1 is left blank on purpose. The save drops it, so the row at index 2 is stored with row
    // number 2 instead of 3.
    view->lines[2] = line("F00009", "VTMT", "", "20");
    view->changed = true;
    save_card(*desc, *view);
    int32_t id = last_class();
    ASSERT_GT(id, 0);

    // Read from the archive rather than from the view, which has moved on to a new record after
    // the save.
    db::FoundCard<DiscountClass, DiscountClassRow> stored =
        db::read_card<DiscountClass, DiscountClassRow>(id);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored.card->master.kind, DiscountClass::Kind::party);
    EXPECT_EQ(stored.card->master.party_code.view(), "C00001");
    ASSERT_EQ(stored.card->rows.size(), 2u);
    EXPECT_EQ(stored.card->rows[0].row_number, 1);
    EXPECT_EQ(stored.card->rows[0].article_code.view(), "VITE-M6");
    EXPECT_EQ(stored.card->rows[1].row_number, 2);
    EXPECT_EQ(stored.card->rows[1].producer_code.view(), "F00009");
    EXPECT_EQ(stored.card->rows[1].discount.view(), "20");

    // The rows were assigned without descriptions, so the text expected here was filled in by the
    // card from the article. The category row now stands at index 1, as the gap is not kept.
    show_stored_record(*desc, *view, id);
    EXPECT_EQ(view->lines[0].description.view(), "Viti M6 zincate");
    EXPECT_EQ(view->lines[1].category_code.view(), "VTMT");
}

TEST_F(DiscountClassCardTest, ACustomerOrAGroupHasOneClass)
{
    int32_t first = save_class("C00001");
    ASSERT_GT(first, 0);
    // A greater id proves that a second class was stored; a refused save would have returned the
    // first one again.
    EXPECT_GT(save_class("C00002"), first);

    db::CardOf<DiscountClass, DiscountClassRow> second;
    second.master = blank_record<DiscountClass>();
    second.master.kind = DiscountClass::Kind::party;
    second.master.party_code.assign_cut("C00001");
    // check_card is asked about a card for the same customer as a new one, and must find the class
    // already stored.
    EXPECT_EQ(db::check_card(second, db::CheckFor::new_card), msg::duplicate_code);

    db::FoundCard<DiscountClass, DiscountClassRow> stored =
        db::read_card<DiscountClass, DiscountClassRow>(first);
    ASSERT_TRUE(stored);
    // Passing the class's own id lets the check tell it from a second class for C00001; without
    // that no stored class could be saved again.
    EXPECT_EQ(db::update_card(*stored.card, first), 0) << "the class itself is no second one";

    db::CardOf<DiscountClass, DiscountClassRow> group;
    group.master = blank_record<DiscountClass>();
    group.master.kind = DiscountClass::Kind::group;
    group.master.group_code.assign_cut("GR");
    EXPECT_GT(db::add_card(group), 0);
    // The same card passed just before, when GR had no class; now that it is stored, a further new
    // one for the group is refused.
    EXPECT_EQ(db::check_card(group, db::CheckFor::new_card), msg::duplicate_code);
}

// In the first check each row leaves blank the codes the other one uses, and the rows below are
// blank altogether: none of these blanks counts as a repeat. The third row then repeats VITE-M6
// with a discount of 8 against 5, so the code alone decides, whatever the discount.
TEST_F(DiscountClassCardTest, ACodeInTwoRowsIsPointedOutAndBlankCodesAreNot)
{
    start_new_record(*desc, *view);
    view->header.party_code.assign_cut("C00001");
    view->lines[0] = line("F00009", "VTMT", "", "10");
    view->lines[1] = line("", "", "VITE-M6", "5");
    EXPECT_EQ(view->rows_final_check(), 0);
    view->lines[2] = line("", "", "VITE-M6", "8");
    EXPECT_EQ(view->rows_final_check(), msg::discount_row_repeated);
}

// The result is an index from 0 in the order of the rows, not of the codes: "ABC" gives 1, where
// ABC-2 stands, although ABC-1 would sort before it. Trailing blanks in the code sought are
// ignored, so "ABC-1  " still gives 2.
TEST(DiscountClassRows, TheSearchFindsTheFirstArticleBeginningWithTheCode)
{
    std::vector<DiscountClassRow> rows(3);
    rows[0].article_code.assign_cut("XYZ");
    rows[1].article_code.assign_cut("ABC-2");
    rows[2].article_code.assign_cut("ABC-1");
    EXPECT_EQ(find_article_row(rows, "ABC"), 1u);
    EXPECT_EQ(find_article_row(rows, "ABC-1  "), 2u);
    EXPECT_EQ(find_article_row(rows, "QQ"), std::nullopt);
    // A code of blanks alone finds nothing; taken as an empty beginning it would match the first
    // row.
    EXPECT_EQ(find_article_row(rows, "   "), std::nullopt);
}

} // namespace
} // namespace velto::testing
