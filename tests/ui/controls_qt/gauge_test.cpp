/*
 * Checks how a gauge turns values into pixels and how little it repaints when the value changes.
 * One test replaces the drawing with a procedure that records the parts and rectangles asked for,
 * another reads the pixels of a gauge that draws itself, and the last looks at the filled
 * rectangle at the limits of the range.
 */
#include "control_fixture.h"
#include "ui/controls/gauge.h"

#include <vector>

namespace velto {
namespace {

struct Drawn
{
    int32_t part;
    Rect rect;
};
std::vector<Drawn> drawn;

// A call without a rectangle is stored with an empty one, so the part can still be checked.
void recording(GaugeHandle, int32_t part, const Rect* rect)
{
    drawn.push_back({part, rect ? *rect : Rect{}});
}

using GaugeTest = ControlTest;

TEST_F(GaugeTest, AChangeOfValueRedrawsOnlyTheStripBetweenTheEdges)
{
    // The frame takes one pixel on each side, leaving 100 pixels from x = 11 for a range of 100:
    // value v has its edge at 11 + v.
    GaugeHandle gauge = GGCreate(window, {10, 10, 112, 30}, 0, 0, recording, 0);
    GGSetRange(gauge, 50, 0, 100, true);
    drawn.clear();
    GGSetValue(gauge, 70);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].part, gauge_filled_part);
    // From 50 to 70 the edge moves from 61 to 81, and only that strip is filled.
    EXPECT_EQ(drawn[0].rect, (Rect{61, 11, 81, 29}));
    drawn.clear();
    GGSetValue(gauge, 30);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].part, gauge_empty_part);
    // Going down from 70 to 30 clears from 41 to 81.
    EXPECT_EQ(drawn[0].rect, (Rect{41, 11, 81, 29}));
    drawn.clear();
    GGSetValue(gauge, 30);
    EXPECT_TRUE(drawn.empty());
    GGDispose(gauge);
    EXPECT_EQ(drawn.back().part, gauge_disposed);
}

TEST_F(GaugeTest, APlainGaugeKeepsThePixelsOutsideTheStrip)
{
    GaugeHandle gauge = GGCreate(window, {10, 10, 112, 30}, rgb(0, 84, 147), gauge_fill_colour, nullptr, 0);
    GGSetRange(gauge, 60, 0, 100, true);
    Color marker = rgb(255, 0, 0);
    // The edge moves from 71 to 31, so a repaint of the whole bar would wipe out this marker.
    OSFillRectColor({11, 11, 21, 29}, &marker); // inside the part that stays filled
    GGSetValue(gauge, 20);
    save("gauge");
    EXPECT_EQ(at(15, 20), marker);
    EXPECT_EQ(at(25, 20), rgb(0, 84, 147));
    EXPECT_EQ(at(40, 20), white); // no longer filled
    EXPECT_EQ(at(10, 10), black); // the frame
    GGDispose(gauge);
}

TEST_F(GaugeTest, TheValueStaysInItsRange)
{
    GaugeHandle gauge = GGCreate(window, {0, 0, 102, 10}, 0, 0, recording, 0);
    GGSetRange(gauge, 500, 0, 100, false);
    // Held to the end so that g stays valid while later calls change the gauge through its handle.
    HandleLock lock(gauge);
    const Gauge& g = *lock.get<Gauge>();
    EXPECT_EQ(g.value, 100);
    EXPECT_EQ(gauge_filled_rect(g).right, 101); // full
    GGSetRange(gauge, 5, 7, 7, false);
    EXPECT_TRUE(gauge_filled_rect(g).empty()); // minimum = maximum: empty whatever the value
    // The value times the width, 2,000,000,000 by 100, would not fit in 32 bits.
    GGSetRange(gauge, 2'000'000'000, 0, 2'000'000'000, false);
    EXPECT_EQ(gauge_filled_rect(g).right, 101); // no overflow on the way
    Color shade = 0;
    EXPECT_EQ(UTShadeColor(rgb(10, 20, 30), 2, 3, true, &shade), 0);
    EXPECT_EQ(shade, rgb(0x31, 0x31, 0xCE));
    EXPECT_EQ(UTShadeColor(0, 3, 0, false, &shade), GEN_ERR_BAD_PARAM);
}

} // namespace
} // namespace velto
