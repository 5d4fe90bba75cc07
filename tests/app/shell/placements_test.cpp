/*
 * Checks that window placements survive being written to the profile and read back, that tables of
 * older versions lose certain entries, and that saved corners and cascade slots follow their
 * rules. The placement table and the cascade slots are shared state, so the fixture empties both
 * before each test. A restart is played by clearing the table and loading the start settings
 * again.
 */
#include "app/shell/placements.h"
#include "app/shell/settings.h"
#include "shell_fixture.h"

namespace velto {
namespace {

class Placements : public testing::ShellTest
{
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        init_window_placements();
        reset_cascade_slots();
    }
    void write_profile()
    {
        RFFile profile;
        ASSERT_EQ(open_profile(profile, {}), 0);
        ASSERT_EQ(write_window_placements(profile), 0);
        ASSERT_EQ(RFClosePrefsFile(profile), 0);
    }
    // What the next start finds.
    void restart()
    {
        // Emptied before loading, so whatever is found afterwards came from the profile and not
        // from memory.
        init_window_placements();
        ASSERT_EQ(load_start_settings({}), 0);
    }
};

TEST_F(Placements, ASavedPlacementComesBackAfterARestart)
{
    store_window_placement(3, {20, 60, 520, 350});
    store_window_placement(128, {0, 0, 700, 500});
    store_window_placement(3, {30, 70, 530, 360});     // replaces
    // Adds 130 entries to the two already there. Each uses its own number as its left edge, so 329
    // is recognised below.
    for (int32_t member = 200; member < 330; ++member) // past the first hundred
        store_window_placement(member, {member, member, member + 100, member + 100});
    write_profile();
    restart();
    Rect rect;
    EXPECT_EQ(find_window_placement(rect, 3), 1);
    EXPECT_EQ(rect, (Rect{30, 70, 530, 360}));
    EXPECT_GT(find_window_placement(rect, 329), 0);
    EXPECT_EQ(rect.left, 329);
    EXPECT_EQ(find_window_placement(rect, 4), 0);

    // The default placement setting hides them without losing them.
    program_config().window_options.set(ProgramConfig::WindowOptions::default_window_placement);
    // find_saved_placement obeys the setting, while find_window_placement looks straight into the
    // table. A result of 0 means nothing was found.
    EXPECT_EQ(find_saved_placement(rect, 3), 0);
    EXPECT_EQ(find_window_placement(rect, 3), 1);
}

TEST_F(Placements, OlderTablesLoseThePlacesOfWindowsThatChangedShape)
{
    struct Case
    {
        int32_t version;
        std::vector<int32_t> kept, dropped;
    };
    // Version 377 already keeps 138 and 245 but still loses 154 and 155. The current version loses
    // nothing.
    const Case cases[] = {
        {0, {3, 128}, {138, 141, 142, 153, 165, 176, 179, 245, 154, 155}},
        {377, {3, 128, 138, 245}, {154, 155}},
        {placements_version, {3, 128, 138, 154, 155}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        init_window_placements();
        for (int32_t member : {3, 128, 138, 141, 142, 153, 165, 176, 179, 245, 154, 155})
            store_window_placement(member, {10, 50, 300, 300});
        // Set after storing and before writing, so that the profile carries the older number.
        window_placements().version = c.version;
        write_profile();
        restart();
        Rect rect;
        for (int32_t member : c.kept)
            EXPECT_GT(find_window_placement(rect, member), 0) << member;
        for (int32_t member : c.dropped)
            EXPECT_EQ(find_window_placement(rect, member), 0) << member;
        // Loading raises the version, so the next save is not taken for an old table.
        EXPECT_EQ(window_placements().version, placements_version);
    }
}

TEST_F(Placements, OnlyACornerWellInsideTheClientAreaIsUsed)
{
    const Rect client{0, 0, 1000, 700};
    EXPECT_EQ(placement_corner_visible({100, 100, 400, 300}, client), 0);
    EXPECT_EQ(placement_corner_visible({-4, 36, 400, 300}, client), 0);    // corner at (0, 40)
    EXPECT_EQ(placement_corner_visible({100, 30, 400, 300}, client), -1);  // under the top strip
    EXPECT_EQ(placement_corner_visible({-10, 100, 400, 300}, client), -1); // left of the screen
    EXPECT_EQ(placement_corner_visible({1200, 100, 1600, 300}, client), -1);
    // The point tested lies 4 inside the corner: 696 + 4 = 700, which is the bottom edge and
    // already counts as outside.
    EXPECT_EQ(placement_corner_visible({100, 696, 400, 900}, client), -1);
}

TEST_F(Placements, CascadeSlotsAreTakenLowestFirstAndGivenBack)
{
    EXPECT_EQ(take_cascade_slot(), 0);
    EXPECT_EQ(take_cascade_slot(), 1);
    EXPECT_EQ(take_cascade_slot(), 2);
    // Slots 0 and 2 stay taken, so the next call must fill the gap at 1 rather than go on to 3.
    release_cascade_slot(1);
    EXPECT_EQ(take_cascade_slot(), 1);
    for (int32_t slot = 3; slot < 32; ++slot)
        EXPECT_EQ(take_cascade_slot(), slot);
    EXPECT_EQ(take_cascade_slot(), 0); // all taken: every further window uses the first place
    release_cascade_slot(7);
    EXPECT_EQ(take_cascade_slot(), 7);
}

} // namespace
} // namespace velto
