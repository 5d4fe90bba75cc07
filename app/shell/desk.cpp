/*
 * Keeps one window at the back of the desktop and paints up to three lines about the open company
 * in it. The window id lives in a single static that the functions here share, with no_window
 * meaning that the desk is closed. Opening registers redraw_desk as the refresh hook, so a change
 * elsewhere invalidates the window and the new lines are read at the next paint.
 */
#include "app/shell/desk.h"

#include "app/shell/menus.h"
#include "platform/host/desktop.h"
#include "platform/host/draw.h"
#include "platform/host/stacking.h"
#include "platform/host/text_draw.h"

namespace velto {

namespace {

constexpr Tag desk_tag("MBAS");
constexpr int32_t margin = 16;
constexpr int32_t line_gap = 24;

WindowId& desk()
{
    static WindowId window = no_window;
    return window;
}

void draw_line(int32_t x, int32_t y, std::string_view text)
{
    Point pen;
    OSGetPen(&pen);
    // The pen moves by a distance, not to a place: from (100, 10) to (16, 40) it is moved by (-84,
    // 30).
    OSMovePen(x - pen.x, y - pen.y);
    (void)OSDrawString(text, text_top);
}

void paint(Param p1)
{
    if (const auto* info = pointer_of<const PaintInfo>(p1))
        OSEraseRect(Rect{info->area.left, info->area.top, info->area.right, info->area.bottom});
    int32_t y = margin;
    // With a company line the three lines start at 16, 40 and 64; without one the other two move
    // up to 16 and 40, leaving no gap.
    if (std::string firm = desk_company_line(); !firm.empty()) {
        draw_line(margin, y, firm);
        y += line_gap;
    }
    draw_line(margin, y, desk_archive_line());
    draw_line(margin, y + line_gap, desk_year_line());
}

int32_t desk_handler(WindowId, const WindowInfo&, int32_t event, Param p1, Param)
{
    switch (event) {
    case window_event_paint:
        paint(p1);
        return 1;
    case window_event_close:
        return 1; // the desk closes with the program only
    default:
        return 0;
    }
}

void redraw_desk()
{
    if (desk() != no_window)
        (void)OSInvalidateRect(desk(), nullptr, invalidate | invalidate_erase);
}

void read_place(host::Rect* rect)
{
    // Callers check first that the desk is open, which also means that a desktop existed when it
    // was opened.
    if (rect)
        *rect = host::desktop()->window_rect(desk());
}

} // namespace

void open_desk_window()
{
    // A second call while the desk is open changes nothing.
    if (desk() != no_window || !host::desktop())
        return;
    desk() = OSCreateWindow(host::Rect{0, 0, 760, 90}, "Velto", attr_visible, desk_tag, desk_handler, 0, 0,
                            no_window);
    // Under every card and preview, whichever the frame brings forward.
    host::keep_behind(desk());
    set_desk_refresh(redraw_desk);
}

void close_desk_window()
{
    // The hook is removed before the window, so no refresh is aimed at a window being disposed of.
    set_desk_refresh(nullptr);
    if (desk() != no_window)
        OSDisposeWindow(desk());
    desk() = no_window;
}

WindowId desk_window()
{
    return desk();
}

WindowId hide_desk_window(host::Rect* rect)
{
    if (desk() == no_window)
        return no_window;
    // Read before the desk is hidden, since hiding may change which window is active.
    WindowId active = OSGetActiveWindow();
    read_place(rect);
    (void)SHShowWindow(desk(), false);
    return active;
}

WindowId show_desk_window(host::Rect* rect)
{
    if (desk() == no_window)
        return no_window;
    // Read before the selection below makes the desk the active window.
    WindowId active = OSGetActiveWindow();
    (void)SHShowWindow(desk(), true);
    SHSelectWindow(desk());
    read_place(rect);
    return active;
}

} // namespace velto
