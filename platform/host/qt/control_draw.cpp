#include "platform/host/control_draw.h"

#include "platform/host/bitmaps.h"
#include "platform/host/controls.h"
#include "platform/host/draw.h"
#include "platform/host/qt/qt_desktop.h"

namespace velto {
namespace {

constexpr int32_t outline_gap = 4;
constexpr int16_t outline_width = 3;

// One diagonal ridge of the size box: a grey line with a white one above it.
void draw_ridge(int32_t right, int32_t bottom, int32_t length)
{
    const Color grey = rgb(128, 128, 128);
    for (int32_t step = 0; step < length; ++step) {
        int32_t x = right - length + step;
        int32_t y = bottom - 1 - step;
        OSFillRectColor(Rect{x, y, x + 1, y + 1}, &grey);
        OSFillRectColor(Rect{x + 1, y, x + 2, y + 1}, &white);
    }
}

void draw_bitmap(int32_t number, const Rect& rect)
{
    DrawObject bitmap = OSLoadBitmap(number, nullptr);
    if (bitmap == no_object)
        return;
    (void)OSDrawBitmap(bitmap, rect, nullptr, 0);
    OSDeleteObject(bitmap);
}

void draw_icon(int32_t number, const Rect& rect)
{
    DrawObject icon = OSLoadIcon(number, nullptr);
    if (icon == no_object)
        return;
    OSDrawIcon(icon, rect);
    OSDeleteObject(icon);
}

} // namespace

void OSDrawGrowBox(WindowId window)
{
    if (window == no_window)
        window = current_port_window();
    host::QtDesktop* desktop = host::qt_desktop();
    host::WindowView* view = desktop ? desktop->view(window) : nullptr;
    if (!view)
        return;
    Point origin;
    OSGetPortOrigin(&origin);
    int32_t right = view->width() + origin.x;
    int32_t bottom = view->height() + origin.y;
    const Color face = rgb(192, 192, 192);
    OSFillRectColor(Rect{right - grow_box_size, bottom - grow_box_size, right, bottom}, &face);
    for (int32_t length : {12, 8, 4})
        draw_ridge(right - 1, bottom - 1, length);
}

void OSOutlineButton(WindowId button)
{
    host::QtDesktop* desktop = host::qt_desktop();
    QWidget* widget = desktop ? desktop->control(button) : nullptr;
    WindowId parent = widget ? desktop->window_of(widget->parentWidget()) : no_window;
    if (parent == no_window)
        return;
    host::Rect at = desktop->control_rect(button);
    PortRecord port;
    OSSetWindowPort(parent, &port);
    PushedPenState pen;
    PenSpec spec{outline_width, 0, 0, black};
    OSPushPenState(&pen, pen_from_solid_black | pen_use_width, &spec);
    OSFrameRect(
        Rect{at.left - outline_gap, at.top - outline_gap, at.right + outline_gap, at.bottom + outline_gap});
    OSPopPenState(&pen);
    OSReleaseWindowPort(&port);
}

int32_t OSDrawPictureButton(WindowId /*window*/, const void* draw_item, int32_t kind, Param a, Param b)
{
    const auto& item = *static_cast<const host::DrawItem*>(draw_item);
    if (item.action != host::draw_entire && item.action != host::draw_select)
        return 0;
    Rect rect{item.rect.left, item.rect.top, item.rect.right, item.rect.bottom};
    PortRecord port;
    OSSetWindowPort(item.control, &port);
    if (kind == picture_bitmaps)
        draw_bitmap(static_cast<int32_t>(item.action == host::draw_select ? b + 1 : a), rect);
    else if (kind == picture_one_bitmap)
        draw_bitmap(static_cast<int32_t>(b), rect);
    else if (kind == picture_icon)
        draw_icon(static_cast<int32_t>(b), rect);
    if (item.state & host::item_disabled)
        OSShadeRect(rect);
    OSReleaseWindowPort(&port);
    return 0;
}

} // namespace velto
