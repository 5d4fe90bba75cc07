/*
 * Turns key names, text and widget positions into window-system events and hands them to Qt. Key
 * strokes go through send_key, which asks key_window for the target; pointer events go through
 * mouse, which maps a widget's point into its top window. Two times move separately: time_ stamps
 * the mouse events, while clock_lead pushes forward the clock the program reads. Modifiers taken
 * by hold stay in held_ and go with later keys and clicks until release.
 */
#include "tools/drive/input.h"

#include "platform/core/text.h"
#include "platform/shell/clock.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <QtTest/qtestkeyboard.h>
#include <QtTest/qtestmouse.h>
#include <array>
#include <atomic>
#include <cctype>
#include <chrono>
#include <utility>

namespace velto::drive {
namespace {

// The program tells a double click by its own clock, which runs ahead of the real one by the time
// the driver lets pass between clicks.
std::atomic<uint64_t> clock_lead{0};

uint64_t program_milliseconds()
{
    using namespace std::chrono;
    auto now = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    return static_cast<uint64_t>(now) + clock_lead.load();
}

void let_time_pass(uint64_t milliseconds)
{
    // The static makes the clock go in once, on the first call; later calls just add to the lead.
    static const bool installed = (set_millisecond_clock(&program_milliseconds), true);
    (void)installed;
    clock_lead += milliseconds;
}

struct NamedKey
{
    std::string_view name;
    int key;
    char text; // what the key types, 0 nothing
};

constexpr std::array named_keys = {
    NamedKey{"Tab", Qt::Key_Tab, '\t'},
    NamedKey{"Return", Qt::Key_Return, '\r'},
    NamedKey{"Enter", Qt::Key_Enter, '\r'},
    NamedKey{"Escape", Qt::Key_Escape, 27},
    NamedKey{"Backspace", Qt::Key_Backspace, '\b'},
    NamedKey{"Delete", Qt::Key_Delete, 127},
    NamedKey{"Home", Qt::Key_Home, 0},
    NamedKey{"End", Qt::Key_End, 0},
    NamedKey{"Left", Qt::Key_Left, 0},
    NamedKey{"Right", Qt::Key_Right, 0},
    NamedKey{"Up", Qt::Key_Up, 0},
    NamedKey{"Down", Qt::Key_Down, 0},
    NamedKey{"PageUp", Qt::Key_PageUp, 0},
    NamedKey{"PageDown", Qt::Key_PageDown, 0},
    NamedKey{"Insert", Qt::Key_Insert, 0},
    NamedKey{"Space", Qt::Key_Space, ' '},
};

struct Modifier
{
    std::string_view name;
    Qt::KeyboardModifier modifier;
    int key;
};

constexpr std::array modifiers = {
    Modifier{"Shift", Qt::ShiftModifier, Qt::Key_Shift},
    Modifier{"Ctrl", Qt::ControlModifier, Qt::Key_Control},
    Modifier{"Alt", Qt::AltModifier, Qt::Key_Alt},
    Modifier{"AltGr", Qt::GroupSwitchModifier, Qt::Key_AltGr},
    Modifier{"Keypad", Qt::KeypadModifier, 0}, // a key of the numeric keypad: nothing to hold
};

const Modifier* find_modifier(std::string_view name)
{
    for (const Modifier& m : modifiers)
        if (m.name == name)
            return &m;
    return nullptr;
}

// The key of a character as a keyboard gives it: letters by their capital.
int key_of_character(QChar c)
{
    // 'a' (97) gives 65, which is Qt::Key_A; digits and punctuation have no capital and keep their
    // own code.
    return c.toUpper().unicode();
}

QPoint in_window(QWidget* widget, QPoint at)
{
    return widget->mapTo(widget->window(), at);
}

} // namespace

// A popup or modal dialog is asked for before the focus window, which may still be the one beneath
// it. Null when there is no window at all, so callers must test the result.
QWindow* key_window()
{
    if (QWidget* popup = QApplication::activePopupWidget())
        return popup->windowHandle();
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal->windowHandle();
    if (QWindow* focus = QGuiApplication::focusWindow())
        return focus;
    QWidget* active = QApplication::activeWindow();
    return active ? active->windowHandle() : nullptr;
}

void Input::send_key(int key, Qt::KeyboardModifiers held, const QString& text)
{
    QWindow* window = key_window();
    if (!window)
        return;
    qt_handleKeyEvent(window, QEvent::KeyPress, key, held, text);
    // The press may have closed or opened a window, as Return does in a dialog, so the target is
    // looked up again and the release goes to the one now in front.
    if (QWindow* still = key_window())
        qt_handleKeyEvent(still, QEvent::KeyRelease, key, held, text);
}

bool Input::key(std::string_view name)
{
    Qt::KeyboardModifiers held = held_;
    // Each turn strips one modifier. A plus at the very end is the key itself: "Ctrl++" leaves "+"
    // after Ctrl is taken off.
    for (size_t plus = name.find('+'); plus != std::string_view::npos && plus + 1 < name.size();
         plus = name.find('+')) {
        const Modifier* modifier = find_modifier(name.substr(0, plus));
        if (!modifier)
            return false;
        held |= modifier->modifier;
        name.remove_prefix(plus + 1);
    }
    int key = 0;
    QString text;
    for (const NamedKey& named : named_keys)
        if (named.name == name) {
            key = named.key;
            if (named.text)
                text = QChar(named.text);
        }
    // Qt reports Tab with Shift as a key of its own, which is what backward focus movement listens
    // for.
    if (key == Qt::Key_Tab && (held & Qt::ShiftModifier))
        key = Qt::Key_Backtab;
    // "F5" gives Key_F1 + 5 - 1, which is Key_F5. A lone "F" is too short for this and is typed as
    // a letter.
    if (!key && name.size() >= 2 && name[0] == 'F' && std::isdigit(static_cast<unsigned char>(name[1])))
        key = Qt::Key_F1 + std::stoi(std::string(name.substr(1))) - 1;
    if (!key) {
        // What is left must be exactly one character, so an unknown name or an empty one is
        // refused before anything is sent.
        QString typed = QString::fromStdString(cp1252_to_utf8(name));
        if (typed.size() != 1)
            return false;
        key = key_of_character(typed[0]);
        text = (held & Qt::ShiftModifier) ? typed.toUpper() : typed;
    }
    // With Ctrl a letter types its control character: D is 68 - 65 + 1 = 4. Other keys type
    // nothing.
    if (held & Qt::ControlModifier)
        text = key >= Qt::Key_A && key <= Qt::Key_Z ? QString(QChar(key - Qt::Key_A + 1)) : QString();
    send_key(key, held, text);
    return true;
}

// Moves the program's clock but not time_, so the mouse events' stamps stay as they were.
void pass_time(uint64_t milliseconds)
{
    let_time_pass(milliseconds);
}

void Input::type(std::string_view cp1252)
{
    // A capital carries Shift for its own stroke without changing held_, as no separate Shift key
    // event is sent.
    for (QChar c : QString::fromStdString(cp1252_to_utf8(cp1252)))
        send_key(key_of_character(c), held_ | (c.isUpper() ? Qt::ShiftModifier : Qt::NoModifier), QString(c));
    // A person stops after typing: what waits for a pause in the keys (a list's search) takes place.
    let_time_pass(1000);
}

bool Input::hold(std::string_view name)
{
    const Modifier* modifier = find_modifier(name);
    if (!modifier)
        return false;
    // Set before the event, so the modifier's own press already reports it as held. Keypad has no
    // key and changes the state alone.
    held_ |= modifier->modifier;
    if (QWindow* window = key_window(); window && modifier->key)
        qt_handleKeyEvent(window, QEvent::KeyPress, modifier->key, held_);
    return true;
}

void Input::release()
{
    for (const Modifier& modifier : modifiers) {
        if (!(held_ & modifier.modifier))
            continue;
        // Cleared first, so each release reports just what is still down: with Shift and Ctrl
        // held, Shift's release still carries Ctrl, and Ctrl's carries neither.
        held_ &= ~modifier.modifier;
        if (QWindow* window = key_window(); window && modifier.key)
            qt_handleKeyEvent(window, QEvent::KeyRelease, modifier.key, held_);
    }
}

// `buttons` is what is down after the event and `button` the one that changed, so a release passes
// no buttons and the left button. A widget whose top window has no native handle gets nothing.
void Input::mouse(QWidget* widget, QPoint at, Qt::MouseButtons buttons, Qt::MouseButton button, int type)
{
    QWindow* window = widget->window()->windowHandle();
    if (!window)
        return;
    QPoint local = in_window(widget, at);
    QPointF global = window->mapToGlobal(QPointF(local));
    qt_handleMouseEvent(window, QPointF(local), global, buttons, button, static_cast<QEvent::Type>(type),
                        held_, static_cast<int>(time_));
}

// Clicks far apart in time: two of them never make a double click.
void Input::click(QWidget* widget, QPoint at)
{
    time_ += 1000;
    let_time_pass(1000);
    // Each event can run program code that deletes the widget, so the pointer is tested again
    // before the next one.
    QPointer<QWidget> alive(widget);
    // The pointer comes first, and a pixel's move is seen even when it stood there already.
    mouse(widget, at + QPoint(1, 1), Qt::NoButton, Qt::NoButton, QEvent::MouseMove);
    time_ += 20;
    if (alive)
        mouse(widget, at, Qt::NoButton, Qt::NoButton, QEvent::MouseMove);
    time_ += 50;
    if (alive)
        mouse(widget, at, Qt::LeftButton, Qt::LeftButton, QEvent::MouseButtonPress);
    time_ += 50;
    if (alive)
        mouse(widget, at, Qt::NoButton, Qt::LeftButton, QEvent::MouseButtonRelease);
}

void Input::double_click(QWidget* widget, QPoint at)
{
    click(widget, at);
    QPointer<QWidget> alive(widget);
    // The second press is stamped 50 + 100 = 150 ms after the first, and the program's clock is
    // not pushed on between them, so the two can count as one double click.
    time_ += 100;
    if (alive)
        mouse(widget, at, Qt::LeftButton, Qt::LeftButton, QEvent::MouseButtonPress);
    time_ += 50;
    if (alive)
        mouse(widget, at, Qt::NoButton, Qt::LeftButton, QEvent::MouseButtonRelease);
}

void Input::drag(QWidget* widget, QPoint from, QPoint to)
{
    time_ += 1000;
    let_time_pass(1000);
    QPointer<QWidget> alive(widget);
    mouse(widget, from, Qt::NoButton, Qt::NoButton, QEvent::MouseMove);
    time_ += 50;
    mouse(widget, from, Qt::LeftButton, Qt::LeftButton, QEvent::MouseButtonPress);
    for (int step = 1; step <= 4 && alive; ++step) {
        time_ += 20;
        // The left button is down but none changes, which makes the move a drag. From 0 to 100 the
        // steps fall at 25, 50, 75 and 100, so the last lands exactly on `to` before the release.
        mouse(widget, from + (to - from) * step / 4, Qt::LeftButton, Qt::NoButton, QEvent::MouseMove);
    }
    time_ += 20;
    if (alive)
        mouse(widget, to, Qt::NoButton, Qt::LeftButton, QEvent::MouseButtonRelease);
}

} // namespace velto::drive
