#include "platform/core/text.h"
#include "platform/host/qt/qt_desktop.h"

#include <QKeyEvent>
#include <QMenuBar>
#include <QMouseEvent>
#include <QWheelEvent>

namespace velto::host {
namespace {

struct KeyPair
{
    int qt;
    uint16_t virtual_key;
};

// Keys whose virtual-key numbers are not their characters.
constexpr KeyPair named_keys[] = {
    {Qt::Key_Backspace, 8}, {Qt::Key_Tab, 9},     {Qt::Key_Backtab, 9}, {Qt::Key_Return, 13},
    {Qt::Key_Enter, 13},    {Qt::Key_Escape, 27}, {Qt::Key_Space, 32},  {Qt::Key_PageUp, 33},
    {Qt::Key_PageDown, 34}, {Qt::Key_End, 35},    {Qt::Key_Home, 36},   {Qt::Key_Left, 37},
    {Qt::Key_Up, 38},       {Qt::Key_Right, 39},  {Qt::Key_Down, 40},   {Qt::Key_Insert, 45},
    {Qt::Key_Delete, 46},
};

uint16_t virtual_key_of(int key)
{
    if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9))
        return static_cast<uint16_t>(key);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return static_cast<uint16_t>(112 + key - Qt::Key_F1);
    for (const KeyPair& pair : named_keys)
        if (pair.qt == key)
            return pair.virtual_key;
    return 0;
}

// The character a key gives with no Ctrl: Enter, Tab, Backspace and Escape give their control codes.
char typed_character(const QKeyEvent& event)
{
    switch (event.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return '\r';
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return '\t';
    case Qt::Key_Backspace:
        return '\b';
    case Qt::Key_Escape:
        return 27;
    default:
        break;
    }
    QString text = event.text();
    if (text.size() != 1 || text[0].unicode() < 0x20 || text[0].unicode() == 0x7F)
        return 0;
    int byte = unicode_to_cp1252(text[0].unicode());
    return byte < 0 ? 0 : static_cast<char>(byte);
}

// The character with only Shift applied, as Ctrl combinations need it.
char plain_character(const QKeyEvent& event)
{
    int key = event.key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Tab || key == Qt::Key_Escape ||
        key == Qt::Key_Backspace)
        return typed_character(event);
    if (key < 0x21 || key > 0xFF)
        return 0;
    int byte = unicode_to_cp1252(static_cast<char32_t>(key));
    return byte < 0 ? 0 : static_cast<char>(byte);
}

bool is_modifier_key(int key)
{
    return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_AltGr ||
           key == Qt::Key_Meta || key == Qt::Key_CapsLock || key == Qt::Key_NumLock ||
           key == Qt::Key_Super_L || key == Qt::Key_Super_R;
}

bool inside(const QObject* target, const QWidget* container)
{
    for (auto* widget = qobject_cast<const QWidget*>(target); widget; widget = widget->parentWidget())
        if (widget == container)
            return true;
    return false;
}

} // namespace

// The left Alt key also counts as the right one: many keyboards here have no AltGr
// that reaches the program, and Alt+W, Alt+digits and Alt+arrows must still work.
uint16_t modifier_word_of(Qt::KeyboardModifiers held)
{
    uint16_t word = 0;
    if (held & Qt::ShiftModifier)
        word |= mod_shift;
    if (held & Qt::ControlModifier)
        word |= mod_ctrl;
    if (held & Qt::AltModifier)
        word |= mod_alt | mod_alt_graph;
    if (held & Qt::GroupSwitchModifier)
        word |= mod_alt_graph;
    return word;
}

KeyPress key_press(const QKeyEvent& event)
{
    KeyPress key;
    key.virtual_key = virtual_key_of(event.key());
    key.held = modifier_word_of(event.modifiers());
    key.text = typed_character(event);
    key.plain = plain_character(event);
    key.keypad = (event.modifiers() & Qt::KeypadModifier) != 0;
    return key;
}

int qt_key_of(uint16_t virtual_key)
{
    if (virtual_key >= 'a' && virtual_key <= 'z')
        virtual_key = static_cast<uint16_t>(virtual_key - 'a' + 'A');
    if ((virtual_key >= 'A' && virtual_key <= 'Z') || (virtual_key >= '0' && virtual_key <= '9'))
        return virtual_key;
    if (virtual_key >= 112 && virtual_key < 136)
        return Qt::Key_F1 + (virtual_key - 112);
    for (const KeyPair& pair : named_keys)
        if (pair.virtual_key == virtual_key)
            return pair.qt;
    return 0;
}

bool LoopFilter::eventFilter(QObject* target, QEvent* event)
{
    EventSink* sink = desktop_.sink();
    if (!sink || !desktop_.frame())
        return false;
    if (event->spontaneous() || event->type() == QEvent::Timer)
        sink->on_message(in_modal_dialog());
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::NonClientAreaMouseButtonPress:
        return guard_click(target, event);
    case QEvent::KeyPress:
        return route_key(target, event);
    case QEvent::ZOrderChange:
        desktop_.restack(target);
        return false;
    case QEvent::Wheel:
        if (!inside(target, desktop_.frame()))
            return false;
        sink->on_wheel(static_cast<QWheelEvent*>(event)->angleDelta().y());
        return true;
    default:
        return false;
    }
}

// A widget of the frame's window or of one of the program's palettes (a
// dropped list), not of a dialog the frame owns.
bool LoopFilter::in_program_window(const QObject* target) const
{
    auto* widget = qobject_cast<const QWidget*>(target);
    const QWidget* top = widget ? widget->window() : nullptr;
    return top && (top == desktop_.frame() || desktop_.window_of(top) != no_window);
}

// The shell may swallow a click (one outside the active modal window). It is
// caught where it enters the program, before the click can move the activation.
bool LoopFilter::guard_click(QObject* /*target*/, QEvent* event)
{
    QWidget* hit = QApplication::widgetAt(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
    WindowId window = no_window;
    for (QWidget* widget = hit; widget && window == no_window; widget = widget->parentWidget())
        window = desktop_.window_of(widget);
    return desktop_.sink()->on_click(inside(hit, desktop_.frame()), window);
}

// Every key of the frame goes to the active document window, whatever holds the
// focus; a message box's or a file dialog's keys stay theirs.
bool LoopFilter::route_key(QObject* target, QEvent* event)
{
    auto* key = static_cast<QKeyEvent*>(event);
    if (!in_program_window(target) || qobject_cast<QMenu*>(target) || is_modifier_key(key->key()))
        return false;
    if (qobject_cast<QMenuBar*>(target) || desktop_.frame()->menuBar()->activeAction())
        return false;
    desktop_.sink()->on_key(key_press(*key));
    return true;
}

} // namespace velto::host
