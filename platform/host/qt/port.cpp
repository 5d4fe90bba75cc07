/*
 * Keeps the current port, meaning a window and the drawing state that goes with it, and a table of
 * such states keyed by window number. Lookups by window or device context end in dc_by_id, which
 * returns attached canvases directly and checks desktop windows against the desktop again. Saving,
 * switching and restoring a port work on ids, so a window that closes in between leads to a state
 * without a canvas instead of a stale pointer.
 */
#include "platform/host/qt/port.h"

#include "platform/host/qt/qt_desktop.h"
#include "platform/host/qt/screen_dialogs.h"
#include "platform/host/qt/windows.h"

#include <QGuiApplication>
#include <QScreen>
#include <unordered_map>

namespace velto::host {

namespace {

// The current pointer refers either to an entry of the map or to the canvasless state, so it is
// not null. Adding entries to an unordered_map does not move the existing ones; only erasing an
// entry makes its pointer invalid.
struct PortTable
{
    std::unordered_map<uint32_t, Dc> dcs;
    Dc nowhere;
    WindowId window = no_window;
    Dc* dc = &nowhere;
};

PortTable& ports()
{
    static PortTable t;
    return t;
}

// The window is recorded even when it has no drawing state; drawing then goes nowhere.
void make_port(WindowId window, Dc* dc)
{
    ports().window = window;
    ports().dc = dc ? dc : &ports().nowhere;
}

QPoint screen_origin_of(WindowId window)
{
    WindowView* view = qt_desktop() ? qt_desktop()->view(window) : nullptr;
    return view ? view->mapToGlobal(QPoint()) : QPoint();
}

void forget(uint32_t key)
{
    auto found = ports().dcs.find(key);
    if (found == ports().dcs.end())
        return;
    // The port must leave this entry before it is erased, or port_dc would return a destroyed
    // object.
    if (ports().dc == &found->second)
        make_port(no_window, nullptr);
    ports().dcs.erase(found);
}

// A window of the desktop gets its drawing state on first use, checked against
// the desktop every time, so that a closed window is never drawn into.
Dc* desktop_dc(uint32_t key)
{
    Canvas* shown = find_canvas(WindowId{key});
    if (!shown) {
        forget(key);
        return nullptr;
    }
    Dc& dc = ports().dcs[key];
    // A new entry, or a window number now shown by another canvas, starts from a fresh state with
    // no saved ones. Otherwise the pen, clip and origin of the earlier canvas would carry over.
    if (dc.canvas != shown) {
        dc = Dc{};
        dc.canvas = shown;
        dc.from_desktop = true;
        // Captures the number, not the view, so the position is looked up at each call and a
        // vanished view gives (0, 0).
        dc.screen_origin = [window = WindowId{key}] { return screen_origin_of(window); };
        dc.state.back = from_qcolor(shown->background);
    }
    return &dc;
}

Dc* dc_by_id(DeviceContext id)
{
    auto key = static_cast<uint32_t>(id);
    auto found = ports().dcs.find(key);
    // Attached canvases, such as printer pages, are not known to the desktop and must not go
    // through its check, which would forget them.
    if (found != ports().dcs.end() && !found->second.from_desktop)
        return &found->second;
    return key ? desktop_dc(key) : nullptr;
}

DeviceContext id_of(const Dc* dc)
{
    // The canvasless state has no number of its own and becomes no_dc.
    return dc && dc->canvas ? DeviceContext{static_cast<uint32_t>(dc->canvas->window)} : no_dc;
}

void push_state(Dc& dc)
{
    dc.saved.push_back(dc.state);
    count(DrawCounter::saved_states, 1);
}

void pop_state(Dc& dc)
{
    // With nothing saved, the state and the counter both stay as they are.
    if (dc.saved.empty())
        return;
    dc.state = dc.saved.back();
    dc.saved.pop_back();
    count(DrawCounter::saved_states, -1);
}

} // namespace

void attach_canvas(Canvas& canvas, ScreenOrigin screen_origin)
{
    Dc& dc = ports().dcs[static_cast<uint32_t>(canvas.window)];
    // Only the address is kept, so the canvas must stay in place until detach_canvas.
    dc.canvas = &canvas;
    dc.screen_origin = std::move(screen_origin);
    dc.state.back = from_qcolor(canvas.background);
}

void detach_canvas(WindowId window)
{
    if (ports().window == window)
        make_port(no_window, nullptr);
    ports().dcs.erase(static_cast<uint32_t>(window));
}

Dc& port_dc()
{
    return *ports().dc;
}

Dc* dc_of(WindowId window)
{
    return dc_by_id(DeviceContext{static_cast<uint32_t>(window)});
}

Dc* find_dc(DeviceContext dc)
{
    // no_dc means the current port, so that case does not give null.
    return dc == no_dc ? &port_dc() : dc_by_id(dc);
}

QPoint port_dots_per_inch()
{
    const Dc& dc = port_dc();
    return dc.canvas ? dc.canvas->dots_per_inch : QPoint(96, 96);
}

bool port_is_screen()
{
    return port_dots_per_inch().y() < 150;
}

const PenObject& current_pen(const DcState& state)
{
    // The fallback also covers a handle that was deleted or names another kind of object, not just
    // no_object.
    const PenObject* pen = find<PenObject>(state.pen);
    return pen ? *pen : *find<PenObject>(stock_black_pen());
}

const BrushObject& current_brush(const DcState& state)
{
    const BrushObject* brush = find<BrushObject>(state.brush);
    return brush ? *brush : *find<BrushObject>(stock_white_brush());
}

const FontObject& current_font(const DcState& state)
{
    const FontObject* font = find<FontObject>(state.font);
    return font ? *font : *find<FontObject>(stock_font());
}

// Every program that draws links this file, so the screen's own dialogs and cursors come with it.
Q_COREAPP_STARTUP_FUNCTION(register_screen_services)

} // namespace velto::host

namespace velto {

using namespace velto::host;

void OSSetWindowPort(WindowId window, PortRecord* record)
{
    Dc* dc = dc_of(window);
    if (!record) {
        // Read before the switch, because port_dc refers to the new window afterwards. This form
        // carries the origin over and leaves nothing to release.
        QPoint origin = port_dc().state.origin;
        make_port(window, dc);
        port_dc().state.origin = origin;
        return;
    }
    OSSavePort(record);
    // Asking for the window that is already the port, or for one without a drawing state, changes
    // nothing and is noted as not acquired.
    record->acquired = window != ports().window && dc;
    if (record->acquired) {
        make_port(window, dc);
        count(DrawCounter::device_contexts, 1);
        // Pushed after the switch, so changes made until the release are undone in the window's
        // own state.
        push_state(*dc);
    }
}

void OSReleaseWindowPort(PortRecord* record)
{
    if (record->acquired) {
        // Must run before the port is restored, since it pops the state of whatever port is
        // current. The acquired window therefore has to be the port again at this point.
        pop_state(port_dc());
        count(DrawCounter::device_contexts, -1);
    }
    OSRestorePort(record);
}

void OSSavePort(PortRecord* record)
{
    record->window = ports().window;
    // An id instead of a pointer: if the window is gone by the time of the restore, the lookup
    // gives null and the port draws nowhere.
    record->dc = id_of(ports().dc);
}

void OSRestorePort(const PortRecord* record)
{
    make_port(record->window, dc_by_id(record->dc));
}

void OSSetPort(WindowId window, DeviceContext dc)
{
    make_port(window, dc == no_dc ? dc_of(window) : dc_by_id(dc));
}

int32_t OSSavePortAndDC(PortRecord* record)
{
    OSSavePort(record);
    push_state(port_dc());
    // The depth of the saved stack with the new entry counted, so the first save returns 1.
    return static_cast<int32_t>(port_dc().saved.size());
}

WindowId current_port_window()
{
    return ports().window;
}

WindowId switch_port(WindowId window)
{
    WindowId previous = ports().window;
    OSSetPort(window, no_dc);
    return previous;
}

void OSGetPortOrigin(velto::Point* point)
{
    QPoint origin = port_dc().state.origin;
    *point = {origin.x(), origin.y()};
}

void OSGetMouse(velto::Point* point)
{
    Desktop* shown = desktop();
    host::Point at = shown ? shown->cursor_position(ports().window) : host::Point{};
    // Turns a position in the window into the port's logical coordinates: with origin (0, 40), a
    // cursor at (10, 5) is reported as (10, 45).
    QPoint origin = port_dc().state.origin;
    *point = {at.x + origin.x(), at.y + origin.y()};
}

void OSGetScreenRect(velto::Rect* rect)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    // The fixed size stands in when no screen is present.
    QSize size = screen ? screen->size() : QSize(1366, 768);
    *rect = {0, 0, size.width(), size.height()};
}

} // namespace velto
