// The year's depreciation of the fixed assets: the shares each asset takes,
// the last share that completes it, the first year's reduced rates and the
// excess below the asset's own rate; recorded on the assets and in the
// journal all at once.
#include "app/account_reports/asset_list.h"
#include "app/account_reports/asset_register.h"
#include "app/print/print_run.h"
#include "app/procedures/depreciation.h"
#include "app/shell/damaged_record.h"
#include "app/shell/message_boxes.h"
#include "app/shell/prompts.h"
#include "app/shell/settings.h"
#include "database/stored_records.h"
#include "procedures_fixture.h"
#include "records/asset_category.h"
#include "records/fixed_asset.h"
#include "records/fixed_asset_row.h"
#include "records/fixed_codes.h"
#include "records/system_status.h"
#include "resources/procedures/depreciation.h"

namespace velto {
namespace {

using namespace velto::testing;

constexpr std::string_view expense = "07.04.001", fund = "06.01.001", second_expense = "07.04.002",
                           anticipated_fund = "06.01.002", accelerated_fund = "06.01.003";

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

    // The anticipated and accelerated shares go to funds of their own.
    void funds_apart()
    {
        auto category =
            db::find<AssetCategory>(1, std::span(reinterpret_cast<const unsigned char*>("01"), 2));
        ASSERT_TRUE(category);
        AssetCategory changed = *category;
        changed.anticipated_debit_account.assign_cut(second_expense);
        changed.accelerated_debit_account.assign_cut(second_expense);
        changed.anticipated_credit_account.assign_cut(anticipated_fund);
        changed.accelerated_credit_account.assign_cut(accelerated_fund);
        ASSERT_GT(db::put(changed, changed.header.id), 0);
    }

    // An asset bought in `year`, depreciated already by `done`.
    int32_t asset(std::string_view cost, std::string_view normal, int year = 2025,
                  std::string_view done = "0", std::string_view fiscal = "20",
                  std::string_view anticipated = "0", std::string_view accelerated = "0")
    {
        db::CardOf<FixedAsset, FixedAssetRow> card;
        card.master.description.assign_cut("Tornio");
        card.master.category_code.assign_cut("01");
        card.master.state = FixedAsset::State::active;
        card.master.purchase_date = day(10, 3, year);
        card.master.depreciable_value = card.master.updated_value = {Amount{}, eur(cost)};
        card.master.fiscal_rate = Percent::from_text(fiscal, 2);
        card.master.normal_rate = Percent::from_text(normal, 2);
        card.master.anticipated_rate = Percent::from_text(anticipated, 2);
        card.master.accelerated_rate = Percent::from_text(accelerated, 2);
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
    // The summary by group carries it too.
    ASSERT_EQ(generate_depreciation({.date = day(31, 12)}), 0);
    std::string all = printed();
    size_t group = all.find("Gruppo");
    ASSERT_NE(group, std::string::npos) << all;
    size_t excess = all.find("Eccedenza non ammortizzabile:", group);
    ASSERT_NE(excess, std::string::npos) << all;
    EXPECT_NE(all.substr(excess, all.find('\r', excess) - excess).find("1.000,00"), std::string::npos) << all;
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

    // A second definitive run in the same year finds the asset done.
    EXPECT_TRUE(worked_out().empty());
    ASSERT_EQ(record_depreciation(options(), worked_out()), 0);
    auto again = db::read_card<FixedAsset, FixedAssetRow>(id);
    ASSERT_TRUE(again);
    EXPECT_EQ(again.card->master.depreciated_value.euro, eur("2000"));
    EXPECT_EQ(again.card->rows.size(), 1u);
    EXPECT_EQ(record<LedgerAccount>(expense).year_totals(0).debit, eur("2000"));
}

// The print heads its pages with the date the run registers under, not the
// day it is printed, and the asset's row and the entries carry that date.
TEST_F(Depreciation, TheRunPrintsAndRecordsTheDateItRegistersUnder)
{
    int32_t id = asset("10000", "20");
    DepreciationOptions dated = options();
    dated.date = day(30, 12);
    ASSERT_EQ(generate_depreciation(dated), 0);
    EXPECT_NE(printed().find("Data di registrazione: 30/12/2026"), std::string::npos) << printed();
    auto card = db::read_card<FixedAsset, FixedAssetRow>(id);
    ASSERT_TRUE(card);
    ASSERT_EQ(card.card->rows.size(), 1u);
    EXPECT_EQ(card.card->rows[0].date, day(30, 12));
    std::vector<JournalEntry> entries = testing::stored_records<JournalEntry>(1);
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries.back().registration_date, day(30, 12));
}

// A category that cannot be read would leave its first-year share out: the
// run stops with the failure told and nothing recorded; the list stops too.
TEST_F(Depreciation, ACategoryThatCannotBeReadStopsTheRun)
{
    int32_t id = asset("10000", "20");
    {
        DamagedRecord damaged(archive_path, AssetCategory::tag);
        std::vector<AssetDepreciation> out;
        EXPECT_TRUE(failed(work_out_depreciation(options(), out)));
        Result run = generate_depreciation(options());
        EXPECT_TRUE(failed(run) && run != print_stopped) << run;
        // Nor does the list total a category it cannot name.
        Result listed = print_asset_list({.order = AssetListOrder::category});
        EXPECT_TRUE(failed(listed) && listed != print_stopped) << listed;
    }
    auto card = db::read_card<FixedAsset, FixedAssetRow>(id);
    ASSERT_TRUE(card);
    EXPECT_TRUE(card.card->rows.empty());
    EXPECT_EQ(record<LedgerAccount>(expense).year_totals(0).debit, Amount{});
}

// A definitive run asks first for what it posts to: a category's account that the chart lacks, or a
// depreciation causal that the fixed codes lack, stops it before anything is printed or recorded.
TEST_F(Depreciation, ADefinitiveRunWithoutItsAccountsOrCausalsStopsBeforePrinting)
{
    int32_t id = asset("10000", "20");
    auto category = db::find<AssetCategory>(1, std::span(reinterpret_cast<const unsigned char*>("01"), 2));
    ASSERT_TRUE(category);
    AssetCategory sound = *category, missing = *category;
    missing.accelerated_credit_account.assign_cut("06.09.999");
    ASSERT_GT(db::put(missing, missing.header.id), 0);
    EXPECT_EQ(generate_depreciation(options()), msg::depreciation_accounts_missing);
    // Its entries cannot be posted without the normal depreciation's fund.
    missing = sound;
    missing.normal_credit_account.assign_cut("");
    ASSERT_GT(db::put(missing, missing.header.id), 0);
    EXPECT_EQ(generate_depreciation(options()), msg::depreciation_accounts_missing);
    ASSERT_GT(db::put(sound, sound.header.id), 0);
    change(company_state().fixed,
           [](FixedCodes& f) { f.anticipated_depreciation_causal_code.assign_cut(""); });
    EXPECT_EQ(generate_depreciation(options()), msg::depreciation_causals_missing);
    EXPECT_EQ(messages(),
              (std::vector<Result>{msg::depreciation_accounts_missing, msg::depreciation_accounts_missing,
                                   msg::depreciation_causals_missing}));
    EXPECT_EQ(printed(), "");
    auto card = db::read_card<FixedAsset, FixedAssetRow>(id);
    ASSERT_TRUE(card);
    EXPECT_TRUE(card.card->rows.empty());
    EXPECT_EQ(record<LedgerAccount>(expense).year_totals(0).debit, Amount{});
}

// 20 % normal, 10 % anticipated and 5 % accelerated on 10.000: each share is
// its own entry on its own fund, and the register shows each on a line of its
// own whose shares add up to the year's depreciation.
TEST_F(Depreciation, AnticipatedAndAcceleratedSharesArePostedAndRegisteredApart)
{
    funds_apart();
    int32_t id = asset("10000", "20", 2025, "0", "20", "10", "5");
    std::vector<AssetDepreciation> found = worked_out();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].depreciation.euro, eur("3500"));
    EXPECT_EQ(found[0].normal.euro, eur("2000"));
    EXPECT_EQ(found[0].anticipated.euro, eur("1000"));
    EXPECT_EQ(found[0].accelerated.euro, eur("500"));
    ASSERT_EQ(record_depreciation(options(), found), 0);
    EXPECT_EQ(record<LedgerAccount>(expense).year_totals(0).debit, eur("2000"));
    EXPECT_EQ(record<LedgerAccount>(second_expense).year_totals(0).debit, eur("1500"));
    EXPECT_EQ(record<LedgerAccount>(fund).year_totals(0).credit, eur("2000"));
    EXPECT_EQ(record<LedgerAccount>(anticipated_fund).year_totals(0).credit, eur("1000"));
    EXPECT_EQ(record<LedgerAccount>(accelerated_fund).year_totals(0).credit, eur("500"));
    auto card = db::read_card<FixedAsset, FixedAssetRow>(id);
    ASSERT_TRUE(card);
    EXPECT_EQ(card.card->master.depreciated_value.euro, eur("3500"));

    ASSERT_EQ(print_asset_register({}), 0);
    std::string all = printed();
    // Share, fund and residual as each line leaves them.
    for (std::string_view line : {"Ammortamento ordinario    20,00                   10.000,00      2.000,00"
                                  "      2.000,00                    8.000,00",
                                  "Ammortamento anticipato   10,00                   10.000,00      1.000,00"
                                  "      3.000,00                    7.000,00",
                                  "Ammortamento accelerato    5,00                   10.000,00        500,00"
                                  "      3.500,00                    6.500,00"})
        EXPECT_NE(all.find(line), std::string::npos) << line << "\n" << all;
}

// Without a page for each asset the next asset follows on the same page, but
// its heading never stays at the foot of a page without its purchase line.
TEST_F(Depreciation, TheRegisterWithoutPageBreaksKeepsEachHeadingWithItsFirstLine)
{
    constexpr int assets = 30;
    for (int i = 0; i < assets; ++i)
        (void)asset("10000", "20");
    ASSERT_EQ(print_asset_register({.same_page = true}), 0);
    std::string all = printed();
    EXPECT_LT(count_of(all, "Pag."), assets / 4) << "several assets a page";
    int headings = 0;
    for (size_t at = all.find("Cespite "); at != std::string::npos; at = all.find("Cespite ", at + 1)) {
        ++headings;
        size_t page = all.find("Pag.", at);
        size_t purchase = all.find("/2025 Acquisto", at);
        ASSERT_NE(purchase, std::string::npos);
        EXPECT_TRUE(page == std::string::npos || purchase < page) << "heading " << headings;
    }
    EXPECT_EQ(headings, assets);
}

// What is left to depreciate: the cost less the fund and the part never
// depreciated, with what the fund gave back; and only the states asked for.
TEST_F(Depreciation, TheListShowsWhatIsLeftOfEachAssetInTheStatesAsked)
{
    int32_t id = asset("10000", "20");
    auto card = db::read_card<FixedAsset, FixedAssetRow>(id);
    ASSERT_TRUE(card);
    card.card->master.updated_value = {Amount{}, eur("11000")}; // raised by 1.000
    card.card->master.depreciated_value = {Amount{}, eur("4000")};
    card.card->master.non_depreciable_value = {Amount{}, eur("1000")};
    FixedAssetRow used{};
    used.date = day(30, 6);
    used.kind = FixedAssetRow::Kind::fund_use;
    used.amount = {Amount{}, eur("500")};
    card.card->rows.push_back(used);
    ASSERT_EQ(db::update_card(*card.card, id), 0);

    ASSERT_EQ(print_asset_list({}), 0);
    std::string all = printed();
    size_t line = all.find("Tornio");
    ASSERT_NE(line, std::string::npos) << all;
    std::string row = all.substr(line, all.find('\r', line) - line);
    EXPECT_NE(row.find("10.000,00       6.500,00"), std::string::npos) << row;
    EXPECT_NE(all.find("Totale generale"), std::string::npos);

    constexpr uint32_t sold_only = 4;
    ASSERT_EQ(print_asset_list({.states = sold_only}), 0);
    EXPECT_NE(printed().find("Nessun cespite da stampare."), std::string::npos) << printed();
}

// As a bound register the pages go on from the last one printed, and the
// last page is kept only when the user says the print came out.
TEST_F(Depreciation, TheBoundRegistersPagesGoOnFromTheLastOnePrinted)
{
    using Options = ProgramConfig::FiscalPrintOptions;
    (void)asset("10000", "20");
    change(company_state().status, [](SystemStatus& s) { s.asset_register_last_page = 41; });
    program_config().fiscal_print_options.set(Options::fiscal_print_heading, true);
    auto kept = prompts().ask_text;
    for (int32_t answer : {1, 0}) {
        SCOPED_TRACE(answer == 0 ? "kept" : "not kept");
        int asked = 0;
        prompts().ask_text = [&](std::string_view text, Tag) {
            asked += text.find("registro dei beni ammortizzabili") != std::string_view::npos;
            return answer;
        };
        ASSERT_EQ(print_asset_register({}), 0);
        std::string all = printed();
        EXPECT_NE(all.find("Registro dei Beni Ammortizzabili"), std::string::npos) << all;
        size_t page = all.find("Pag.");
        ASSERT_NE(page, std::string::npos) << all;
        EXPECT_NE(all.substr(page, 20).find("42"), std::string::npos) << all.substr(page, 20);
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(status().asset_register_last_page, answer == 0 ? 42 : 41);
    }
    prompts().ask_text = kept;
    program_config().fiscal_print_options = {};
}

} // namespace
} // namespace velto
