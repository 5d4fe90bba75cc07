// Creating a list, laying it out and giving it its rows.
#include "platform/host/text_draw.h"
#include "platform/shell/controls.h"
#include "ui/controls/list_detail.h"

#include <algorithm>
#include <new>
#include <type_traits>
#include <utility>

namespace velto {

using namespace list_detail;

// The record lives in handle memory that LSDispose frees without running a destructor. A trivially
// copyable type has a trivial one, so a member that needs cleaning up fails here at compile time.
static_assert(std::is_trivially_copyable_v<ListRecord>);

namespace {

// The thickness of a bar in pixels, before any overlap with the frame.
constexpr int32_t bar_size = 16;

host::Rect host_rect(const Rect& r)
{
    return {r.left, r.top, r.right, r.bottom};
}

// Stands in for a missing procedure, so that call_proc has something to call.
int32_t default_row_proc(Param, int32_t, Param, const Rect*, ListHandle)
{
    return list_no_text;
}

// With the overlap flag the rows give up 15 pixels while the bar stays 16 wide. An inner right
// edge of 200 puts the bar at 185 to 201, its last pixel past the inner edge.
int32_t bar_room(const ListRecord& r)
{
    return r.flags & list_bars_overlap_frame ? bar_size - 1 : bar_size;
}

Rect inner_rect_of(const ListRecord& r)
{
    Rect inner = r.list_rect;
    // The three inset flags are neighbouring bits starting at list_inset_1, and they add up: those
    // for 1 and 4 together take 5 pixels off each side.
    for (uint32_t inset : {1u, 2u, 4u})
        if (r.flags & (list_inset_1 * inset))
            inner = inner.inset(static_cast<int32_t>(inset), static_cast<int32_t>(inset));
    if (r.flags & list_inner_edge)
        ++inner.left;
    return inner;
}

// The bars take their room before the header is cut from the top, so the header is exactly as wide
// as the rows. row_height must be known by now, because it serves as the header's height when none
// was given.
void place_rows_and_header(ListRecord& r)
{
    r.rows_rect = r.inner_rect;
    if (r.flags & list_vertical_bar)
        r.rows_rect.right -= bar_room(r);
    if (r.flags & list_horizontal_bar)
        r.rows_rect.bottom -= bar_room(r);
    r.header_rect = {};
    if (r.flags & list_header) {
        int32_t height = r.header_height > 0 ? r.header_height : r.row_height;
        r.header_rect = {r.rows_rect.left, r.rows_rect.top, r.rows_rect.right, r.rows_rect.top + height};
        r.rows_rect.top = r.header_rect.bottom;
    }
    // Stores the height really used, so the next layout keeps it. Without list_header this becomes
    // 0.
    r.header_height = static_cast<int16_t>(r.header_rect.height());
    r.view_rect = r.rows_rect;
    r.extra_rows = 0;
}

// A wanted count above 0 wins over the measured one. Otherwise 200 pixels with rows of 16 give 12
// visible rows and 8 pixels left over.
void fit_visible_rows(ListRecord& r, int32_t wanted)
{
    int32_t visible =
        wanted > 0 ? wanted : std::max(0, r.rows_rect.height()) / std::max<int32_t>(1, r.row_height);
    // An area too low for a single row keeps the earlier count.
    if (visible > 0)
        r.visible_rows = static_cast<int16_t>(visible);
    r.last_visible = std::min(r.first_visible + r.visible_rows - 1, r.row_count);
    r.leftover_height =
        static_cast<int16_t>(std::max(0, r.rows_rect.height() - r.visible_rows * r.row_height));
}

// Clears the id through the reference, so destroying twice does nothing and later tests see that
// there is no bar.
void destroy_bar(WindowId& bar)
{
    if (bar != no_window)
        dispose_control(bar);
    bar = no_window;
}

// Keeps the offset within the rows; true when the first row moved.
bool cut_vertical_offset(ListRecord& r)
{
    // Counts from 0 here. At first row 91 of 100, growing from 10 to 20 visible rows cuts the
    // offset from 90 to 80, which makes 81 the first row. visible_rows must already be the new
    // one.
    int32_t offset = r.first_visible - 1;
    int32_t cut = std::max(0, std::min(offset, r.row_count - r.visible_rows - r.extra_rows));
    if (cut == offset)
        return false;
    r.first_visible = cut + 1;
    r.last_visible = std::min(r.first_visible + r.visible_rows + r.extra_rows - 1, r.row_count);
    return true;
}

// The range starts at -32699, as in build_vertical_bar, and is as long as the number of rows that
// do not fit: 100 rows with 10 visible end at -32609.
int32_t vertical_maximum(const ListRecord& r)
{
    return std::max(0, r.row_count - r.visible_rows) + r.extra_rows - 32699;
}

// Content 500 wide in rows 200 wide ends 300 above the origin. Content that fits gives an empty
// range.
int32_t horizontal_maximum(const ListRecord& r)
{
    return std::max(0, r.content_width - r.rows_rect.width()) + list_scroll_origin;
}

// The old bar goes even when the flag is no longer set, so calling this after a change of flags
// also removes a bar.
void build_vertical_bar(ListRecord& r)
{
    destroy_bar(r.vertical_bar);
    if (!(r.flags & list_vertical_bar))
        return;
    // Starts where the rows end and is as tall as they are, which leaves it beside the rows and
    // not beside the header.
    Rect bar{r.rows_rect.right, r.rows_rect.top, r.rows_rect.right + bar_size, r.rows_rect.bottom};
    if (r.flags & list_bars_overlap_frame)
        bar = {bar.left, bar.top - 1, bar.right, bar.bottom + 1};
    r.vertical_bar =
        OSCreateScrollBar(r.window, scroll_bar_vertical, host_rect(bar), true, r.row_count > r.visible_rows,
                          vertical_position(r), -32699, vertical_maximum(r), r.control_id);
    set_scroll_bar_page(r.vertical_bar, vertical_page(r));
}

} // namespace

namespace list_detail {

// The way to the row procedure for both uses of message: a list code such as list_header_click, or
// a row number when a text is wanted.
int32_t call_proc(const ListRecord& r, ListHandle list, int32_t message, Param argument, const Rect* rect)
{
    return (r.row_proc ? r.row_proc : default_row_proc)(r.user_data, message, argument, rect, list);
}

// Bar values are row numbers shifted by list_scroll_origin. The scrolling code takes the same
// shift off again, so the two must change together.
int32_t vertical_position(const ListRecord& r)
{
    return r.first_visible + list_scroll_origin;
}

int32_t horizontal_position(const ListRecord& r)
{
    return r.horizontal_offset + list_scroll_origin;
}

// At least 1, so that a page step still moves in a list with no visible rows.
int32_t vertical_page(const ListRecord& r)
{
    return std::max<int32_t>(r.visible_rows, 1);
}

int32_t horizontal_page(const ListRecord& r)
{
    return std::max(r.rows_rect.width(), 1);
}

// Needs the final rows_rect and content_width. The offset is brought back into range before the
// bar is made from it, and also when the list has no such bar.
void rebuild_horizontal_bar(ListRecord& r)
{
    destroy_bar(r.horizontal_bar);
    r.horizontal_offset =
        std::clamp(r.horizontal_offset, 0, std::max(0, r.content_width - r.rows_rect.width()));
    if (!(r.flags & list_horizontal_bar))
        return;
    Rect bar{r.list_rect.left, r.rows_rect.bottom, r.rows_rect.right, r.rows_rect.bottom + bar_size};
    r.horizontal_bar =
        OSCreateScrollBar(r.window, 0, host_rect(bar), true, r.content_width > r.rows_rect.width(),
                          horizontal_position(r), list_scroll_origin, horizontal_maximum(r), r.control_id);
    set_scroll_bar_page(r.horizontal_bar, horizontal_page(r));
}

// Each step builds on the one before: the inner rectangle, the rows and header in it, the rows
// that fit, the first row, and last the bars that show all this. A null rect keeps the present
// bounds, and 0 visible rows means to measure them. The answer is true when the first row had to
// move, which is checked just for lists with a vertical bar.
bool layout(ListRecord& r, const Rect* rect, int32_t visible_rows)
{
    if (rect)
        r.list_rect = *rect;
    r.inner_rect = inner_rect_of(r);
    place_rows_and_header(r);
    fit_visible_rows(r, visible_rows);
    bool moved = (r.flags & list_vertical_bar) && cut_vertical_offset(r);
    build_vertical_bar(r);
    rebuild_horizontal_bar(r);
    return moved;
}

void set_row_count(ListRecord& r, int32_t count)
{
    count = std::max(0, count);
    // A selection past the new end is dropped without touching the pixels, as the whole list is
    // invalidated below.
    if (r.selected_row > count)
        r.selected_row = 0;
    r.row_count = count;
    // Pulls the view back to the new end: rows 91 to 100 of a list cut to 50 become 41 to 50. If
    // fewer rows remain than fit, the first row would come out below 1, and the next test sets it
    // to 1.
    if (r.last_visible > count) {
        r.last_visible = count;
        r.first_visible = r.last_visible - r.visible_rows + 1;
    }
    if (r.first_visible < 1 || r.visible_rows > count)
        r.first_visible = 1;
    r.last_visible = std::min(r.first_visible + r.visible_rows - 1, count);
    // The bar is kept and given its new range, with no new layout. It is enabled just while some
    // rows do not fit.
    if (r.vertical_bar != no_window) {
        set_scroll_bar_values(r.vertical_bar, vertical_position(r), -32699, vertical_maximum(r));
        enable_control(r.vertical_bar, count > r.visible_rows);
    }
    OSInvalidateRect(r.window, &r.list_rect, invalidate);
}

} // namespace list_detail

// Allocates the record, fills it, measures the font and lays the list out last, since the layout
// needs the row height and the flags. If the record cannot be locked the answer is null_handle.
// The list starts active, with row 1 at the top.
ListHandle LSNew(WindowId window, const Rect& rect, int32_t row_height, int32_t header_height,
                 int32_t visible_rows, int32_t row_count, int32_t content_width, uint32_t flags,
                 ListRowProc row_proc, const FontSpec* font, Param user_data, int32_t control_id)
{
    ListHandle list = MHAllocHandleZeroed(sizeof(ListRecord));
    Locked r(list);
    if (!r)
        return null_handle;
    // Starts the record's life in the raw memory and gives the fields their default values; the
    // assignments below rely on that.
    new (&*r) ListRecord{};
    r->window = window;
    r->flags = flags;
    r->active = 1;
    r->first_visible = 1;
    r->row_count = std::max(0, row_count);
    r->content_width = content_width;
    r->row_proc = row_proc;
    r->user_data = user_data;
    r->control_id = control_id;
    r->font = font ? *font : FontSpec{};
    r->last_click = TMGetTicks();
    {
        // Measuring needs the list's font in the window's port. The font is put back before the
        // scope ends and the port is released.
        PortScope port(window);
        SavedFont saved;
        OSPushFont(&saved, &r->font);
        FontMetrics metrics;
        (void)OSGetFontMetrics(&metrics);
        OSPopFont(&saved);
        // Without a given height a row is one pixel higher than the font's line.
        r->row_height = static_cast<int16_t>(row_height > 0 ? row_height : metrics.line_height + 1);
        r->baseline = static_cast<int16_t>(metrics.ascent);
        // At least 1, so that a line step sideways moves the content.
        r->horizontal_step = static_cast<int16_t>(std::max(1, metrics.widest));
    }
    if (header_height > 0)
        r->header_height = static_cast<int16_t>(header_height);
    layout(*r, &rect, visible_rows);
    return list;
}

void LSDispose(ListHandle list)
{
    {
        // The lock lives in the inner scope so that it is gone before the handle is freed.
        Locked r(list);
        if (!r)
            return;
        // A buffer that was merely lent to the list stays with its owner.
        if ((r->flags & list_buffer_rows) && (r->flags & list_owns_buffer))
            DDSFree(&r->rows);
        destroy_bar(r->horizontal_bar);
        destroy_bar(r->vertical_bar);
        PortScope port(r->window);
        OSEraseRect(r->rows_rect);
    }
    MHFreeHandle(list);
}

// Passes 0 visible rows, so the count is measured anew from the new height. A redraw is asked for
// here just when the first row had to move.
void LSSetBounds(ListHandle list, const Rect& rect, uint32_t)
{
    Locked r(list);
    if (r && layout(*r, &rect, 0))
        OSInvalidateRect(r->window, &r->list_rect, invalidate);
}

void LSSetRowCount(ListHandle list, int32_t count)
{
    if (Locked r(list); r)
        set_row_count(*r, count);
}

// Answers the earlier width. The same width changes nothing, while a new one rebuilds the bar,
// which also pulls the offset back into range.
Result LSSetContentWidth(ListHandle list, int32_t width)
{
    Locked r(list);
    if (!r)
        return GEN_ERR_NULL_POINTER;
    int32_t previous = r->content_width;
    if (width != previous) {
        r->content_width = width;
        rebuild_horizontal_bar(*r);
        OSInvalidateRect(r->window, &r->rows_rect, invalidate);
    }
    return previous;
}

namespace {

// The rows the buffer holds, or an error when its length is not a whole number of rows.
Result count_buffer_rows(ListRecord& r)
{
    // With no row size the length says nothing about rows, so the present count stands. Otherwise
    // 640 bytes in rows of 16 make 40 rows.
    if (r.row_size <= 0)
        return r.row_count;
    if (r.rows.length % r.row_size != 0) {
        r.flags &= ~(list_buffer_rows | list_owns_buffer);
        return GEN_ERR_OUT_OF_RANGE;
    }
    return r.rows.length / r.row_size;
}

} // namespace

// Nothing in the list changes until the arguments have passed their checks. The old buffer is
// compared by its storage, so handing the same storage back does not free it under the new record.
Result LSSetRowData(ListHandle list, const DDSBuffer* buffer, int32_t row_size, ListBufferDrawProc draw,
                    uint32_t flags)
{
    constexpr uint32_t allowed =
        list_data_take_over | list_data_nul_text | list_data_prefixed_text | list_data_fixed_text;
    Locked r(list);
    if (!r)
        return GEN_ERR_NULL_POINTER;
    if (row_size < 0 || (flags & ~allowed))
        return GEN_ERR_BAD_PARAM;
    // A buffer the list made or took over is not left behind when another replaces it.
    if ((r->flags & list_buffer_rows) && (r->flags & list_owns_buffer) &&
        (!buffer || buffer->storage != r->rows.storage))
        DDSFree(&r->rows);
    r->row_size = row_size;
    r->buffer_draw = draw;
    // Ownership and the kind of text belong to the earlier data; left set, they would mix with the
    // new flags.
    r->flags &= ~(list_owns_buffer | list_row_text_kinds);
    if (buffer) {
        r->rows = *buffer;
    } else {
        // Without a buffer the list makes an empty one, which it then owns and frees.
        r->rows = {};
        if (failed(DDSInit(&r->rows)))
            return GEN_ERR_NO_MEMORY;
        r->flags |= list_owns_buffer;
    }
    r->flags |= list_buffer_rows;
    if (flags & list_data_take_over)
        r->flags |= list_owns_buffer;
    if (flags & list_data_nul_text)
        r->flags |= list_rows_nul_text;
    if (flags & list_data_prefixed_text)
        r->flags |= list_rows_prefixed_text;
    if (flags & list_data_fixed_text)
        r->flags |= list_rows_fixed_text;
    Result count = count_buffer_rows(*r);
    if (failed(count))
        return count;
    // An equal count leaves the scroll position and selection alone, and asks for no redraw.
    if (count != r->row_count)
        set_row_count(*r, count);
    return 0;
}

// Counts the rows again from the length in the list's buffer record. With a row size of 0 the
// count stays as it is.
Result LSSyncRowCount(ListHandle list)
{
    Locked r(list);
    if (!r)
        return GEN_ERR_NULL_POINTER;
    Result count = count_buffer_rows(*r);
    if (failed(count))
        return count;
    if (count != r->row_count)
        set_row_count(*r, count);
    return r->row_count;
}

void LSGetRect(ListHandle list, int32_t kind, Rect* out)
{
    Locked r(list);
    if (!r || !out)
        return;
    // An unknown kind leaves the caller's rectangle as it was.
    switch (kind) {
    case list_rect_whole:
        *out = r->list_rect;
        break;
    case list_rect_header:
        *out = r->header_rect;
        break;
    case list_rect_rows:
        *out = r->rows_rect;
        break;
    case list_rect_rows_and_header:
        *out = r->header_rect.empty()
                   ? r->rows_rect
                   : Rect{r->rows_rect.left, r->header_rect.top, r->rows_rect.right, r->rows_rect.bottom};
        break;
    default:
        break;
    }
}

// Answers the earlier procedure. Null is allowed and brings call_proc back to the default one. No
// redraw is asked for.
ListRowProc LSSetRowProc(ListHandle list, ListRowProc proc)
{
    Locked r(list);
    if (!r)
        return nullptr;
    return std::exchange(r->row_proc, proc);
}

Param LSSetUserData(ListHandle list, Param data)
{
    Locked r(list);
    return r ? std::exchange(r->user_data, data) : 0;
}

// A negative value changes nothing, which makes it a way to read the word.
int32_t LSSwapOptionWord(ListHandle list, int32_t value)
{
    Locked r(list);
    if (!r)
        return GEN_ERR_NULL_POINTER;
    int32_t old = r->spare_word;
    if (value >= 0)
        r->spare_word = static_cast<int16_t>(value);
    return old;
}

void LSSetSpareValue(ListHandle list, Param value)
{
    if (Locked r(list); r)
        r->spare_value = value;
}

Param LSSwapSpareValue(ListHandle list, Param value)
{
    Locked r(list);
    return r ? std::exchange(r->spare_value, value) : 0;
}

// Overwrites the whole record without looking at a control already in it, so the caller has to
// dispose of that first, as lay_out and SPRecreateBar do. Kind 1 is vertical, any other
// horizontal.
Result GRInitScrollBar(ScrollBarRecord* bar, WindowId parent, const Rect& rect, int32_t kind,
                       int32_t line_step, int32_t page_step, int32_t position, int32_t minimum,
                       int32_t maximum, ScrollBarProc proc, Param owner, int32_t control_id)
{
    uint32_t flags = kind == 1 ? uint32_t{scroll_bar_vertical} : 0u;
    *bar = {
        parent,
        OSCreateScrollBar(parent, flags, host_rect(rect), true, true, position, minimum, maximum, control_id),
        kind,
        static_cast<int16_t>(line_step),
        static_cast<int16_t>(page_step),
        proc,
        owner,
        control_id};
    set_scroll_bar_page(bar->control, page_step);
    return 0;
}

} // namespace velto
