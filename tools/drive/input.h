#pragma once
// A person's keys and clicks, handed to the window system's side of Qt so that
// they take the path real input takes: shortcuts, the program's event filter,
// the widget under the pointer or with the keyboard.

#include <QPoint>
#include <Qt>
#include <cstdint>
#include <string>
#include <string_view>

class QWidget;
class QWindow;

namespace velto::drive {

class Input
{
public:
    // At a point of the widget; the press and the release go to the window it is in.
    void click(QWidget* widget, QPoint at);
    // Two clicks at once, as a person's double click.
    void double_click(QWidget* widget, QPoint at);
    void drag(QWidget* widget, QPoint from, QPoint to);
    // "Tab", "Ctrl+D", "Shift+Tab", "F5", "a": false for a name no key has.
    bool key(std::string_view name);
    void type(std::string_view cp1252);
    bool hold(std::string_view modifier);
    void release();

private:
    void send_key(int key, Qt::KeyboardModifiers modifiers, const QString& text);
    void mouse(QWidget* widget, QPoint at, Qt::MouseButtons buttons, Qt::MouseButton button, int type);
    Qt::KeyboardModifiers held_ = Qt::NoModifier;
    ulong time_ = 1000;
};

// The window keys go to: an open menu, a dialog, else the one with the focus.
QWindow* key_window();
// The program's clock moves on, as while a person waits.
void pass_time(uint64_t milliseconds);

} // namespace velto::drive
