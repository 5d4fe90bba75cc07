// A message box gives the front back to the document window that had it,
// whichever window the toolkit activates while the box is up; one raised as a
// window opens leaves that window in front.

#include "platform/graphics/dialogs.h"
#include "platform/host/dialogs.h"
#include "platform/host/qt/qt_desktop.h"
#include "platform/host/stacking.h"
#include "platform/shell/shell_events.h"
#include "platform/shell/window_table.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace velto {
namespace {

int32_t plain_window(WindowId, const WindowInfo&, int32_t, Param, Param)
{
    return 0;
}

// Clicks the box's only button once it is up, after `meanwhile` has run.
void answer_when_shown(std::function<void()> meanwhile)
{
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, meanwhile] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        meanwhile();
        box->buttons().front()->click();
    });
    timer->start(10);
}

class FrontAfterMessage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(desktop.create_frame("velto"));
        desktop.set_event_sink(&events);
        desktop.show_frame(false);
        SHNewWindowTable(nullptr);
        host::set_answer_source(nullptr);
    }
    void TearDown() override { desktop.set_event_sink(nullptr); }

    WindowId open(int32_t left, std::string_view title, WindowHandler handler = plain_window)
    {
        WindowId window =
            OSCreateWindow(host::Rect{left, 10, left + 200, 120}, title, attr_visible | attr_system_menu,
                           Tag("TEST"), handler, 0, 0, no_window);
        QApplication::processEvents();
        return window;
    }

    int argc = 0;
    host::QtDesktop desktop{argc, nullptr};
    ShellEvents events;
};

TEST_F(FrontAfterMessage, TheWindowThatRaisedItIsInFrontAgainWhateverTheToolkitActivated)
{
    WindowId card = open(10, "Scheda");
    WindowId dialog = open(60, "Finestra di dialogo");
    desktop.activate_window(dialog);
    ASSERT_EQ(desktop.active_window(), dialog);
    answer_when_shown([&] { desktop.activate_window(card); });
    (void)OSAlert(0, "Codice non trovato.");
    QApplication::processEvents();
    EXPECT_EQ(desktop.active_window(), dialog);
}

// A card that tells something as it opens, such as a record that another station holds.
int32_t telling_as_it_opens(WindowId, const WindowInfo&, int32_t event, Param, Param)
{
    if (event == window_event_created) {
        answer_when_shown([] {});
        (void)OSAlert(0, "Scheda aperta.");
    }
    return 0;
}

TEST_F(FrontAfterMessage, AWindowThatRaisesItAsItOpensStaysInFront)
{
    WindowId list = open(10, "Lista");
    desktop.activate_window(list);
    WindowId card = open(60, "Scheda", telling_as_it_opens);
    EXPECT_EQ(desktop.active_window(), card);
}

// The desk stays under the documents whatever brings it forward: shown again as a box closes, activated,
// raised. A card left under it would hide its title behind the desk's band while a preview is up.
TEST_F(FrontAfterMessage, AWindowKeptBehindStaysUnderTheOthers)
{
    WindowId desk = open(0, "Velto");
    host::keep_behind(desk);
    WindowId card = open(10, "Scheda");
    WindowId preview = open(60, "Stampa a Video");
    auto bottom = [&] {
        QList<QMdiSubWindow*> stack = desktop.frame()->area->subWindowList(QMdiArea::StackingOrder);
        return stack.isEmpty() ? no_window : desktop.window_of(stack.front()->widget());
    };
    const std::pair<const char*, std::function<void()>> moves[] = {
        {"shown again",
         [&] {
             desktop.show_window(desk, false);
             desktop.show_window(desk, true);
         }},
        {"activated", [&] { desktop.activate_window(desk); }},
        {"raised", [&] { desktop.raise_window(desk); }},
    };
    for (const auto& [move, bring_forward] : moves) {
        desktop.activate_window(card);
        desktop.activate_window(preview);
        bring_forward();
        QApplication::processEvents();
        EXPECT_EQ(bottom(), desk) << move;
        EXPECT_EQ(desktop.top_window(), preview) << move;
    }
}

} // namespace
} // namespace velto
