/*
 * Checks the strips that make up a bevel, by their own area, colour and pattern and by the pixels
 * they produce. Pixels paints the strips in order onto a small grid, so where two overlap at a
 * corner the later one shows.
 */
#include "platform/graphics/bevel.h"

#include <gtest/gtest.h>

namespace velto {
namespace {

// The colour each pixel of the strips gets, later strips over earlier ones.
struct Pixels
{
    Rect bounds;
    std::vector<Color> colors;
    explicit Pixels(const Rect& r) : bounds(r), colors(r.width() * r.height(), 0x123456) {}
    void paint(const std::vector<BevelStrip>& strips)
    {
        for (const BevelStrip& s : strips)
            for (int32_t y = s.area.top; y < s.area.bottom; ++y)
                for (int32_t x = s.area.left; x < s.area.right; ++x)
                    at(x, y) = s.color;
    }
    // Row offset times width plus column offset: with bounds starting at -1 and 12 wide, pixel (0,
    // 0) is at index 12 + 1 = 13. There is no range check, so x and y must lie inside the bounds.
    Color& at(int32_t x, int32_t y) { return colors[(y - bounds.top) * bounds.width() + x - bounds.left]; }
};

// Must equal the value the Pixels constructor fills with.
constexpr Color untouched = 0x123456;

TEST(Bevel, ThinSunkenFrameStaysInsideAndClosesItsCorners)
{
    Rect r{0, 0, 10, 10};
    // The grid is one pixel larger than the frame on each side, so (10, 10) can be read to show
    // nothing was painted there.
    Pixels px(Rect{-1, -1, 11, 11});
    auto strips = bevel_strips(r, bevel_sunken | bevel_thin, nullptr, white);
    for (const BevelStrip& s : strips)
        EXPECT_TRUE(OSRectInRect(r, s.area));
    px.paint(strips);
    const Color grey = rgb(128, 128, 128);
    EXPECT_EQ(px.at(0, 0), grey);
    // Grey ends at 8 along the top and left; the corners (9, 0) and (0, 9) belong to the white
    // edges.
    EXPECT_EQ(px.at(8, 0), grey);
    EXPECT_EQ(px.at(0, 8), grey);
    EXPECT_EQ(px.at(9, 0), white);
    EXPECT_EQ(px.at(9, 9), white);
    EXPECT_EQ(px.at(0, 9), white);
    EXPECT_EQ(px.at(1, 1), untouched);
    EXPECT_EQ(px.at(10, 10), untouched);
}

TEST(Bevel, ColoursOfEachKind)
{
    const Color red = rgb(255, 0, 0);
    auto raised = bevel_strips({0, 0, 20, 20}, 0, &red, white);
    EXPECT_EQ(raised.front().color, white);
    EXPECT_EQ(raised.back().color, red);
    EXPECT_EQ(raised.front().area.height(), 2);

    // From a white background: base 127, shades 63 and 191.
    auto sunken = bevel_strips({0, 0, 20, 20}, bevel_sunken | bevel_from_background, nullptr, white);
    EXPECT_EQ(sunken.front().color, rgb(63, 63, 63));
    EXPECT_EQ(sunken.back().color, rgb(191, 191, 191));

    auto etched = bevel_strips({0, 0, 20, 20}, bevel_etched | bevel_thin, nullptr, white);
    Pixels px(Rect{0, 0, 20, 20});
    px.paint(etched);
    const Color grey = rgb(128, 128, 128);
    // Etched pairs a grey line with a white one just below or to the right of it, on the top edge
    // as on the right.
    EXPECT_EQ(px.at(5, 0), grey);
    EXPECT_EQ(px.at(5, 1), white);
    EXPECT_EQ(px.at(18, 5), grey);
    EXPECT_EQ(px.at(19, 5), white);

    auto mono =
        bevel_strips({0, 0, 20, 20}, bevel_monochrome | bevel_mono_patterns | bevel_sunken, nullptr, white);
    EXPECT_EQ(mono.front().pattern, pattern_black);
    EXPECT_EQ(mono.back().pattern, pattern_grey);
    EXPECT_FALSE(bevel_strips({0, 0, 20, 20}, bevel_monochrome, nullptr, white).front().pattern);
}

} // namespace
} // namespace velto
