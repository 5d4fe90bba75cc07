/*
 * Declares the classes that carry the Desktop interface on Qt and fixes who owns what. QtDesktop
 * owns the frame, the filter, the timers and, if it made one, the application. Document and
 * palette views belong to their Qt parents, and the desktop holds them by QPointer, which turns
 * null when Qt deletes one. Views, frame and filter each keep a plain reference back to the
 * desktop, so it must outlive them. Events reach the rest of the program through the sink, which
 * is not owned and may be null.
 */
#pragma once
// The Qt desktop's parts: the frame with its document area, the windows with
// their canvases, the menus, the timers and the event filter that keeps the
// shell's loop rules.

#include "platform/host/desktop.h"
#include "platform/host/qt/canvas.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace velto::host {

class QtDesktop;

// The client area of a document or palette window: it owns the canvas and shows it.
class WindowView : public QWidget
{
public:
    WindowView(QtDesktop& desktop, WindowId window, const WindowSpec& spec);
    ~WindowView() override;
    WindowView(const WindowView&) = delete;
    WindowView& operator=(const WindowView&) = delete;
    // A plain member that dies with the view. find_canvas hands out its address, and
    // has_pending_input reads its invalid part.
    Canvas canvas;
    // create_window calls adjustSize() on the sub-window, which takes its first size from this
    // hint plus its own border.
    QSize sizeHint() const override { return wanted_; }
    // Some window's framework drawing runs from within a paint: the windows of
    // one frame are painted together, so none of their controls may repaint now.
    static bool any_painting() { return views_painting_ > 0; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void draw_invalid();
    void draw_size_box();
    QtDesktop& desktop_;
    QSize wanted_;
    bool painting_ = false;
    // One count for all views, beside painting_, which each view has for itself. Being inline, it
    // needs no definition in a source file.
    static inline int views_painting_ = 0;
    bool size_box_ = false; // sizable windows show one, as the framework draws it
};

// Holds the document windows in its area and is the parent of the palettes, so deleting it deletes
// the palettes too.
class FrameWindow : public QMainWindow
{
public:
    explicit FrameWindow(QtDesktop& desktop);
    // The desktop uses it without a null test, so it must be set by the time the constructor
    // returns.
    QMdiArea* area;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QtDesktop& desktop_;
};

// Catches the events of the whole program before their widgets do.
class LoopFilter : public QObject
{
public:
    explicit LoopFilter(QtDesktop& desktop) : desktop_(desktop) {}
    // By Qt's rule, true stops the event here and its target never sees it, while false lets it go
    // on.
    bool eventFilter(QObject* target, QEvent* event) override;

private:
    bool guard_click(QObject* target, QEvent* event);
    bool route_key(QObject* target, QEvent* event);
    bool in_program_window(const QObject* target) const;
    QtDesktop& desktop_;
};

// Meant to exist once at a time: the constructor registers the object globally and the destructor
// clears that again. An id is valid from create_window to destroy_window; outside that span most
// window calls do nothing or return an empty value.
class QtDesktop final : public Desktop
{
public:
    QtDesktop(int& argc, char** argv);
    ~QtDesktop() override;

    // The sink must stay alive until it is replaced or set to null. With null, timer, session and
    // activation notices are dropped.
    void set_event_sink(EventSink* sink) override { sink_ = sink; }
    EventSink* sink() const { return sink_; }

    bool create_frame(std::string_view title) override;
    void show_frame(bool maximized) override;
    Rect desktop_rect() override;
    int run_loop() override;
    void post_quit(int code) override;
    int process_events(int32_t kinds) override;
    int wait_for_events(int32_t milliseconds) override;
    bool has_pending_input(int32_t kinds) override;
    bool start_idle_timer(int32_t milliseconds) override;
    void stop_idle_timer() override;
    bool start_tick_timer(int32_t milliseconds, TimerProc proc) override;
    void stop_tick_timer() override;
    bool create_window(WindowId window, const WindowSpec& spec) override;
    void destroy_window(WindowId window) override;
    void show_window(WindowId window, bool show) override;
    void activate_window(WindowId window) override;
    void raise_window(WindowId window) override;
    void maximize_window(WindowId window) override;
    void set_window_title(WindowId window, std::string_view title) override;
    std::string window_title(WindowId window) override;
    Rect window_rect(WindowId window) override;
    void move_window(WindowId window, const Rect& client, bool repaint) override;
    void set_window_background(WindowId window, int64_t colour) override;
    void set_minimum_size(WindowId window, int32_t width, int32_t height) override;
    // Not part of the Desktop interface; other code gets here through the free function of the
    // same name. One window at a time can be kept behind, and a new call replaces the earlier
    // choice.
    void keep_behind(WindowId window);
    // A window moved in the stack: the one kept behind goes back under the others.
    void restack(const QObject* moved);
    // Null when no other sub-window is visible, so the caller must test the result.
    QMdiSubWindow* window_under(const QMdiSubWindow* closing) const;
    WindowId active_window() override;
    WindowId top_window() override;
    Point cursor_position(WindowId window) override;
    void enter_window_port(WindowId window, PortRecord* record) override;
    void leave_window_port(PortRecord* record) override;
    bool create_control(WindowId parent, WindowId control, const ControlSpec& spec) override;
    void destroy_control(WindowId control) override;
    void set_control_text(WindowId control, std::string_view text) override;
    std::string control_text(WindowId control) override;
    void set_control_font(WindowId control, const FontSpec& font) override;
    void enable_control(WindowId control, bool enabled) override;
    void show_control(WindowId control, bool shown) override;
    void move_control(WindowId control, const Rect& rect) override;
    Rect control_rect(WindowId control) override;
    void clip_control(WindowId control, const Rect* clip) override;
    void set_button_state(WindowId control, int32_t state) override;
    int32_t button_state(WindowId control) override;
    void set_scroll_values(WindowId control, const ScrollValues& values) override;
    ScrollValues scroll_values(WindowId control) override;
    void redraw_control(WindowId control) override;
    void install_menus(const MenuView& menus) override;
    void update_menus(const MenuView& menus) override;
    void install_shortcuts(std::span<const Shortcut> shortcuts) override;
    void set_frame_closable(bool closable) override { closable_ = closable; }
    uint16_t track_menu(WindowId window, const std::vector<MenuViewItem>& items, Point at,
                        int32_t chosen) override;
    uint16_t modifier_word() override;
    bool mouse_button_down() override;
    void beep() override;
    int32_t colour_depth() override;
    Result launch_file(std::string_view path) override;

    // For the parts.
    WindowView* view(WindowId window) const;
    QWidget* outer(WindowId window) const; // the sub-window or the palette
    // Accepts either the view or its outer widget, and gives no_window for any other living
    // widget.
    WindowId window_of(const QWidget* widget) const;
    FrameWindow* frame() const { return frame_.get(); }
    bool closable() const { return closable_; }
    // Connected to the area's activation signal in create_frame; a null argument does not always
    // mean that the active window changed.
    void activation_changed(QMdiSubWindow* now);
    void watch_zoom(WindowId window, QMdiSubWindow* sub);
    QWidget* control(WindowId control) const;
    int32_t control_id(WindowId control) const;
    // Tells the control's window; lparam 0 stands for the control itself.
    Param notify_control(WindowId control, int32_t message, Param wparam, Param lparam = 0);

private:
    // For a document window, outer is the sub-window around the view; for a palette both name the
    // same widget. move_window and set_minimum_size compare the two to tell the kinds apart.
    struct Open
    {
        QPointer<WindowView> view;
        QPointer<QWidget> outer;
    };
    // The widget pointer turns null if Qt deletes the widget, but the entry stays in the map by
    // itself, so destroy_window calls forget_controls_of for the window that closes.
    struct Control
    {
        QPointer<QWidget> widget;
        WindowId parent = no_window;
        ControlSpec spec;
        std::optional<Rect> clip;
    };
    void forget_controls_of(WindowId parent);
    void apply_clip(const Control& control);
    QMenu* build_menu(const MenuViewMenu& menu, const MenuView& all, const QString& title);

    // Must stay the first data member: members are built in order and destroyed in reverse, and
    // the timers and widgets below need a living application.
    std::unique_ptr<QApplication> app_; // null when the program made its own
    QTimer wait_timer_;
    std::unique_ptr<FrameWindow> frame_;
    // The filter only stores the reference here, so it does not matter that the desktop is still
    // being built.
    LoopFilter filter_{*this};
    EventSink* sink_ = nullptr;
    std::map<WindowId, Open> windows_;
    std::map<WindowId, Control> controls_;
    // The window last reported to the sink as active, which is what active_window() answers; it
    // can differ from the area's own view for a moment.
    WindowId active_ = no_window;
    // With no_window, or an id whose window has closed, outer() gives null and restack does
    // nothing.
    WindowId behind_ = no_window;
    // Also the context object of the application signals connected in the constructor: destroying
    // it is what cuts them off.
    QTimer idle_timer_;
    QTimer tick_timer_;
    TimerProc tick_proc_ = nullptr;
    // Guarded pointers, so an entry whose action or menu Qt has deleted reads as null instead of
    // dangling.
    std::vector<QPointer<QAction>> menu_actions_;
    std::vector<QPointer<QMenu>> menus_;
    std::vector<QPointer<QAction>> shortcuts_;
    bool closable_ = true;
};

QtDesktop* qt_desktop();
QString to_qt(std::string_view cp1252);
std::string from_qt(const QString& text);
QColor colour_of(int64_t bgr);
// A key of the keyboard as the shell wants it.
KeyPress key_press(const class QKeyEvent& event);
uint16_t modifier_word_of(Qt::KeyboardModifiers held);
int qt_key_of(uint16_t virtual_key);

} // namespace velto::host
