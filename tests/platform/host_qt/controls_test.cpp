// Windows and their controls over the real Qt desktop, off screen: placing and
// titling a window, and what buttons and scroll bars tell their window.

#include "platform/host/draw.h"
#include "platform/host/qt/qt_desktop.h"
#include "platform/shell/controls.h"
#include "platform/shell/shell_events.h"
#include "platform/shell/window_ops.h"
#include "platform/shell/window_table.h"

#include <QAbstractButton>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace velto {
namespace {

// Drives controls through the shell's calls and through the Qt widgets behind them, then compares
// what each side reports. The fixture opens one window whose handler, record_controls, turns a
// control event into a Notice, so a test pokes a widget and reads the shared notices list in
// order. That list, painted_buttons and qt_warnings sit at namespace scope because the handlers
// filling or reading them are plain functions with no state of their own. SetUp empties notices;
// the paint test resets the other two itself.
struct Notice
{
    Param p1;
    int32_t message;
    Param wparam;
};
std::vector<Notice> notices;

int32_t record_controls(WindowId, const WindowInfo&, int32_t event, Param p1, Param p2)
{
    // p2 is read as a ControlNotification for this event alone. Message and wparam are copied out,
    // so a Notice doesn't depend on the notification after the handler returns.
    if (event == window_event_control) {
        auto* note = pointer_of<ControlNotification>(p2);
        notices.push_back({p1, note->message, note->wparam});
    }
    return 0;
}

class QtControls : public ::testing::Test
{
protected:
    void SetUp() override
    {
        notices.clear();
        // A fatal failure here leaves SetUp at once and gtest skips the test body, so no test runs
        // without a frame.
        ASSERT_TRUE(desktop.create_frame("velto"));
        desktop.set_event_sink(&events);
        desktop.show_frame(false);
        SHNewWindowTable(nullptr);
        window = OSCreateWindow(host::Rect{20, 30, 320, 230}, "Prova", attr_visible | attr_sizable,
                                Tag("TEST"), record_controls, 0, 0, no_window);
        QCoreApplication::processEvents();
    }
    // events is declared after desktop and so destroyed before it; detaching the sink first keeps
    // the desktop from holding a pointer to a dead object.
    void TearDown() override { desktop.set_event_sink(nullptr); }

    template <typename Widget>
    Widget* widget(WindowId control)
    {
        // Gives null when the control is not a Widget of the requested class, so the template
        // argument has to match the kind that was created.
        return qobject_cast<Widget*>(desktop.control(control));
    }

    // Stays above desktop: members are initialised in order of declaration, and desktop is built
    // from it.
    int argc = 0;
    host::QtDesktop desktop{argc, nullptr};
    ShellEvents events;
    WindowId window = no_window;
};

TEST_F(QtControls, AMovedResizedAndRetitledWindowReadsBackWhatWasSet)
{
    OSMoveWindow(window, 40, 50, 260, 140, move_repaint);
    OSSetWindowTitle(window, "Conto %d - %s", 12, "Cassa");
    QCoreApplication::processEvents();
    host::Rect now = desktop.window_rect(window);
    EXPECT_EQ(now.left, 40);
    EXPECT_EQ(now.top, 50);
    EXPECT_EQ(now.width(), 260);
    EXPECT_EQ(now.height(), 140);
    // Room for seven characters and the terminator: the 16 characters of "Conto 12 - Cassa" are
    // cut to "Conto 1", and the call answers the 7 it copied. window_title gives the whole title.
    char title[8];
    EXPECT_EQ(OSGetWindowTitle(window, title, sizeof title), 7);
    EXPECT_STREQ(title, "Conto 1");
    EXPECT_EQ(window_title(window), "Conto 12 - Cassa");

    // Kept size, position moved by an offset.
    OSMoveWindow(window, 5, 0, 0, 0, move_keep_size | move_add_left | move_add_top);
    now = desktop.window_rect(window);
    // 40 + 5 from the offset; the top adds 0 and stays 50, and the zero width and height are
    // ignored because the size is kept.
    EXPECT_EQ(now.left, 45);
    EXPECT_EQ(now.top, 50);
    EXPECT_EQ(now.width(), 260);
}

TEST_F(QtControls, AClickReachesTheWindowAsEvent201WithTheControlId)
{
    WindowId button =
        create_button(window, host::ControlKind::push_button, {10, 10, 90, 34}, "Salva", 1201, true);
    // click() emits its signal before it returns, so the notice is there without running the event
    // loop.
    widget<QAbstractButton>(button)->click();
    // Fatal, because the next lines index the first notice.
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].p1, 1201);
    EXPECT_EQ(notices[0].message, host::control_command);
    host::Rect at;
    // Answers the parent and fills the rectangle in the parent's coordinates, hence the same left
    // 10 and bottom 34 the button was created with.
    EXPECT_EQ(OSGetChildRectInParent(button, &at), window);
    EXPECT_EQ(at.left, 10);
    EXPECT_EQ(at.bottom, 34);
}

// The framework presses a button on its shortcut itself: the underlined letter is only shown.
TEST_F(QtControls, AnUnderlinedLetterShowsButPressesNothingOfItself)
{
    WindowId button =
        create_button(window, host::ControlKind::push_button, {10, 10, 90, 34}, "&Nuova", 1202, true);
    EXPECT_EQ(widget<QAbstractButton>(button)->text(), "&Nuova");
    // Qt derives a shortcut such as Alt+N from an ampersand whenever a button's text is set, so it
    // has to be cleared both at creation and after set_control_text.
    EXPECT_TRUE(widget<QAbstractButton>(button)->shortcut().isEmpty());
    set_control_text(button, "&Apri");
    EXPECT_TRUE(widget<QAbstractButton>(button)->shortcut().isEmpty()) << "nor once its text changes";
}

// The menu the desktop has dropped, once it shows.
QMenu* dropped_menu()
{
    // Qt also lists hidden top-level widgets, so a menu counts only while it is visible.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* menu = qobject_cast<QMenu*>(widget); menu && menu->isVisible())
            return menu;
    return nullptr;
}

TEST_F(QtControls, ADroppedMenuAnswersTheCommandChosenInIt)
{
    // The fourth value of an item is whether it is enabled and the fifth whether it is checked, as
    // the pairs gathered in seen confirm.
    std::vector<host::MenuViewItem> menu = {
        {301, "Clienti"}, {302, "Fornitori", false, false}, {303, "Altri", false, true, true}};
    std::vector<std::pair<bool, bool>> seen; // enabled, checked
    // Armed before track_menu, which doesn't return until the menu has gone; the lambda runs while
    // that call is waiting.
    QTimer::singleShot(50, [&seen] {
        QMenu* shown = dropped_menu();
        if (!shown)
            return;
        for (QAction* action : shown->actions())
            seen.emplace_back(action->isEnabled(), action->isChecked());
        // Index 2 is the item with command 303; Return then chooses the active item, and
        // track_menu answers its command.
        shown->setActiveAction(shown->actions().at(2));
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(shown, &enter);
    });
    EXPECT_EQ(desktop.track_menu(window, menu, {10, 10}, 1), 303);
    EXPECT_EQ(seen, (std::vector<std::pair<bool, bool>>{{true, false}, {false, false}, {true, true}}));

    QTimer::singleShot(50, [] {
        if (QMenu* shown = dropped_menu())
            shown->close();
    });
    EXPECT_EQ(desktop.track_menu(window, menu, {10, 10}, 1), 0) << "left without a choice";
    // No timer is armed for this call: without a window it has to answer 0 by itself, with no menu
    // to wait for.
    EXPECT_EQ(desktop.track_menu(no_window, menu, {10, 10}, 1), 0);
}

TEST_F(QtControls, ACheckBoxChangesOnlyWhenTheFrameworkSetsIt)
{
    WindowId box = create_button(window, host::ControlKind::check_box, {10, 40, 120, 60}, "Sospeso", 7, true);
    // The click is reported but leaves the mark alone: 0 until set_button_check makes it 1, and
    // still 1 after the second click.
    widget<QAbstractButton>(box)->click();
    EXPECT_EQ(button_check(box), 0);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].p1, 7);
    set_button_check(box, 1);
    EXPECT_EQ(button_check(box), 1);
    widget<QAbstractButton>(box)->click();
    EXPECT_EQ(button_check(box), 1);
}

// A disabled box or radio button keeps its label readable on the form's ground, as "Saldi" does when the
// closing balance is definitive.
TEST_F(QtControls, ADisabledCheckBoxOrRadioButtonKeepsItsLabelReadable)
{
    for (host::ControlKind kind : {host::ControlKind::check_box, host::ControlKind::radio_button}) {
        WindowId button = create_button(window, kind, {10, 70, 200, 90}, "All'ultima Registrazione", 8, true);
        enable_control(button, false);
        QImage picture = widget<QAbstractButton>(button)->grab().toImage();
        // Sampled two pixels from the right edge at mid height, where the label is not expected to
        // reach.
        int ground = qGray(picture.pixel(picture.width() - 2, picture.height() / 2));
        int darkest = 255;
        // Starts past the indicator, taken to be about as wide as the control is high: with a
        // height of 20 the search begins at x = 24. The darkest grey found stands for the label's
        // ink.
        for (int y = 0; y < picture.height(); ++y)
            for (int x = picture.height() + 4; x < picture.width(); ++x)
                darkest = std::min(darkest, qGray(picture.pixel(x, y)));
        // On a ground of grey 192, for example, the label needs a pixel of 102 or darker.
        EXPECT_GE(ground - darkest, 90) << "kind " << static_cast<int>(kind);
    }
}

TEST_F(QtControls, AScrollBarReportsLinePageAndThumbAndMovesOnlyWhenStepped)
{
    // Starts at 10 in a range of 0 to 100 with control id 55, which each notice carries back in
    // p1.
    WindowId bar = OSNewScrollBar(window, scroll_bar_wanted | scroll_bar_vertical, {280, 0, 296, 180}, true,
                                  true, 10, 0, 100, 55);
    ASSERT_NE(bar, no_window);
    auto* qbar = widget<QScrollBar>(bar);
    EXPECT_EQ(qbar->orientation(), Qt::Vertical);
    qbar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    qbar->triggerAction(QAbstractSlider::SliderPageStepSub);
    // Holding the slider down makes the move to 70 a drag, reported as thumb moving; letting go
    // reports thumb released.
    qbar->setSliderDown(true);
    qbar->setSliderPosition(70000 / 1000);
    qbar->setSliderDown(false);
    int32_t position = 0;
    (void)OSGetScrollBarValues(bar, &position, nullptr, nullptr);
    EXPECT_EQ(position, 10); // nothing moved it but the framework

    std::vector<int32_t> codes;
    for (const Notice& notice : notices) {
        EXPECT_EQ(notice.p1, 55);
        EXPECT_EQ(notice.message, host::control_vertical_scroll);
        // wparam packs the scroll code with the thumb position; scroll_code_of and scroll_thumb_of
        // take them apart.
        codes.push_back(host::scroll_code_of(notice.wparam));
    }
    EXPECT_EQ(codes, (std::vector<int32_t>{host::scroll_line_down, host::scroll_page_up,
                                           host::scroll_thumb_moving, host::scroll_thumb_released}));
    EXPECT_EQ(host::scroll_thumb_of(notices.back().wparam), 70);
    // Handing the reported code and position back is what moves the bar, from 10 to 70.
    EXPECT_EQ(OSStepScrollBar(bar, host::scroll_code_of(notices.back().wparam),
                              host::scroll_thumb_of(notices.back().wparam), 1),
              70);
    set_scroll_bar_page(bar, 40);
    EXPECT_EQ(qbar->pageStep(), 40); // the thumb is drawn against it
    // One page up from 70 is 70 - 40 = 30.
    EXPECT_EQ(OSStepScrollBar(bar, host::scroll_page_up, 0, 1), 30);
    set_scroll_bar_values(bar, 70, 0, 100);
    EXPECT_EQ(qbar->pageStep(), 40) << "a new range keeps the page";
    // 70 + 40 would be 110, so the step stops at the maximum of 100.
    EXPECT_EQ(OSStepScrollBar(bar, host::scroll_page_down, 0, 1), 100); // kept in range
    // Without scroll_bar_wanted OSNewScrollBar makes nothing, whereas OSCreateScrollBar makes a
    // bar from the same zero flags, horizontal unless told otherwise.
    EXPECT_EQ(OSNewScrollBar(window, 0, {0, 0, 16, 16}, true, true, 0, 0, 1, 56), no_window);
    EXPECT_EQ(widget<QScrollBar>(OSCreateScrollBar(window, 0, {0, 0, 100, 16}, true, true, 0, 0, 1, 57))
                  ->orientation(),
              Qt::Horizontal);
}

// A window whose paint redraws buttons, its own as a form's button groups do,
// and one of another window of the frame.
std::vector<WindowId> painted_buttons;
int32_t redraw_button_on_paint(WindowId, const WindowInfo&, int32_t event, Param, Param)
{
    // Redraws from inside the window's own paint, the nesting that the paint test is about.
    if (event == window_event_paint)
        for (WindowId button : painted_buttons)
            host::desktop()->redraw_control(button);
    return 0;
}

std::vector<std::string> qt_warnings;
void keep_warning(QtMsgType, const QMessageLogContext&, const QString& text)
{
    // The message type is ignored, so whatever Qt logs while this handler is installed fails the
    // test.
    qt_warnings.push_back(text.toStdString());
}

TEST_F(QtControls, AButtonRedrawnWhileItsWindowPaintsLeavesTheWindowsPaintWhole)
{
    WindowId drawn = OSCreateWindow(host::Rect{40, 40, 240, 140}, "Pulsanti", attr_visible, Tag("TEST"),
                                    redraw_button_on_paint, 0, 0, no_window);
    painted_buttons = {
        create_button(drawn, host::ControlKind::push_button, {10, 10, 90, 34}, "OK", 9, true),
        create_button(window, host::ControlKind::push_button, {10, 10, 90, 34}, "Altro", 8, true)};
    qt_warnings.clear();
    // The previous handler is kept and put back before the check, so later tests log as usual.
    QtMessageHandler was = qInstallMessageHandler(keep_warning);
    (void)OSInvalidateRect(drawn, nullptr, invalidate);
    // repaint() paints before it returns; processEvents then runs paints that were only queued,
    // still under the recording handler.
    desktop.view(drawn)->repaint();
    QCoreApplication::processEvents();
    qInstallMessageHandler(was);
    // Emptied so that a later paint of this window doesn't redraw buttons from the list.
    painted_buttons.clear();
    EXPECT_EQ(qt_warnings, std::vector<std::string>{}) << "the window's paint failed";
}

} // namespace
} // namespace velto
