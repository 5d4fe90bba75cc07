/*
 * Follows a record window's save through its possible ends: done, failed, declined, stopped by a
 * field, or not allowed to the user. The window is a view with one page and the save itself a
 * function that counts its calls and gives the answer a test has chosen. Each test starts with the
 * record read, in editing and locked. What counts afterwards is whether the page is still marked
 * as changed and whether the lock is held.
 */
#include "../cards/card_test.h"
#include "app/cards/card_flows.h"
#include "app/cards/card_requests.h"
#include "app/cards/card_view.h"
#include "app/shell/company.h"
#include "app/shell/users.h"
#include "app/tables/record_window.h"
#include "records/record_support.h"
#include "records/system_status.h"
#include "resources/cards/cards.h"

#include <gtest/gtest.h>

namespace velto {
namespace {

// The window's one page, holding a copy of the status record.
class OnePage : public testing::TestCardView
{
public:
    // Marked as changed from the start, so there is something to save without typing in a field.
    OnePage() { changed = true; }
    bool has_page(int page) const override { return page == 1; }
    // The image is made from a member, so it stays valid as long as the view does.
    RecordImage page_image(int) override { return record_image(page); }
    void preset_page(int) override {}

    SystemStatus page{};
};

// Kept outside the tests because the save function in the spec captures nothing. The value
// outlives a test, so each one sets it before saving.
Result save_answer = 0;
int saves = 0;

const RecordWindowSpec spec{.archive = SystemStatus::tag,
                            .save_page = [](ArchiveDesc&, int, const RecordImage&) {
                                ++saves;
                                return save_answer;
                            }};

class RecordWindowSave : public testing::CardFixture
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
        desc = get_archive_desc(SystemStatus::tag);
        ASSERT_NE(desc, nullptr);
        // Reading, editing and locking go in this order, and the assertion on the state stops a
        // test that would otherwise begin without the lock.
        ASSERT_EQ(read_card_master(*desc, company_state().company_index + 1), 0);
        start_card_editing(*desc, view);
        lock_card_record(*desc, view, true);
        ASSERT_EQ(desc->edit_state, CARD_LOCKED);
        saves = 0;
    }
    OnePage view;
};

TEST_F(RecordWindowSave, AFailedOrDeclinedSaveKeepsThePageChanged)
{
    // One answer is an error code, the other a plain 1 for a save the user declined; both must
    // leave the page as typed.
    for (Result answer : {msg::card_held_elsewhere, Result{1}}) {
        save_answer = answer;
        save_record_page(spec, *desc, view, 2);
        EXPECT_TRUE(view.modified()) << answer;
        EXPECT_TRUE(is_card_changed(*desc, view));
        EXPECT_EQ(desc->edit_state, CARD_LOCKED) << "still editing under the lock";
    }
    view.refusal = -2014;
    save_record_page(spec, *desc, view, 2);
    // Still the two calls made by the loop above.
    EXPECT_EQ(saves, 2) << "a refusing field stops the save before it";
}

TEST_F(RecordWindowSave, AGoodSaveClearsTheChangeAndTakesTheLockAgain)
{
    save_answer = 0;
    save_record_page(spec, *desc, view, 2);
    EXPECT_EQ(saves, 1);
    EXPECT_FALSE(view.modified());
    EXPECT_EQ(desc->edit_state, CARD_LOCKED);
}

TEST_F(RecordWindowSave, AUserWhoMayOnlyConsultNeitherLocksNorSaves)
{
    // The lock is given up first, so that the state at the end shows whether the save took it
    // again.
    lock_card_record(*desc, view, false);
    User& user = company_state().user;
    auto tags = get_member(user, &User::right_tags);
    auto words = get_member(user, &User::rights);
    // Tags and rights are paired by position: slot 0 names the archive in one array and the right
    // on it in the other.
    tags[0] = static_cast<int32_t>(SystemStatus::tag.value);
    words[0] = static_cast<uint16_t>(Right::consult);
    set_member(user, &User::right_tags, tags);
    set_member(user, &User::rights, words);

    save_answer = 0;
    save_record_page(spec, *desc, view, 2);
    EXPECT_EQ(saves, 0);
    EXPECT_TRUE(view.modified()) << "what was typed stays";
    EXPECT_EQ(desc->edit_state, CARD_EDITING) << "nor is the lock taken again";
}

} // namespace
} // namespace velto
