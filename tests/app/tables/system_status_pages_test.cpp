/*
 * Checks the pages that together edit the one status record of a company. The rule behind most of
 * the tests is that a page writes its own fields over the record as it is stored at that moment,
 * so counters advanced elsewhere are not set back. The save tests therefore store one state, save
 * a page typed from another and read the record again. The rest covers the confirmation and its
 * journal line, the table of fields for each page, the protected dates and a small sum.
 */
#include "../cards/card_test.h"
#include "app/shell/company.h"
#include "app/shell/prompts.h"
#include "app/tables/system_status_pages.h"
#include "database/db.h"
#include "database/stored_records.h"
#include "platform/text/checksum.h"
#include "records/activity_log.h"
#include "records/record_support.h"
#include "records/system_status.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace velto {
namespace {

TEST(SystemStatusPages, EveryPageNamesOnlyFieldsOfTheStatusRecord)
{
    // Both ends are included. The pages 0 and 18 tried after the loop must answer with an empty
    // list and not fail.
    for (int page = system_status_first_page; page <= system_status_last_page; ++page)
        for (Tag tag : system_status_page_fields(page))
            EXPECT_TRUE(std::any_of(std::begin(SystemStatus::fields), std::end(SystemStatus::fields),
                                    [tag](const FieldDesc& f) { return f.tag == tag; }))
                << "page " << page << " " << std::string(tag.text());
    EXPECT_TRUE(system_status_page_fields(0).empty());
    EXPECT_TRUE(system_status_page_fields(18).empty());
}

class SystemStatusSave : public testing::CardFixture
{
protected:
    void SetUp() override
    {
        CardFixture::SetUp();
        if (HasFatalFailure())
            return;
        open_with({}, [] { register_archive_proc(SystemStatus::tag, testing::ignore_card_events); });
        if (HasFatalFailure())
            return;
        // Looked up once the company is open and the archive registered, then used by each save
        // below.
        desc = get_archive_desc(SystemStatus::tag);
        ASSERT_NE(desc, nullptr);
    }
    int32_t id() const { return company_state().company_index + 1; }
    SystemStatus stored() { return *db::find_by_id<SystemStatus>(id()); }
    // Takes a const record and hands a copy to the database, so a test can go on using the one it
    // passed.
    void store(const SystemStatus& status)
    {
        SystemStatus copy = status;
        ASSERT_GE(db::put(copy, id()), 0);
    }
};

TEST_F(SystemStatusSave, APageKeepsWhatOthersAdvancedSinceItWasShown)
{
    SystemStatus shown = stored();
    // Three states are in play: the file moves on to 41 and 7, while the page is typed from the
    // older copy with 12 and a stale 0. After the save the 12 must have replaced the 7, and the 41
    // must have survived the 0.
    SystemStatus advanced = shown;
    set_member(advanced, &SystemStatus::last_journal_number, int32_t{41});
    set_member(advanced, &SystemStatus::last_open_item_number, int32_t{7});
    store(advanced);

    SystemStatus typed = shown;
    set_member(typed, &SystemStatus::last_open_item_number, int32_t{12});
    set_member(typed, &SystemStatus::open_items_unlinked_date, DayNumber::from_date(31, 12, 2025).value());
    set_member(typed, &SystemStatus::last_journal_number, int32_t{0}); // stale: another page's
    ASSERT_EQ(save_system_status_page(*desc, 2, record_image(typed)), 0);

    SystemStatus now = stored();
    // The plus sign hands the comparison a plain value instead of the record's own field.
    EXPECT_EQ(+now.last_journal_number, 41) << "a counter of another page is not set back";
    EXPECT_EQ(+now.last_open_item_number, 12);
    EXPECT_EQ(now.open_items_unlinked_date, DayNumber::from_date(31, 12, 2025).value());
    // The company keeps the status in memory too; if the save did not refresh it, the program
    // would go on from the old number.
    EXPECT_EQ(+company_state().status.last_open_item_number, 12) << "the company's copy follows";

    EXPECT_NE(+now.checksum, 0) << "written with its checksum";
}

TEST_F(SystemStatusSave, TheVatPageNeverSavesTheRelevantOperationsCounter)
{
    SystemStatus typed = stored();
    set_member(typed, &SystemStatus::vat_year, int16_t{2027});
    set_member(typed, &SystemStatus::last_vat_model_number, int32_t{9});
    // Typed together with two fields that are saved, so the 0 found at the end shows that this one
    // was left out and not that the whole save was skipped.
    set_member(typed, &SystemStatus::last_relevant_operation_number, int32_t{55});
    ASSERT_EQ(save_system_status_page(*desc, system_status_vat_page, record_image(typed)), 0);
    SystemStatus now = stored();
    EXPECT_EQ(+now.vat_year, 2027);
    EXPECT_EQ(+now.last_vat_model_number, 9);
    EXPECT_EQ(+now.last_relevant_operation_number, 0);
}

TEST_F(SystemStatusSave, AFailedReadWritesNothing)
{
    SystemStatus before = stored();
    SystemStatus typed = before;
    set_member(typed, &SystemStatus::last_open_item_number, int32_t{99});
    int32_t index = company_state().company_index;
    // Index 40 leads to record 41, which the company does not have.
    company_state().company_index = 40; // no status record there
    EXPECT_LT(save_system_status_page(*desc, 2, record_image(typed)), 0);
    // Put back first, because stored() uses the index to find the record.
    company_state().company_index = index;
    EXPECT_TRUE(testing::reported(Tag("SARE")));
    EXPECT_EQ(+stored().last_open_item_number, +before.last_open_item_number);
}

TEST_F(SystemStatusSave, EachConfirmedSaveIsJournalledWithItsPage)
{
    // Gathers the page numbers of the journal lines written for this kind of change. The page is
    // kept in the flags of the entry, so the bits are read as a number.
    auto journalled = [] {
        std::vector<int32_t> pages;
        for (const ActivityEntry& line : testing::stored_records<ActivityEntry>(1))
            if (line.context == "SYCH")
                pages.push_back(static_cast<int32_t>(line.flags.bits()));
        return pages;
    };
    SystemStatus typed = stored();
    set_member(typed, &SystemStatus::last_bill_number, int32_t{5});
    int32_t answer = 1;
    // The answer is taken by reference, so setting the variable changes what the next question is
    // told.
    prompts().ask = [&answer](Tag, Tag, std::string_view) { return answer; };

    // Anything but 0 is a refusal: it is returned as it is, and neither the record nor the journal
    // is touched.
    EXPECT_EQ(confirm_system_status_page(*desc, 9, record_image(typed)), 1);
    EXPECT_TRUE(journalled().empty());
    EXPECT_EQ(+stored().last_bill_number, 0) << "declined: nothing written";

    answer = 0;
    EXPECT_EQ(confirm_system_status_page(*desc, 9, record_image(typed)), 0);
    // One line in all, which also shows that the declined attempt left none behind.
    EXPECT_EQ(journalled(), std::vector<int32_t>{9});
    EXPECT_EQ(+stored().last_bill_number, 5);
}

TEST_F(SystemStatusSave, TheResidualOffsetCreditIsWhatIsLeftInBothCurrencies)
{
    auto pair = [](std::string_view lire, std::string_view euro) {
        return AmountPair{Amount::from_text(lire), Amount::from_text(euro)};
    };
    // Each currency is worked out by itself: 1000000 - 300000 - 200000 = 500000 and 516 - 155 -
    // 103 = 258.
    AmountPair left =
        vat_offset_residual(pair("1000000", "516"), pair("300000", "155"), pair("200000", "103"));
    EXPECT_EQ(left, pair("500000", "258"));
    // 0 - 10 - 0 gives -10; the result is not stopped at zero.
    EXPECT_EQ(vat_offset_residual(pair("0", "0"), pair("0", "10"), pair("0", "0")).euro,
              Amount::from_text("-10"))
        << "an overdrawn credit shows as negative";
}

TEST(SystemStatusPages, OnlyTheDatesTheProceduresSetAreProtected)
{
    struct Case
    {
        int page;
        std::vector<Tag> locked;
    };
    // Page 5 stands for the pages with nothing to protect. The tags are compared in order, which
    // matters for the two of page 14.
    const Case cases[] = {{2, {Tag("DUPA")}},
                          {3, {Tag("IVAC")}},
                          {5, {}},
                          {14, {Tag("DIGL"), Tag("DGLS")}},
                          {16, {Tag("IGCR")}}};
    for (const Case& c : cases) {
        std::span<const Tag> locked = system_status_protected_fields(c.page);
        // A span has no comparison of its own, so its tags are copied into a vector first.
        EXPECT_EQ(std::vector<Tag>(locked.begin(), locked.end()), c.locked) << "page " << c.page;
    }
}

} // namespace
} // namespace velto
