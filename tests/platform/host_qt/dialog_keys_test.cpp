// Keys typed into a dialog the frame owns (a message box, a file dialog) stay
// the dialog's; the keys of the frame and of the program's own palettes (a
// dropped list) go to the active window.

#include "platform/host/qt/qt_desktop.h"
#include "platform/shell/app.h"
#include "platform/shell/window_table.h"

#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <gtest/gtest.h>

namespace velto {
namespace {

// Runs a whole program through SHRunProgram and sends three keys by hand. The hook opens a
// document and a palette that share one handler, then arms a timer that types "a" into a dialog,
// "b" into the frame and "c" into the palette before closing the frame to end the run. The results
// travel through the global typed, reset before each run.
struct Typed
{
    int document_keys = 0;
    QString dialog_text;
    WindowId palette = no_window;
};
Typed typed;

int32_t document(WindowId, const WindowInfo&, int32_t event, Param, Param)
{
    if (event == window_event_key)
        ++typed.document_keys;
    return 0;
}

void press(QWidget* target, Qt::Key key, const QString& text)
{
    // sendEvent delivers before returning, so the field's text can be read straight after.
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(target, &event);
}

void type_into_a_dialog_and_the_frame()
{
    // A zero timer waits for the event loop, so the keys come after the hook has returned.
    QTimer::singleShot(0, [] {
        host::FrameWindow* frame = host::qt_desktop()->frame();
        QDialog dialog(frame);
        auto* name = new QLineEdit(&dialog);
        dialog.show();
        press(name, Qt::Key_A, "a");
        typed.dialog_text = name->text();
        press(frame->centralWidget(), Qt::Key_B, "b");
        press(host::qt_desktop()->view(typed.palette), Qt::Key_C, "c");
        dialog.hide();
        frame->close();
    });
}

int32_t hook(int32_t event, AppRecord& app)
{
    if (event == APP_EV_PREINIT)
        app.application_name = "velto";
    if (event == APP_EV_INIT)
        SHNewWindowTable(nullptr);
    if (event == APP_EV_STARTED) {
        OSCreateWindow(host::Rect{10, 10, 200, 120}, "Documento", attr_visible, Tag("TEST"), document, 0, 0,
                       no_window);
        typed.palette = OSCreateWindow(host::Rect{40, 130, 120, 180}, "", attr_visible | attr_palette,
                                       Tag("LIST"), document, 0, 0, no_window);
        type_into_a_dialog_and_the_frame();
    }
    return 1;
}

TEST(DialogKeys, ADialogsKeysStayTheDialogsAndTheProgramsWindowsGoToTheShell)
{
    typed = Typed{};
    int argc = 0;
    host::QtDesktop desktop(argc, nullptr);
    (void)SHRunProgram(hook, {});
    EXPECT_EQ(typed.dialog_text, "a");
    // "b" and "c"; a count of 3 would mean the dialog's "a" had leaked to the shell.
    EXPECT_EQ(typed.document_keys, 2);
}

} // namespace
} // namespace velto
