// The price lists' card: the checks of a list's number and base, a zero price
// per article for a new list, and its prices gone with it when it is deleted.

#include "../cards/card_test.h"
#include "../cards/test_card_view.h"
#include "../shell/damaged_record.h"
#include "app/cards/card_requests.h"
#include "app/cards/card_state.h"
#include "app/shell/prompts.h"
#include "app/warehouse/price_lists.h"
#include "database/stored_records.h"
#include "records/article.h"
#include "records/currency.h"
#include "records/list_price.h"
#include "records/price_list.h"
#include "resources/shell/messages.h"
#include "resources/warehouse/price_lists.h"
#include "resources/warehouse/warehouse_messages.h"

#include <string>
#include <vector>

namespace velto::testing {
namespace {

using L = PriceListPage::tags;

// Drives the price lists' card through a page view in place of a window and reads what it left in
// the archive. The fixture stores a currency and three articles; a list is typed into the page,
// saved through the card and looked up by its number, and its prices are then counted from the
// stored records. The ids in articles set how many prices a new list should have, and told gathers
// the questions the card asks on the way. Tests that need a list save it first, since the prices
// come with that save.
class PriceListCardTest : public OneCardTest<TypedPageView<PriceList>>
{
protected:
    PriceListCardTest()
        : OneCardTest(PriceList::tag, {Article::archive, PriceList::archive, ListPrice::archive})
    {}

    void SetUp() override
    {
        OneCardTest::SetUp();
        // A failed ASSERT in the base only returns from the base's SetUp. Without this check the
        // records below would be added to an archive that was never set up.
        if (HasFatalFailure())
            return;
        // Each list of save_new_list names this code, and the prices made for a list are expected
        // to carry it.
        Currency euro = blank_record<Currency>();
        euro.code.assign_cut("EU");
        euro.description.assign_cut("Euro");
        add(euro);
        // Three articles, so a new list should get three prices. MARTELLO, at index 1, is the one
        // that a later test gives a price in advance.
        for (const char* code : {"VITE-M6", "MARTELLO", "VERNICE-B"})
            articles.push_back(add_article(code));
        // Answers 0 to whatever is asked and keeps a copy of the text, so that a test can check
        // both that nothing was asked and what was said.
        prompts().ask_text = [this](std::string_view text, Tag) {
            told.emplace_back(text);
            return 0;
        };
    }

    // Leaves articles alone: only SetUp adds the id there, so an article that a test makes later
    // does not change the number of prices expected.
    static int32_t add_article(std::string_view code)
    {
        Article article = blank_record<Article>();
        article.code.assign_cut(code);
        article.kind = Article::Kind::standard;
        return add(article);
    }

    // Leaves the view on whatever the card shows after a save; a test that goes on typing starts a
    // new record first. A save that failed is noted by EXPECT, since ASSERT cannot be used in a
    // function that returns a value.
    int32_t save_new_list(int16_t number)
    {
        start_new_record(*desc, *view);
        view->page.number = number;
        view->page.description.assign_cut("Listino rivenditori");
        view->page.currency_code.assign_cut("EU");
        // The page is filled directly and not by typing, so the change has to be marked by hand
        // before the save.
        view->changed = true;
        save_card(*desc, *view);
        // The id is looked up by the list's number, so it comes from the archive and not from what
        // the card believes it saved.
        Result id = VDXKey2RecID(PriceList::tag, 1, &number, sizeof number);
        EXPECT_GT(id, 0) << "list " << number << " was not saved";
        return id;
    }

    // Filters the stored prices by list number without asking for the list itself, so prices left
    // behind by a deleted list would still be found.
    static std::vector<ListPrice> prices_of(int16_t number)
    {
        std::vector<ListPrice> found;
        for (const ListPrice& price : testing::stored_records<ListPrice>(1))
            if (price.list_number == number)
                found.push_back(price);
        return found;
    }

    std::vector<int32_t> articles;
    std::vector<std::string> told;
};

TEST_F(PriceListCardTest, ANewListGetsAZeroPricePerArticleAndLosesThemWhenDeleted)
{
    int32_t list = save_new_list(5);
    std::vector<ListPrice> made = prices_of(5);
    ASSERT_EQ(made.size(), articles.size());
    for (const ListPrice& price : made) {
        EXPECT_TRUE(price.price.euro.is_zero());
        EXPECT_EQ(price.currency_code.view(), "EU");
    }
    EXPECT_TRUE(told.empty());

    // A price of another list, and one of an article made after the list, are the delete's business only for
    // list 5.
    (void)save_new_list(6);
    // Put past the card, this makes four prices for list 5 against the three it was created with.
    // A delete that went by the articles in the fixture would leave this one.
    ListPrice later{5, add_article("PENNELLO"), {}, {}};
    ASSERT_GE(db::put(later, 0), 0);
    ASSERT_EQ(delete_card_record(*desc, list), 0);
    EXPECT_TRUE(prices_of(5).empty());
    // Still three: PENNELLO was added after list 6 too, and adding an article here makes no price
    // by itself.
    EXPECT_EQ(prices_of(6).size(), articles.size());
    EXPECT_TRUE(told.empty());
}

TEST_F(PriceListCardTest, AListThatCannotBeReadIsNotDeletedWithoutItsPrices)
{
    int32_t list = save_new_list(5);
    {
        // The damage lasts as long as this object, so the block has to end before the list is read
        // again below.
        DamagedRecord damaged(archive_path, PriceList::tag);
        // Reads kept from the save would hide the damage, so they are dropped once the record is
        // damaged, and again once it is whole.
        forget_reads_of(PriceList::archive);
        EXPECT_TRUE(failed(send_card_event(*desc, CARD_EV_BEFORE_DELETE, 0, list)))
            << "the number its prices go by is unknown";
        EXPECT_TRUE(failed(delete_card_record(*desc, list)));
    }
    forget_reads_of(PriceList::archive);
    EXPECT_TRUE(db::find_by_id<PriceList>(list));
    // The refusal has to come before the first price is removed: a delete that failed halfway
    // would keep the list and lose some of these.
    EXPECT_EQ(prices_of(5).size(), articles.size());
}

TEST_F(PriceListCardTest, APriceThatCannotBeMadeIsCountedAndTheOthersAreKept)
{
    // A price of list 5 for MARTELLO is stored before the list is. When the list makes its own
    // three, that one collides and the other two go in.
    ListPrice left_over{5, articles[1], {}, {}};
    ASSERT_GE(db::put(left_over, 0), 0);
    (void)save_new_list(5);
    // Two made and the one left over give three again, so the count alone would not show the
    // failure; the question checked next does.
    EXPECT_EQ(prices_of(5).size(), articles.size());
    ASSERT_EQ(told.size(), 1u);
    // Searching backwards from position 0 matches the start of the text alone, so the wording
    // after the count is left free.
    EXPECT_EQ(told[0].rfind("1 prezzi su 3 non sono stati creati", 0), 0u) << told[0];
}

TEST_F(PriceListCardTest, TheNumberAndTheBaseAreChecked)
{
    (void)save_new_list(2);
    // This record is never saved, so number 3 stays free for all the cases, while list 2 serves
    // both as the duplicate and as a base that exists.
    start_new_record(*desc, *view);
    struct Case
    {
        Tag field;
        int16_t number, base_list;
        const char* formula;
        Result answer;
    };
    const Case cases[] = {
        {L::number, 2, 0, "", msg::duplicate_code},
        {L::number, 3, 0, "", 0},
        {L::base_list_number, 3, 0, "", 0},
        {L::base_list_number, 3, 3, "", msg::price_list_on_itself},
        {L::base_list_number, 3, 9, "", msg::price_list_missing},
        {L::base_list_number, 3, 2, "", 0},
        {L::variation_formula, 3, 2, "10+5", 0},
    };
    // Each case writes all three fields before leaving one, so no case depends on what the one
    // before left. A base of 0 stands for no base.
    for (const Case& c : cases) {
        view->page.number = c.number;
        view->page.base_list_number = c.base_list;
        view->page.variation_formula.assign_cut(c.formula);
        EXPECT_EQ(view->leave(c.field), c.answer) << std::string(c.field.text()) << " " << c.number;
    }
    view->page.variation_formula.assign_cut("1x");
    EXPECT_LT(view->leave(L::variation_formula), 0);
}

TEST_F(PriceListCardTest, RemovingPricesOfAListWithNoneDoesNothing)
{
    // List 7 is never stored; finding nothing to remove is no error.
    ListPricesOutcome outcome = remove_list_prices(7);
    EXPECT_EQ(outcome.done, 0);
    EXPECT_EQ(outcome.failed, 0);
    EXPECT_EQ(outcome.error, 0);
}

// The gauge of a removal counts the list's own prices, not those of every list.
TEST_F(PriceListCardTest, TheRemovalsStepsEndAtTheTotalItGives)
{
    (void)save_new_list(5);
    (void)save_new_list(6);
    std::vector<std::pair<int32_t, int32_t>> steps;
    // The callback gets the position and the total. With three articles and two lists there are
    // six prices stored, and the removal of list 5 should report three steps that end at 3 of 3.
    ListPricesOutcome outcome =
        remove_list_prices(5, [&](int32_t position, int32_t total) { steps.emplace_back(position, total); });
    ASSERT_EQ(outcome.done, static_cast<int32_t>(articles.size()));
    ASSERT_EQ(steps.size(), articles.size());
    EXPECT_EQ(steps.back().first, steps.back().second);
    EXPECT_EQ(steps.back().second, static_cast<int32_t>(articles.size()));
}

} // namespace
} // namespace velto::testing
