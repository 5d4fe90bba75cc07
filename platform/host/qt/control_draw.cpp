/*
 * Draws what the framework paints itself on and around controls: edit fields, the size box, the
 * outline around a button and the face of a picture button. The edit field and size box are drawn
 * into whatever port is current, while the two button functions set a port, draw and release it
 * again. Drawing and clicking in an edit field share one measuring function and one left margin,
 * so a click finds the character that was drawn there.
 */
#include "platform/host/control_draw.h"

#include "platform/graphics/edit_field.h"
#include "platform/host/bitmaps.h"
#include "platform/host/clipboard.h"
#include "platform/host/controls.h"
#include "platform/host/draw.h"
#include "platform/host/qt/qt_desktop.h"
#include "platform/host/text_draw.h"

#include <algorithm>

namespace velto {
namespace {

constexpr int32_t outline_gap = 4;
constexpr int16_t outline_width = 3;

// One diagonal ridge of the size box: a grey line with a white one above it.
void draw_ridge(int32_t right, int32_t bottom, int32_t length)
{
    // With right and bottom at 99 and length 4, the grey pixels climb from (95, 98) to (98, 95),
    // each with a white one to its right.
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
    // A number that loads no bitmap draws nothing. A loaded object belongs to this function, which
    // deletes it after drawing.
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

constexpr Color selection_back = rgb(0, 0, 128);
constexpr int32_t text_inset = 1; // the control's left margin

int32_t measure(std::string_view text)
{
    return OSMeasureText(text, nullptr);
}

void put_clipboard_text(const std::string& text)
{
    // Empty text leaves the clipboard as it was, instead of emptying it.
    if (!text.empty())
        (void)OSPutClipboard(Tag("TEXT"), text.data(), static_cast<int32_t>(text.size()),
                             clipboard_empty_first);
}

void pen_to(int32_t x, int32_t y)
{
    // OSMovePen moves by a distance, so the position is read first: from (5, 5) to (20, 8) it
    // moves by (15, 3).
    Point at;
    OSGetPen(&at);
    OSMovePen(x - at.x, y - at.y);
}

// The part of one line that lies in the selection, drawn light on dark.
void draw_selected(std::string_view line, int32_t line_start, int32_t from, int32_t to, Point at,
                   int32_t height)
{
    // The selection counts from the start of the whole text, so it is brought into this line and
    // cut to it. For a line of 8 starting at 10, a selection from 4 to 13 gives first 0 and last
    // 3. A line outside the selection gives two equal ends and is left alone.
    int32_t first = std::clamp(from - line_start, 0, static_cast<int32_t>(line.size()));
    int32_t last = std::clamp(to - line_start, 0, static_cast<int32_t>(line.size()));
    if (first >= last)
        return;
    // The highlight starts where the unselected text before it ends, measured the same way as it
    // was drawn.
    int32_t left = at.x + measure(line.substr(0, static_cast<size_t>(first)));
    std::string_view piece = line.substr(static_cast<size_t>(first), static_cast<size_t>(last - first));
    OSFillRectColor(Rect{left, at.y, left + measure(piece), at.y + height}, &selection_back);
    Color previous;
    OSGetTextColor(&previous);
    OSSetTextColor(&white);
    pen_to(left, at.y);
    (void)OSDrawString(piece, text_top);
    OSSetTextColor(&previous);
}

} // namespace

void draw_edit_field(const EditField& field, const Rect& rect, bool active)
{
    OSFillRectColor(rect, &white);
    FontMetrics metrics;
    (void)OSGetFontMetrics(&metrics);
    // At least 1, so that y moves on with each line even if the metrics are zero.
    int32_t height = std::max(metrics.ascent + metrics.descent, 1);
    // The lines below are views into this string, so it has to live until the loop ends.
    std::string shown = field.shown();
    int32_t y = rect.top;
    // The margin is taken off on both sides before the text is broken into lines.
    for (const EditLine& line : field.lines(rect.width() - 2 * text_inset, measure)) {
        std::string_view text =
            std::string_view(shown).substr(static_cast<size_t>(line.start), static_cast<size_t>(line.length));
        Point at{rect.left + text_inset, y};
        pen_to(at.x, at.y);
        (void)OSDrawString(text, text_top);
        // Drawn over the plain text of the line, so it has to come after it.
        draw_selected(text, line.start, field.selection_start(), field.selection_end(), at, height);
        // The end of the line counts too: a caret behind its last character is still shown.
        bool caret_here = field.caret() >= line.start && field.caret() <= line.start + line.length;
        // The caret and a highlight exclude each other: it appears only in an active field whose
        // selection is empty.
        if (active && field.selection_start() == field.selection_end() && caret_here) {
            int32_t x = at.x + measure(text.substr(0, static_cast<size_t>(field.caret() - line.start)));
            OSFillRectColor(Rect{x, y, x + 1, y + height}, &black);
        }
        y += height;
    }
}

void click_edit_field(EditField& field, int32_t x, bool shift)
{
    // The field measures from the start of its text, so the margin is taken off x first.
    field.click(x - text_inset, shift, measure);
}

void cut_edit_field(EditField& field)
{
    put_clipboard_text(field.cut());
}

void copy_edit_field(const EditField& field)
{
    put_clipboard_text(field.copy());
}

void OSDrawGrowBox(WindowId window)
{
    // Without a window, the box goes into the window of the current port.
    if (window == no_window)
        window = current_port_window();
    host::QtDesktop* desktop = host::qt_desktop();
    host::WindowView* view = desktop ? desktop->view(window) : nullptr;
    if (!view)
        return;
    Point origin;
    OSGetPortOrigin(&origin);
    // The port's origin is added so that the corner comes out right in drawing coordinates: a view
    // 200 wide with an origin of 30 has its right edge at 230.
    int32_t right = view->width() + origin.x;
    int32_t bottom = view->height() + origin.y;
    const Color face = rgb(192, 192, 192);
    OSFillRectColor(Rect{right - grow_box_size, bottom - grow_box_size, right, bottom}, &face);
    // One pixel is kept back on the right because each ridge puts its white pixel at x + 1; the
    // last one then fills the box's last column.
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
    // The frame lies outside the button, so it is drawn in the parent's port, where control_rect's
    // coordinates apply as well.
    OSSetWindowPort(parent, &port);
    PushedPenState pen;
    PenSpec spec{outline_width, 0, 0, black};
    OSPushPenState(&pen, pen_from_solid_black | pen_use_width, &spec);
    // A button at (10, 10) to (70, 30) gets a frame rectangle of (6, 6) to (74, 34).
    OSFrameRect(
        Rect{at.left - outline_gap, at.top - outline_gap, at.right + outline_gap, at.bottom + outline_gap});
    // Undone in reverse order: the pen state was pushed in the parent's port, so it is popped
    // before that port is released.
    OSPopPenState(&pen);
    OSReleaseWindowPort(&port);
}

int32_t OSDrawPictureButton(WindowId /*window*/, const void* draw_item, int32_t kind, Param a, Param b)
{
    // The pointer arrives untyped and must be a host::DrawItem, such as PictureButton's paint
    // event sends; other actions than these two draw nothing.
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
    // Shaded last, over the finished picture, so one step serves all the kinds.
    if (item.state & host::item_disabled)
        OSShadeRect(rect);
    OSReleaseWindowPort(&port);
    return 0;
}

} // namespace velto
