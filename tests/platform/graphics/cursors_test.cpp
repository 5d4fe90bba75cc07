/*
 * Runs the cursor slots and animations against a tick counter advanced by hand, so the timing does
 * not depend on a real clock. Tests here expect the first loaded cursor in slot 8, so each needs a
 * slot table with nothing loaded yet.
 */
#include "platform/graphics/cursors.h"
#include "platform/graphics/setup.h"

#include <gtest/gtest.h>

namespace velto {
namespace {

uint32_t now_ticks = 0;

class Cursors : public ::testing::Test
{
protected:
    void SetUp() override
    {
        set_cursor_tick_source([] { return now_ticks; });
        (void)OSInitGraphics(graphics_all);
    }
    void TearDown() override { set_cursor_tick_source(nullptr); }
};

TEST_F(Cursors, SlotsAndErrors)
{
    EXPECT_EQ(OSLoadCursor(700), 8);
    EXPECT_EQ(OSCreateCursorFromBits({}), 9);
    EXPECT_EQ(OSShowCursorTransient(64), GEN_ERR_BAD_PARAM);
    EXPECT_EQ(OSShowCursorTransient(30), GEN_ERR_NOT_FOUND);
    EXPECT_EQ(OSSetCursor(cursor_wait), 0);
    EXPECT_EQ(OSShowCursorTransient(cursor_ibeam), 0);
    EXPECT_EQ(OSGetCursor(), cursor_ibeam);
    EXPECT_EQ(OSSetCursor(-1), 0);
    // The transient cursor did not replace the one that was set, and -1 brings that one back.
    EXPECT_EQ(OSGetCursor(), cursor_wait);
    EXPECT_EQ(OSDisposeCursor(8), 0);
    // Slot 8 was just freed and is handed out again, while 9 is still taken.
    EXPECT_EQ(OSLoadCursor(701), 8);
    EXPECT_EQ(OSDisposeCursor(64), GEN_ERR_OUT_OF_RANGE);
    // More loads than there can be free slots, so the table is full whatever was loaded before.
    for (int i = 0; i < 64; ++i)
        (void)OSLoadCursor(700);
    EXPECT_EQ(OSLoadCursor(700), GEN_ERR_NO_FREE_SLOT);
}

TEST_F(Cursors, SpinballTurnsAtMostEveryInterval)
{
    CursorAnimation spin;
    EXPECT_EQ(OSInitCursorAnimation(&spin, 0, 1000, 24, 1), GEN_ERR_OUT_OF_RANGE);
    ASSERT_EQ(OSInitCursorAnimation(&spin, 0, cursor_spinball, 4, 1), 0);
    (void)OSSetCursor(cursor_arrow);
    EXPECT_EQ(OSSaveCursorForAnimation(&spin), cursor_arrow);
    std::vector<int32_t> shown;
    for (int step = 0; step < 13; ++step) {
        (void)OSAnimateCursor(&spin);
        if (shown.empty() || shown.back() != OSGetCursor())
            shown.push_back(OSGetCursor());
        now_ticks += 2; // a tenth of a second is 6 ticks
    }
    // The 13 steps fall on ticks 0 to 24 from the start. A new frame is due every 6, at 0, 6, 12,
    // 18 and 24, and the fifth wraps round to 16.
    EXPECT_EQ(shown, (std::vector<int32_t>{16, 17, 18, 19, 16}));
    EXPECT_EQ(OSEndCursorAnimation(&spin), 16);
    EXPECT_EQ(OSGetCursor(), cursor_arrow);

    CursorAnimation none;
    ASSERT_EQ(OSInitCursorAnimation(&none, 0, 0, 0, 1), 0);
    EXPECT_EQ(OSAnimateCursor(&none), 0);
    // With no frames there is no cursor to report, hence -1.
    EXPECT_EQ(OSEndCursorAnimation(&none), -1);
}

TEST_F(Cursors, LoadedFramesAreReleased)
{
    CursorAnimation loaded;
    ASSERT_EQ(OSInitCursorAnimation(&loaded, animation_loaded, 800, 2, 1), 0);
    EXPECT_EQ(loaded.frames, (std::vector<int16_t>{8, 9}));
    EXPECT_EQ(OSDisposeCursorAnimation(&loaded), 0);
    // Getting 8 again shows that disposing of the animation freed its slots.
    EXPECT_EQ(OSLoadCursor(800), 8);
}

} // namespace
} // namespace velto
