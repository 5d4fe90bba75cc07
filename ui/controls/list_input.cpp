// A list's selection, clicks, keys and scrolling.
#include "platform/graphics/cursors.h"
#include "platform/host/controls.h"
#include "platform/host/text_draw.h"
#include "platform/shell/controls.h"
#include "ui/controls/list_detail.h"

#include <algorithm>
#include <cstdlib>

namespace velto {

using namespace list_detail;

namespace {

// The desktop tells no double-click time; this is the usual one.
constexpr uint64_t double_click_milliseconds = 500;

// Takes the highlight off while the record still names the old row, since highlight is given no
// row of its own. Both selections are then cleared, so a row outside 1 to row_count ends up as no
// selection at all.
void select(ListRecord& r, ListHandle list, int32_t row)
{
    PortScope port(r.window);
    if (r.active)
        highlight(r, list, false);
    r.selected_row = 0;
    r.second_selection = 0;
    if (row < 1 || row > r.row_count)
        return;
    // Scrolling comes while nothing is selected; the new row is recorded after it and highlighted
    // last, at its final place.
    reveal(r, list, row);
    r.selected_row = row;
    if (r.active)
        highlight(r, list, true);
}

int32_t line_of(const ListRecord& r, int32_t y, int32_t top)
{
    return r.row_height > 0 ? (y - top) / r.row_height + 1 : 0;
}

int32_t row_of_line(const ListRecord& r, int32_t line)
{
    int32_t row = r.first_visible + line - 1;
    return line >= 1 && row <= r.row_count ? row : 0;
}

// Selects first and judges the double click afterwards, so the row selected before the click has
// to be kept for the comparison.
int32_t click_rows(ListRecord& r, ListHandle list, int32_t y)
{
    int32_t previous = r.selected_row;
    int32_t row = row_of_line(r, line_of(r, y, r.rows_rect.top));
    // A click in the empty space below the last row keeps the selection and does not touch the
    // double-click time.
    if (row == 0)
        return r.selected_row ? list_click_single : list_click_none_selected;
    // Shift on the row already selected clears it, unless list_shift_click_keeps is set; then it
    // is selected again like any other click.
    bool shift = OSGetModifierKeys() & modifier_shift;
    bool deselect = row == previous && shift && !(r.flags & list_shift_click_keeps);
    select(r, list, deselect ? 0 : row);
    Ticks now = TMGetTicks();
    int32_t answer = list_click_single;
    // Both clicks must fall on the same row; a click on another row starts the time anew. A
    // last_click of 0 means no first click is pending.
    if (row == previous && r.last_click != 0 &&
        now - r.last_click < ticks_from_milliseconds(double_click_milliseconds)) {
        answer = list_click_double;
        // Forgetting the time makes a third quick click a single one again instead of a second
        // double click.
        r.last_click = 0;
    } else {
        r.last_click = now;
    }
    // A click that took the selection away answers none selected, even when it came fast enough to
    // count as a double click.
    return r.selected_row ? answer : list_click_none_selected;
}

// The bar of a notice's kind, when the list has it.
WindowId bar_for(const ListRecord& r, int32_t message)
{
    // Anything but a vertical notice counts as horizontal; LSHandleScroll lets just these two
    // kinds through.
    return message == host::control_vertical_scroll ? r.vertical_bar : r.horizontal_bar;
}

// Where a step code takes a position, or the same position for a code that does nothing.
int32_t stepped(int32_t position, int32_t code, int32_t thumb, int32_t line, int32_t page)
{
    switch (code) {
    case host::scroll_line_up:
        return position - line;
    case host::scroll_line_down:
        return position + line;
    case host::scroll_page_up:
        return position - page;
    case host::scroll_page_down:
        return position + page;
    case host::scroll_thumb_released:
        return thumb;
    default:
        return position;
    }
}

// Works in the bar's units, which are row numbers shifted by list_scroll_origin, so a released
// thumb can be used as it comes. The shift is taken off again at the end: first row 5 and a page
// of 10 give row 15 on a page down. LSScrollTo does the limiting.
void scroll_vertically(ListRecord& r, ListHandle list, int32_t code, int32_t thumb)
{
    int32_t position = stepped(vertical_position(r), code, thumb, 1, vertical_page(r));
    LSScrollTo(r, list, position - list_scroll_origin, r.horizontal_offset);
}

// The horizontal unit is the pixel. A line step is horizontal_step, which LSNew takes from the
// widest character of the font, and a page is the width of the rows.
void scroll_horizontally(ListRecord& r, ListHandle list, int32_t code, int32_t thumb)
{
    int32_t position = stepped(horizontal_position(r), code, thumb, r.horizontal_step, horizontal_page(r));
    LSScrollTo(r, list, r.first_visible, position - list_scroll_origin);
}

// Moves the thumbs to the record's position. The setter wants the whole range, so the present
// limits are read and handed back unchanged.
void sync_bars(const ListRecord& r)
{
    if (r.vertical_bar != no_window) {
        int32_t minimum = 0, maximum = 0;
        (void)OSGetScrollBarValues(r.vertical_bar, nullptr, &minimum, &maximum);
        set_scroll_bar_values(r.vertical_bar, vertical_position(r), minimum, maximum);
    }
    if (r.horizontal_bar != no_window) {
        int32_t minimum = 0, maximum = 0;
        (void)OSGetScrollBarValues(r.horizontal_bar, nullptr, &minimum, &maximum);
        set_scroll_bar_values(r.horizontal_bar, horizontal_position(r), minimum, maximum);
    }
}

// Erases before drawing, as the pixels of the rows that moved away may still be there. The calls
// name no window and rely on the port that LSScrollTo has opened.
void redraw_area(ListRecord& r, ListHandle list, const Rect& area)
{
    if (area.empty())
        return;
    DrawObject region = OSNewRectRgn(&area);
    OSEraseRgn(region);
    redraw(r, list, region);
    OSDeleteObject(region);
}

// The outline, drawn over the rows' edges, stays where it is. A row shown only
// in part has no text: the one that comes fully into view, and the one left in
// part at the bottom, are drawn again.
void move_and_redraw(ListRecord& r, ListHandle list, Rect area, int32_t dx, int32_t dy)
{
    if (!(r.flags & list_no_outline)) {
        Rect inside = r.list_rect.inset(1, 1);
        area = {std::max(area.left, inside.left), std::max(area.top, inside.top),
                std::min(area.right, inside.right), std::min(area.bottom, inside.bottom)};
    }
    // The scroll reports in this region what it uncovered. Its bounds are enough here, so the
    // region is deleted at once.
    DrawObject uncovered = OSNewRectRgn(nullptr);
    OSScrollRect(area, dx, dy, uncovered);
    Rect exposed = region_bounds(uncovered);
    OSDeleteObject(uncovered);
    if (dy != 0 && r.row_height > 0) {
        int32_t from = r.rows_rect.top;
        // Moves the top of the exposed area up to the start of a row, so that a row which was cut
        // off is drawn whole. With rows from 100, 16 high, and 6 pixels left over, the area ends
        // at 266; scrolling one row uncovers it from 250, and 150 / 16 * 16 = 144 moves that to
        // 244, where the row begins. The area's own top is the limit, which keeps the outline out.
        exposed.top = std::max(area.top, from + (exposed.top - from) / r.row_height * r.row_height);
        if (r.leftover_height > 0)
            redraw_area(r, list, {area.left, from + r.visible_rows * r.row_height, area.right, area.bottom});
    }
    redraw_area(r, list, exposed);
}

} // namespace

namespace list_detail {

// The rows that stay in view move as pixels; what the move uncovers is erased and drawn.
void LSScrollTo(ListRecord& r, ListHandle list, int32_t first, int32_t offset)
{
    // The last row that may stand first: 100 rows with 10 visible and no extra rows give 91. A
    // list whose rows all fit stays at row 1.
    int32_t top = std::max(1, r.row_count - r.visible_rows - r.extra_rows + 1);
    first = r.row_count > r.visible_rows ? std::clamp(first, 1, top) : 1;
    // Content 500 wide in rows 200 wide can move by 0 to 300 pixels; narrower content stays at 0.
    offset = std::clamp(offset, 0, std::max(0, r.content_width - r.rows_rect.width()));
    if (first == r.first_visible && offset == r.horizontal_offset)
        return;
    // A long jump is cut to one row more than is visible, since nothing on show survives it
    // anyway. Going from row 1 to 500 with 10 visible moves by -11 rows; a negative count moves
    // the pixels up.
    int32_t rows = std::clamp(r.first_visible - first, -(r.visible_rows + 1), r.visible_rows + 1);
    int32_t dx = r.horizontal_offset - offset;
    // The record takes the new place before the bars and the drawing, because sync_bars, and the
    // redraw after the move, work from it.
    r.first_visible = first;
    r.last_visible = std::min(first + r.visible_rows - 1, r.row_count);
    r.horizontal_offset = offset;
    sync_bars(r);
    PortScope port(r.window);
    move_and_redraw(r, list, r.rows_rect, dx, rows * r.row_height);
    // The header follows the rows sideways but stays put when they scroll up or down.
    if (dx != 0 && !r.header_rect.empty())
        move_and_redraw(r, list, r.header_rect, dx, 0);
}

// Scrolls as little as needed: a row above becomes the first, a row below the last. With 10
// visible, row 15 makes row 6 the first. A row outside the list scrolls nothing.
void reveal(ListRecord& r, ListHandle list, int32_t row)
{
    if (row < 1 || row > r.row_count)
        return;
    if (row < r.first_visible)
        LSScrollTo(r, list, row, r.horizontal_offset);
    else if (row > r.last_visible)
        LSScrollTo(r, list, row + 1 - r.visible_rows, r.horizontal_offset);
}

} // namespace list_detail

// Answers the row now selected, which is 0 when the row asked for does not exist.
Result LSSelectRow(ListHandle list, int32_t row)
{
    Locked r(list);
    if (!r)
        return GEN_ERR_BAD_PARAM;
    select(*r, list, row);
    return r->selected_row;
}

// Leaves the selection alone and answers the selected row, not the one revealed.
Result LSRevealRow(ListHandle list, int32_t row)
{
    Locked r(list);
    if (!r)
        return GEN_ERR_BAD_PARAM;
    reveal(*r, list, row);
    return r->selected_row;
}

// 0 stands for no row. A caller that does not want the second selection may pass null; select sets
// it to 0.
Result LSGetCurrentRow(ListHandle list, int16_t* second)
{
    Locked r(list);
    if (!r)
        return GEN_ERR_NULL_POINTER;
    if (second)
        *second = r->second_selection;
    return r->selected_row;
}

// Row 0 has to be ruled out, as it would otherwise match a list with nothing selected.
int32_t LSIsSelected(ListHandle list, int32_t row)
{
    Locked r(list);
    return r && row != 0 && r->selected_row == row ? 1 : 0;
}

int32_t LSClick(ListHandle list, int32_t x, int32_t y)
{
    Locked r(list);
    if (!r || (r->flags & list_ignore_clicks))
        return list_click_outside;
    if (r->rows_rect.contains({x, y}))
        return click_rows(*r, list, y);
    // A header click is passed to the row procedure, which may ask for the whole list to be drawn
    // again. The caller still gets list_click_outside, since no row was hit.
    if (r->header_rect.contains({x, y}) && r->row_proc) {
        int32_t word = 0;
        if (call_proc(*r, list, list_header_click, param_of(&word), &r->header_rect) == list_redraw_all)
            OSInvalidateRect(r->window, &r->list_rect, invalidate);
    }
    return list_click_outside;
}

int32_t LSKey(ListHandle list, int32_t character)
{
    Locked r(list);
    // A character with any of bits 16 to 19 set is not taken as a key for the list.
    if (!r || (character & 0xf0000))
        return 0;
    int32_t page = std::max<int32_t>(1, r->visible_rows);
    int32_t row = r->selected_row;
    switch (character) {
    case list_key_up:
        row -= 1;
        break;
    case list_key_down:
        row += 1;
        break;
    // A page stops at the first or the last row rather than going nowhere.
    case list_key_page_up:
        row = std::max(1, row - page);
        break;
    case list_key_page_down:
        row = std::min(r->row_count, row + page);
        break;
    default:
        return 0;
    }
    // Stepping off either end is refused here; given to select, row 0 would clear the selection.
    // With nothing selected, up gives -1 and is refused, while down selects row 1.
    if (row == r->selected_row || row < 1 || row > r->row_count)
        return 0;
    select(*r, list, row);
    return 1;
}

// Passes on the procedure's own answer, or 0 without one. The rectangle handed over is the
// header's, wherever the mouse is.
int32_t LSTrackMouse(ListHandle list, int32_t x, int32_t y)
{
    Locked r(list);
    if (!r || !r->row_proc)
        return 0;
    int32_t message = r->header_rect.contains({x, y}) ? list_mouse_over_header
                      : r->rows_rect.contains({x, y}) ? list_mouse_over_rows
                                                      : list_mouse_elsewhere;
    int32_t word = 0;
    return call_proc(*r, list, message, param_of(&word), &r->header_rect);
}

int32_t LSRowAt(ListHandle list, int32_t x, int32_t y)
{
    Locked r(list);
    if (!r || !r->rows_rect.contains({x, y}))
        return 0;
    return row_of_line(*r, line_of(*r, y, r->list_rect.top));
}

void LSGetSelectionScreenRect(ListHandle list, Rect* out)
{
    Locked r(list);
    if (!r || !out)
        return;
    Rect rect = row_rect(*r, r->selected_row);
    rect = {std::max(rect.left, r->rows_rect.left), std::max(rect.top, r->rows_rect.top),
            std::min(rect.right, r->rows_rect.right), std::min(rect.bottom, r->rows_rect.bottom)};
    // The conversion names no window, so the list's window must be the port for it.
    PortScope port(r->window);
    OSClientToScreenRect(&rect);
    *out = rect;
}

// The row number itself is the message to the row procedure. The caller's buffer must hold
// list_text_size bytes: its first byte is cleared in case nothing is written, and its last ends a
// text that fills it.
void LSGetRowText(ListHandle list, int32_t row, char* out)
{
    Locked r(list);
    if (!r || !out)
        return;
    out[0] = 0;
    call_proc(*r, list, row, param_of(out), nullptr);
    out[list_text_size - 1] = 0;
}

void LSHandleScroll(ListHandle list, ControlNotification* notice)
{
    Locked r(list);
    if (!r || !notice)
        return;
    int32_t message = notice->message;
    if (message != host::control_vertical_scroll && message != host::control_horizontal_scroll)
        return;
    notice->handled = 1;
    // The notice carries the bar's id in lparam; one from another bar scrolls nothing.
    if (static_cast<WindowId>(notice->lparam) != bar_for(*r, message))
        return;
    int32_t code = host::scroll_code_of(notice->wparam);
    int32_t thumb = host::scroll_thumb_of(notice->wparam);
    if (message == host::control_vertical_scroll)
        scroll_vertically(*r, list, code, thumb);
    else
        scroll_horizontally(*r, list, code, thumb);
}

// Direction 0 moves nothing and tells where the list stands: -1 at the top, 1 at the end, 0
// between. The top is tested first, so a list that fits answers -1. Otherwise -1 goes one line up,
// any other value one line down, and the answer is in the bar's shifted units.
int32_t LSScrollStep(ListHandle list, int32_t direction)
{
    Locked r(list);
    if (!r)
        return GEN_ERR_NULL_POINTER;
    if (direction == 0) {
        if (r->first_visible <= 1)
            return -1;
        return r->last_visible >= r->row_count ? 1 : 0;
    }
    scroll_vertically(*r, list, direction == -1 ? host::scroll_line_up : host::scroll_line_down, 0);
    return vertical_position(*r);
}

// The answer has bit 1 for a horizontal bar and bit 2 for a vertical one, so 3 means both.
// Positions are the bars' own, with list_scroll_origin still in them; a missing bar gives 0.
int32_t LSGetScrollPositions(ListHandle list, int32_t* horizontal, int32_t* vertical)
{
    Locked r(list);
    if (!r)
        return GEN_ERR_NULL_POINTER;
    int32_t bars = 0;
    int32_t h = 0, v = 0;
    if (r->horizontal_bar != no_window) {
        bars |= 1;
        (void)OSGetScrollBarValues(r->horizontal_bar, &h, nullptr, nullptr);
    }
    if (r->vertical_bar != no_window) {
        bars |= 2;
        (void)OSGetScrollBarValues(r->vertical_bar, &v, nullptr, nullptr);
    }
    if (horizontal)
        *horizontal = h;
    if (vertical)
        *vertical = v;
    return bars;
}

} // namespace velto
