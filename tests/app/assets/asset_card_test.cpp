// The fixed-asset card over a real archive, with a view of its two pages in
// place of the window.

#include "../cards/card_test.h"
#include "../shell/damaged_record.h"
#include "app/assets/asset_card.h"
#include "app/cards/card_flows.h"
#include "app/cards/card_handler.h"
#include "app/cards/card_requests.h"
#include "app/cards/card_view.h"
#include "database/db.h"
#include "records/asset_category.h"
#include "records/fixed_asset.h"
#include "records/fixed_asset_row.h"
#include "resources/assets/assets.h"
#include "resources/cards/cards.h"
#include "storage/layout/record.h"

#include <gtest/gtest.h>
#include <map>

namespace velto::testing {
namespace {

using Header = AssetPageBuffer;
using Movements = AssetMovementRows::Buffer;

// The order of the template arguments numbers the pages: the header is page 1 and the movements
// are page 2, which are the numbers that type() and locks[] take in the tests. Both references
// name the base's own buffers, so what a test writes through them is what the card's flows read.
class AssetView : public PagesView<PagePreset::zeroed, Header, Movements>
{
public:
    explicit AssetView(ArchiveDesc& desc) : PagesView(desc, "Cespiti") {}

    Header& header = buffer<1>();
    Movements& movements = buffer<2>();
};

// Rounds half up to two decimals before making the text, so expected values are written with a
// decimal comma and no thousands separator, as in "1700,00".
std::string euro_text(const AmountPair& pair)
{
    return pair.euro.with_scale(2, Rounding::half_up).text();
}

DayNumber day(int d, int m, int y)
{
    return DayNumber::from_date(d, m, y).value();
}

class AssetCardTest : public OneCardTest<AssetView>
{
protected:
    AssetCardTest() : OneCardTest(FixedAsset::tag) {}

    // The counters stand at 41 for the VAT year and at 7 for the next one, so the first free
    // numbers are 42 and 8. Category MA depreciates 50.00% of a value, at 12.00% normal plus 6.00%
    // anticipated.
    void fill_archive() override
    {
        ShellTest::fill_archive();
        SystemStatus status = blank_record<SystemStatus>();
        status.vat_year = 2026;
        status.last_asset_number = 41;
        status.next_year_last_asset_number = 7;
        ASSERT_GE(db::put(status, 1), 0);
        AssetCategory category = blank_record<AssetCategory>();
        category.code.assign_cut("MA");
        category.deductible_percentage = Percent(5000, 2);
        category.normal_rate = Percent(1200, 2);
        category.anticipated_rate = Percent(600, 2);
        add(category);
    }

    // An asset whose rows were recorded by registrations 1000 + their number.
    static int32_t stored_asset(int row_count, std::string_view category = {})
    {
        // Row i is worth 1 + i euros, so n rows add up to n(n + 1) / 2: 6 for three rows, 8515 for
        // 130. The amounts therefore tell at once whether a row was lost or counted twice. The
        // result is the new card's id, which the tests check to be above zero before using it.
        db::CardOf<FixedAsset, FixedAssetRow> card;
        card.master = blank_record<FixedAsset>();
        card.master.description.assign_cut("Tornio");
        card.master.category_code.assign_cut(category);
        card.master.purchase_date = day(10, 3, 2026);
        card.master.journal_entry_number = 900;
        for (int i = 0; i < row_count; ++i) {
            FixedAssetRow row{};
            // The day runs from 1 to 28 and starts again, so that row 29 and later ones still get
            // a date that exists in March.
            row.date = day(1 + i % 28, 3, 2026);
            row.kind = FixedAssetRow::Kind::increase;
            row.amount = whole_euros(1 + i);
            row.journal_entry_number = 1001 + i;
            card.rows.push_back(row);
        }
        return db::add_card(card);
    }
    // Collecting comes first because the rows are read from the descriptor, not from the page:
    // without it, an edit made in the view would not appear in the result.
    std::vector<FixedAssetRow> collected()
    {
        collect_card_form(*desc, *view);
        return card_rows<FixedAssetRow>(*desc);
    }
};

TEST_F(AssetCardTest, AnAssetIsNumberedWithinTheYearItWasBoughtIn)
{
    // A number is 1,000,000 plus the year's last two digits times 10,000 plus the progressive: 41
    // + 1 in 2026 gives 1260042. An asset without a date counts as bought in the VAT year. The
    // dates in 2025 and 2027 both take the second counter, 7 + 1 = 8, under their own year's
    // digits. Asking twice for 2026 gives 42 both times, so asking does not use a number up.
    struct Case
    {
        DayNumber bought;
        int32_t number;
    } cases[] = {
        {day(10, 3, 2026), 1260042},
        {DayNumber{}, 1260042},
        {day(2, 1, 2027), 1270008},
        {day(31, 12, 2025), 1250008},
    };
    for (const Case& c : cases)
        EXPECT_EQ(get_next_asset_number(c.bought), c.number) << c.bought.count();
}

TEST_F(AssetCardTest, TheCategoryGivesTheRatesAndTheShareToDepreciate)
{
    start_new_record(*desc, *view);
    EXPECT_EQ(view->header.number, 1260042);
    EXPECT_EQ(view->header.state, Header::State::active);
    EXPECT_EQ(view->header.first_year, 2026);
    // The value goes into the buffer first and type() then tells the card which field was typed; a
    // result of 0 means that the card accepted it.
    view->header.category_code.assign_cut("MA");
    ASSERT_EQ(view->type(1, AssetPage::tags::category_code), 0);
    EXPECT_EQ(view->header.normal_rate, Percent(1200, 2));
    EXPECT_EQ(view->header.total_rate, Percent(1800, 2));
    // Half of 1000 is to be depreciated, which gives 500,00. With no movements yet, nothing has
    // been depreciated and the residual value is the same 500,00.
    view->header.total_value = whole_euros(1000);
    ASSERT_EQ(view->type(1, AssetPage::tags::total_value), 0);
    EXPECT_EQ(euro_text(view->header.depreciable_value), "500,00");
    EXPECT_EQ(euro_text(view->header.residual_value), "500,00");
}

TEST_F(AssetCardTest, ACategoryThatCannotBeReadIsNeverTakenForNone)
{
    int32_t id = stored_asset(1, "MA");
    ASSERT_GT(id, 0);
    // The asset is stored while its category can still be read. Reads already made of the category
    // archive are then forgotten, so that the card has to go back to the damaged record instead of
    // finding an earlier answer.
    DamagedRecord damaged(archive_path, AssetCategory::tag);
    forget_reads_of(AssetCategory::archive);
    start_new_record(*desc, *view);
    view->header.category_code.assign_cut("MA");
    EXPECT_TRUE(failed(view->type(1, AssetPage::tags::category_code)));
    EXPECT_TRUE(view->header.normal_rate.is_zero()) << "no rates from a category not read";

    // Without its category the share that depreciates is unknown: the stored asset is only shown.
    show_stored_record(*desc, *view, id);
    EXPECT_EQ(view->locks[1], msg::card_part_not_read);
}

TEST_F(AssetCardTest, ADepreciationsRatesGiveItsAmountOnTheUpdatedValue)
{
    start_new_record(*desc, *view);
    view->header.depreciable_value = whole_euros(2000);
    ASSERT_EQ(view->type(1, AssetPage::tags::depreciable_value), 0);
    // The second row is used so that a wrong row offset would show: the cell number is one whole
    // row of fields plus the column of the normal rate. The rates add up to 15%, and 15% of 2000
    // is 300, which leaves 1700.
    AssetMovement& second = view->movements[1];
    second.date = DayNumber::from_date(31, 12, 2026).value();
    second.kind = AssetMovement::Kind::depreciation;
    second.normal_rate = Percent(1200, 2);
    second.anticipated_rate = Percent(300, 2);
    int32_t cell = AssetMovementRows::fields_per_row + AssetMovementRows::normal_rate;
    ASSERT_EQ(view->type(2, AssetMovementRows::tags::normal_rate, cell), 0);
    EXPECT_EQ(euro_text(second.amount), "300,00");
    EXPECT_EQ(euro_text(view->header.depreciated_value), "300,00");
    EXPECT_EQ(euro_text(view->header.residual_value), "1700,00");
}

TEST_F(AssetCardTest, ARowTakenAwayLeavesTheOthersWithTheirOwnRegistrations)
{
    int32_t id = stored_asset(3);
    ASSERT_GT(id, 0);
    show_stored_record(*desc, *view, id);
    EXPECT_EQ(view->locks[2], 0);
    EXPECT_EQ(euro_text(view->header.updated_value), "6,00");
    CardHandler* handler = find_card_handler(FixedAsset::tag);
    EXPECT_EQ(handler->check_before_save(*desc), 0);
    view->movements[0].date = DayNumber{}; // the first movement goes, which a save points out first
    EXPECT_EQ(handler->check_before_save(*desc), msg::movement_without_date);
    // Collecting drops the undated row and numbers the others again from 1, while each keeps the
    // registration it was stored with. Matching rows by position would have given 1001 to the
    // movement that belongs to 1002.
    std::vector<FixedAssetRow> rows = collected();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].journal_entry_number, 1002);
    EXPECT_EQ(rows[1].journal_entry_number, 1003);
    EXPECT_EQ(rows[0].row_number, 1);
    EXPECT_EQ((int32_t{card_master<FixedAsset>(*desc).journal_entry_number}), 900);
}

TEST_F(AssetCardTest, AnAssetWithMoreRowsThanItsPageIsConsultedAndKeepsThemAll)
{
    int32_t id = stored_asset(130);
    ASSERT_GT(id, 0);
    show_stored_record(*desc, *view, id);
    EXPECT_EQ(view->locks[1], msg::too_many_asset_rows);
    EXPECT_EQ(view->locks[2], msg::too_many_asset_rows);
    // Index 99 is the hundredth row, worth 100 euros.
    EXPECT_EQ(euro_text(view->movements[99].amount), "100,00");
    // 1 + 2 + ... + 130, the rows beyond the page counted too.
    EXPECT_EQ(euro_text(view->header.updated_value), "8515,00");
    // Collecting a card that is only consulted must still return all 130 rows, in order and with
    // their registrations, and not just those that the page had room for.
    std::vector<FixedAssetRow> rows = collected();
    ASSERT_EQ(rows.size(), 130u);
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].row_number, static_cast<int16_t>(i + 1));
        EXPECT_EQ(rows[i].journal_entry_number, static_cast<int32_t>(1001 + i)) << i;
    }
}

TEST_F(AssetCardTest, ACopyKeepsNoRegistration)
{
    int32_t id = stored_asset(2);
    ASSERT_GT(id, 0);
    show_stored_record(*desc, *view, id);
    // Both the master's registration, 900, and those of the rows, 1001 and 1002, refer to entries
    // made for the source, so the copy starts with 0 in each of them.
    duplicate_card(*desc, *view);
    std::vector<FixedAssetRow> rows = collected();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].journal_entry_number, 0);
    EXPECT_EQ((int32_t{card_master<FixedAsset>(*desc).journal_entry_number}), 0);
}

} // namespace
} // namespace velto::testing
