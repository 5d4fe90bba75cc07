/*
 * Exercises drawing through a window port and reads the outcome back, either as pixels with at()
 * or by asking for the state just set. The tests start with the fixture's port already set on
 * window. A test that needs a fresh port releases that record and sets it again. Pixel checks sit
 * on both sides of an edge, so an error of one pixel shows.
 */
#include "canvas_fixture.h"
#include "platform/host/text_draw.h"

namespace velto {
namespace {

using PortTest = CanvasTest;

TEST_F(PortTest, SettingThePortTwiceAcquiresNothing)
{
    EXPECT_EQ(port.acquired, 1);
    EXPECT_EQ(current_port_window(), window);
    PortRecord again;
    // The window is already current, so the second record acquires nothing. Releasing it must
    // leave the window current and the red background in place.
    OSSetWindowPort(window, &again);
    EXPECT_EQ(again.acquired, 0);
    Color red = rgb(255, 0, 0);
    OSSetBackColor(&red);
    OSReleaseWindowPort(&again);
    EXPECT_EQ(current_port_window(), window);
    Color back;
    OSGetBackColor(&back);
    EXPECT_EQ(back, red);
}

TEST_F(PortTest, ReleasingRestoresTheWindowsState)
{
    Color blue = rgb(0, 0, 255);
    OSSetTextColor(&blue);
    // Text colour belongs to the port and falls back to black on the next set. The background
    // colour given to the window itself outlives the release.
    OSReleaseWindowPort(&port);
    OSSetWindowPort(window, &port);
    Color text;
    OSGetTextColor(&text);
    EXPECT_EQ(text, black);
    OSSetWindowBackColor(window, &blue);
    OSReleaseWindowPort(&port);
    OSSetWindowPort(window, &port);
    OSGetBackColor(&text);
    EXPECT_EQ(text, blue); // a window's own colour lasts
}

TEST_F(PortTest, RectanglesExcludeRightAndBottom)
{
    Color green = rgb(0, 255, 0);
    // The rectangle is left, top, right, bottom: it covers x 10 to 19 and y 10 to 14.
    OSFillRectColor({10, 10, 20, 15}, &green);
    EXPECT_EQ(at(10, 10), green);
    EXPECT_EQ(at(19, 14), green);
    EXPECT_EQ(at(20, 14), white);
    EXPECT_EQ(at(19, 15), white);
}

TEST_F(PortTest, FramesAreAsThickAsThePenInsideTheRectangle)
{
    PushedPenState pushed;
    PenSpec spec{3, 0, 0, rgb(0, 0, 255)};
    OSPushPenState(&pushed, pen_from_solid_black | pen_use_width | pen_use_color, &spec);
    OSFrameRect({10, 10, 30, 30});
    OSPopPenState(&pushed);
    // A width of 3 fills columns 10 to 12 and 27 to 29. Column 13 is the interior, 9 and 30 lie
    // outside.
    for (int i : {10, 11, 12, 27, 28, 29})
        EXPECT_EQ(at(i, 20), rgb(0, 0, 255)) << i;
    EXPECT_EQ(at(13, 20), white);
    EXPECT_EQ(at(9, 20), white);
    EXPECT_EQ(at(30, 20), white);
    EXPECT_EQ(get_draw_counter(DrawCounter::pen_states), 0);
}

TEST_F(PortTest, PenModesTenAndTwoBothExclude)
{
    Color grey = rgb(0x80, 0x80, 0x80);
    OSFillRectColor({0, 0, 10, 10}, &grey);
    EXPECT_EQ(OSSetPenMode(10), 0);
    Color white_ = white;
    OSFillRectColor({0, 0, 5, 10}, &white_);
    // The answer is the mode before the call, so 10 has been stored as 2. Excluding white from
    // grey gives 0x80 ^ 0xFF = 0x7F in both halves.
    EXPECT_EQ(OSSetPenMode(2), 2);
    OSFillRectColor({5, 0, 10, 10}, &white_);
    EXPECT_EQ(at(2, 2), rgb(0x7F, 0x7F, 0x7F));
    EXPECT_EQ(at(7, 2), rgb(0x7F, 0x7F, 0x7F));
}

TEST_F(PortTest, LinesLeaveOutTheirLastPixel)
{
    OSDrawDottedLine(10, 5, 20, 5);
    int dark = 0;
    for (int x = 10; x < 20; ++x)
        dark += at(x, 5) != white;
    // Only pixels whose x + y is odd are drawn: at y 5 these are x 10, 12, 14, 16 and 18.
    EXPECT_EQ(dark, 5);
    EXPECT_EQ(at(20, 5), white);
    OSDrawDottedLine(0, 20, 10, 30);
    EXPECT_EQ(at(1, 21), white); // 1 + 21 is even
    // Each pixel of this diagonal has an odd sum, so it comes out solid. (11, 30) would be dark
    // too, and is white only because it is the end point.
    OSDrawDottedLine(1, 20, 11, 30);
    EXPECT_EQ(at(1, 20), black);
    EXPECT_EQ(at(11, 30), white);
}

TEST_F(PortTest, RegionsAndClipping)
{
    DrawObject everything = new_whole_plane_region();
    Rect box{5, 5, 25, 25};
    DrawObject region = OSNewRectRgn(&box);
    OSInsetRgn(region, 2, 3);
    EXPECT_EQ(region_bounds(region), (Rect{7, 8, 23, 22}));
    DrawObject inside = OSNewRectRgn(nullptr);
    EXPECT_TRUE(OSIsRgnEmpty(inside));
    // Clipping the whole plane to the window leaves the 120 by 80 canvas.
    EXPECT_EQ(OSRgnInClip(window, everything, inside), 1);
    EXPECT_EQ(region_bounds(inside), (Rect{0, 0, 120, 80}));

    OSSetClipRgn(region);
    Color red = rgb(255, 0, 0);
    OSFillRectColor({0, 0, 120, 80}, &red);
    EXPECT_EQ(at(7, 8), red);
    EXPECT_EQ(at(6, 8), white);
    EXPECT_EQ(at(23, 21), white);
    // Lifting the clip before deleting the region works whether or not the port still refers to
    // it.
    OSSetClipRgn(no_object);
    for (DrawObject o : {everything, region, inside})
        OSDeleteObject(o);
}

TEST_F(PortTest, InvalidatingAndValidating)
{
    Rect area{0, 0, 10, 10};
    EXPECT_EQ(OSInvalidateRect(window, &area, invalidate), 1);
    Rect update;
    EXPECT_EQ(OSGetUpdateRect(window, &update), 1);
    EXPECT_EQ(update, area);
    // No rectangle stands for the whole window, and 0 in place of invalidate validates it.
    EXPECT_EQ(OSInvalidateRect(window, nullptr, 0), 1);
    EXPECT_EQ(OSGetUpdateRect(window, &update), 0);
}

TEST_F(PortTest, ShadingTakesEveryPixelHalfWayToTheBackground)
{
    Color navy = rgb(0, 0, 128);
    OSFillRectColor({0, 0, 8, 8}, &navy);
    OSShadeRect({0, 0, 8, 8});
    // The background is white here: flat, with no pattern left in it.
    for (Point p : {Point{0, 0}, Point{1, 0}, Point{7, 7}}) {
        Color c = at(p.x, p.y);
        // Red goes from 0 towards 255, giving about 128, and blue from 128 to about 192. The
        // margin of 2 allows for rounding.
        EXPECT_NEAR(red_of(c), 128, 2);
        EXPECT_NEAR(green_of(c), 128, 2);
        EXPECT_NEAR(blue_of(c), 192, 2);
    }
}

TEST_F(PortTest, ControlDrawingRestoresPenBrushAndFont)
{
    // With no port set, OSBeginControlDraw has to make the window current by itself.
    OSReleaseWindowPort(&port);
    ControlDrawState state;
    OSBeginControlDraw(window, &state);
    EXPECT_EQ(current_port_window(), window);
    FontSpec bold{2, style_bold, 14};
    DrawObject font = OSSetFont(&bold);
    OSEndControlDraw(&state);
    // The font is deleted after OSEndControlDraw has put the former one back, so it is no longer
    // selected.
    OSDeleteFont(font);
    EXPECT_EQ(get_draw_counter(DrawCounter::fonts), 0);
    OSSetWindowPort(window, &port);
}

} // namespace
} // namespace velto
