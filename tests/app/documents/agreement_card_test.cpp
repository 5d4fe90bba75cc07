// The framework agreements' card over a real archive: what a typed row
// takes from its article, the rows a save keeps, and the validity test of
// the lists.

#include "../cards/card_test.h"
#include "app/cards/card_flows.h"
#include "app/documents/agreement_lists.h"
#include "app/documents/agreement_rows.h"
#include "database/cards.h"
#include "database/db.h"
#include "database/stored_records.h"
#include "records/agreement_row.h"
#include "records/article.h"
#include "records/framework_agreement.h"
#include "resources/documents/agreements.h"
#include "resources/documents/documents.h"
#include "resources/shell/messages.h"

#include <gtest/gtest.h>

namespace velto::testing {
namespace {

using Lines = AgreementRowLines::Buffer;
using tags = AgreementRowLines::tags;

// Gives names to the header page and the rows page, and types into a row the way a user would: the
// value goes into the buffer, then the field's check runs and its result is returned.
class AgreementView : public PagesView<PagePreset::blank, AgreementPageBuffer, Lines>
{
public:
    explicit AgreementView(ArchiveDesc& desc) : PagesView(desc, "Accordi Quadro") {}
    Result type_code(size_t row, std::string_view code)
    {
        lines[row].article_code.assign_cut(code);
        // Cells are counted row after row from 0, and the article code is column 1: for row 2 the
        // index is 2 * fields_per_row + 1.
        return type(2, tags::article_code, static_cast<int32_t>(row * AgreementRowLines::fields_per_row) + 1);
    }
    Result type_sale_discount(size_t row, std::string_view formula)
    {
        // The formula must be in the buffer before type() runs, since only the cell's position is
        // passed on. The discount is column 7.
        lines[row].sale_discount.assign_cut(formula);
        return type(2, tags::sale_discount,
                    static_cast<int32_t>(row * AgreementRowLines::fields_per_row) + 7);
    }

    AgreementPageBuffer& header = buffer<1>();
    Lines& lines = buffer<2>();
};

// The archive holds articles chosen for how their code resolves, and the tests type those codes
// into rows, save the card and read the stored agreement back.
class AgreementCardTest : public OneCardTest<AgreementView>
{
protected:
    AgreementCardTest()
        : OneCardTest(FrameworkAgreement::tag,
                      {FrameworkAgreement::archive, AgreementRow::archive, Article::archive})
    {}

    void fill_archive() override
    {
        ShellTest::fill_archive();
        add_article("VITE", Article::Kind::standard, "");
        add_article("KIT", Article::Kind::kit, "");
        // An associated article names its head. ALIAS leads to VITE, ORFANO to a code that is not
        // stored, and GIRO-A and GIRO-B to each other, a circle that a search for the head must
        // leave.
        add_article("ALIAS", Article::Kind::associated, "VITE");
        add_article("ORFANO", Article::Kind::associated, "NESSUNO");
        add_article("GIRO-A", Article::Kind::associated, "GIRO-B");
        add_article("GIRO-B", Article::Kind::associated, "GIRO-A");
    }
    // Gives each article the same prices, with sale 2,50, list 1,60 and supplier 1,20 all
    // different, so that an amount found in a row tells which price it was taken from.
    void add_article(std::string_view code, Article::Kind kind, std::string_view head)
    {
        Article article = blank_record<Article>();
        article.code.assign_cut(code);
        article.description.assign_cut(std::string("Articolo ") + std::string(code));
        article.kind = kind;
        article.main_article_code.assign_cut(head);
        article.sale_price.euro = Amount::from_text("2,50");
        article.promotional_discount.assign_cut("10");
        article.list_price.euro = Amount::from_text("1,60");
        article.suppliers[0].purchase_price.euro = Amount::from_text("1,20");
        add(article);
    }
    // The highest id in the archive, or 0 when no agreement is stored.
    static int32_t last_agreement()
    {
        int32_t id = 0;
        for (const FrameworkAgreement& stored :
             testing::stored_records<FrameworkAgreement>(FrameworkAgreement::by_id.number))
            id = std::max(id, int32_t{stored.header.id});
        return id;
    }
};

TEST_F(AgreementCardTest, ATypedArticleFillsItsRow)
{
    start_new_record(*desc, *view);
    ASSERT_EQ(view->type_code(0, "VITE"), 0);
    // A reference into the view's buffer, so it would follow any later change to the first row.
    const AgreementWorkRow& row = view->lines[0];
    EXPECT_EQ(row.description.view(), "Articolo VITE");
    // Brought to three decimals before the comparison, so that both quantities have the same
    // scale.
    EXPECT_EQ(row.quantity.with_scale(3, Rounding::half_up), Quantity::from_text("1", 3));
    EXPECT_EQ(row.sale_price.euro, Amount::from_text("2,50"));
    EXPECT_EQ(row.sale_discount.view(), "10");
    // No supplier discount: the active supplier's purchase price.
    EXPECT_EQ(row.purchase_price.euro, Amount::from_text("1,20"));
    // The sale discount of 10 belongs to the sale side only; the supplier was given no discount.
    EXPECT_EQ(row.purchase_discount.view(), "");

    struct Case
    {
        const char* typed;
        Result expected;
        const char* kept;
    } cases[] = {
        {"ALIAS", msg::agreement_article_repeated, "VITE"}, // its head is in the first row already
        {"KIT", 0, "KIT"},
        {"NIENTE", msg::code_not_found, "NIENTE"},
        {"ORFANO", msg::substitute_not_found, "NESSUNO"},
        {"GIRO-A", msg::substitute_not_found, ""},
    };
    for (const Case& c : cases) {
        // The codes go one after another into the second row, while the first keeps VITE. That is
        // why ALIAS, which stands for VITE, is refused as repeated.
        EXPECT_EQ(view->type_code(1, c.typed), c.expected) << c.typed;
        if (c.expected == 0) {
            EXPECT_EQ(view->lines[1].article_code.view(), c.kept) << c.typed;
        }
    }
    // A kit keeps its code and nothing else.
    ASSERT_EQ(view->type_code(1, "KIT"), 0);
    // The article does have a description, "Articolo KIT", so an empty one shows that it was
    // deliberately not taken.
    EXPECT_EQ(view->lines[1].description.view(), "");
    EXPECT_TRUE(view->lines[1].quantity.is_zero());
    // A blank code empties the row.
    ASSERT_EQ(view->type_code(0, ""), 0);
    EXPECT_EQ(view->lines[0].description.view(), "");
    EXPECT_TRUE(view->lines[0].sale_price.euro.is_zero());
    // In a row emptied, an associated article stands for its head.
    ASSERT_EQ(view->type_code(0, "ALIAS"), 0);
    // The same code was refused earlier, when VITE was still in the first row; with that row
    // emptied it is accepted.
    EXPECT_EQ(view->lines[0].article_code.view(), "VITE");
    // Discounts are formulas.
    EXPECT_EQ(view->type_sale_discount(0, "10+5"), 0);
    // A malformed formula is refused with a negative result; which one is left open.
    EXPECT_LT(view->type_sale_discount(0, "10+x"), 0);
}

// Calls the filling function directly on an article built in memory, so neither the card nor the
// archive takes part. Source 0 chooses by the supplier's discount: with "5" it takes the list
// price 1,60 and that discount, without one the net price 1,20 and no discount.
TEST_F(AgreementCardTest, ThePurchaseSideFollowsTheCompanysPriceSource)
{
    struct Case
    {
        uint16_t source;
        const char* supplier_discount;
        const char* price;
        const char* discount;
    } cases[] = {
        {1, "", "1,60", ""},  {1, "5", "1,60", "5"}, // the list price with the supplier's discount
        {2, "5", "1,20", ""},                        // the supplier's net price
        {0, "", "1,20", ""},  {0, "5", "1,60", "5"}, // the net price unless the supplier gives a discount
    };
    Article article = blank_record<Article>();
    article.code.assign_cut("VITE");
    article.list_price.euro = Amount::from_text("1,60");
    article.suppliers[0].purchase_price.euro = Amount::from_text("1,20");
    for (const Case& c : cases) {
        // Set before each filling, because the function reads the source from the shared company
        // state and is not given it.
        company_state().status.purchase_price_source = c.source;
        article.suppliers[0].discount.assign_cut(c.supplier_discount);
        // A new blank row for each case, so that nothing from the case before can pass for a
        // result.
        AgreementWorkRow row = blank_agreement_row();
        fill_agreement_row_from_article(row, article);
        EXPECT_EQ(row.purchase_price.euro.text(), c.price) << c.source << " " << c.supplier_discount;
        EXPECT_EQ(row.purchase_discount.view(), c.discount) << c.source << " " << c.supplier_discount;
    }
}

// Follows one agreement from typing through the check and the save to the stored rows, then shows
// it again. The code it was saved with must be refused to the next agreement.
TEST_F(AgreementCardTest, ASavedAgreementKeepsItsRowsAndItsCodeIsItsOwn)
{
    start_new_record(*desc, *view);
    EXPECT_EQ(view->header.number, 1);
    view->header.code.assign_cut("AQ1");
    view->header.description.assign_cut("Viti");
    ASSERT_EQ(view->type(1, AgreementPage::tags::code, 2), 0);
    ASSERT_EQ(view->type_code(0, "VITE"), 0);
    // Typed into the third row, leaving the second blank, to show that a save closes the gap: KIT
    // is read back as the second of two rows.
    ASSERT_EQ(view->type_code(2, "KIT"), 0);
    // A row of an article without a quantity asks first.
    CardHandler* handler = find_card_handler(FrameworkAgreement::tag);
    EXPECT_EQ(handler->check_before_save(*desc), msg::row_without_quantity);
    // A kit's row is filled with its code only, so its quantity was zero and caused the question
    // above.
    view->lines[2].quantity = Quantity::from_text("4", 3);
    EXPECT_EQ(handler->check_before_save(*desc), 0);
    // The buffers were written directly, so the card is marked as changed by hand before the save.
    view->changed = true;
    save_card(*desc, *view);
    // The id is looked up in the archive, which also proves that something was stored; the first
    // agreement gets 1.
    int32_t id = last_agreement();
    ASSERT_EQ(id, 1);

    db::FoundCard<FrameworkAgreement, AgreementRow> stored =
        db::read_card<FrameworkAgreement, AgreementRow>(id);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored.card->master.code.view(), "AQ1");
    ASSERT_EQ(stored.card->rows.size(), 2u);
    EXPECT_EQ(stored.card->rows[0].article_code.view(), "VITE");
    // The article's promotional discount, taken when the code was typed and kept by the save.
    EXPECT_EQ(stored.card->rows[0].sale_discount.view(), "10");
    EXPECT_EQ(stored.card->rows[1].article_code.view(), "KIT");
    EXPECT_EQ(stored.card->rows[1].quantity, Quantity::from_text("4", 3));

    show_stored_record(*desc, *view, id);
    // Shown again, the agreement has its descriptions back and no blank row between the two
    // articles.
    EXPECT_EQ(view->lines[0].description.view(), "Articolo VITE");
    EXPECT_EQ(view->lines[1].article_code.view(), "KIT");

    start_new_record(*desc, *view);
    // The proposed number moves on by one now that agreement 1 is stored.
    EXPECT_EQ(view->header.number, 2);
    view->header.code.assign_cut("AQ1");
    EXPECT_EQ(view->type(1, AgreementPage::tags::code, 2), msg::duplicate_code);
}

DayNumber day(int d, int m, int y)
{
    // The result is dereferenced without a test, so the date passed in must exist.
    return *DayNumber::from_date(d, m, y);
}

// A plain TEST, as the function works on its four dates alone and needs no archive.
TEST(AgreementLists, AnAgreementIsListedWhenItsValidityMeetsThePeriod)
{
    // A default DayNumber stands for a date not given, in the agreement as well as in the period.
    DayNumber none;
    struct Case
    {
        const char* what;
        // Validity and period must share at least one day: the agreement starts no later than to
        // and ends no earlier than from. In "starts inside", 1 March 2026 is before 31 December
        // 2026, and 31 December 2030 is after 1 January 2026. Without a period everything here is
        // listed, but once one is given an agreement without dates is not.
        DayNumber start, end, from, to;
        bool listed;
    } cases[] = {
        {"no period, no dates", none, none, none, none, true},
        {"no period", day(1, 1, 2026), day(31, 12, 2026), none, none, true},
        {"a period, no dates", none, none, day(1, 3, 2026), none, false},
        {"ends inside", day(1, 1, 2025), day(30, 6, 2026), day(1, 3, 2026), day(31, 3, 2027), true},
        {"starts inside", day(1, 3, 2026), day(31, 12, 2030), day(1, 1, 2026), day(31, 12, 2026), true},
        {"covers the period", day(1, 1, 2025), day(31, 12, 2027), day(1, 3, 2026), day(31, 3, 2026), true},
        {"ended before", day(1, 1, 2025), day(31, 12, 2025), day(1, 1, 2026), none, false},
        {"starts after", day(1, 1, 2027), day(31, 12, 2027), day(1, 1, 2026), day(31, 12, 2026), false},
        {"bounds included", day(1, 1, 2025), day(1, 1, 2026), day(1, 1, 2026), day(1, 1, 2026), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(agreement_meets_period(c.start, c.end, c.from, c.to), c.listed) << c.what;
}

} // namespace
} // namespace velto::testing
