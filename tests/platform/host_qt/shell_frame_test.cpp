// The shell over the real Qt desktop, off screen: closing the frame with its
// close box, and a window that disposes of itself inside its own close event.

#include "platform/host/qt/qt_desktop.h"
#include "platform/shell/app.h"
#include "platform/shell/window_table.h"

#include <QTimer>
#include <gtest/gtest.h>
#include <vector>

namespace velto {
namespace {

struct Run
{
    int quit_asked = 0;
    int cleanups = 0;
    bool frame_visible_after_refusal = false;
    std::vector<int32_t> window_events;
    bool window_gone = false;
};
Run run;

int32_t self_disposing(WindowId window, const WindowInfo&, int32_t event, Param, Param)
{
    run.window_events.push_back(event);
    if (event == window_event_close)
        OSDisposeWindow(window);
    return event == window_event_close;
}

host::FrameWindow* frame()
{
    return host::qt_desktop()->frame();
}

// Closes the window with its close box, then the frame twice: refused, then agreed.
void play(WindowId window)
{
    QTimer::singleShot(0, [window] {
        host::qt_desktop()->outer(window)->close();
        run.window_gone = SHGetWindowFlags(window) == -1 && !host::qt_desktop()->outer(window);
        frame()->close();
        run.frame_visible_after_refusal = frame()->isVisible();
        QTimer::singleShot(0, [] { frame()->close(); });
    });
}

int32_t hook(int32_t event, AppRecord& app)
{
    switch (event) {
    case APP_EV_PREINIT:
        app.application_name = "velto";
        return 1;
    case APP_EV_INIT:
        SHNewWindowTable(nullptr);
        return 1;
    case APP_EV_STARTED:
        play(OSCreateWindow(host::Rect{10, 10, 200, 120}, "Prova", attr_visible | attr_system_menu,
                            Tag("TEST"), self_disposing, 0, 0, no_window));
        return 1;
    case APP_EV_QUIT:
        if (++run.quit_asked == 1)
            return 0;
        ++run.cleanups;
        return 1;
    default:
        return 1;
    }
}

TEST(ShellFrame, TheCloseBoxIsRefusableAndCleansUpOnceWhenAgreed)
{
    run = {};
    int argc = 0;
    {
        host::QtDesktop desktop(argc, nullptr);
        EXPECT_EQ(SHRunProgram(hook, {}), 0);
    }
    EXPECT_TRUE(run.window_gone);
    ASSERT_FALSE(run.window_events.empty());
    EXPECT_EQ(run.window_events.front(), window_event_created);
    EXPECT_EQ(run.window_events.back(), window_event_close);
    EXPECT_TRUE(run.frame_visible_after_refusal);
    EXPECT_EQ(run.quit_asked, 2);
    EXPECT_EQ(run.cleanups, 1);
}

} // namespace
} // namespace velto
