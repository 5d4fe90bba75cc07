/*
 * Checks the fixed tables behind drawing: colours, fill patterns, pen modes, fonts and button
 * procedures, along with the rectangle helpers. Fonts and button procedures depend on shared state
 * that the setup calls fill or clear, so those tests set it themselves instead of relying on what
 * ran before.
 */
#include "platform/graphics/color.h"
#include "platform/graphics/fonts.h"
#include "platform/graphics/geometry.h"
#include "platform/graphics/setup.h"

#include <gtest/gtest.h>

namespace velto {
namespace {

TEST(Colors, StandardColoursPatternsAndPenModes)
{
    // Starts at a value that is none of the expected colours, so a lookup that stored nothing
    // would show.
    Color c = 1;
    OSGetStdColor(3, &c);
    EXPECT_EQ(c, rgb(255, 0, 0));
    OSGetStdColor(12, &c);
    EXPECT_EQ(c, 0xC8D0D4u);
    OSGetPatternColor(2, &c);
    EXPECT_EQ(c, rgb(128, 128, 128));
    EXPECT_EQ(pattern_bits(pattern_grey)[0], 0x55);
    EXPECT_EQ(pattern_bits(pattern_grey)[1], 0xAA);
    PatternBits own = {1, 2, 3, 4, 5, 6, 7, 8};
    // A pattern parameter is either a stock number or the address of eight bytes of the caller's
    // own.
    EXPECT_EQ(pattern_bits(param_of(&own)), own);
    EXPECT_EQ(pattern_bits(OSGetPattern(pattern_dark_grey))[1], 0x22);
    // 10 is 8 + 2 and selects the same operation as 2.
    EXPECT_EQ(raster_op_of_pen_mode(10), raster_op_of_pen_mode(2));
    EXPECT_EQ(raster_op_of_pen_mode(2), RasterOp::exclude);
}

TEST(Geometry, CornersAndNormalisedRectangles)
{
    const int16_t shorts[4] = {1, 2, 3, 4};
    Rect r;
    OSRectFromShortRect(&r, shorts);
    // The shorts come as top, left, bottom, right, while a Rect starts with left, so each pair is
    // swapped.
    EXPECT_EQ(r, (Rect{2, 1, 4, 3}));
    Point p;
    OSGetRectCorner(corner_negated, r, &p);
    // The negated corner is bottom right with both signs changed.
    EXPECT_EQ(p, (Point{-4, -3}));
    OSSetRectCorner(corner_top_left, {0, 0}, &r);
    EXPECT_EQ(r, (Rect{0, 0, 4, 3}));
    OSRectFromPoints(&r, 9, 1, 3, 7);
    EXPECT_EQ(r, (Rect{3, 1, 9, 7}));
    EXPECT_TRUE(OSRectInRect({0, 0, 10, 10}, {0, 0, 10, 10}));
    EXPECT_FALSE(OSRectInRect({0, 0, 10, 10}, {0, 0, 11, 10}));
}

TEST(FontTable, LookupsNeedTheTableAndIgnoreCase)
{
    (void)OSDisposeGraphics(graphics_fonts);
    EXPECT_EQ(OSFindFontByAlias("geneva"), -1);
    (void)OSInitGraphics(graphics_fonts);
    EXPECT_EQ(OSFindFontByAlias("GENEVA"), 2);
    EXPECT_EQ(OSFindFontByFace("3 of 9 barcode"), code39_font);
    std::string face;
    int16_t size = -1;
    EXPECT_EQ(OSGetFontFace(9, &face, &size), 1);
    EXPECT_EQ(face, "Zuvedoz12");
    EXPECT_EQ(size, 15);
    // An unknown font number still succeeds and falls back to the system face.
    EXPECT_EQ(OSGetFontFace(99, &face, &size), 1);
    EXPECT_EQ(face, "System");
    std::string alias;
    EXPECT_EQ(OSGetFontAlias(35, &alias), 0);
    EXPECT_EQ(font_family(11), FontFamily::mono);
    EXPECT_EQ(font_family(27), FontFamily::serif);
}

TEST(ButtonDrawProcs, ThirtyTwoSlots)
{
    auto proc = [](WindowId, const void*, int32_t, Param, Param) { return 7; };
    EXPECT_EQ(OSSetButtonDrawProc(5, proc), 0);
    EXPECT_EQ(OSGetButtonDrawProc(5), proc);
    // Slots run from 0 to 31. An index outside them is refused when setting and gives null when
    // getting, and initialising the procedures empties the slots again.
    EXPECT_EQ(OSSetButtonDrawProc(32, proc), GEN_ERR_OUT_OF_RANGE);
    EXPECT_EQ(OSGetButtonDrawProc(32), nullptr);
    (void)OSInitGraphics(graphics_button_procs);
    EXPECT_EQ(OSGetButtonDrawProc(5), nullptr);
}

} // namespace
} // namespace velto
