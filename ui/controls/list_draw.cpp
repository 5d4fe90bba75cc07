// Drawing a list: the header, the visible rows and the selection.
#include "platform/host/text_draw.h"
#include "platform/shell/controls.h"
#include "ui/controls/frame.h"
#include "ui/controls/list_detail.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace velto {

using namespace list_detail;

namespace {

// Texts stand a little off the list's left edge, and a selected row shows
// light on dark, like the system's own lists.
constexpr int32_t text_inset = 3;
constexpr Color selected_back = rgb(0, 84, 147);
constexpr Color selected_text = white;
constexpr Color rule_grey = rgb(128, 128, 128);

// Clip rectangles are given in window coordinates, whatever origin the caller set.
constexpr int32_t clip_flags =
    within_current_clip | origin_relative | rect_less_current | region_less_current;

void move_pen_to(int32_t x, int32_t y)
{
    // OSMovePen moves by a distance, so the target is turned into a difference from where the pen
    // is.
    Point pen;
    OSGetPen(&pen);
    OSMovePen(x - pen.x, y - pen.y);
}

// Draws what a row procedure left in the text buffer, as its answer says.
void draw_answer(const char* text, int32_t answer)
{
    std::string_view shown;
    if (answer > 0)
        shown = {text, static_cast<size_t>(std::min(answer, list_text_size - 1))};
    else if (answer == list_text_nul)
        shown = {text, strnlen(text, list_text_size - 1)};
    else if (answer == list_text_prefixed)
        shown = {text + 1, static_cast<size_t>(static_cast<uint8_t>(text[0]))};
    // Other negative answers, such as list_no_text, leave the view empty and draw nothing.
    if (!shown.empty())
        (void)OSDrawString(shown, 0);
}

void draw_buffer_row(ListRecord& r, int32_t row, const Rect& rect)
{
    // Rows count from 1: with 40-byte records row 3 starts at 80, and the buffer must hold at
    // least 120 bytes. The product is taken in 64 bits because a long list can pass 32.
    int64_t offset = int64_t{row - 1} * r.row_size;
    if (r.row_size <= 0 || offset + r.row_size > r.rows.length)
        return;
    const char* record = static_cast<const char*>(DDSLock(&r.rows, static_cast<int32_t>(offset)));
    // The text kinds are tried in this order, and each length is held to the record, so a text
    // without a terminator or with too large a length byte does not run into the next row.
    if (r.flags & list_rows_nul_text)
        (void)OSDrawString({record, strnlen(record, static_cast<size_t>(r.row_size))}, 0);
    else if (r.flags & list_rows_prefixed_text)
        (void)OSDrawString({record + 1, std::min<size_t>(static_cast<uint8_t>(record[0]), r.row_size - 1)},
                           0);
    else if (r.flags & list_rows_fixed_text)
        (void)OSDrawString({record, static_cast<size_t>(r.row_size)}, 0);
    else if (r.buffer_draw)
        r.buffer_draw(r.user_data, row, &r.rows, record, r.row_size, rect);
    DDSUnlock(&r.rows);
}

// The colours of a selected row for one scope.
class SelectedColours
{
public:
    explicit SelectedColours(bool selected) : selected_(selected)
    {
        if (!selected_)
            return;
        // The caller's colours are saved here and put back by the destructor; an unselected row
        // leaves them untouched.
        OSGetBackColor(&back_);
        OSGetTextColor(&text_);
        OSSetBackColor(&selected_back);
        OSSetTextColor(&selected_text);
    }
    ~SelectedColours()
    {
        if (!selected_)
            return;
        OSSetBackColor(&back_);
        OSSetTextColor(&text_);
    }
    SelectedColours(const SelectedColours&) = delete;
    SelectedColours& operator=(const SelectedColours&) = delete;

private:
    bool selected_;
    Color back_ = white;
    Color text_ = black;
};

// The list draws the highlight itself unless the row procedure does, or none is wanted.
bool drawn_selected(const ListRecord& r, int32_t row)
{
    // An inactive list keeps its selected row but shows no highlight.
    return row == r.selected_row && r.active && !(r.flags & (list_no_highlight | list_proc_highlight));
}

// The row below the last whole one shows as far as it fits, but a text cut
// through its letters reads as a fault: it stays blank until it shows whole.
bool text_fits(const ListRecord& r, const Rect& rect)
{
    if (rect.bottom <= r.rows_rect.bottom)
        return true;
    // The metrics are those of the current font, so the list's font must already be selected. With
    // baseline 12, descent 3 and the rows ending at 200, a row at 185 just fits and one at 186
    // stays blank.
    FontMetrics metrics;
    (void)OSGetFontMetrics(&metrics);
    return rect.top + r.baseline + metrics.descent <= r.rows_rect.bottom;
}

void draw_one(ListRecord& r, ListHandle list, int32_t row, const Rect& rect, bool selected)
{
    // The selection colours must be set before the erase and the text, and last until the row is
    // done.
    SelectedColours colours(selected);
    OSEraseRect(rect);
    bool fits = text_fits(r, rect);
    move_pen_to(r.rows_rect.left + text_inset, rect.top + r.baseline);
    if (r.flags & list_buffer_rows) {
        // Only texts are held back on a partly visible row; a drawing procedure is still called
        // and relies on the clip.
        if (fits || !(r.flags & list_row_text_kinds))
            draw_buffer_row(r, row, rect);
        return;
    }
    char text[list_text_size] = {};
    // The procedure is called even when the text will not fit, since it may draw the row itself.
    int32_t answer = call_proc(r, list, row, param_of(text), &rect);
    // The procedure may have moved the pen, so it is set again before its text is drawn.
    move_pen_to(r.rows_rect.left + text_inset, rect.top + r.baseline);
    if (fits)
        draw_answer(text, answer);
}

void draw_header(ListRecord& r, ListHandle list)
{
    Rect rect = r.header_rect;
    // The header is as wide as the content, so that it scrolls sideways with the rows: 200 pixels
    // of header over 500 of content are drawn 500 wide.
    rect.right = std::max(rect.right, rect.left + r.content_width);
    OSEraseRect(rect);
    char text[list_text_size] = {};
    move_pen_to(r.header_rect.left + text_inset, r.header_rect.top + r.baseline);
    int32_t answer = call_proc(r, list, list_draw_header, param_of(text), &rect);
    move_pen_to(r.header_rect.left + text_inset, r.header_rect.top + r.baseline);
    draw_answer(text, answer);
    // A rule keeps the column heads apart from the first row.
    OSFillRectColor({rect.left, rect.bottom - 1, rect.right, rect.bottom}, &rule_grey);
}

// A piece of the list beside its rows, which the row procedure fills in a state of its own.
void fill_beside(ListRecord& r, ListHandle list, int32_t message, const Rect& rect, DrawObject region)
{
    // The origin is left as it is here, so these pieces stay in place when the rows scroll
    // sideways.
    DrawStateScope scope(origin_current, region, &rect, clip_flags & ~origin_relative);
    call_proc(r, list, message, 0, &rect);
}

void fill_beside_rows(ListRecord& r, ListHandle list, DrawObject region)
{
    // Without a header neither piece is filled, the corner between the bars included.
    if (r.header_rect.empty())
        return;
    if (r.header_rect.right < r.list_rect.right)
        fill_beside(r, list, list_fill_header_strip,
                    {r.header_rect.right, r.header_rect.top, r.list_rect.right, r.header_rect.bottom},
                    region);
    if ((r.flags & list_vertical_bar) && (r.flags & list_horizontal_bar))
        fill_beside(r, list, list_fill_corner,
                    {r.rows_rect.right, r.rows_rect.bottom, r.inner_rect.right, r.inner_rect.bottom}, region);
}

Rect rows_clip(const ListRecord& r)
{
    // One clip serves header and rows, so it starts at the header's top when there is one.
    int32_t top = r.header_rect.empty() ? r.rows_rect.top : r.header_rect.top;
    return {r.list_rect.left, top, r.rows_rect.right, r.rows_rect.bottom};
}

void draw_rows(ListRecord& r, ListHandle list, DrawObject region)
{
    Rect area = region == region_none ? r.rows_rect : region_bounds(region);
    // The shift is horizontal only, so row tops can be compared directly with the region's bounds
    // below.
    Point shift{r.horizontal_offset, 0};
    Rect clip = rows_clip(r);
    DrawStateScope scope(&shift, region, &clip, clip_flags);
    if (!r.header_rect.empty())
        draw_header(r, list);
    for (int32_t row = r.first_visible, last = last_drawn_row(r); row <= last; ++row) {
        Rect rect = row_rect(r, row);
        // Rows outside the region are skipped before their text is asked for. A row from 80 to 100
        // is not drawn for a region that starts at 100.
        if (rect.bottom > area.top && rect.top < area.bottom)
            draw_one(r, list, row, rect, drawn_selected(r, row));
    }
}

void draw_frame_parts(ListRecord& r, ListHandle list)
{
    if (!(r.flags & (list_insets | list_inner_edge)))
        return;
    DrawStateScope scope(origin_current, region_none, &r.list_rect, clip_flags & ~origin_relative);
    if (r.flags & list_insets)
        call_proc(r, list, list_draw_frame, 0, &r.list_rect);
    if (r.flags & list_inner_edge)
        call_proc(r, list, list_draw_inner_edge, 0, &r.list_rect);
}

bool selection_shown(const ListRecord& r)
{
    return r.selected_row >= r.first_visible && r.selected_row <= last_drawn_row(r);
}

} // namespace

namespace list_detail {

int32_t last_drawn_row(const ListRecord& r)
{
    // With last_visible 12 of 100 rows and 7 pixels left over, row 13 is drawn too; with nothing
    // left over, or at the end of the list, 12 is the last.
    bool partial = r.last_visible < r.row_count && r.leftover_height != 0;
    return partial ? r.last_visible + 1 : r.last_visible;
}

// In the rows' own coordinates, which the horizontal offset shifts.
Rect row_rect(const ListRecord& r, int32_t row)
{
    // With the rows starting at 40, a height of 20 and row 11 first, row 13 lies from 80 to 100.
    // The row is not checked for being in view; callers do that.
    int32_t top = r.rows_rect.top + (row - r.first_visible) * r.row_height;
    int32_t right = std::max(r.rows_rect.right, r.rows_rect.left + r.content_width);
    return {r.rows_rect.left, top, right, top + r.row_height};
}

// Drawing the row in its own colours, rather than inverting it, cannot get out of step.
void highlight(ListRecord& r, ListHandle list, bool on)
{
    if ((r.flags & list_no_highlight) || !selection_shown(r))
        return;
    if (!(r.flags & list_proc_highlight)) {
        // The wanted state is passed on as given, not read from the active field, so LSActivate
        // can call this before changing that field.
        draw_row(r, list, r.selected_row, on);
        return;
    }
    Rect rect = row_rect(r, r.selected_row);
    rect.right = r.rows_rect.right;
    // This path opens no port of its own; redraw and LSActivate hold one around the call.
    DrawStateScope scope(origin_current, region_none, &r.rows_rect, clip_flags & ~origin_relative);
    int32_t line = r.selected_row - r.first_visible + 1;
    if (call_proc(r, list, on ? list_highlight_on : list_highlight_off, line, &rect) == list_redraw_row)
        draw_row(r, list, r.selected_row, false);
}

void redraw(ListRecord& r, ListHandle list, DrawObject region)
{
    PortScope port(r.window);
    ListFont font(r);
    call_proc(r, list, list_begin_drawing, r.first_visible, &r.rows_rect);
    fill_beside_rows(r, list, region);
    draw_rows(r, list, region);
    call_proc(r, list, list_end_drawing, 0, &r.rows_rect);
    draw_frame_parts(r, list);
    // A highlight made by the row procedure has to follow the rows, whose drawing would erase it.
    // The list's own highlight is already part of draw_rows.
    if (r.active && (r.flags & list_proc_highlight))
        highlight(r, list, true);
    // The outline comes last so that nothing drawn before covers it.
    if (!(r.flags & list_no_outline))
        frame_in_colour(r.list_rect, rule_grey);
}

// Without the header.
void draw_row(ListRecord& r, ListHandle list, int32_t row, bool selected)
{
    // Rows out of view are ignored, so callers need not check. The procedure gets no begin or end
    // message for a single row.
    if (row < r.first_visible || row > last_drawn_row(r))
        return;
    PortScope port(r.window);
    ListFont font(r);
    {
        Point shift{r.horizontal_offset, 0};
        DrawStateScope scope(&shift, region_none, &r.rows_rect, clip_flags);
        draw_one(r, list, row, row_rect(r, row), selected);
    }
}

} // namespace list_detail

void LSRedraw(ListHandle list, DrawObject region)
{
    if (Locked r(list); r)
        redraw(*r, list, region);
}

void LSUpdate(ListHandle list)
{
    Locked r(list);
    if (!r)
        return;
    {
        PortScope port(r->window);
        // Clears the space below the last row as well, which redraw leaves alone when the list is
        // short.
        OSEraseRect(r->rows_rect);
    }
    // The bars are controls of their own and paint themselves.
    redraw(*r, list, region_none);
}

void LSDrawRow(ListHandle list, int32_t row)
{
    Locked r(list);
    if (!r)
        return;
    if (row == 0)
        redraw(*r, list, region_none);
    else if (row >= 1 && row <= r->row_count)
        draw_row(*r, list, row, drawn_selected(*r, row));
}

void LSInvalidate(ListHandle list)
{
    // Draws nothing now; the whole list rectangle, header included, waits for the window's next
    // update.
    if (Locked r(list); r)
        OSInvalidateRect(r->window, &r->list_rect, invalidate);
}

void LSActivate(ListHandle list, int32_t active)
{
    Locked r(list);
    // Any non-zero value counts as active, and a repeated state is dropped, so a row procedure is
    // not told twice to switch its highlight.
    if (!r || (active != 0) == (r->active != 0))
        return;
    {
        PortScope port(r->window);
        highlight(*r, list, active != 0);
    }
    r->active = static_cast<int16_t>(active != 0);
    // The vertical bar is enabled only when there are more rows than fit; the horizontal one
    // follows the active state alone.
    if (r->vertical_bar != no_window)
        enable_control(r->vertical_bar, active && r->row_count > r->visible_rows);
    if (r->horizontal_bar != no_window)
        enable_control(r->horizontal_bar, active != 0);
}

int32_t put_list_text(Param argument, std::string_view text)
{
    auto* out = reinterpret_cast<char*>(argument);
    // At most 511 bytes are copied, leaving room for the terminator. An empty text answers 0,
    // which draw_answer reads as a length-prefixed text; the terminator then serves as a length of
    // zero, so nothing is drawn.
    size_t n = std::min(text.size(), static_cast<size_t>(list_text_size - 1));
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
    return static_cast<int32_t>(n);
}

} // namespace velto
