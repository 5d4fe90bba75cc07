#include "control_fixture.h"
#include "ui/controls/scroll_pane.h"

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
    EXPECT_EQ(pane.position, (Point{342, 522}));
    EXPECT_EQ(bar(pane.vertical.control).position, 522);
    SPShowRect(&pane, {100, 50, 140, 70}); // above and to the left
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
    EXPECT_EQ(SPScrollBy(&pane, 100, 100, pane_x_relative | pane_y_relative), 3);
    EXPECT_EQ(pane.position, (Point{0, 0}));
}

TEST_F(ScrollPaneTest, AutomaticBarsComeWithContentThatDoesNotFit)
{
    SPCreate(&pane, window, pane_vertical_when_taller | pane_horizontal_when_wider, {0, 0, 200, 100},
             {0, 0, 150, 110}, nullptr, nullptr, nullptr, 0, 50);
    EXPECT_NE(pane.vertical.control, no_window);
    EXPECT_EQ(pane.horizontal.control, no_window);
    EXPECT_EQ(pane.view.width(), 184);

    ControlNotification notice{277, host::scroll_word(host::scroll_line_down, 0),
                               static_cast<Param>(pane.vertical.control)};
    SPBarCommand(&pane, &notice);
    EXPECT_EQ(notice.handled, 1);
    EXPECT_EQ(pane.position.y, 10);
}

} // namespace
} // namespace velto
