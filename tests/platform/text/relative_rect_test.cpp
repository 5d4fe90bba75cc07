/*
 * Checks rectangles stored relative to a frame, centring in a frame and snapping to a grid.
 * Resolving turns relative edges into absolute ones, and the same cases are then converted back to
 * show that nothing is lost. The tests share only the constant frame, 200 by 200.
 */
#include "platform/text/relative_rect.h"

#include <gtest/gtest.h>

namespace velto {
namespace {

constexpr Rect frame{100, 50, 300, 250};

TEST(RelativeRect, ResolveEachEdgeForm)
{
    struct Case
    {
        Rect relative;
        Rect absolute;
    };
    // The sign picks the frame edge. In the first case left is 100 + 10 = 110, top is 250 - 20 =
    // 230, right is 300 - 10 = 290 and bottom is 50 + 30 = 80. Zero stands for the edge's own
    // side.
    const Case cases[] = {
        {{10, -20, -10, 30}, {110, 230, 290, 80}},
        {{0, 0, 0, 0}, {100, 50, 300, 250}},
        {{relative_beyond, relative_beyond, relative_beyond, relative_beyond}, {99, 49, 301, 251}},
        {{5, 5, relative_near_edge, relative_near_edge}, {105, 55, 100, 50}},
        {{relative_near_edge, 0, 40, 20}, {32100, 50, 140, 70}}, // only right and bottom name the near edge
    };
    for (const Case& c : cases) {
        Rect out;
        OSResolveRelativeRect(c.relative, &out, frame);
        EXPECT_EQ(out, c.absolute);
        // Starts from the relative form because OSMakeRelativeRect reads from it how to express
        // the edges.
        Rect again = c.relative;
        OSMakeRelativeRect(&again, out, frame);
        EXPECT_EQ(again, c.relative);
    }
    Rect same{10, -20, -10, 30};
    // Input and output may be the same rectangle.
    OSResolveRelativeRect(same, &same, frame);
    EXPECT_EQ(same, (Rect{110, 230, 290, 80}));
}

TEST(RelativeRect, MakeKeepsTheFormOfEachEdge)
{
    Rect relative{-1, 1, 1, -1};
    OSMakeRelativeRect(&relative, {120, 60, 280, 240}, frame);
    // Only the old signs matter: left was negative, so it is measured from the right edge, 120 -
    // 300 = -180.
    EXPECT_EQ(relative, (Rect{-180, 10, 180, -10}));
}

TEST(RelativeRect, CentreInFrame)
{
    Rect out;
    const Rect box{7, 9, 57, 29}; // 50 x 20
    OSCentreRectInFrame(box, &out, frame, 0, 0, 0);
    // Half the free room on both sides: (200 - 50) / 2 = 75 and (200 - 20) / 2 = 90.
    EXPECT_EQ(out, (Rect{175, 140, 225, 160}));
    OSCentreRectInFrame(box, &out, frame, centre_keep_top, 1, 2);
    EXPECT_EQ(out, (Rect{176, 52, 226, 72}));
    OSCentreRectInFrame(box, &out, frame, centre_keep_top | centre_keep_left, 0, 0);
    EXPECT_EQ(out, (Rect{100, 50, 150, 70}));
    OSCentreRectInFrame({0, 0, 51, 21}, &out, frame, 0, 0, 0); // odd remainders round down
    EXPECT_EQ(out, (Rect{174, 139, 225, 160}));
}

TEST(RelativeRect, SnapToGrid)
{
    struct Case
    {
        int flags;
        int32_t x;
        int32_t snapped;
    };
    // Without snap_nearest the value is cut towards zero, also when negative: -17 gives -10.
    const Case cases[] = {
        {0, 17, 10},
        {snap_nearest, 17, 20},
        {0, -17, -10},
        {snap_nearest, -17, -20},
        {snap_nearest, 14, 10},
        {snap_nearest, -14, -10},
        {0, 20, 20},
    };
    for (const Case& c : cases) {
        Point p{c.x, 3};
        OSSnapToGrid(c.flags, nullptr, 10, 10, &p, nullptr);
        EXPECT_EQ(p.x, c.snapped) << c.x;
    }
    Point origin{5, 5};
    Point p{17, 3};
    Point delta;
    OSSnapToGrid(0, &origin, 10, 4, &p, &delta);
    // When a delta is asked for, the point itself stays. For x, 12 from the origin cuts to 10, so
    // 15 - 17 = -2.
    EXPECT_EQ(p, (Point{17, 3}));
    EXPECT_EQ(delta, (Point{-2, 2}));             // y: -2 from the origin cuts to 0
    OSSnapToGrid(0, nullptr, 0, -4, &p, nullptr); // no step, no move
    EXPECT_EQ(p, (Point{17, 3}));
}

} // namespace
} // namespace velto
