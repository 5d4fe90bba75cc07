#pragma once
// The list control: one-line rows in a rectangle of a window, with an
// optional header line, scroll bars and frame, and one selected row. It keeps
// no texts: a row procedure gives each row's text as the row is drawn (or
// draws it), or the rows come as fixed-size records of a growable buffer.
// Only the visible rows are ever asked for, so a list may hold millions.
//
//     ListHandle list = LSNew(window, rect, 0, 0, 0, count, 0, list_vertical_bar | list_header,
//                             article_row, &font, param_of(&state), id);
//     LSUpdate(list);
//     ...
//     LSDispose(list);

#include "platform/core/error.h"
#include "platform/core/memory.h"
#include "platform/files/buffer.h"
#include "platform/graphics/fonts.h"
#include "platform/graphics/geometry.h"
#include "platform/host/draw_state.h"
#include "platform/host/window.h"
#include "platform/shell/clock.h"
#include "platform/shell/window_table.h"

#include <cstdint>
#include <string_view>

namespace velto {

// A list lives in a movable block of its own; every call locks it for its duration.
using ListHandle = MemHandle;

enum ListFlags : uint32_t
{
    list_vertical_bar = 0x1,
    list_horizontal_bar = 0x2,
    list_no_outline = 0x4,
    list_header = 0x8,
    list_ignore_clicks = 0x40,
    list_cut_header_strip = 0x80, // with a header and a vertical bar
    list_cut_corner = 0x100,      // with both bars
    list_inset_1 = 0x200,
    list_inset_2 = 0x400,
    list_inset_4 = 0x800,
    list_bars_overlap_frame = 0x1000,
    list_inner_edge = 0x2000,
    list_proc_highlight = 0x4000,
    list_shift_click_keeps = 0x8000,
    list_no_highlight = 0x10000,
    list_buffer_rows = 0x400000,
    list_owns_buffer = 0x800000,
    list_rows_nul_text = 0x1000000,
    list_rows_prefixed_text = 0x2000000,
    list_rows_fixed_text = 0x4000000,
};
inline constexpr uint32_t list_insets = list_inset_1 | list_inset_2 | list_inset_4;
inline constexpr uint32_t list_row_text_kinds =
    list_rows_nul_text | list_rows_prefixed_text | list_rows_fixed_text;

// The flags argument of LSSetRowData.
enum ListDataFlags : uint32_t
{
    list_data_take_over = 0x80000000,
    list_data_nul_text = 0x40000000,
    list_data_prefixed_text = 0x20000000,
    list_data_fixed_text = 0x10000000,
};

// What the row procedure is told; a message n >= 1 draws (or asks the text of) row n.
enum ListMessage : int32_t
{
    list_draw_header = 0,
    list_begin_drawing = -1,
    list_end_drawing = -2,
    list_fill_header_strip = -4,
    list_fill_corner = -6,
    list_draw_frame = -7,
    list_draw_inner_edge = -8,
    list_highlight_on = -9,
    list_highlight_off = -10,
    list_header_click = -16,
    list_mouse_over_header = -17,
    list_mouse_over_rows = -19,
    list_mouse_elsewhere = -20,
};

// What the row procedure answers besides a text's length.
enum ListAnswer : int32_t
{
    list_text_prefixed = 0,
    list_no_text = -3,
    list_text_nul = -5,
    list_redraw_all = -18,
    list_redraw_row = -21,
};

inline constexpr int32_t list_text_size = 512;

// (user data, message, argument, rectangle, list): the argument is a text
// buffer of list_text_size bytes, a row number or the address of a word.
using ListRowProc = int32_t (*)(Param user, int32_t message, Param argument, const Rect* rect,
                                ListHandle list);

// A row procedure's answer with a text: copied into the list's buffer at
// `argument`, cut to fit, terminated; the length copied.
int32_t put_list_text(Param argument, std::string_view text);
// Draws one buffer row when no text kind is set.
using ListBufferDrawProc = void (*)(Param user, int32_t row, const DDSBuffer* rows, const void* record,
                                    int32_t row_size, const Rect& rect);

// Scroll bars count from here, as the list has always stored them.
inline constexpr int32_t list_scroll_origin = -32700;

struct ListRecord
{
    WindowId window = no_window;
    Rect list_rect;
    Rect inner_rect;
    Rect rows_rect;
    Rect header_rect;
    Rect view_rect;
    int16_t header_height = 0;
    int16_t leftover_height = 0;
    WindowId vertical_bar = no_window;
    WindowId horizontal_bar = no_window;
    int16_t active = 0;
    int32_t row_count = 0;
    int32_t first_visible = 0;
    int32_t last_visible = 0;
    int16_t baseline = 0;
    int16_t visible_rows = 0;
    int16_t extra_rows = 0;
    int16_t row_height = 0;
    int32_t horizontal_offset = 0;
    int16_t second_selection = 0;
    int16_t horizontal_step = 0;
    int16_t spare_word = 0;
    uint32_t flags = 0;
    int32_t content_width = 0;
    int32_t selected_row = 0;
    ListRowProc row_proc = nullptr;
    Param user_data = 0;
    Ticks last_click = 0;
    FontSpec font;
    Param spare_value = 0;
    DDSBuffer rows{};
    int32_t row_size = 0;
    ListBufferDrawProc buffer_draw = nullptr;
    int32_t control_id = 0;
};

// ---- Creation and layout ------------------------------------------------------------
// Row height 0 takes the font's line height + 1; visible rows 0 as many whole rows as fit.
ListHandle LSNew(WindowId window, const Rect& rect, int32_t row_height, int32_t header_height,
                 int32_t visible_rows, int32_t row_count, int32_t content_width, uint32_t flags,
                 ListRowProc row_proc, const FontSpec* font, Param user_data, int32_t control_id);
void LSDispose(ListHandle list);
void LSSetBounds(ListHandle list, const Rect& rect, uint32_t flags);
void LSSetRowCount(ListHandle list, int32_t count);
// The previous width.
[[nodiscard]] Result LSSetContentWidth(ListHandle list, int32_t width);
// Rows from a buffer of records (null: the list's own, empty); see ListDataFlags.
[[nodiscard]] Result LSSetRowData(ListHandle list, const DDSBuffer* buffer, int32_t row_size,
                                  ListBufferDrawProc draw, uint32_t flags);
// Counts the buffer's rows again, after the caller changed it.
[[nodiscard]] Result LSSyncRowCount(ListHandle list);

enum ListRectKind : int32_t
{
    list_rect_whole = 0,
    list_rect_header = 1,
    list_rect_rows = 2,
    list_rect_rows_and_header = 3,
};
void LSGetRect(ListHandle list, int32_t kind, Rect* out);

// ---- Drawing -------------------------------------------------------------------------
void LSUpdate(ListHandle list);
// Draws within the region (region_none: everywhere).
void LSRedraw(ListHandle list, DrawObject region);
// Row 0 redraws everything.
void LSDrawRow(ListHandle list, int32_t row);
void LSInvalidate(ListHandle list);
void LSActivate(ListHandle list, int32_t active);

// ---- Selection, mouse and keys --------------------------------------------------------
// A row outside 1..count selects none; the row is scrolled into view.
[[nodiscard]] Result LSSelectRow(ListHandle list, int32_t row);
[[nodiscard]] Result LSRevealRow(ListHandle list, int32_t row);
[[nodiscard]] Result LSGetCurrentRow(ListHandle list, int16_t* second);
int32_t LSIsSelected(ListHandle list, int32_t row);

enum ListClick : int32_t
{
    list_click_outside = 0,
    list_click_single = 1,
    list_click_double = 3,
    list_click_none_selected = -1,
};
int32_t LSClick(ListHandle list, int32_t x, int32_t y);
enum ListKey : int32_t
{
    list_key_page_up = 11,
    list_key_page_down = 12,
    list_key_up = 30,
    list_key_down = 31,
};
// 1 when the selection moved: a row up or down, or a page of the rows in view.
int32_t LSKey(ListHandle list, int32_t character);
int32_t LSTrackMouse(ListHandle list, int32_t x, int32_t y);
// Counts lines from the top of the list rect, header and frame included.
int32_t LSRowAt(ListHandle list, int32_t x, int32_t y);
void LSGetSelectionScreenRect(ListHandle list, Rect* out);
// The text as the row procedure gives it, NUL-terminated in `out` (list_text_size bytes).
void LSGetRowText(ListHandle list, int32_t row, char* out);

// ---- Scrolling -------------------------------------------------------------------------
// A scroll notice of the list's window: marks those of its two kinds handled.
void LSHandleScroll(ListHandle list, ControlNotification* notice);
// -1 a line up, another non-zero a line down (answers the bar's position);
// 0 answers -1 at the top, 1 at the bottom, 0 between.
int32_t LSScrollStep(ListHandle list, int32_t direction);
// Bit 1 with a horizontal bar, bit 2 with a vertical one.
int32_t LSGetScrollPositions(ListHandle list, int32_t* horizontal, int32_t* vertical);

// ---- Caller values -----------------------------------------------------------------------
ListRowProc LSSetRowProc(ListHandle list, ListRowProc proc);
Param LSSetUserData(ListHandle list, Param data);
// A value >= 0 replaces the word; answers the old one.
int32_t LSSwapOptionWord(ListHandle list, int32_t value);
void LSSetSpareValue(ListHandle list, Param value);
Param LSSwapSpareValue(ListHandle list, Param value);

// ---- Scroll bars of scroll panes -----------------------------------------------------------
// Steps the bar's owner answers with a notice.
using ScrollBarProc = void (*)(Param owner, WindowId bar);
struct ScrollBarRecord
{
    WindowId parent = no_window;
    WindowId control = no_window;
    int32_t kind = 0; // 1 vertical, 2 horizontal
    int16_t line_step = 0;
    int16_t page_step = 0;
    ScrollBarProc proc = nullptr;
    Param owner = 0;
    int32_t control_id = 0;
};
[[nodiscard]] Result GRInitScrollBar(ScrollBarRecord* bar, WindowId parent, const Rect& rect, int32_t kind,
                                     int32_t line_step, int32_t page_step, int32_t position, int32_t minimum,
                                     int32_t maximum, ScrollBarProc proc, Param owner, int32_t control_id);

} // namespace velto
