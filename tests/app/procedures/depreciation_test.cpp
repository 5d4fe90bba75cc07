// The year's depreciation of the fixed assets: the shares each asset takes,
// the last share that completes it, the first year's reduced rates and the
// excess below the asset's own rate; recorded on the assets and in the
// journal all at once.
#include "app/procedures/depreciation.h"
#include "procedures_fixture.h"
#include "records/asset_category.h"
#include "records/fixed_asset.h"
#include "records/fixed_asset_row.h"
#include "records/fixed_codes.h"

namespace velto {
namespace {

using namespace velto::testing;

constexpr std::string_view expense = "07.04.001", fund = "06.01.001";

class Depreciation : public ProceduresTest
{
protected:
    void SetUp() override
    {
        ProceduresTest::SetUp();
        db::CardOf<AssetCategory> category;
        category.master.code.assign_cut("01");
        category.master.description.assign_cut("Impianti");
        for (FixedText<10>* account :
             {&category.master.normal_debit_account, &category.master.anticipated_debit_account,
              &category.master.accelerated_debit_account})
            account->assign_cut(expense);
        for (FixedText<10>* account :
             {&category.master.normal_credit_account, &category.master.anticipated_credit_account,
              &category.master.accelerated_credit_account})
            account->assign_cut(fund);
        ASSERT_GT(db::add_card(category), 0);
    }

    void first_year_share(std::string_view percent)
    {
        auto category =
            db::find<AssetCategory>(1, std::span(reinterpret_cast<const unsigned char*>("01"), 2));
        ASSERT_TRUE(category);
        AssetCategory changed = *category;
        changed.first_year_percentage = Percent::from_text(percent, 2);
        ASSERT_GT(db::put(changed, changed.header.id), 0);
    }

    // An asset bought in `year`, depreciated already by `done`.
    int32_t asset(std::string_view cost, std::string_view normal, int year = 2025,
                  std::string_view done = "0", std::string_view fiscal = "20")
    {
        db::CardOf<FixedAsset, FixedAssetRow> card;
        card.master.description.assign_cut("Tornio");
        card.master.category_code.assign_cut("01");
        card.master.state = FixedAsset::State::active;
        card.master.purchase_date = day(10, 3, year);
        card.master.depreciable_value = {Amount{}, eur(cost)};
        card.master.fiscal_rate = Percent::from_text(fiscal, 2);
        card.master.normal_rate = Percent::from_text(normal, 2);
        if (done != "0") {
            FixedAssetRow row{};
            row.date = day(31, 12, year);
            row.kind = FixedAssetRow::Kind::depreciation;
            row.normal_rate = card.master.normal_rate;
            row.amount = {Amount{}, eur(done)};
            card.rows.push_back(row);
        }
        Result id = db::add_card(card);
        EXPECT_GT(id, 0);
        return id;
    }

    std::vector<AssetDepreciation> worked_out()
    {
        std::vector<AssetDepreciation> out;
        EXPECT_EQ(work_out_depreciation(options(), out), 0);
        return out;
    }

    static DepreciationOptions options()
    {
        return {.definitive = true, .post_entries = true, .date = day(31, 12)};
    }
};

TEST_F(Depreciation, EachAssetTakesItsShareAndTheLastShareCompletesIt)
{
    struct Case
    {
        std::string_view cost, normal, done;
        int year;
        std::string_view first_year_share, depreciation;
        bool completed;
    } cases[] = {
        {"10000", "20", "0", 2025, "0", "2000", false},
        {"10000", "20", "9000", 2025, "0", "1000", true}, // only what is left
        {"10000", "20", "0", 2026, "50", "1000", false},  // half the rate in its first year
        {"10000", "20", "0", 2027, "0", "", false},       // not yet started
        {"10000", "20", "10000", 2025, "0", "", false},   // nothing left
    };
    for (const Case& c : cases) {
        first_year_share(c.first_year_share);
        int32_t id = asset(c.cost, c.normal, c.year, c.done);
        std::vector<AssetDepreciation> found = worked_out();
        auto it = std::find_if(found.begin(), found.end(),
                               [&](const AssetDepreciation& a) { return a.asset == id; });
        if (c.depreciation.empty()) {
            EXPECT_EQ(it, found.end()) << c.done << " " << c.year;
        } else {
            ASSERT_NE(it, found.end()) << c.done << " " << c.year;
            EXPECT_EQ(it->depreciation.euro, eur(c.depreciation)) << c.done << " " << c.year;
            EXPECT_EQ(it->completed, c.completed) << c.done << " " << c.year;
        }
        ASSERT_EQ(VDXDeleteArc(FixedAsset::tag, id), 0);
    }
}

// Below the asset's own rate the difference can never be depreciated.
TEST_F(Depreciation, ARateBelowTheAssetsOwnLeavesAnExcess)
{
    FixedCodes fixed = company_state().fixed;
    change(fixed, [](FixedCodes& f) { f.minimum_depreciation_percent = Percent::from_text("100", 2); });
    (void)asset("10000", "10");
    std::vector<AssetDepreciation> found = worked_out();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].depreciation.euro, eur("1000"));
    EXPECT_EQ(found[0].excess.euro, eur("1000"));
}

TEST_F(Depreciation, TheDefinitiveRunRecordsTheRowAndPostsTheCategory)
{
    int32_t id = asset("10000", "20");
    std::vector<AssetDepreciation> found = worked_out();
    ASSERT_EQ(record_depreciation(options(), found), 0);
    auto card = db::read_card<FixedAsset, FixedAssetRow>(id);
    ASSERT_TRUE(card);
    EXPECT_EQ(card.card->master.depreciated_value.euro, eur("2000"));
    ASSERT_EQ(card.card->rows.size(), 1u);
    EXPECT_EQ(card.card->rows[0].kind, FixedAssetRow::Kind::depreciation);
    EXPECT_EQ(card.card->rows[0].description.str(), "Anno 2026");
    EXPECT_EQ(record<LedgerAccount>(expense).year_totals(0).debit, eur("2000"));
    EXPECT_EQ(record<LedgerAccount>(fund).year_totals(0).credit, eur("2000"));
    EXPECT_EQ(worked_out().front().to_depreciate.euro, eur("8000")) << "next year from the residual";
}

} // namespace
} // namespace velto
