/*
 * Runs a drop-down button in a grid cell: it shows a coded value's text, lends the cell to an edit
 * control and drops a window with a list of table entries. LBSetEditing turns input on and off,
 * and LBKey and LBClick refuse their input outside it. LBDropList makes the window and its list,
 * whose events come back through list_window_handler. LBChooseRow copies the current row into the
 * edit control, and LBCloseList takes list and window down. These paths share the flags word,
 * which records input, dropped and just closed.
 */
#include "ui/grid/list_button.h"

#include "platform/graphics/bevel.h"
#include "platform/host/draw.h"
#include "platform/host/draw_state.h"
#include "platform/host/text_draw.h"
#include "platform/shell/app.h"
#include "platform/shell/key_characters.h"
#include "platform/shell/window_ops.h"
#include "platform/shell/window_table.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace velto {
namespace {

constexpr Tag list_window_tag("list");
constexpr Result not_its_key = 1; // the edit control's answer for a key it leaves

// What the owner is asked for, answered 0 without an owner.
Param ask_owner(ListButton* b, int32_t event, Param argument)
{
    return b->owner_proc ? b->owner_proc(event, b->owner, argument, b) : 0;
}

// Drawing the button or its list happens inside the owner's drawing state.
class OwnerDrawing
{
public:
    // The owner gets the address of the same state at the beginning and at the end, so the object
    // must stay where it was built until its scope closes.
    explicit OwnerDrawing(ListButton* b) : button_(b)
    {
        (void)ask_owner(b, list_button_begin_draw, param_of(&state_));
    }
    ~OwnerDrawing() { (void)ask_owner(button_, list_button_end_draw, param_of(&state_)); }
    // A copy would send a second end for one begin.
    OwnerDrawing(const OwnerDrawing&) = delete;
    OwnerDrawing& operator=(const OwnerDrawing&) = delete;

private:
    ListButton* button_;
    DrawState state_;
};

// Measures with the font pushed and pops it again, so the caller's font is unchanged. Ascent 10
// and descent 3 give 13; LBDropList adds one more pixel for the height of a list row.
int32_t line_height_of(const FontSpec& font)
{
    SavedFont saved;
    OSPushFont(&saved, &font);
    FontMetrics m;
    OSGetFontMetrics(&m);
    OSPopFont(&saved);
    return m.ascent + m.descent;
}

// The table is asked for on first need and then kept. LBSetValue clears the pointer when the list
// id changes, which makes the next call ask again; an owner that answers 0 is asked anew at the
// next call.
IdTableRef* entries_of(ListButton* b)
{
    if (!b->entries && b->list_id != list_button_none)
        b->entries = reinterpret_cast<IdTableRef*>(ask_owner(b, list_button_entries, b->list_id));
    return b->entries;
}

int32_t entry_count(ListButton* b)
{
    IdTableRef* entries = entries_of(b);
    // A negative count is an error code from the table and is treated as an empty list.
    return entries ? std::max<Result>(SDCountIdTableEntries(*entries), 0) : Result{0};
}

// The text of the entry at a row; empty when the table has no such entry.
std::string row_text(ListButton* b, int32_t row)
{
    IdTableRef* entries = entries_of(b);
    char buffer[list_text_size] = {};
    int32_t length = 0;
    // Rows count from 1, so row 0 is refused before the cast to unsigned. One byte of the buffer
    // is held back, and since it starts zeroed the text stays terminated.
    if (!entries || row < 1 ||
        SDReadIdTableEntry(*entries, static_cast<uint32_t>(row), &length, buffer, list_text_size - 1) < 0)
        return {};
    // The reported length is clamped to what the buffer can hold, then the text is cut at its
    // first zero byte, so padding after a short entry is not shown.
    std::string text(buffer, static_cast<size_t>(std::clamp(length, 0, list_text_size - 1)));
    return text.substr(0, text.find('\0'));
}

// The list calls this with the button as its user value. A positive message is the row whose text
// is wanted; other messages are left unanswered with 0.
int32_t list_row_proc(Param user, int32_t message, Param argument, const Rect*, ListHandle)
{
    if (message < 1)
        return 0;
    std::string text = row_text(reinterpret_cast<ListButton*>(user), message);
    if (text.empty())
        return list_no_text;
    return put_list_text(argument, text);
}

void draw_arrow(const Rect& box)
{
    // Rows of 9, 7, 5, 3 and 1 pixels, pointing down.
    int32_t left = box.left + (box.width() - 9) / 2;
    int32_t top = box.top + (box.height() - 5) / 2;
    Color ink = black;
    for (int32_t row = 0; row < 5; ++row)
        OSFillRectColor({left + row, top + row, left + 9 - row, top + row + 1}, &ink);
}

void draw_text_part(const ListButton* b)
{
    // Expects the button's font to be pushed already, as draw_button does, because the baseline is
    // placed from the current font's ascent.
    Rect r = b->text_rect.inset(1, 1);
    // The buffer is padded with blanks to its full length, so the trailing ones are dropped before
    // drawing. A value that is all blanks draws as an empty string.
    size_t end = b->value_text.find_last_not_of(' ');
    std::string shown = end == std::string::npos ? std::string() : b->value_text.substr(0, end + 1);
    FontMetrics m;
    OSGetFontMetrics(&m);
    DrawStateScope clipped(origin_current, region_none, &r, within_current_clip | rect_less_current);
    Point pen;
    OSGetPen(&pen);
    // The pen is moved by a distance, not to a position, so its present place is subtracted from
    // the target.
    OSMovePen(r.left - pen.x, r.top + m.ascent - pen.y);
    (void)OSDrawString(shown, 0);
}

void redraw_list(ListButton* b)
{
    if (b->list == null_handle)
        return;
    PortRecord port;
    // The list draws in its own window, so that window's port is set for the update and the former
    // one is put back afterwards. This lets draw_button call here in the middle of drawing the
    // grid's window.
    OSSetWindowPort(b->list_window, &port);
    LSUpdate(b->list);
    OSReleaseWindowPort(&port);
}

int32_t list_window_handler(WindowId window, const WindowInfo& info, int32_t event, Param p1, Param p2);

} // namespace

// ---- Life -------------------------------------------------------------------------

std::unique_ptr<ListButton> LBCreate(const ListButtonSpec& spec, IdTableRef* entries, int32_t text_length,
                                     ListButtonOwnerProc owner_proc, int32_t list_id, CellEditor* edit,
                                     Param owner)
{
    auto b = std::make_unique<ListButton>();
    b->window = spec.window;
    b->flags = spec.flags;
    b->font = spec.font;
    b->text_colour = spec.text_colour;
    b->back_colour = spec.back_colour;
    b->entries = entries;
    b->owner_proc = owner_proc;
    b->owner = owner;
    b->list_id = list_id;
    b->edit = edit;
    // The length given here fixes the capacity for good: LBSetValue cuts longer texts to it, and
    // LBSetEditing passes it to the edit control as the input limit. A negative length counts as
    // 0.
    b->value_text.assign(static_cast<size_t>(std::max(text_length, 0)), ' ');
    LBMove(b.get(), spec.rect);
    return b;
}

ListButton::~ListButton()
{
    // With a list still down, closing it calls the owner's procedure, so the owner must outlive
    // the button.
    LBCloseList(this);
}

void LBDispose(std::unique_ptr<ListButton>& button)
{
    button.reset();
}

// Splits the whole into text part and arrow button, which overlap by one pixel column. A whole
// from 0 to 100 gives text 0 to 85 and button 84 to 100, so the two borders fall on the same line.
void LBMove(ListButton* b, const Rect& whole)
{
    b->whole = whole;
    b->text_rect = Rect{whole.left, whole.top, whole.right - (list_button_width - 1), whole.bottom};
    b->button_rect = Rect{whole.right - list_button_width, whole.top, whole.right, whole.bottom};
}

void LBSetValue(ListButton* b, int32_t list_id, int32_t value, const char* text, int32_t length)
{
    if (list_id != list_button_keep && list_id != b->list_id) {
        // The table belongs to the old list id, so it is forgotten and entries_of asks the owner
        // for the new one.
        b->list_id = list_id;
        b->entries = nullptr;
    }
    if (value != list_button_keep)
        b->value = value;
    // A null text leaves the shown text as it is, so the list id or value can be changed alone.
    if (!text)
        return;
    size_t n = std::min(b->value_text.size(), static_cast<size_t>(std::max(length, 0)));
    // Blanks go in first so that nothing of a longer earlier text remains. In a buffer of 10,
    // "Red" becomes those three letters and seven blanks.
    std::fill(b->value_text.begin(), b->value_text.end(), ' ');
    std::memcpy(b->value_text.data(), text, n);
}

void LBSetFlags(ListButton* b, uint32_t mask, uint32_t bits)
{
    // Bits outside the settable ones are dropped from the mask, so a caller cannot upset the input
    // or dropped state. A mask of 0xFFFF with bits 0x2 sets 0x2 and clears 0x1 and 0x800, leaving
    // the rest.
    mask &= list_button_settable;
    b->flags = (b->flags & ~mask) | (bits & mask);
}

// A text asked for while not editing answers the framework's damaged-data code, as it always has.
Result LBGetText(ListButton* b, void* out, int32_t length, int32_t mode)
{
    if (mode == 1) {
        if (!b->editing() || !b->edit)
            return GEN_ERR_DAMAGED;
        std::string text = b->edit->text();
        size_t n = std::min(text.size(), static_cast<size_t>(std::max(length, 0)));
        std::memcpy(out, text.data(), n);
        return static_cast<Result>(n);
    }
    int64_t value = b->value;
    // The value is copied from a 64-bit integer, so at most 8 bytes are written however large the
    // length. On a little-endian machine a length of 2 yields the low two bytes. The answer is the
    // number of bytes copied.
    size_t n = std::min<size_t>(static_cast<size_t>(std::max(length, 0)), sizeof value);
    std::memcpy(out, &value, n);
    return static_cast<Result>(n);
}

// ---- Editing --------------------------------------------------------------------------

bool LBSetEditing(ListButton* b, int32_t mode)
{
    bool on = mode & list_editing_on;
    // The list goes first, even when input was already off, so that it never stays down over a
    // button that takes no input.
    if (!on)
        LBCloseList(b);
    // The answer is false when the state does not change, and then nothing is opened, closed or
    // redrawn.
    if (on == b->editing())
        return false;
    b->flags = on ? b->flags | list_button_input : b->flags & ~list_button_input;
    // LBDropList needs this origin later to turn the button's rectangles into desktop positions.
    if (on)
        OSGetPortOrigin(&b->origin);
    if (b->has(list_button_editable) && b->edit) {
        if (on) {
            CellEditSpec spec;
            spec.rect = b->text_rect.inset(1, 1);
            spec.cell_flags = static_cast<uint16_t>(b->flags & list_button_cell_flags);
            spec.font = b->font;
            spec.text_colour = b->text_colour;
            spec.back_colour = b->back_colour;
            // The edit control starts with the text without its padding but may grow it to the
            // full buffer length.
            spec.input_limit = static_cast<int16_t>(b->value_text.size());
            spec.locked = mode & list_editing_locked;
            size_t end = b->value_text.find_last_not_of(' ');
            std::string_view shown(b->value_text.data(), end == std::string::npos ? 0 : end + 1);
            b->edit->open(spec, shown, mode & list_editing_select_all);
        } else {
            // Closing here does not save the typed text. ListButton::close copies it into the
            // value buffer before it calls this.
            b->edit->close();
        }
    }
    LBDraw(b, false);
    return true;
}

// While the list is down its window may not have the keyboard: the keys that
// work the list reach it from here too.
Result dropped_list_key(ListButton* b, uint32_t key_word)
{
    auto c = static_cast<uint8_t>(key_word);
    if (c == char_return || c == char_tab) {
        // The row must be chosen while the list still exists, as LBChooseRow reads the current row
        // from it.
        LBChooseRow(b);
        LBCloseList(b);
        return not_its_key; // the grid accepts and moves on as for any Tab or Return
    }
    if (c != char_up && c != char_down)
        return b->edit ? b->edit->key(key_word) : not_its_key;
    PortRecord port;
    OSSetWindowPort(b->list_window, &port);
    (void)LSKey(b->list, c);
    OSReleaseWindowPort(&port);
    return 0;
}

Result LBKey(ListButton* b, uint32_t key_word)
{
    if (!b->editing())
        return not_its_key;
    // A key word with anything in its upper half passes the list by and goes to the edit control.
    if (b->has(list_button_dropped) && b->list != null_handle && !(key_word >> 16))
        return dropped_list_key(b, key_word);
    // Down opens a closed list and is used up by that, so the edit control does not see it.
    if (static_cast<uint8_t>(key_word) == char_down && !b->has(list_button_dropped) && !(key_word >> 16)) {
        LBDropList(b);
        return 0;
    }
    return b->edit ? b->edit->key(key_word) : not_its_key;
}

int32_t LBHitPart(const ListButton* b, Point where)
{
    // The text part is tested first, so a point in the column shared with the button counts as
    // text.
    if (b->text_rect.contains(where))
        return list_part_text;
    return b->button_rect.contains(where) ? list_part_button : list_part_none;
}

int32_t LBClick(ListButton* b, Point where, bool shift)
{
    if (!b->editing())
        return 0;
    int32_t part = LBHitPart(b, where);
    if (part == list_part_text) {
        if (b->edit)
            b->edit->click(where, shift);
        return 1;
    }
    if (part != list_part_button)
        return 0;
    if (b->has(list_button_dropped))
        LBCloseList(b);
    else if (b->has(list_button_just_closed))
        b->flags &= ~list_button_just_closed;
    else
        LBDropList(b);
    return 2;
}

void LBIdle(ListButton* b)
{
    // The mark lasts until the next idle call, after which a click on the arrow opens the list as
    // usual.
    b->flags &= ~list_button_just_closed;
    if (b->editing() && b->edit)
        b->edit->idle();
}

void LBEnable(ListButton* b, bool on)
{
    // The list closes whether the button is being enabled or disabled.
    LBCloseList(b);
    if (b->editing() && b->edit)
        b->edit->set_enabled(on);
}

void LBSetLock(ListButton* b, bool locked)
{
    if (b->editing() && b->edit)
        b->edit->set_locked(locked);
}

bool LBIsModified(const ListButton* b)
{
    return b->editing() && b->edit && b->edit->modified();
}

int32_t LBTextLength(const ListButton* b)
{
    // The answer -1 means that no text is being edited, so it can be told from an empty text,
    // which gives 0.
    return b->editing() && b->edit ? static_cast<int32_t>(b->edit->text().size()) : -1;
}

int32_t LBEditCommand(ListButton* b, int32_t command, bool select_all)
{
    // The answer is -1 without an active edit, 1 when the edit control took the command and 0 when
    // it did not. ListButton::command counts only the 1 as success.
    if (!b->editing() || !b->edit)
        return -1;
    if (select_all)
        b->edit->select_all();
    return b->edit->command(command) ? 1 : 0;
}

// ---- Drawing ------------------------------------------------------------------------------

namespace {

void draw_button(ListButton* b)
{
    OSEraseRect(b->whole);
    SavedFont saved;
    OSPushFont(&saved, &b->font);
    if (b->editing() && b->has(list_button_editable) && b->edit)
        b->edit->draw();
    else
        draw_text_part(b);
    OSPopFont(&saved);
    if (b->has(list_button_raised))
        (void)OSDrawBevel(b->whole.inset(1, 1), bevel_thin, nullptr);
    OSFrameRect(b->button_rect);
    draw_arrow(b->button_rect);
    // Outside editing the arrow is shaded to show that it takes no clicks. While editing, a list
    // that is down is painted again too.
    if (!b->editing())
        OSShadeRect(b->button_rect);
    else
        redraw_list(b);
}

} // namespace

// The button's colours last only while it draws: the window's background is
// what the grid erases with afterwards.
void LBDraw(ListButton* b, bool keep_colours)
{
    Color text, back;
    OSGetTextColor(&text);
    OSGetBackColor(&back);
    if (!keep_colours) {
        OSSetTextColor(&b->text_colour);
        OSSetBackColor(&b->back_colour);
    }
    draw_button(b);
    OSSetTextColor(&text);
    OSSetBackColor(&back);
}

// ---- The dropped list -------------------------------------------------------------------------

Rect list_button_place(const Rect& whole, int32_t rows, int32_t line_height, const Rect& area)
{
    // Each row takes one pixel more than the line, plus 2 for the border. Six rows of 12 give 13 *
    // 6 + 2 = 80; one such row gives 15, raised to 50; six rows of 16 give 104, cut to 100.
    int32_t height = std::clamp((line_height + 1) * rows + 2, list_button_min_height, list_button_max_height);
    Rect r{whole.left + 1, whole.bottom + 1, whole.right - 1, whole.bottom + 1 + height};
    // A list that would pass the lower edge goes above the button instead, with the same one-pixel
    // gap.
    if (r.bottom > area.bottom)
        r = Rect{r.left, whole.top - 1 - height, r.right, whole.top - 1};
    if (r.right > area.right)
        r = r.offset(area.right - r.right, 0);
    // The left edge is tested last, so it wins when the list is wider than the area.
    if (r.left < area.left)
        r = r.offset(area.left - r.left, 0);
    return r;
}

void LBDropList(ListButton* b)
{
    if (b->has(list_button_dropped))
        return;
    int32_t count = entry_count(b);
    int32_t rows = std::min(count, list_button_rows);
    int32_t line = line_height_of(b->font);
    // Placed in the coordinates windows are made in, inside the document area.
    host::Rect desktop;
    OSGetDesktopRect(&desktop, 0);
    host::Rect client = window_desktop_rect(b->window);
    // Taking off the drawing origin and adding the client corner gives desktop coordinates. With
    // the origin at 0, a client left of 200 and a button left of 40, the outside left is 240 and
    // the list starts at 241.
    Rect outside = b->whole.offset(client.left - b->origin.x, client.top - b->origin.y);
    Rect place = list_button_place(outside, std::max(rows, 1), line,
                                   Rect{desktop.left, desktop.top, desktop.right, desktop.bottom});
    // The way back gives the covered place in the grid's own coordinates, 41 in that example,
    // which LBCloseList needs for repainting.
    b->list_rect = place.offset(b->whole.left - outside.left, b->whole.top - outside.top);
    b->list_window = OSCreateWindow(host::Rect{place.left, place.top, place.right, place.bottom}, "",
                                    attr_visible | attr_palette, list_window_tag, list_window_handler,
                                    param_of(b), 0, no_window);
    if (b->list_window == no_window)
        return;
    // Until this assignment the list handle is null, so list_window_handler ignores events that
    // arrive while the window is being made. The scroll bar is asked for when there are more
    // entries than visible rows.
    b->list = LSNew(b->list_window, Rect{0, 0, place.width(), place.height()}, line + 1, 0, 0, count, 0,
                    count > rows ? uint32_t{list_vertical_bar} : 0u, list_row_proc, &b->font, param_of(b), 0);
    // The value doubles as a row number. One outside the table, such as the negative number for
    // none, leaves no row selected.
    if (b->value >= 1 && b->value <= count)
        (void)LSSelectRow(b->list, b->value);
    b->flags |= list_button_dropped;
    redraw_list(b);
}

void LBCloseList(ListButton* b)
{
    if (!b->has(list_button_dropped) && b->list_window == no_window)
        return;
    if (b->list != null_handle)
        LSDispose(std::exchange(b->list, null_handle));
    b->flags &= ~list_button_dropped;
    if (b->list_window != no_window)
        OSDisposeWindow(std::exchange(b->list_window, no_window));
    OwnerDrawing drawing(b);
    Rect gone = b->list_rect;
    // The owner decides whether the uncovered place is to be erased and repainted; a 0, which is
    // also the answer without an owner, leaves it alone.
    if (ask_owner(b, list_button_invalidate, param_of(&gone)) != 0)
        (void)OSInvalidateRect(b->window, &gone, invalidate | invalidate_erase);
}

void LBChooseRow(ListButton* b)
{
    if (b->list == null_handle)
        return;
    Result row = LSGetCurrentRow(b->list, nullptr);
    // Without a current row, both the text and the value stay as they were.
    if (row <= 0)
        return;
    std::string text = row_text(b, row);
    if (b->edit && b->editing()) {
        OwnerDrawing drawing(b);
        // The text goes to the edit control and not into the value buffer, which takes it over
        // when ListButton::close runs.
        b->edit->replace_text(text);
        b->edit->draw();
    }
    b->value = row;
}

namespace {

void pass_key_to_grid(ListButton* b, uint32_t key)
{
    (void)SHSendWindowEvent(b->window, window_event_key, 0, static_cast<Param>(key));
}

int32_t list_click(ListButton* b, const EventRecord* event)
{
    if (!event || b->list == null_handle)
        return 0;
    PortRecord port;
    OSSetWindowPort(b->list_window, &port);
    int32_t answer = LSClick(b->list, event->position.x, event->position.y);
    // The port is given back before LBChooseRow, which draws the edit control in the owner's
    // drawing state rather than in the list window.
    OSReleaseWindowPort(&port);
    if (answer == list_click_single || answer == list_click_double)
        LBChooseRow(b);
    if (answer == list_click_double) {
        // The list is closed before the Tab is sent. If the grid hands the key on to LBKey, it
        // then goes to the edit control and not through dropped_list_key a second time.
        LBCloseList(b);
        pass_key_to_grid(b, char_tab);
    }
    return 1;
}

int32_t list_key(ListButton* b, uint32_t key)
{
    auto c = static_cast<uint8_t>(key);
    // Escape closes the list without choosing, so text and value are kept.
    if (c == char_escape) {
        LBCloseList(b);
        return 1;
    }
    if (c == char_return || c == char_tab) {
        LBChooseRow(b);
        LBCloseList(b);
        pass_key_to_grid(b, key);
        return 1;
    }
    PortRecord port;
    OSSetWindowPort(b->list_window, &port);
    int32_t moved = LSKey(b->list, static_cast<int32_t>(key));
    OSReleaseWindowPort(&port);
    return moved;
}

int32_t list_window_handler(WindowId, const WindowInfo& info, int32_t event, Param p1, Param p2)
{
    auto* b = reinterpret_cast<ListButton*>(info.data);
    if (!b || b->list == null_handle)
        return 0;
    switch (event) {
    case window_event_paint:
        redraw_list(b);
        return 0;
    case window_event_mouse_down:
        return list_click(b, pointer_of<const EventRecord>(p2));
    case window_event_key:
        return list_key(b, static_cast<uint32_t>(p2));
    case window_event_activate:
        if (p1 == 0) {
            LBCloseList(b);
            // The mark is set for a close caused by losing activation, and LBClick uses it up.
            b->flags |= list_button_just_closed;
        }
        return 0;
    case window_event_control:
        if (auto* notice = pointer_of<ControlNotification>(p2))
            LSHandleScroll(b->list, notice);
        return 0;
    default:
        return 0;
    }
}

} // namespace

// ---- As the grid's edit control ------------------------------------------------------------------

void ListButton::open(const CellEditSpec& spec, std::string_view shown, bool select_all)
{
    // The cell's rectangle is the inner one, so it grows by a pixel on each side. A cell of 10,
    // 10, 110, 30 makes the whole 9, 9, 111, 31, and the edit control gets 10, 10, 95, 30, left of
    // the arrow.
    LBMove(this, spec.rect.inset(-1, -1));
    LBSetValue(this, list_button_keep, list_button_keep, shown.data(), static_cast<int32_t>(shown.size()));
    int32_t mode = list_editing_on | (select_all ? list_editing_select_all : 0) |
                   (spec.locked ? list_editing_locked : 0);
    (void)LBSetEditing(this, mode);
}

void ListButton::close()
{
    if (edit && editing()) {
        // The text must be read while the edit control is still open. It is then stored under the
        // same list id and value.
        std::string now = edit->text();
        LBSetValue(this, list_button_keep, list_button_keep, now.data(), static_cast<int32_t>(now.size()));
    }
    (void)LBSetEditing(this, 0);
}

std::string ListButton::text_now() const
{
    // While editing this is the live text; otherwise it is the stored buffer with its padding
    // blanks.
    return editing() && edit ? edit->text() : value_text;
}

void ListButton::replace_text(std::string_view t)
{
    if (editing() && edit)
        edit->replace_text(t);
}

void ListButton::reset_text(std::string_view t)
{
    if (editing() && edit)
        edit->reset_text(t);
    else
        LBSetValue(this, list_button_keep, list_button_keep, t.data(), static_cast<int32_t>(t.size()));
}

bool ListButton::modified() const
{
    return LBIsModified(this);
}

void ListButton::clear_modified()
{
    if (edit)
        edit->clear_modified();
}

int32_t ListButton::selection_length() const
{
    return editing() && edit ? edit->selection_length() : 0;
}

CellEditor::Selection ListButton::selection() const
{
    return editing() && edit ? edit->selection() : Selection{};
}

Result ListButton::key(uint32_t key_word)
{
    return LBKey(this, key_word);
}

bool ListButton::edit_key(uint16_t virtual_key, bool shift)
{
    return editing() && edit && edit->edit_key(virtual_key, shift);
}

void ListButton::click(Point where, bool shift)
{
    (void)LBClick(this, where, shift);
}

bool ListButton::command(int32_t c)
{
    return LBEditCommand(this, c, false) > 0;
}

void ListButton::select_all()
{
    if (editing() && edit)
        edit->select_all();
}

void ListButton::set_locked(bool locked)
{
    LBSetLock(this, locked);
}

void ListButton::set_enabled(bool enabled)
{
    LBEnable(this, enabled);
}

void ListButton::move_to(const Rect& rect)
{
    LBMove(this, rect.inset(-1, -1));
    // The open edit control has to follow, since LBMove changes the button's own rectangles and
    // nothing else.
    if (editing() && edit)
        edit->move_to(text_rect.inset(1, 1));
}

void ListButton::idle()
{
    LBIdle(this);
}

void ListButton::draw()
{
    LBDraw(this, false);
}

} // namespace velto
