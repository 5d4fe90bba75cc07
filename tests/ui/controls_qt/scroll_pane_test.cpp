/*
 * Checks a scroll pane's layout, scrolling, click timing, painting and mouse guides. Each test
 * lets SPCreate fill the fixture's pane from an outer rectangle and a content rectangle, then
 * reads the pane's fields, its bar controls or the canvas. Bars take 16 pixels and rulers 20 out
 * of the outer rectangle, and what remains is the view; a position runs from 0 to content size
 * less view size. Paint procedures are plain functions, so they record into an object passed as
 * user or into namespace variables.
 */
#include "control_fixture.h"
#include "platform/shell/clock.h"
#include "ui/controls/scroll_pane.h"

#include <vector>

namespace velto {
namespace {

class ScrollPaneTest : public ControlTest
{
protected:
    void TearDown() override
    {
        SPDispose(&pane);
        ControlTest::TearDown();
    }
    ScrollPane pane;
};

TEST_F(ScrollPaneTest, ARectangleIsShownFromEitherSideWithItsMargin)
{
    SPCreate(&pane, window, pane_vertical_bar | pane_horizontal_bar, {0, 0, 216, 116}, {0, 0, 1000, 1000},
             nullptr, nullptr, nullptr, 0, 50);
    ASSERT_EQ(pane.view, (Rect{0, 0, 200, 100}));
    SPShowRect(&pane, {500, 600, 540, 620}); // below and to the right
    // The far edges are brought in with a margin of 2 pixels: 540 + 2 - 200 = 342 across and 620 +
    // 2 - 100 = 522 down.
    EXPECT_EQ(pane.position, (Point{342, 522}));
    EXPECT_EQ(bar(pane.vertical.control).position, 522);
    SPShowRect(&pane, {100, 50, 140, 70}); // above and to the left
    // Coming from the other side, the near edges count: 100 - 2 = 98 and 50 - 2 = 48.
    EXPECT_EQ(pane.position, (Point{98, 48}));
    SPShowRect(&pane, {120, 60, 130, 70}); // already in view
    EXPECT_EQ(pane.position, (Point{98, 48}));
    SPShowRect(&pane, {0, 0, 10, 10}); // the margin stops at the content's edge
    EXPECT_EQ(pane.position, (Point{0, 0}));
}

TEST_F(ScrollPaneTest, ContentSmallerThanTheViewDoesNotScroll)
{
    SPCreate(&pane, window, pane_vertical_bar | pane_horizontal_bar, {0, 0, 216, 116}, {0, 0, 50, 50},
             nullptr, nullptr, nullptr, 0, 50);
    EXPECT_FALSE(bar_enabled(pane.vertical.control));
    // 3 is the answer when neither axis can move; scrolls that do move answer 0 in the tests
    // below.
    EXPECT_EQ(SPScrollBy(&pane, 100, 100, pane_x_relative | pane_y_relative), 3);
    EXPECT_EQ(pane.position, (Point{0, 0}));
}

TEST_F(ScrollPaneTest, AutomaticBarsComeWithContentThatDoesNotFit)
{
    SPCreate(&pane, window, pane_vertical_when_taller | pane_horizontal_when_wider, {0, 0, 200, 100},
             {0, 0, 150, 110}, nullptr, nullptr, nullptr, 0, 50);
    // 110 rows of content do not fit in 100, so a vertical bar comes. It narrows the view to 184,
    // which still holds the 150 of content, so no horizontal bar is needed.
    EXPECT_NE(pane.vertical.control, no_window);
    EXPECT_EQ(pane.horizontal.control, no_window);
    EXPECT_EQ(pane.view.width(), 184);

    ControlNotification notice{277, host::scroll_word(host::scroll_line_down, 0),
                               static_cast<Param>(pane.vertical.control)};
    SPBarCommand(&pane, &notice);
    EXPECT_EQ(notice.handled, 1);
    // The content is 10 pixels taller than the view, so 10 is as far down as it goes.
    EXPECT_EQ(pane.position.y, 10);

    // New steps hold for the bar and outlive a new layout; a step of 0 or less keeps the old one.
    SPSetSteps(&pane, 1, 3, -1);
    // Zeros keep both steps, so the line step stays 3 and the page stays 50; the positions below
    // go 10, 7, 4.
    SPSetSteps(&pane, 1, 0, 0);
    EXPECT_EQ(pane.vertical_steps.page, 50);
    ControlNotification up{277, host::scroll_word(host::scroll_line_up, 0),
                           static_cast<Param>(pane.vertical.control)};
    SPBarCommand(&pane, &up);
    EXPECT_EQ(pane.position.y, 7);
    SPSetArea(&pane, nullptr, nullptr);
    // The control is read from the pane again because a new layout may have replaced it, and
    // handled starts afresh.
    up = {277, host::scroll_word(host::scroll_line_up, 0), static_cast<Param>(pane.vertical.control)};
    SPBarCommand(&pane, &up);
    EXPECT_EQ(pane.position.y, 4);
}

// Time for the click test, which moves it by hand; nothing else here advances it.
uint64_t now_ms = 1000;
uint64_t test_clock()
{
    return now_ms;
}

TEST_F(ScrollPaneTest, RulersAndBarsShareTheOuterRectangle)
{
    SPCreate(&pane, window, pane_vertical_bar | pane_horizontal_bar | pane_top_ruler | pane_left_ruler,
             {10, 10, 246, 146}, {0, 0, 1000, 1000}, nullptr, nullptr, nullptr, 0, 50);
    // Left and top lose 20 to the rulers, right and bottom 16 to the bars. The rulers begin one
    // pixel before the view, at 29, and the vertical bar ends one pixel below it, at 131, so the
    // corners are cut to 29 and start at 131.
    EXPECT_EQ(pane.view, (Rect{30, 30, 230, 130}));
    EXPECT_EQ(pane.top_ruler, (Rect{29, 10, 230, 30}));
    EXPECT_EQ(pane.left_ruler, (Rect{10, 29, 30, 130}));
    EXPECT_EQ(pane.corners, pane_corner_top_left | pane_corner_bottom_right);
    EXPECT_EQ(pane.top_left_corner, (Rect{10, 10, 29, 29}));
    EXPECT_EQ(pane.bottom_right_corner, (Rect{231, 131, 246, 146}));
    EXPECT_EQ(pane.vertical_bar_rect, (Rect{230, 30, 246, 131}));
    EXPECT_EQ(SPViewToContent(&pane, {30, 30}), (Point{0, 0}));
    (void)SPScrollTo(&pane, 40, 70);
    // Content point (40, 70) is now the scroll position, so it lands on the view's own corner. The
    // vertical limit is 1000 - 100 = 900.
    EXPECT_EQ(SPContentToView(&pane, {40, 70}), (Point{30, 30}));
    int32_t y = 0, most = 0;
    SPGetAxis(&pane, pane_axis_vertical, &y, &most);
    EXPECT_EQ(y, 70);
    EXPECT_EQ(most, 900);
    EXPECT_EQ(SPScrollBarsBy(&pane, 0, 5), 0);
    EXPECT_EQ(pane.position, (Point{40, 75}));
}

TEST_F(ScrollPaneTest, ClicksWaitForTheirDoubleAndALateOneIsSingle)
{
    MillisecondClock was = set_millisecond_clock(test_clock);
    SPCreate(&pane, window, pane_double_clicks | pane_single_clicks, {0, 0, 200, 100}, {0, 0, 200, 100},
             nullptr, nullptr, nullptr, 0, 50);
    EXPECT_EQ(SPClick(&pane, 300, 10, 0), pane_click_outside);
    // The first click answers 1 because a second may follow; 9 is the double click, 5 a click
    // settled as single, and 3 a click that grabs the content.
    EXPECT_EQ(SPClick(&pane, 10, 10, 0), 1);
    now_ms += 100;
    EXPECT_EQ(SPClick(&pane, 10, 10, 0), 9);
    now_ms += 100;
    EXPECT_EQ(SPClick(&pane, 10, 10, 0), 1); // a third click starts a new wait
    EXPECT_EQ(SPClickTimeout(&pane, {10, 10}), 1);
    now_ms += 1000;
    EXPECT_EQ(SPClickTimeout(&pane, {10, 10}), 5); // the late single click
    // The late click has been reported once and nothing is waiting any more.
    EXPECT_EQ(SPClickTimeout(&pane, {10, 10}), 1);

    pane.flags = pane_single_clicks;
    // Without pane_double_clicks there is nothing to wait for, so the single click is settled at
    // once.
    EXPECT_EQ(SPClick(&pane, 10, 10, 0), 5);
    pane.flags |= pane_grab_scroll;
    EXPECT_EQ(SPClick(&pane, 10, 10, pane_grab_modifier), 3);
    set_millisecond_clock(was);
}

// Every paint fills what it may draw with its own colour; the first one also marks content (50, 50).
struct Paints
{
    std::vector<Color> colours{rgb(255, 0, 0), rgb(0, 0, 255), rgb(0, 255, 0)};
    size_t count = 0;
};
int32_t paint(ScrollPane*, int32_t message, const Rect* shown, Param user)
{
    auto* paints = reinterpret_cast<Paints*>(user);
    if (message != pane_draw_content)
        return 0;
    // Paints after the third keep using the last colour, so the index stays inside the vector.
    Color c = paints->colours[std::min(paints->count++, paints->colours.size() - 1)];
    OSFillRectColor(*shown, &c);
    if (paints->count == 1) {
        Color mark = black;
        OSFillRectColor({50, 50, 52, 52}, &mark);
    }
    return 0;
}

TEST_F(ScrollPaneTest, ScrollingMovesThePixelsAndPaintsOnlyWhatItUncovered)
{
    Paints paints;
    SPCreate(&pane, window, pane_vertical_bar, {0, 0, 216, 100}, {0, 0, 200, 1000}, nullptr, nullptr, paint,
             param_of(&paints), 50);
    SPDraw(&pane, region_none);
    EXPECT_EQ(at(50, 50), black);
    EXPECT_EQ(SPScrollTo(&pane, pane_keep, 10), 0);
    EXPECT_EQ(paints.count, 2u);
    EXPECT_EQ(at(50, 40), black);           // moved up with the content
    EXPECT_EQ(at(100, 20), rgb(255, 0, 0)); // kept, not painted again
    // Scrolling by 10 uncovers y 90 to 99 of the 100-pixel view. y 95 has the second colour, while
    // y 85 still shows the first paint, moved up.
    EXPECT_EQ(at(100, 95), rgb(0, 0, 255)); // the uncovered strip at the bottom
    EXPECT_EQ(at(100, 85), rgb(255, 0, 0));
    EXPECT_EQ(at(208, 50), white); // nothing outside the view
}

TEST_F(ScrollPaneTest, ANewAreaLaysThePaneOutAgainAndItsBarsKeepTheirValues)
{
    SPCreate(&pane, window, pane_vertical_when_taller | pane_horizontal_when_wider, {0, 0, 200, 100},
             {0, 0, 150, 300}, nullptr, nullptr, nullptr, 0, 50);
    ASSERT_NE(pane.vertical.control, no_window);
    (void)SPScrollTo(&pane, pane_keep, 120);
    Rect wider{0, 0, 400, 300};
    SPSetArea(&pane, nullptr, &wider);
    EXPECT_NE(pane.horizontal.control, no_window); // the content is wider now
    // The new horizontal bar takes 16 pixels of height. Position 120 is still within 300 - 84 =
    // 216, so it is kept.
    EXPECT_EQ(pane.view, (Rect{0, 0, 184, 84}));
    EXPECT_EQ(pane.position.y, 120);
    EXPECT_EQ(bar(pane.vertical.control).position, 120);
    EXPECT_TRUE(canvas.invalid.contains(QRect(50, 90, 1, 1))); // the strip the view gave up

    SPHideBars(&pane);
    EXPECT_FALSE(desktop.controls[pane.vertical.control].spec.visible);
    SPShowBars(&pane);
    EXPECT_TRUE(desktop.controls[pane.vertical.control].spec.visible);
    WindowId old = pane.vertical.control;
    // The bar gets a new control, while its position and control_id carry over from the old one.
    ASSERT_EQ(SPRecreateBar(&pane.vertical, window, pane.vertical_bar_rect), 0);
    EXPECT_NE(pane.vertical.control, old);
    EXPECT_EQ(bar(pane.vertical.control).position, 120);
    EXPECT_EQ(pane.vertical.control_id, 50);
}

std::vector<int32_t> heard;
// Content is painted plain white so that any other pixel in the view must belong to a guide.
int32_t listen(ScrollPane*, int32_t message, const Rect* rect, Param)
{
    heard.push_back(message);
    if (message == pane_draw_content) {
        Color paper = white;
        OSFillRectColor(*rect, &paper);
    }
    return 0;
}

TEST_F(ScrollPaneTest, GuidesFollowTheMouseAndSurviveARedraw)
{
    heard.clear();
    SPCreate(&pane, window, pane_top_ruler | pane_top_ruler_guide | pane_vertical_view_guide,
             {0, 0, 200, 120}, {0, 0, 200, 100}, nullptr, nullptr, listen, 0, 50);
    SPDraw(&pane, region_none);
    // Counts the pixels in one column of the view that are not white; the guide is dotted, so
    // roughly half of the 100 are expected.
    auto dotted_at = [&](int32_t x) {
        int dark = 0;
        for (int32_t y = pane.view.top; y < pane.view.bottom; ++y)
            dark += at(x, y) != white;
        return dark;
    };
    EXPECT_EQ(dotted_at(50), 0);
    heard.clear();
    SPMoveGuides(&pane, {50, 60});
    EXPECT_EQ(heard,
              (std::vector<int32_t>{pane_mouse_moved, pane_top_guide_moved, pane_view_vertical_guide_moved}));
    EXPECT_EQ(pane.guides.current[guide_view_vertical], 50);
    EXPECT_GT(dotted_at(50), 20); // every other pixel
    SPMoveGuides(&pane, {80, 60});
    EXPECT_EQ(dotted_at(50), 0); // gone from where it was
    EXPECT_GT(dotted_at(80), 20);
    SPDraw(&pane, region_none);
    // Painting the content wipes the guide, so the redraw has to put it back.
    EXPECT_GT(dotted_at(80), 20);
    SPMoveGuides(&pane, {80, 300}); // outside: no guide
    EXPECT_EQ(dotted_at(80), 0);
    EXPECT_EQ(pane.guides.current[guide_view_vertical], guide_none);
}

} // namespace
} // namespace velto
