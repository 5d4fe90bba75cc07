/*
 * Checks the fixed codes pages from two sides: the rules on single fields, and the way a page is
 * saved into its record. The field tests need no company: they fill a page buffer, wrap it in a
 * record image and compare the answer for one tag. The save tests open a company and work on the
 * record whose id is the company index plus one. There a page is filled from the stored record,
 * changed and saved, and the record is read again to see what was written and what was left alone.
 */
#include "../cards/card_test.h"
#include "app/cards/card_requests.h"
#include "app/shell/company.h"
#include "app/tables/fixed_codes_pages.h"
#include "database/db.h"
#include "records/fixed_codes.h"
#include "records/record_support.h"
#include "resources/shell/messages.h"
#include "resources/tables/fixed_codes.h"
#include "ui/grid/grid.h"

#include <gtest/gtest.h>

namespace velto {
namespace {

Percent percent(std::string_view text)
{
    return Percent::from_text(text);
}

// Fills the euro half of the pair and leaves the first half at zero.
AmountPair amount(std::string_view euro)
{
    return AmountPair{Amount::from_text("0"), Amount::from_text(euro)};
}

TEST(FixedCodesChecks, TheTenSummaryAccountsDiffer)
{
    FixedCodesAccountingPageBuffer page{};
    page.customer1.assign_cut("02.01.001");
    page.supplier1.assign_cut("05.01.001");
    // The same account as supplier1, so the clash is between a customer and a supplier summary and
    // not between two of one kind.
    page.customer2.assign_cut("05.01.001");
    // The page is taken by reference and its image made anew at each call, so every change below
    // is seen by the next check.
    auto check = [&](Tag field) { return check_fixed_codes_field(1, record_image(page), field, 1); };
    EXPECT_EQ(check(Tag("FXC2")), msg::summary_account_repeated);
    EXPECT_EQ(check(Tag("FXF1")), msg::summary_account_repeated) << "either of the two is refused";
    page.customer2.assign_cut("02.01.002");
    EXPECT_EQ(check(Tag("FXC2")), 0);
    // Two levels where three are needed, refused for its form.
    page.customer3.assign_cut("02.01");
    EXPECT_EQ(check(Tag("FXC3")), msg::not_a_three_level_account);
    // The fields never filled are blank as well, so blanks must be left out of the comparison or
    // this would count as a repeat.
    page.customer3.assign_cut("");
    EXPECT_EQ(check(Tag("FXC3")), 0) << "blank summaries are not the same account";
    EXPECT_EQ(check(Tag("FXC4")), 0);
}

TEST(FixedCodesChecks, PartyCodesBeginWithTheirKind)
{
    struct Case
    {
        int page;
        Tag field;
        std::string_view code;
        Result expected;
    };
    const Case cases[] = {
        {1, Tag("FXFC"), "C00001", 0}, {1, Tag("FXFC"), "F00001", msg::not_a_customer_code},
        {1, Tag("FXDO"), "F00001", 0}, {1, Tag("FXDO"), "C00001", msg::not_a_supplier_code},
        {8, Tag("FXCR"), "C00001", 0}, {8, Tag("FXCR"), "F00001", msg::not_a_customer_code},
    };
    for (const Case& c : cases) {
        // Both fields of the first page receive the same code, so the tag alone decides whether a
        // customer or a supplier is wanted.
        FixedCodesAccountingPageBuffer first{};
        first.eu_customer.assign_cut(c.code);
        first.fixed_supplier.assign_cut(c.code);
        FixedCodesReceiptsPageBuffer receipts{};
        receipts.receipt_customer.assign_cut(c.code);
        RecordImage typed = c.page == 1 ? record_image(first) : record_image(receipts);
        EXPECT_EQ(check_fixed_codes_field(c.page, typed, c.field, 1), c.expected)
            << std::string(c.field.text()) << " " << c.code;
    }
}

TEST(FixedCodesChecks, ATransportBandTakesAPercentageOrAnAmount)
{
    FixedCodesInvoicingPageBuffer page{};
    // The second band has both 3 percent and a charge of 15, which is refused from whichever of
    // its two fields is checked.
    page.percent2 = percent("3");
    page.charge2 = amount("15");
    auto check = [&](Tag field) { return check_fixed_codes_field(4, record_image(page), field, 1); };
    EXPECT_EQ(check(Tag("SPP2")), msg::percent_and_charge);
    EXPECT_EQ(check(Tag("SPT2")), msg::percent_and_charge);
    EXPECT_EQ(check(Tag("SPP1")), 0) << "another band";
    // A charge of zero counts as no charge, which leaves the percentage alone and valid.
    page.charge2 = amount("0");
    EXPECT_EQ(check(Tag("SPP2")), 0);
}

TEST(FixedCodesChecks, AssetsAndPurchasesAcceptEverything)
{
    FixedCodesAssetsPageBuffer assets{};
    // Made-up codes: these two pages have no rule that would look them up.
    assets.normal_causal.assign_cut("ZZZ");
    EXPECT_EQ(check_fixed_codes_field(6, record_image(assets), Tag("CXCN"), 1), 0);
    FixedCodesPurchasesPageBuffer purchases{};
    purchases.purchases_code.assign_cut("??");
    EXPECT_EQ(check_fixed_codes_field(7, record_image(purchases), Tag("FXOF"), 1), 0);
}

class FixedCodesSave : public testing::CardFixture
{
protected:
    void SetUp() override
    {
        CardFixture::SetUp();
        // A fatal failure in the base SetUp returns from that function alone, so it has to be
        // asked for here before going on.
        if (HasFatalFailure())
            return;
        open_with({}, [] {
            for (Tag tag : {FixedCodes::tag, SystemStatus::tag})
                register_archive_proc(tag, testing::ignore_card_events);
        });
        if (HasFatalFailure())
            return;
        desc = get_archive_desc(FixedCodes::tag);
        ASSERT_NE(desc, nullptr);
    }
    // Company index 0 has record 1, index 1 record 2, and so on.
    int32_t id() const { return company_state().company_index + 1; }
    // The result of the search is dereferenced at once, so the company must have its record on
    // file.
    FixedCodes stored() { return *db::find_by_id<FixedCodes>(id()); }
};

TEST_F(FixedCodesSave, APageIsLaidOverTheRecordAsStoredNow)
{
    FixedCodes shown = stored();
    FixedCodesInvoicingPageBuffer page{};
    show_fixed_codes_page(4, record_image(shown), record_image(page));

    // The order matters: the page is filled first, then the record changes underneath it, then the
    // page is saved. A save that wrote back the record as first shown would lose the 2 euro.
    FixedCodes other = shown;
    other.riba_collection_charge = amount("2"); // another page's, changed after this one was shown
    ASSERT_GE(db::put(other, id()), 0);

    page.threshold3 = amount("500");
    page.charge3 = amount("12");
    ASSERT_EQ(save_fixed_codes_page(*desc, 4, record_image(page)), 0);

    FixedCodes now = stored();
    // The page counts its bands from 1 and the record from 0, so threshold3 lands in bracket 2.
    EXPECT_EQ(now.transport_brackets[2].threshold, amount("500"));
    EXPECT_EQ(now.transport_brackets[2].fixed_charge, amount("12"));
    EXPECT_EQ(now.riba_collection_charge, amount("2")) << "another page's value is not set back";

    FixedCodesInvoicingPageBuffer again{};
    show_fixed_codes_page(4, record_image(now), record_image(again));
    EXPECT_EQ(again.charge3, amount("12"));
}

TEST_F(FixedCodesSave, AFailedReadWritesNothing)
{
    FixedCodes before = stored();
    FixedCodesInvoicingPageBuffer page{};
    page.charge1 = amount("7");
    int32_t index = company_state().company_index;
    company_state().company_index = 40; // no record there
    EXPECT_LT(save_fixed_codes_page(*desc, 4, record_image(page)), 0);
    // Put back before stored() is called, since that finds its record through the same index.
    company_state().company_index = index;
    EXPECT_TRUE(testing::reported(Tag("XFR1")));
    EXPECT_EQ(stored().transport_brackets[0].fixed_charge, before.transport_brackets[0].fixed_charge);
}

TEST_F(FixedCodesSave, LeavingAPageAsksWhetherTheRecordWouldBeTakenAndWritesNothing)
{
    ASSERT_EQ(read_card_master(*desc, id()), 0); // as the window shows the page
    FixedCodes shown = stored();
    FixedCodesAccountingPageBuffer page{};
    show_fixed_codes_page(1, record_image(shown), record_image(page));
    // The empty tag asks about the page as a whole instead of one field.
    EXPECT_EQ(check_fixed_codes_field(1, record_image(page), Tag(), cell_leaving), 0);

    page.opening_causal.assign_cut("ZZ"); // no such causal
    // A copy of the bytes, so the comparison below catches a check that leaves its trial record in
    // the shown one.
    std::vector<uint8_t> before = desc->master_buf;
    for (int32_t operation : {cell_leaving, cell_final_check})
        EXPECT_EQ(check_fixed_codes_field(1, record_image(page), Tag(), operation),
                  msg::table_code_not_found);
    EXPECT_EQ(desc->master_buf, before) << "the shown record stays as it was read";
    // The buffer and the file are checked apart: a check could spare one and still alter the
    // other.
    EXPECT_EQ(stored().opening_causal_code, shown.opening_causal_code);

    FixedCodesAssetsPageBuffer assets{};
    EXPECT_EQ(check_fixed_codes_field(6, record_image(assets), Tag(), cell_leaving), 0)
        << "the assets and purchases pages accept as they are";
}

} // namespace
} // namespace velto
