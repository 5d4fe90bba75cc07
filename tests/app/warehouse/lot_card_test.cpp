// The lots card over a real archive: the number proposed, the article shown
// and kept, the quantities worked out and locked, the company's required data.

#include "../cards/card_test.h"
#include "../shell/damaged_record.h"
#include "app/cards/card_flows.h"
#include "app/cards/card_handler.h"
#include "app/cards/card_state.h"
#include "app/cards/card_view.h"
#include "app/shell/company.h"
#include "app/shell/lookups.h"
#include "database/db.h"
#include "database/vdx.h"
#include "platform/graphics/cursors.h"
#include "records/article.h"
#include "records/lot.h"
#include "resources/shell/messages.h"
#include "resources/warehouse/lots.h"

#include <gtest/gtest.h>

namespace velto::testing {
namespace {

using Page = LotPageBuffer;
using L = LotPage::tags;

// One blank page is enough for a lot, so the two helpers below fix the page number at 1 and the
// tests name just the field.
class LotView : public PagesView<PagePreset::blank, Page>
{
public:
    explicit LotView(ArchiveDesc& desc) : PagesView(desc, "Lotti") {}
    Result type(Tag field) { return TestCardView::type(1, field); }
    // An empty tag with column -1 stands for no single field. The tests use it to get the result
    // of the checks on the lot as a whole.
    Result final_check() { return TestCardView::type(1, Tag(), -1); }

    Page& page = buffer<1>();
};

class LotCardTest : public OneCardTest<LotView>
{
protected:
    LotCardTest() : OneCardTest(Lot::tag, {Lot::archive, Article::archive}) {}

    void fill_archive() override
    {
        ShellTest::fill_archive();
        Article screw{};
        screw.apply_defaults();
        screw.code.assign_cut("VITE-M6");
        // Longer than the page's description field, so the tests can see the text cut to its first
        // 16 characters, "Vite a testa esa".
        screw.description.assign_cut("Vite a testa esagonale M6 x 40 zincata");
        add(screw);
    }
    void SetUp() override
    {
        OneCardTest::SetUp();
        // A fatal assertion in the base SetUp leaves that function but not this one. Without this
        // test the code would go on to use desc and view that may not have been set up.
        if (HasFatalFailure())
            return;
        start_new_record(*desc, *view);
    }
    // Reads the company's status from the archive and not from the program's local copy. Record
    // ids are one above the company index. A failed read is reported, but the zeroed record is
    // still returned.
    static SystemStatus status()
    {
        SystemStatus out{};
        EXPECT_EQ(
            VDXGetRecordFromRecID(SystemStatus::tag, company_state().company_index + 1, &out, sizeof out), 0);
        return out;
    }
    // Changes the required fields by reading the stored status, altering those bits and writing it
    // back, so its other data stay as they were. The local copy is refreshed last, after the new
    // bits are in the archive. A failed assertion ends this helper, not the test that called it.
    void require(uint16_t fields)
    {
        SystemStatus stored = status();
        stored.lot_required_fields.set_bits(fields);
        ASSERT_TRUE(succeeded(db::put(stored, company_state().company_index + 1)));
        refresh_local_status();
    }
    // Fills the open lot with days of March 2026. A day of 0 leaves that date untouched and does
    // not clear it, so the caller must start from a new record when an earlier date would matter.
    void fill_lot(int day_made, int day_expiring)
    {
        view->page.article_code.assign_cut("VITE-M6");
        view->page.lot_code.assign_cut("L1");
        if (day_made)
            view->page.production_date = *DayNumber::from_date(day_made, 3, 2026);
        if (day_expiring)
            view->page.expiry_date = *DayNumber::from_date(day_expiring, 3, 2026);
    }
};

TEST_F(LotCardTest, ANewLotTakesTheNextNumberAndShowsItsArticle)
{
    // The number is proposed as soon as SetUp opens the new record, before anything is typed.
    EXPECT_EQ(view->page.number, status().last_lot_number + 1);
    EXPECT_FALSE(view->locked(L::article_code));
    view->page.article_code.assign_cut("VITE-M6");
    EXPECT_EQ(view->type(L::article_code), 0);
    EXPECT_EQ(view->page.article_description.view(), "Vite a testa esa");
    view->page.article_code.assign_cut("NESSUNO");
    EXPECT_EQ(view->type(L::article_code), msg::code_not_found);
}

// An article that cannot be read is a failed read, not a code that names none.
TEST_F(LotCardTest, AnArticleThatCannotBeReadIsNotTakenForAMissingOne)
{
    DamagedRecord damaged(archive_path, Article::tag);
    view->page.article_code.assign_cut("VITE-M6");
    Result typed = view->type(L::article_code);
    // The exact error is left open. What matters is that the result is a failure and differs from
    // the message for an unknown code.
    EXPECT_TRUE(failed(typed) && typed != msg::code_not_found) << typed;
}

TEST_F(LotCardTest, TheStockIsTheLoadedLessTheUnloadedAndOpensOnlyWithTheKey)
{
    for (Tag field : {L::loaded_quantity, L::unloaded_quantity, L::stock_quantity})
        EXPECT_TRUE(view->locked(field)) << std::string(field.text());
    // The fields are still locked here, so the quantities go straight into the page. The event on
    // the unloaded quantity then works out the stock: 10 - 3 = 7.
    view->page.loaded_quantity = Quantity::from_text("10");
    view->page.unloaded_quantity = Quantity::from_text("3");
    EXPECT_EQ(view->type(L::unloaded_quantity), 0);
    EXPECT_EQ(view->page.stock_quantity.text(), "7");

    // Right Alt with the up arrow is the key that opens the three quantities, which were locked
    // until this event.
    constexpr int32_t arrow_up = 30;
    (void)send_card_event(*desc, CARD_EV_KEY, modifier_right_alt, arrow_up);
    for (Tag field : {L::loaded_quantity, L::unloaded_quantity, L::stock_quantity})
        EXPECT_FALSE(view->locked(field)) << std::string(field.text());
}

TEST_F(LotCardTest, TheDatesAndTheCompanysRequiredDataAreChecked)
{
    struct Case
    {
        uint16_t required;
        // Days of March 2026, with 0 for a date left blank.
        int made, expiring;
        Result expected;
    };
    using R = SystemStatus::LotRequiredFields;
    // With nothing required, the dates are compared when both are there: made on the 10th and
    // expiring on the 1st is refused, while either date alone passes. The last two cases leave
    // blank just the date that the company requires.
    const Case cases[] = {
        {0, 10, 1, msg::lot_expires_before_made},
        {0, 10, 0, 0},
        {0, 0, 1, 0},
        {static_cast<uint16_t>(R::expiry_date), 10, 0, msg::lot_expiry_required},
        {static_cast<uint16_t>(R::production_date), 0, 20, msg::lot_production_required},
    };
    for (const Case& c : cases) {
        require(c.required);
        // A fresh record drops the dates of the case before. Otherwise the second case, which
        // gives no expiry date, would keep the 1st of March from the first case and fail.
        start_new_record(*desc, *view);
        fill_lot(c.made, c.expiring);
        EXPECT_EQ(view->final_check(), c.expected) << c.required << " " << c.made << " " << c.expiring;
    }
    require(static_cast<uint16_t>(R::identifier));
    start_new_record(*desc, *view);
    fill_lot(1, 0);
    view->page.lot_code.clear();
    EXPECT_EQ(view->final_check(), msg::lot_code_required);
    // Both codes are blank now, and the message is the one for the article: its check comes before
    // that for the lot code.
    view->page.article_code.clear();
    EXPECT_EQ(view->final_check(), msg::blank_code);
}

TEST_F(LotCardTest, AStoredLotKeepsItsNumberAndItsArticle)
{
    fill_lot(1, 20);
    // The proposed number also serves as the record id, so it is kept to find the lot after the
    // save.
    int32_t number = view->page.number;
    save_card(*desc, *view);
    auto stored = db::find_by_id<Lot>(number);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->lot_code.view(), "L1");

    show_stored_record(*desc, *view, number);
    // On a new lot this field was open; once the lot is stored its article can no longer be typed
    // over.
    EXPECT_TRUE(view->locked(L::article_code));
    EXPECT_EQ(view->page.article_description.view(), "Vite a testa esa");
    EXPECT_EQ(view->page.number, number);
}

} // namespace
} // namespace velto::testing
