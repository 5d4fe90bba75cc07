// Scroll-bar items: a scroll-bar control whose position may live in the
// record buffer, and which tells its action of each move and of each drag.
#include "platform/host/controls.h"
#include "platform/host/draw.h"
#include "platform/shell/controls.h"
#include "ui/forms/item_dispatch.h"
#include "ui/items/control_item_detail.h"
#include "ui/items/control_items.h"

namespace velto {

using namespace control_items;

namespace {

// The data-bound bit makes open read the value from the record buffer and each store write it
// back. The control-list bit changes how the action field is read: as a stored control list, ahead
// of the form procedure or a function.
enum ScrollBarItemFlags : uint16_t
{
    bar_data_bound = 0x8000,
    bar_enabled_in_record = 0x4000,
    bar_control_list = 0x0800,
};

// Byte offsets into the item's type data. Value, minimum and maximum are 32-bit and lie four bytes
// apart; the disabled word and the state word are 16-bit, so a wider write to either spills past
// it.
enum ScrollBarOffset : size_t
{
    at_flags = 2,
    at_data_offset = 4,
    at_control_id = 8,
    at_action = 14,
    at_rect = 42,
    at_value = 62,
    at_minimum = 66,
    at_maximum = 70,
    at_disabled = 74,
    at_state = 76,
};
// Set in the item's own type data from the first scroll notice until the scroll-end notice, so
// that one drag gives one start and one end.
constexpr uint16_t state_tracking = 0x1;
constexpr int32_t line_step = 1;
// A bar whose owner tells no page (`keep_scroll_bar_at`).
constexpr int32_t page_step = 10;
// Drag notices carry these two extremes of int32_t where a change carries the position, so an
// action must not take the value of a drag notice for a place on the bar.
constexpr int32_t drag_started = static_cast<int32_t>(0x80000000);
constexpr int32_t drag_ended = 0x7FFFFFFF;

// Owns its control. Closing disposes of the control early and resets the field to no_window, so
// the destructor does not dispose of the same window again.
struct ScrollBarItem : ItemState
{
    WindowId control = no_window;
    ScrollBarAction action = nullptr;
    ~ScrollBarItem() override { dispose_control(control); }
};

ScrollBarItem* bar_of(FormItem* item)
{
    return state_of<ScrollBarItem>(*item);
}

uint16_t flags_of(const FormRecord& form, const FormItem& item)
{
    return TypeData(form, item).u16(at_flags);
}

int32_t record_offset(const FormRecord& form, const FormItem& item)
{
    return TypeData(form, item).i32(at_data_offset);
}

// The enabled word is 16-bit and follows the 32-bit value in the record: with a data offset of 10
// the value fills bytes 10 to 13 and the word is read at 14. That place holds even when the value
// itself is not data bound.
bool enabled_from_record(FormRecord& form, const FormItem& item)
{
    return read_record<int16_t>(form, record_offset(form, item) + 4) != 0;
}

host::Rect host_rect(const Rect& r)
{
    return {r.left, r.top, r.right, r.bottom};
}

// Builds the control from the type data and, where the flags say so, the record. An item opened
// twice first gives up its earlier control, which would otherwise be left without an owner.
void open(FormRecord& form, FormItem& item)
{
    TypeData data(form, item);
    Rect rect = resolved(data.rect(at_rect), item);
    uint16_t flags = data.u16(at_flags);
    int32_t value =
        flags & bar_data_bound ? read_record<int32_t>(form, record_offset(form, item)) : data.i32(at_value);
    // The two sources have opposite senses: a nonzero word in the record enables the bar, a
    // nonzero word in the type data disables it.
    bool enabled =
        flags & bar_enabled_in_record ? enabled_from_record(form, item) : data.i16(at_disabled) == 0;
    WindowId parent = form.drawing_window != no_window ? form.drawing_window : form.window;
    // The shape picks the direction: 16 wide and 200 high is vertical, while a square of 20 by 20
    // fails the strict comparison and is not.
    uint32_t kind = rect.width() < rect.height() ? uint32_t{scroll_bar_vertical} : 0u;
    ScrollBarItem* bar = bar_of(&item);
    dispose_control(bar->control);
    bar->control = OSCreateScrollBar(parent, kind, host_rect(rect), !item.has(item_hidden), enabled, value,
                                     data.i32(at_minimum), data.i32(at_maximum),
                                     form.base_control_id + data.i16(at_control_id));
    set_scroll_bar_page(bar->control, page_step);
    // Kept so that the first change can report the opening value as the one before it, also when
    // that value came from the record.
    store(form, item, at_value, value);
}

void close(FormItem* item)
{
    dispose_control(bar_of(item)->control);
    bar_of(item)->control = no_window;
}

int32_t position_of(WindowId control)
{
    int32_t position = 0;
    (void)OSGetScrollBarValues(control, &position, nullptr, nullptr);
    return position;
}

void set_values(FormItem* item, int32_t position, int32_t minimum, int32_t maximum)
{
    set_scroll_bar_values(bar_of(item)->control, position, minimum, maximum);
}

// Moves the bar to p2 within its present range, which is read first because the three values are
// set together. Only bit 0 of p1 stores and reports the move; without it the type data and record
// keep their old value, and the next store reports that one as the value before.
void set_position(WindowId window, FormRecord* form, FormItem* item, Param p1, Param p2)
{
    int32_t minimum = 0, maximum = 0;
    WindowId control = bar_of(item)->control;
    (void)OSGetScrollBarValues(control, nullptr, &minimum, &maximum);
    set_values(item, static_cast<int32_t>(p2), minimum, maximum);
    if (p1 & 1)
        FMScrollBarStore(window, form, item);
}

// Replaces one end of the range and sends the position and the other end back as they were read.
void set_bound(FormItem* item, bool maximum_bound, Param p2)
{
    int32_t position = 0, minimum = 0, maximum = 0;
    (void)OSGetScrollBarValues(bar_of(item)->control, &position, &minimum, &maximum);
    (maximum_bound ? maximum : minimum) = static_cast<int32_t>(p2);
    set_values(item, position, minimum, maximum);
}

// Takes the raw message, not its number, because the update flag is tested here. With that flag
// and the record bit both set, the record's word overrides p2.
void enable_parts(FormRecord* form, FormItem* item, int32_t message, Param p2)
{
    bool enabled = p2 != 0;
    if ((message & WFlagUpdate) && (flags_of(*form, *item) & bar_enabled_in_record))
        enabled = enabled_from_record(*form, *item);
    enable_control(bar_of(item)->control, enabled);
}

void resize(FormRecord* form, FormItem* item)
{
    WindowId control = bar_of(item)->control;
    // Hidden during the move, then shown again only if the item itself is not hidden; a resize
    // must not reveal a hidden bar.
    show_control(control, false);
    move_control(control, host_rect(resolved(TypeData(*form, *item).rect(at_rect), *item)));
    if (!item->has(item_hidden))
        show_control(control, true);
}

// The item's rectangle stretched to the window's left edge: the wheel over
// the rows a bar scrolls moves it too.
int32_t wheel(WindowId window, FormRecord* form, FormItem* item, Param p2)
{
    // Only the left edge moves. For a bar at 300 to 316 across, a mouse at x 100 counts as long as
    // it is within the bar's height.
    Rect reach = item->rect;
    reach.left = 0;
    Point mouse;
    OSGetMouse(&mouse);
    if (!reach.contains(mouse))
        return 0;
    int32_t minimum = 0, maximum = 0;
    WindowId control = bar_of(item)->control;
    (void)OSGetScrollBarValues(control, nullptr, &minimum, &maximum);
    // The turn is a signed step added to the position: at 40 with p2 of -3 the bar is asked for
    // 37. The store that follows reads back what the control really took.
    set_values(item, position_of(control) + static_cast<int32_t>(p2), minimum, maximum);
    FMScrollBarStore(window, form, item);
    return static_cast<int32_t>(answer_consumed);
}

bool tracking(const FormRecord& form, const FormItem& item)
{
    return TypeData(form, item).u16(at_state) & state_tracking;
}

void set_tracking(FormRecord& form, const FormItem& item, bool on)
{
    uint16_t state = TypeData(form, item).u16(at_state);
    // The explicit type matters: both arms of the conditional are promoted to int, and the state
    // field is two bytes wide.
    store<uint16_t>(form, item, at_state, on ? state | state_tracking : state & ~state_tracking);
}

// Turns scroll notices into item events: a start before the first step of a drag, a change after
// each step, an end at the scroll-end notice. Notices of other kinds stay unhandled. A scroll end
// with no drag under way is marked handled but reported to nobody.
void command(WindowId window, FormRecord* form, FormItem* item, Param p2)
{
    auto* notice = pointer_of<ControlNotification>(p2);
    if (!notice || (notice->message != host::control_vertical_scroll &&
                    notice->message != host::control_horizontal_scroll))
        return;
    notice->handled = 1;
    int32_t code = host::scroll_code_of(notice->wparam);
    if (code == host::scroll_end) {
        if (tracking(*form, *item)) {
            // Cleared before the notice goes out, because the action may close the form and
            // nothing may touch the item after that.
            set_tracking(*form, *item, false);
            FMScrollBarNotify(window, form, item, form_event_track_end, drag_ended);
        }
        return;
    }
    if (!tracking(*form, *item)) {
        set_tracking(*form, *item, true);
        FMScrollBarNotify(window, form, item, form_event_track_start, drag_started);
        // The action told of the start may have closed the form, and the item and its control
        // would be gone with it.
        if (!form_alive(form))
            return;
    }
    WindowId control = bar_of(item)->control;
    int32_t thumb = host::scroll_thumb_of(notice->wparam);
    // The value follows the thumb while it is dragged, not only where it is let go.
    if (code == host::scroll_thumb_moving)
        set_position(window, form, item, 0, thumb);
    else
        (void)OSStepScrollBar(control, code, thumb, line_step);
    FMScrollBarStore(window, form, item);
}

// Exactly one receiver is tried, in this order: the control list, the form procedure, the function
// set by the program. Only the form procedure gets the previous value, and only for a change; a
// control list gets the value without the message.
void notify(WindowId window, FormRecord* form, FormItem* item, int32_t message, int32_t value, int32_t before)
{
    int32_t action = TypeData(*form, *item).i32(at_action);
    if (flags_of(*form, *item) & bar_control_list)
        apply_stored_control_list(window, form, action, value);
    else if (action == action_tell_form_proc)
        (void)call_form_proc_for_item(window, form, item, message, value,
                                      message == form_event_changed ? before : 0);
    else if (ScrollBarAction function = bar_of(item)->action)
        function(form, item, message, value);
}

} // namespace

void FMScrollBarNotify(WindowId window, FormRecord* form, FormItem* item, int32_t message, int32_t value)
{
    notify(window, form, item, message, value, TypeData(*form, *item).i32(at_value));
}

void FMScrollBarStore(WindowId window, FormRecord* form, FormItem* item)
{
    // Read before it is overwritten. Going from 12 to 15 puts 15 in the type data and, if bound,
    // the record, then reports 15 with 12 as the value before. The report comes last since its
    // receiver may close the form, and it goes out even when both values are equal.
    int32_t before = TypeData(*form, *item).i32(at_value);
    int32_t value = position_of(bar_of(item)->control);
    store(*form, *item, at_value, value);
    if (flags_of(*form, *item) & bar_data_bound)
        write_record(*form, record_offset(*form, *item), value);
    notify(window, form, item, form_event_changed, value, before);
}

int32_t FMScrollBarHandler(WindowId window, FormRecord* form, FormItem* item, int32_t message, Param p1,
                           Param p2)
{
    switch (message_number(message)) {
    case WOpen:
        open(*form, *item);
        return 0;
    case WClose:
        close(item);
        return 0;
    case WResize:
        resize(form, item);
        return 0;
    case WEnableParts:
        enable_parts(form, item, message, p2);
        return 0;
    case WSelect:
    case WSetValue:
        set_position(window, form, item, p1, p2);
        return 0;
    case WSet:
    case WSetMax:
        set_bound(item, true, p2);
        return 0;
    case ExtraSet:
    case WSetMin:
        set_bound(item, false, p2);
        return 0;
    // Starts a new range in one step: position 0, minimum 0, maximum p2.
    case WPreset:
        set_values(item, 0, 0, static_cast<int32_t>(p2));
        return 0;
    case WHide:
        show_control(bar_of(item)->control, false);
        FMHideItemRect(form, item);
        return 0;
    case WShow:
        FMShowItemRect(form, item);
        show_control(bar_of(item)->control, true);
        return 0;
    case WWheel:
        return wheel(window, form, item, p2);
    case WWinCommand:
        command(window, form, item, p2);
        return 0;
    default:
        return 0;
    }
}

// Answers from the live control, not from the value kept in the type data. The type check must
// precede bar_of, which takes the item's state for a scroll bar's.
std::optional<ScrollBarValues> scroll_bar_values(FormRecord* form, ItemRef item)
{
    FormItem* found = FMGetItemRecord(form, item);
    if (!found || found->type != item_scroll_bar)
        return std::nullopt;
    ScrollBarValues values;
    WindowId control = bar_of(found)->control;
    (void)OSGetScrollBarValues(control, &values.position, &values.minimum, &values.maximum);
    values.page = scroll_bar_page(control);
    return values;
}

// Lets the owner of the scrolled content set the bar without hearing back: unlike
// FMScrollBarStore, it updates the type data and the record but sends no notice, so an action may
// call it without setting itself off again.
void keep_scroll_bar_at(FormRecord* form, ItemRef item, const ScrollBarValues& values)
{
    FormItem* found = FMGetItemRecord(form, item);
    if (!found || found->type != item_scroll_bar)
        return;
    set_values(found, values.position, values.minimum, values.maximum);
    // A page of 0 or less leaves the bar's present page as it is.
    if (values.page > 0)
        set_scroll_bar_page(bar_of(found)->control, values.page);
    int32_t position = position_of(bar_of(found)->control);
    store(*form, *found, at_value, position);
    if (flags_of(*form, *found) & bar_data_bound)
        write_record(*form, record_offset(*form, *found), position);
}

// True means the item is a scroll bar, not that the function will be called: a control list or the
// form procedure named in the type data comes first. Null removes the function.
bool set_scroll_bar_action(FormRecord* form, ItemRef item, ScrollBarAction action)
{
    FormItem* found = FMGetItemRecord(form, item);
    if (!found || found->type != item_scroll_bar)
        return false;
    bar_of(found)->action = action;
    return true;
}

} // namespace velto
