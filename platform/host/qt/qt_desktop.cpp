/*
 * Runs the program's windows, timers and event loop on Qt widgets. Callers name windows by
 * WindowId; view() and outer() turn an id into its widgets and answer null for an unknown id or a
 * widget Qt has deleted, which the window methods check before acting. Timer and application
 * signals enter through lambdas that pass them on to the sink or the tick procedure when one is
 * set. The constructor stores the desktop in `current`, through which the free functions reach it.
 * create_frame must come before create_window, because document windows live in the frame's area
 * and palettes are children of the frame.
 */
#include "platform/host/qt/qt_desktop.h"

#include "platform/core/text.h"
#include "platform/graphics/setup.h"
#include "platform/host/application.h"
#include "platform/host/control_draw.h"
#include "platform/host/qt/port.h"
#include "platform/host/qt/windows.h"
#include "platform/host/stacking.h"

#include <QCursor>
#include <QDesktopServices>
#include <QIcon>
#include <QLibraryInfo>
#include <QPixmap>
#include <QScreen>
#include <QSessionManager>
#include <QTranslator>
#include <QUrl>
#include <cstdio>
#include <cstdlib>

namespace velto::host {
namespace {

QtDesktop* current = nullptr;

// A platform name that does not begin with "xcb" is accepted as it stands, so "offscreen" passes
// with no display at all. With "xcb" only DISPLAY counts; WAYLAND_DISPLAY is enough only while
// QT_QPA_PLATFORM is not set.
bool display_available()
{
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform && *platform && std::string_view(platform).substr(0, 3) != "xcb")
        return true;
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (display && *display) || (wayland && *wayland && !platform);
}

// The translator is a child of the application and so lives as long as the texts it supplies. When
// no Italian catalogue is found, Qt's own dialogs keep their built-in texts and nothing is
// reported.
void load_italian_texts(QApplication& app)
{
    auto* translator = new QTranslator(&app);
    if (translator->load(QLocale(QLocale::Italian), "qtbase", "_",
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(translator);
}

QIcon blank_icon()
{
    // A new pixmap has undefined contents, so it must be filled before use. Pixmaps also need the
    // application object to exist already.
    QPixmap empty(16, 16);
    empty.fill(Qt::transparent);
    return QIcon(empty);
}

} // namespace

// The check comes first because QApplication ends the process when it cannot open its display;
// here the caller gets null instead. QApplication keeps a reference to argc, so argc and argv must
// outlive the desktop.
std::unique_ptr<Desktop> make_qt_desktop(int& argc, char** argv)
{
    if (!display_available()) {
        std::fprintf(stderr, "velto: nessuno schermo disponibile (DISPLAY non impostato); "
                             "per una prova senza schermo usare QT_QPA_PLATFORM=offscreen\n");
        return nullptr;
    }
    return std::make_unique<QtDesktop>(argc, argv);
}

QtDesktop* qt_desktop()
{
    return current;
}

void keep_behind(WindowId window)
{
    if (current)
        current->keep_behind(window);
}

// QString reads std::string as UTF-8, so the bytes are converted first: "è" is the single byte E8
// in cp1252 and C3 A8 in UTF-8.
QString to_qt(std::string_view cp1252)
{
    return QString::fromStdString(cp1252_to_utf8(cp1252));
}

std::string from_qt(const QString& text)
{
    return utf8_to_cp1252(text.toStdString());
}

// Red sits in the low byte, blue in the third: 0xFF8000 gives red 0, green 128, blue 255. Bits
// above the 24th are dropped.
QColor colour_of(int64_t bgr)
{
    return QColor(static_cast<int>(bgr & 0xFF), static_cast<int>(bgr >> 8 & 0xFF),
                  static_cast<int>(bgr >> 16 & 0xFF));
}

// A program that already has an application object keeps it, and app_ stays null so that the
// desktop does not delete it.
QtDesktop::QtDesktop(int& argc, char** argv)
    : app_(QApplication::instance() ? nullptr : std::make_unique<QApplication>(argc, argv))
{
    current = this;
    auto* app = qApp;
    QApplication::setApplicationName("velto");
    load_italian_texts(*app);
    // A filter on the application object sees the events of the main thread's objects before the
    // objects themselves do.
    app->installEventFilter(&filter_);
    wait_timer_.setSingleShot(true);
    QObject::connect(&idle_timer_, &QTimer::timeout, [this] {
        if (sink_)
            sink_->on_idle_timer();
    });
    QObject::connect(&tick_timer_, &QTimer::timeout, [this] {
        if (tick_proc_)
            tick_proc_();
    });
    // The application outlives a desktop: its signals reach this one only while the timer, a part of it,
    // lives.
    QObject::connect(app, &QGuiApplication::commitDataRequest, &idle_timer_,
                     [this](QSessionManager& manager) {
                         // A false answer from the sink asks the session manager to call off the
                         // end of the session. Without a sink the session ends unhindered.
                         if (sink_ && !sink_->on_session_end())
                             manager.cancel();
                     });
    QObject::connect(app, &QGuiApplication::applicationStateChanged, &idle_timer_,
                     [this](Qt::ApplicationState state) {
                         if (sink_)
                             sink_->on_app_active(state == Qt::ApplicationActive);
                     });
    set_picture_button_proc(OSDrawPictureButton);
    set_desktop(this);
}

// The sink goes first, so that closing the windows sends no notices to it. The frame is deleted
// while the application still exists, and `current` is cleared last.
QtDesktop::~QtDesktop()
{
    sink_ = nullptr;
    idle_timer_.stop();
    tick_timer_.stop();
    qApp->removeEventFilter(&filter_);
    frame_.reset();
    set_desktop(nullptr);
    current = nullptr;
}

bool QtDesktop::create_frame(std::string_view title)
{
    frame_ = std::make_unique<FrameWindow>(*this);
    frame_->setWindowTitle(to_qt(title));
    // Leaves a margin of 10 on every side: an available area of 1920 by 1080 gives a frame of 1900
    // by 1060 at (10, 10).
    if (QScreen* screen = QGuiApplication::primaryScreen())
        frame_->setGeometry(screen->availableGeometry().adjusted(10, 10, -10, -10));
    // A window that goes away gives the front back to the one that had it before.
    frame_->area->setActivationOrder(QMdiArea::ActivationHistoryOrder);
    QObject::connect(frame_->area, &QMdiArea::subWindowActivated,
                     [this](QMdiSubWindow* now) { activation_changed(now); });
    // The idle step runs about 60 times a second from here on, even before run_loop, whenever
    // events are processed. The result says only whether the timer started.
    return start_idle_timer(16);
}

void QtDesktop::show_frame(bool maximized)
{
    maximized ? frame_->showMaximized() : frame_->show();
    // Without a window manager nothing else gives the frame the keyboard.
    frame_->activateWindow();
}

// The origin is always (0, 0), since document windows are placed relative to the area's viewport.
// Before the frame exists a size of 800 by 600 stands in.
Rect QtDesktop::desktop_rect()
{
    QSize size = frame_ ? frame_->area->viewport()->size() : QSize(800, 600);
    return Rect{0, 0, size.width(), size.height()};
}

int QtDesktop::run_loop()
{
    return QApplication::exec();
}

// Makes the exec() in run_loop return this code once control is back in the loop; it has no effect
// when no loop is running.
void QtDesktop::post_quit(int code)
{
    QCoreApplication::exit(code);
}

int QtDesktop::process_events(int32_t kinds)
{
    // Zero asks for every kind. Without a mouse or keyboard bit, user input is left in the queue
    // for a later call rather than lost.
    bool input = kinds == 0 || (kinds & (events_mouse | events_keyboard));
    QCoreApplication::processEvents(input ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
    return 0;
}

// The timer bounds the wait: with the idle step suspended nothing else may wake it.
int QtDesktop::wait_for_events(int32_t milliseconds)
{
    // The timeout is itself an event, so WaitForMoreEvents returns at the latest when it fires. It
    // needs no slot connected to it.
    wait_timer_.start(milliseconds);
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    // When another event ended the wait early, this keeps the unused timeout from firing later.
    wait_timer_.stop();
    return 0;
}

// Qt hands out input only by delivering it, so only paint can be seen waiting:
// a window with an invalid part to draw.
bool QtDesktop::has_pending_input(int32_t kinds)
{
    // Any request without the paint bit is answered with false, whatever input may be on its way.
    if (!(kinds & events_paint))
        return false;
    for (const auto& [window, open] : windows_)
        if (open.view && !open.view->canvas.invalid.isEmpty())
            return true;
    return false;
}

bool QtDesktop::start_idle_timer(int32_t milliseconds)
{
    idle_timer_.start(milliseconds);
    return idle_timer_.isActive();
}

void QtDesktop::stop_idle_timer()
{
    idle_timer_.stop();
}

bool QtDesktop::start_tick_timer(int32_t milliseconds, TimerProc proc)
{
    // Set before the timer starts, so the first tick already finds its procedure. A second call
    // replaces both the procedure and the interval.
    tick_proc_ = proc;
    tick_timer_.start(milliseconds);
    return tick_timer_.isActive();
}

void QtDesktop::stop_tick_timer()
{
    tick_timer_.stop();
    tick_proc_ = nullptr;
}

// Builds one of two shapes. A palette is a tool window of its own, so view and outer are the same
// widget; a document view is wrapped in an MDI sub-window, which becomes the outer one. Later
// calls move, show and title the outer widget and draw in the view.
bool QtDesktop::create_window(WindowId window, const WindowSpec& spec)
{
    auto* view = new WindowView(*this, window, spec);
    QWidget* outer = view;
    if (spec.palette) {
        view->setParent(frame_.get(),
                        Qt::Tool | (spec.caption ? Qt::WindowFlags{} : Qt::FramelessWindowHint));
        // spec.client is relative to the document area, while a top-level window is moved in
        // screen coordinates.
        view->move(frame_->area->viewport()->mapToGlobal(QPoint(spec.client.left, spec.client.top)));
    } else {
        Qt::WindowFlags flags = Qt::SubWindow | Qt::WindowTitleHint;
        if (!spec.caption)
            flags = Qt::SubWindow | Qt::FramelessWindowHint;
        if (spec.system_menu)
            flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        if (spec.min_max_boxes)
            flags |= Qt::WindowMinMaxButtonsHint;
        QMdiSubWindow* sub = frame_->area->addSubWindow(view, flags);
        sub->setWindowIcon(blank_icon()); // not the toolkit's logo in every title
        // The area would otherwise let a closed sub-window delete itself. Deletion belongs to
        // destroy_window, which also clears the records of the window.
        sub->setAttribute(Qt::WA_DeleteOnClose, false);
        sub->setOption(QMdiSubWindow::RubberBandResize, false);
        sub->adjustSize();
        // The client area goes where it is asked for, the frame around it.
        QPoint inset = view->mapTo(sub, QPoint(0, 0));
        // With a border of 4 and a title bar that puts the view at (4, 24), a client area asked
        // for at (100, 50) moves the sub-window to (96, 26). The size had to be settled first for
        // the inset to be right.
        sub->move(spec.client.left - inset.x(), spec.client.top - inset.y());
        // Equal minimum and maximum sizes are also the mark by which move_window knows a window of
        // fixed size.
        if (!spec.sizable)
            sub->setFixedSize(sub->size());
        if (spec.min_max_boxes)
            watch_zoom(window, sub);
        if (spec.after != no_window)
            if (QWidget* behind = this->outer(spec.after))
                sub->stackUnder(behind);
        outer = sub;
    }
    outer->setWindowTitle(to_qt(spec.title));
    // Must precede show(): showing can activate the window, and activation_changed finds its id
    // only through this map.
    windows_[window] = Open{view, outer};
    if (spec.visible)
        outer->show();
    return true;
}

void QtDesktop::destroy_window(WindowId window)
{
    auto found = windows_.find(window);
    if (found == windows_.end())
        return;
    // Copied out because erasing the entry ends the iterator's life. The guarded pointer turns
    // null if a handler run below deletes the widget, hence the second test before hiding it.
    QPointer<QWidget> outer = found->second.outer;
    windows_.erase(found);
    forget_controls_of(window); // they go with it
    detach_canvas(window);      // nothing draws into it from now on
    // Cleared by hand, so activation_changed finds no previous window and the sink gets no
    // deactivation notice for one that is already gone.
    if (active_ == window)
        active_ = no_window;
    // The front goes to the window under the one that closes, as on the screen; the area's own
    // history may name the desk, which a box shown meanwhile brought forward for a moment.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(outer.data()); sub && frame_->area->activeSubWindow() == sub)
        if (QMdiSubWindow* under = window_under(sub))
            frame_->area->setActiveSubWindow(under);
    // The window may be running its own event: hide it now, delete it once back in the loop.
    if (outer) {
        outer->hide();
        outer->deleteLater();
    }
}

void QtDesktop::show_window(WindowId window, bool show)
{
    if (QWidget* widget = outer(window))
        widget->setVisible(show);
}

// A window may answer its zoom box with a place of its own: it is put there instead of filling the desktop.
void QtDesktop::watch_zoom(WindowId window, QMdiSubWindow* sub)
{
    QObject::connect(sub, &QMdiSubWindow::windowStateChanged, sub,
                     [this, window, sub](Qt::WindowStates before, Qt::WindowStates now) {
                         // Acts only on the step into the maximized state. Putting the old state
                         // back raises this signal again, and that call ends here because the new
                         // state is not maximized.
                         if (!sink_ || !(now & Qt::WindowMaximized) || (before & Qt::WindowMaximized))
                             return;
                         Rect place;
                         // False means the window has no place of its own, and the ordinary
                         // maximizing stands.
                         if (!sink_->on_zoom(window, place))
                             return;
                         QPointer<QMdiSubWindow> alive(sub);
                         // Waits for the next pass of the loop, when the state change that raised
                         // this signal is over. The window may be deleted meanwhile, which is why
                         // the pointer is guarded and tested.
                         QTimer::singleShot(0, sub, [this, window, alive, before, place] {
                             if (!alive)
                                 return;
                             alive->setWindowState(before);
                             move_window(window, place, true);
                         });
                     });
}

void QtDesktop::activate_window(WindowId window)
{
    // Document windows are activated through the area, which then reports the change to
    // activation_changed; a palette is a top-level window and is activated directly. While a modal
    // dialog is open the frame does not claim the keyboard.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(outer(window))) {
        frame_->area->setActiveSubWindow(sub);
        // A box or dialog of its own that closed took the keyboard away from the frame, and with no
        // window manager nothing gives it back.
        if (!frame_->isActiveWindow() && !QApplication::activeModalWidget())
            frame_->activateWindow();
    } else if (QWidget* widget = outer(window))
        widget->activateWindow();
}

void QtDesktop::raise_window(WindowId window)
{
    if (QWidget* widget = outer(window))
        widget->raise();
}

void QtDesktop::maximize_window(WindowId window)
{
    if (QWidget* widget = outer(window))
        widget->showMaximized();
}

void QtDesktop::set_window_title(WindowId window, std::string_view title)
{
    if (QWidget* widget = outer(window))
        widget->setWindowTitle(to_qt(title));
}

std::string QtDesktop::window_title(WindowId window)
{
    QWidget* widget = outer(window);
    return widget ? from_qt(widget->windowTitle()) : std::string();
}

Rect QtDesktop::window_rect(WindowId window)
{
    WindowView* shown = view(window);
    if (!shown)
        return Rect{};
    // Goes through screen coordinates because a palette is not a child of the area, so both kinds
    // of window are answered in the area's terms.
    QPoint at = frame_->area->viewport()->mapFromGlobal(shown->mapToGlobal(QPoint(0, 0)));
    return Rect{at.x(), at.y(), at.x() + shown->width(), at.y() + shown->height()};
}

// The frame around the client area keeps its thickness: the outer window moves and grows with it.
void QtDesktop::move_window(WindowId window, const Rect& client, bool repaint)
{
    WindowView* shown = view(window);
    QWidget* around = outer(window);
    if (!shown || !around)
        return;
    // Empty or negative sizes become 1, so the view never shrinks to nothing.
    QSize size(std::max(client.width(), 1), std::max(client.height(), 1));
    // If the outer window is 408 by 330 around a view of 400 by 300, the border is 8 by 30, and a
    // request for 500 by 200 makes the outer window 508 by 230. For a palette the border is zero.
    QSize border = around->size() - shown->size();
    QPoint inset = shown->mapTo(around, QPoint(0, 0));
    if (around == shown)
        around->move(frame_->area->viewport()->mapToGlobal(QPoint(client.left, client.top)));
    else
        around->move(client.left - inset.x(), client.top - inset.y());
    // A plain resize would be held to the old fixed size, so the limits move along with the new
    // one.
    if (around->minimumSize() == around->maximumSize())
        around->setFixedSize(size + border);
    else
        around->resize(size + border);
    shown->resize(size);
    if (repaint) {
        // Taken after the resize, so that the invalid part covers the view at its new size.
        shown->canvas.invalid = QRegion(shown->rect());
        shown->update();
    }
}

bool QtDesktop::mouse_button_down()
{
    return QGuiApplication::mouseButtons() & Qt::LeftButton;
}

void QtDesktop::set_window_background(WindowId window, int64_t colour)
{
    // Any negative colour selects the default light grey.
    if (WindowView* shown = view(window))
        shown->canvas.background = colour < 0 ? QColor(192, 192, 192) : colour_of(colour);
}

void QtDesktop::set_minimum_size(WindowId window, int32_t width, int32_t height)
{
    QWidget* around = outer(window);
    WindowView* shown = view(window);
    if (!around || !shown || around == shown)
        return;
    // The limit is asked for the client area, but Qt applies it to the outer window, so the border
    // is added. Palettes are left without a limit.
    QSize frame = around->size() - shown->size();
    around->setMinimumSize(QSize(width, height) + frame);
}

// The topmost window on show below the given one, the desk only when nothing else is open.
QMdiSubWindow* QtDesktop::window_under(const QMdiSubWindow* closing) const
{
    QWidget* back = outer(behind_);
    QMdiSubWindow* last = nullptr;
    // The list runs from bottom to top, so it is walked backwards. With desk, A, B and the closing
    // window stacked in that order the answer is B; with only the desk and the closing window it
    // is the desk. Null means that nothing else is visible.
    QList<QMdiSubWindow*> stack = frame_->area->subWindowList(QMdiArea::StackingOrder);
    for (auto at = stack.rbegin(); at != stack.rend(); ++at) {
        QMdiSubWindow* sub = *at;
        if (sub == closing || !sub->isVisible())
            continue;
        if (sub != back)
            return sub;
        last = sub;
    }
    return last;
}

void QtDesktop::keep_behind(WindowId window)
{
    behind_ = window;
    restack(outer(window));
}

// The MDI area raises a window it activates or shows, the one kept behind too: it goes straight back.
void QtDesktop::restack(const QObject* moved)
{
    QWidget* back = outer(behind_);
    if (!back || moved != back)
        return;
    QList<QMdiSubWindow*> stack = frame_->area->subWindowList(QMdiArea::StackingOrder);
    // Lowering only when needed lets a repeated call, such as one caused by lower() itself, end
    // here.
    if (!stack.isEmpty() && stack.front() != back)
        back->lower();
}

WindowId QtDesktop::active_window()
{
    return active_;
}

WindowId QtDesktop::top_window()
{
    QList<QMdiSubWindow*> stack = frame_->area->subWindowList(QMdiArea::StackingOrder);
    for (auto at = stack.rbegin(); at != stack.rend(); ++at)
        if ((*at)->isVisible())
            return window_of((*at)->widget());
    return no_window;
}

Point QtDesktop::cursor_position(WindowId window)
{
    WindowView* shown = view(window);
    // An unknown window gives (0, 0), which cannot be told from a cursor at its top left corner.
    QPoint at = shown ? shown->mapFromGlobal(QCursor::pos()) : QPoint();
    return Point{at.x(), at.y()};
}

void QtDesktop::enter_window_port(WindowId window, PortRecord* record)
{
    OSSetWindowPort(window, record);
}

void QtDesktop::leave_window_port(PortRecord* record)
{
    OSReleaseWindowPort(record);
}

uint16_t QtDesktop::modifier_word()
{
    return modifier_word_of(QGuiApplication::keyboardModifiers());
}

void QtDesktop::beep()
{
    QApplication::beep();
}

int32_t QtDesktop::colour_depth()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->depth() : 24;
}

Result QtDesktop::launch_file(std::string_view path)
{
    QString text = to_qt(path);
    // Text with "://" in it or starting with "mailto:" is opened as an address; everything else is
    // taken as a path to a local file.
    QUrl url = text.contains("://") || text.startsWith("mailto:") ? QUrl(text) : QUrl::fromLocalFile(text);
    return QDesktopServices::openUrl(url) ? Result{0} : GEN_ERR_NOT_FOUND;
}

WindowView* QtDesktop::view(WindowId window) const
{
    auto found = windows_.find(window);
    return found == windows_.end() ? nullptr : found->second.view.data();
}

QWidget* QtDesktop::outer(WindowId window) const
{
    auto found = windows_.find(window);
    return found == windows_.end() ? nullptr : found->second.outer.data();
}

WindowId QtDesktop::window_of(const QWidget* widget) const
{
    for (const auto& [window, open] : windows_)
        if (open.view == widget || open.outer == widget)
            return window;
    return no_window;
}

void QtDesktop::activation_changed(QMdiSubWindow* now)
{
    if (!frame_ || !sink_)
        return; // the frame is going away
    WindowId next = now ? window_of(now) : no_window;
    // The area reports no active window also when the whole frame loses the keyboard. It still has
    // a current one then, so active_ stays and no notice goes out.
    if (next == active_ || (!now && frame_->area->currentSubWindow()))
        return;
    // active_ changes before the sink is told, so a handler that asks active_window() gets the new
    // one. The old window hears first, and the sink is tested again because a handler may have
    // removed it.
    WindowId previous = std::exchange(active_, next);
    if (sink_ && previous != no_window)
        sink_->on_activate(previous, false);
    if (sink_ && next != no_window)
        sink_->on_activate(next, true);
}

// The canvas is part of the view, so the pointer must not be kept beyond the life of the window.
Canvas* find_canvas(WindowId window)
{
    WindowView* shown = current ? current->view(window) : nullptr;
    return shown ? &shown->canvas : nullptr;
}

void repaint_window(WindowId window)
{
    // Only schedules a paint for the loop to deliver; it adds nothing to the canvas's invalid
    // part.
    if (WindowView* shown = current ? current->view(window) : nullptr)
        shown->update();
}

} // namespace velto::host
