// List items: a list control in a form, its row count and selection
// optionally kept in the record buffer.
#include "platform/graphics/cursors.h"
#include "platform/host/draw.h"
#include "platform/host/text_draw.h"
#include "platform/shell/app.h"
#include "platform/shell/key_characters.h"
#include "ui/forms/item_dispatch.h"
#include "ui/items/control_item_detail.h"
#include "ui/items/control_items.h"

namespace velto {

using namespace control_items;

namespace {

// Bits of the flag word at at_flags; set_hidden changes the hidden bit at run time, so this word
// is state as well as template.
enum ListItemFlags : uint16_t
{
    list_item_hidden = 0x8000,
    // The record buffer holds the row count at the offset stored in at_data_offset and the
    // selection four bytes after it.
    list_item_data_bound = 0x4000,
    // at_action then names a stored control list, which run_action applies instead of any other
    // kind of action.
    list_item_control_list = 0x0800,
    list_item_tab_stop = 0x0100, // Tab reaches it, and only then does it hear keys
};

// Where the template keeps each value.
enum ListItemOffset : size_t
{
    at_rect = 0,
    at_font = 16,
    at_flags = 24,
    at_row_height = 26,
    at_header_height = 28,
    at_visible_rows = 30,
    at_list_flags = 32,
    at_content_width = 36,
    at_row_count = 42,
    at_selected_row = 46,
    at_action = 62,
    at_data_offset = 70,
    at_control_id = 74,
};

constexpr uint32_t modifier_shift = 0x1, modifier_command = 0x2;

struct ListItem : ItemState
{
    // null_handle while the item is closed or hidden; FMListItemHandler then answers without
    // reaching the list.
    ListHandle list = null_handle;
    // The row routine and its user value live here rather than in the list, so a list that is
    // hidden and shown again gets them back from create.
    ListRowProc proc = nullptr;
    Param user = 0;
    ListItemAction action = nullptr;
    ~ListItem() override { LSDispose(list); }
};

ListItem* list_of(FormItem* item)
{
    return state_of<ListItem>(*item);
}

uint16_t flags_of(const FormRecord& form, const FormItem& item)
{
    return TypeData(form, item).u16(at_flags);
}

bool tab_stop(const FormRecord& form, const FormItem& item)
{
    return flags_of(form, item) & list_item_tab_stop;
}

bool data_bound(const FormRecord& form, const FormItem& item)
{
    return flags_of(form, item) & list_item_data_bound;
}

int32_t bound_offset(const FormRecord& form, const FormItem& item)
{
    return TypeData(form, item).i32(at_data_offset);
}

// The stored row count and selection: the record's when data-bound, else the type data's.
int32_t stored(FormRecord& form, const FormItem& item, size_t at, int32_t record_shift)
{
    // With a data offset of 20, the count is read at record byte 20 and the selection, with a
    // shift of 4, at byte 24.
    if (data_bound(form, item))
        return read_record<int32_t>(form, bound_offset(form, item) + record_shift);
    return TypeData(form, item).i32(at);
}

void keep(FormRecord& form, const FormItem& item, size_t at, int32_t record_shift, int32_t value)
{
    // The type data is written in both cases, the record only for a data-bound list, so the type
    // data holds the latest stored value either way.
    store(form, item, at, value);
    if (data_bound(form, item))
        write_record(form, bound_offset(form, item) + record_shift, value);
}

void keep_selection(FormRecord& form, const FormItem& item, int32_t row)
{
    keep(form, item, at_selected_row, 4, row);
}

void keep_count(FormRecord& form, const FormItem& item, int32_t count)
{
    keep(form, item, at_row_count, 0, count);
}

// One pixel wider than the rectangle, so that its frame meets the item's edge.
Rect list_rect(const FormRecord& form, const FormItem& item)
{
    Rect rect = resolved(TypeData(form, item).rect(at_rect), item);
    rect.right += 1;
    return rect;
}

// Builds the list from the type data and from the row routine and user value in the state. The
// caller makes sure that no list exists, because the old handle would be overwritten here.
void create(FormRecord& form, FormItem& item)
{
    ListItem* state = list_of(&item);
    TypeData data(form, item);
    FontSpec font = data.font(at_font);
    int32_t count = stored(form, item, at_row_count, 0);
    int32_t selected = stored(form, item, at_selected_row, 4);
    store(form, item, at_row_count, count);
    state->list =
        LSNew(form.window, list_rect(form, item), data.i16(at_row_height), data.i16(at_header_height),
              data.i16(at_visible_rows), count, data.i16(at_content_width), data.u16(at_list_flags),
              state->proc, &font, state->user, form.base_control_id + data.i16(at_control_id));
    // A stored selection of 0 or less names no row, so the new list is left as it is.
    if (selected > 0)
        (void)LSSelectRow(state->list, selected);
    keep_selection(form, item, selected);
    LSInvalidate(state->list);
}

void dispose(FormItem& item)
{
    ListItem* state = list_of(&item);
    LSDispose(state->list);
    // Cleared so that WShow and WOpen see a closed item and build a new list.
    state->list = null_handle;
}

void set_hidden(FormRecord& form, FormItem& item, bool hidden)
{
    uint16_t flags = flags_of(form, item);
    // The hidden state is kept twice, in the type data's flag word and in the item's own flags,
    // and the two must change together: WOpen tests only the item's.
    store<uint16_t>(form, item, at_flags, hidden ? flags | list_item_hidden : flags & ~list_item_hidden);
    if (hidden)
        item.flags |= item_hidden;
    else
        item.flags &= ~item_hidden;
}

void run_action(WindowId window, FormRecord* form, FormItem* item, bool double_click, int32_t row)
{
    // One stored number serves three kinds of action: a control list when the flag is set, the
    // form procedure when it is action_tell_form_proc, and otherwise the function from
    // set_list_item_action, if there is one.
    int32_t action = TypeData(*form, *item).i32(at_action);
    if (flags_of(*form, *item) & list_item_control_list)
        apply_stored_control_list(window, form, action, 0);
    else if (action == action_tell_form_proc)
        (void)call_form_proc_for_item(window, form, item, form_event_action, double_click ? 1 : 0, row);
    else if (ListItemAction function = list_of(item)->action)
        function(form, item, double_click);
}

// After the list took a click or a key: keep its selection and run the action.
int32_t answered(WindowId window, FormRecord* form, FormItem* item, int32_t answer)
{
    if (answer == 0)
        return 0;
    int32_t row = LSGetCurrentRow(list_of(item)->list, nullptr);
    // Stored before the action runs, so that an action reading the record or the type data finds
    // the new row.
    keep_selection(*form, *item, row);
    run_action(window, form, item, answer == list_click_double, row);
    return static_cast<int32_t>(answer_consumed);
}

int32_t click(WindowId window, FormRecord* form, FormItem* item, Param p2)
{
    const auto* event = pointer_of<const EventRecord>(p2);
    if (!event || !item->rect.contains({event->position.x, event->position.y}))
        return 0;
    // A click chooses without taking the focus: what is typed next still goes where it went.
    return answered(window, form, item, LSClick(list_of(item)->list, event->position.x, event->position.y));
}

bool moves_selection(int32_t character, uint32_t modifiers)
{
    // Shift with an arrow is the window's: it goes to the first or the last row. The page
    // keys share their characters with Ctrl+K and Ctrl+L.
    if (modifiers & modifier_shift)
        return false;
    if (character == list_key_up || character == list_key_down)
        return true;
    return (character == list_key_page_up || character == list_key_page_down) &&
           !(modifiers & modifier_command);
}

// A list that Tab reaches hears keys only while it has the focus; any other list takes
// the arrows wherever the focus is, as a search field's list of what it found.
int32_t key(WindowId window, FormRecord* form, FormItem* item, Param p2)
{
    bool focusable = tab_stop(*form, *item);
    if (focusable && form->current_item != item->number)
        return 0;
    // The low byte of p2 is the character and bits 16 to 31 are the modifiers: 0x00020041 gives
    // character 0x41 with modifier_command set.
    int32_t character = static_cast<int32_t>(p2 & 0xFF);
    auto modifiers = static_cast<uint32_t>((static_cast<uint64_t>(p2) >> 16) & 0xFFFF);
    // Tested before moves_selection, which would refuse Tab and leave the focus where it is.
    if (focusable && character == char_tab)
        return static_cast<int32_t>(answer_consumed | answer_focus_on);
    if (!moves_selection(character, modifiers))
        return 0;
    return answered(window, form, item, LSKey(list_of(item)->list, character));
}

int32_t wheel(FormItem* item, Param p2)
{
    Point mouse;
    OSGetMouse(&mouse);
    // The wheel goes by where the mouse is, not by the focus, and a p2 of 0 scrolls the same way
    // as a negative one.
    if (!item->rect.contains(mouse))
        return 0;
    (void)LSScrollStep(list_of(item)->list, p2 <= 0 ? -1 : 1);
    return static_cast<int32_t>(answer_consumed);
}

// With the update flag in the message a data-bound list takes the record's value instead of p2.
bool from_record(const FormRecord& form, const FormItem& item, int32_t word)
{
    return (word & WFlagUpdate) && data_bound(form, item);
}

void select(FormRecord* form, FormItem* item, int32_t word, Param p2)
{
    int32_t row = static_cast<int32_t>(p2);
    if (from_record(*form, *item, word))
        row = stored(*form, *item, at_selected_row, 4);
    // What is kept is the answer of LSSelectRow, not the row that was asked for.
    keep_selection(*form, *item, LSSelectRow(list_of(item)->list, row));
}

void set_count(FormRecord* form, FormItem* item, int32_t word, Param p2)
{
    int32_t count = static_cast<int32_t>(p2);
    if (from_record(*form, *item, word))
        count = stored(*form, *item, at_row_count, 0);
    ListHandle list = list_of(item)->list;
    LSSetRowCount(list, count);
    keep_count(*form, *item, count);
    // The list is asked again after the new count, since the row chosen earlier may no longer
    // exist.
    keep_selection(*form, *item, LSGetCurrentRow(list, nullptr));
}

void resize(FormRecord* form, FormItem* item)
{
    LSSetBounds(list_of(item)->list, list_rect(*form, *item), 0);
    LSInvalidate(list_of(item)->list);
}

// Several of these messages answer through an address in p1 or p2 rather than by the return value.
int32_t own_message(FormRecord* form, FormItem* item, int32_t message, Param p1, Param p2)
{
    ListHandle list = list_of(item)->list;
    switch (message) {
    case list_item_row_at: {
        const auto* point = pointer_of<const Point>(p2);
        return point && item->rect.contains(*point) ? LSRowAt(list, point->x, point->y) : 0;
    }
    case list_item_control:
        *pointer_of<ListHandle>(p2) = list;
        return 0;
    case list_item_row_data: {
        const auto* rows = pointer_of<const ListItemRows>(p2);
        Result result = LSSetRowData(list, rows->buffer, rows->row_size, rows->draw, rows->flags);
        // p1 may be 0 when the caller does not want the result.
        if (p1)
            *pointer_of<Result>(p1) = result;
        // Only rows that were accepted change the stored count, and only a bound list stores it
        // here.
        if (result >= 0 && data_bound(*form, *item))
            keep_count(*form, *item, LSSyncRowCount(list));
        return 0;
    }
    case list_item_content_width: {
        Result old = LSSetContentWidth(list, static_cast<int32_t>(p2));
        if (p1)
            *reinterpret_cast<int32_t*>(p1) = old;
        return 0;
    }
    case list_item_track_mouse: {
        const auto* point = pointer_of<const Point>(p2);
        return point && item->rect.contains(*point) ? LSTrackMouse(list, point->x, point->y) : 0;
    }
    case list_item_reveal_row:
        (void)LSRevealRow(list, static_cast<int32_t>(p2));
        return 0;
    case list_item_selected_row:
        *reinterpret_cast<int32_t*>(p2) = LSGetCurrentRow(list, nullptr);
        return 0;
    default:
        return 0;
    }
}

// Messages the list must be open to hear.
int32_t open_message(WindowId window, FormRecord* form, FormItem* item, int32_t word, Param p1, Param p2)
{
    ListHandle list = list_of(item)->list;
    // The flags are stripped for the switch alone; select and set_count get the full word, because
    // they look for WFlagUpdate in it.
    int32_t message = message_number(word);
    switch (message) {
    case WUpdate:
        LSUpdate(list);
        return 0;
    case WRedraw:
        LSDrawRow(list, static_cast<int32_t>(p2));
        return 0;
    case WClick:
        return click(window, form, item, p2);
    case WKey:
    case WAutoKey:
        return key(window, form, item, p2);
    case WActivate:
        LSActivate(list, static_cast<int32_t>(p2));
        return 0;
    case WWheel:
        return wheel(item, p2);
    case WSelect:
        // -1 asks whether the list takes the focus: it names no row to select.
        if (p2 == -1)
            return tab_stop(*form, *item) ? static_cast<int32_t>(answer_take_focus) : 0;
        select(form, item, word, p2);
        return 0;
    case WSet:
        set_count(form, item, word, p2);
        return 0;
    case WResize:
    case WSetRect:
        // The engine has moved the item and hands on its old rectangle: the list follows the item.
        resize(form, item);
        return 0;
    case WWinCommand:
        LSHandleScroll(list, pointer_of<ControlNotification>(p2));
        return 0;
    default:
        return own_message(form, item, message, p1, p2);
    }
}

} // namespace

int32_t FMListItemHandler(WindowId window, FormRecord* form, FormItem* item, int32_t message, Param p1,
                          Param p2)
{
    ListItem* state = list_of(item);
    // Kept whole, since open_message needs the flag bits that message loses on the next line.
    int32_t word = message;
    message = message_number(message);
    switch (message) {
    case WOpen:
        // A hidden item opens without a list, and WShow builds it later. A second WOpen keeps the
        // list there is.
        if (!item->has(item_hidden) && state->list == null_handle)
            create(*form, *item);
        return 0;
    case WClose:
        dispose(*item);
        return 0;
    case WHide:
        // Hiding disposes of the list altogether. WShow rebuilds it from the stored count and
        // selection, and from the row routine in the state.
        dispose(*item);
        set_hidden(*form, *item, true);
        FMHideItemRect(form, item);
        return 0;
    case WShow:
        set_hidden(*form, *item, false);
        if (state->list == null_handle)
            create(*form, *item);
        FMShowItemRect(form, item);
        return 0;
    case list_item_forget:
        // The handle is dropped without LSDispose, so neither WClose nor the destructor will
        // dispose that list afterwards.
        state->list = null_handle;
        return 0;
    default:
        break;
    }
    if (state->list == null_handle) {
        // Asked while it is closed (hidden), the list answers that there is none.
        if (message == list_item_control && p2)
            *pointer_of<ListHandle>(p2) = null_handle;
        if (message == list_item_selected_row && p2)
            *reinterpret_cast<int32_t*>(p2) = 0;
        return 0;
    }
    if (message >= WFirstKindMessage)
        return own_message(form, item, message, p1, p2);
    SavedFont saved;
    FontSpec font = TypeData(*form, *item).font(at_font);
    OSPushFont(&saved, &font);
    // The answer is held in a variable so that every message passes OSPopFont: returning early
    // would leave the list's font pushed.
    int32_t answer = open_message(window, form, item, word, p1, p2);
    OSPopFont(&saved);
    return answer;
}

bool set_list_item_rows(FormRecord* form, ItemRef item, ListRowProc proc, Param user)
{
    FormItem* found = FMGetItemRecord(form, item);
    // Checked before list_of, as another kind's item does not hold a ListItem state.
    if (!found || found->type != item_list)
        return false;
    ListItem* state = list_of(found);
    // Stored even while the list is closed, where create picks them up; an open list is told at
    // once as well.
    state->proc = proc;
    state->user = user;
    if (state->list != null_handle) {
        (void)LSSetRowProc(state->list, proc);
        (void)LSSetUserData(state->list, user);
    }
    return true;
}

bool set_list_item_action(FormRecord* form, ItemRef item, ListItemAction action)
{
    FormItem* found = FMGetItemRecord(form, item);
    if (!found || found->type != item_list)
        return false;
    // It runs only when the item has neither the control list flag nor action_tell_form_proc, as
    // those come first in run_action.
    list_of(found)->action = action;
    return true;
}

} // namespace velto
