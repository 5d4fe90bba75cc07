/*
 * Handles a form item made of several push, check, radio or picture buttons. A message enters at
 * handle: WOpen reads the group from the item's type data, makes the controls and lays them out,
 * and later messages work on that stored state. Clicks and shortcut keys meet in press, which
 * updates the checks, the record buffer and the modified mark before it runs the group's action.
 * Two 32-bit masks, one for checked and one for enabled buttons, are the shared state, and a
 * data-bound group mirrors them in the form's record. Buttons are numbered from 1, and button 1
 * has bit 0.
 */
#include "ui/items/button_group.h"

#include "platform/host/desktop.h"
#include "platform/host/draw.h"
#include "platform/shell/controls.h"
#include "platform/shell/window_table.h"
#include "platform/text/relative_rect.h"
#include "ui/forms/item_dispatch.h"
#include "ui/forms/item_messages.h"
#include "ui/items/control_item_detail.h"
#include "ui/items/control_items.h"
#include "ui/items/draw_guards.h"
#include "ui/items/item_actions.h"
#include "ui/items/type_data.h"

#include <array>
#include <cstring>
#include <utility>

namespace velto {
namespace {

constexpr int32_t max_variants = 64;
// Entry 0 is never used, because variant 0 means that the group has no drawing procedure. Usable
// variants run from 1 to 63.
std::array<PictureButtonDrawProc, max_variants> draw_procs{};

// Each pair holds a modifier bit of the key message and the bit it sets in a stored shortcut.
constexpr uint32_t shortcut_shift_bits[][2] = {{0x2, 0x100}, {0x4, 0x200}, {0x8, 0x400}};

ButtonGroupState* state_of(FormItem* item)
{
    // The answer is null for an item that is not open or whose state is of another kind.
    return dynamic_cast<ButtonGroupState*>(item->state.get());
}

uint32_t bit_of(size_t index)
{
    // The masks have 32 bits, and shifting by 32 or more is undefined in C++, so a later button
    // gets no bit at all. It therefore never counts as enabled for a shortcut.
    return index < 32 ? 1u << index : 0;
}

GroupButton* button_at(ButtonGroupState* group, int32_t number)
{
    // This range check is what lets callers pass numbers straight from messages: 0, negative
    // numbers and numbers past the end give null.
    if (!group || number < 1 || static_cast<size_t>(number) > group->buttons.size())
        return nullptr;
    return &group->buttons[static_cast<size_t>(number - 1)];
}

PictureButtonDrawProc draw_proc_of(const ButtonGroupState& group)
{
    // The procedure is looked up at each use, but create_buttons settles the kind of control once.
    // It should therefore be registered before the group opens.
    int32_t variant = group.variant();
    return variant > 0 && variant < max_variants ? draw_procs[static_cast<size_t>(variant)] : nullptr;
}

host::Rect host_rect(const Rect& r)
{
    return {r.left, r.top, r.right, r.bottom};
}

// The value and enabled masks a data-bound group keeps in the record buffer.
uint32_t* record_mask(FormRecord* form, const ButtonGroupState& group, int32_t which)
{
    // The two masks lie side by side. With a data offset of 8 the values are at 8 and the enabled
    // bits at 12, so the record needs at least 16 bytes; otherwise the answer is null.
    int32_t at = group.data_offset + which * 4;
    if (!form->record || at < 0 || at + 4 > form->record_size)
        return nullptr;
    return reinterpret_cast<uint32_t*>(form->record + at);
}

uint32_t read_mask(FormRecord* form, const ButtonGroupState& group, int32_t which, uint32_t otherwise)
{
    uint32_t value = otherwise;
    if (const uint32_t* slot = record_mask(form, group, which))
        std::memcpy(&value, slot, sizeof value);
    return value;
}

void write_mask(FormRecord* form, const ButtonGroupState& group, int32_t which, uint32_t value)
{
    // Without a place in the record the write is dropped silently, and the group's own mask
    // remains the only copy.
    if (uint32_t* slot = record_mask(form, group, which))
        std::memcpy(slot, &value, sizeof value);
}

constexpr int32_t value_slot = 0;
constexpr int32_t enabled_slot = 1;

ButtonGroupState read_type_data(const FormRecord& form, const FormItem& item)
{
    TypeData in(form, item);
    ButtonGroupState group;
    auto count = in.u16(0);
    group.drawing = in.u16(2);
    group.kind = in.u16(4) & 0x7;
    group.flags = in.u16(6);
    group.data_offset = in.i32(8);
    group.id_offset = in.i16(12);
    group.action = in.i32(28);
    group.font = in.font(32);
    // The stored count is not relied on alone: the loop ends at the first button whose record does
    // not fit in the data.
    for (size_t i = 0; i < count && in.has(button_header_size + (i + 1) * button_record_size); ++i) {
        size_t at = button_header_size + i * button_record_size;
        GroupButton button;
        button.rect = in.rect(at);
        button.initially_checked = in.i16(at + 20) != 0;
        button.first_picture = in.i16(at + 22);
        button.last_picture = in.i16(at + 24);
        // A button starts out showing its unchecked picture, the first of its range.
        button.picture = button.first_picture;
        button.shortcut = in.u16(at + 26);
        button.text = in.i16(at + 28);
        group.buttons.push_back(button);
    }
    return group;
}

host::ControlKind control_kind(const ButtonGroupState& group)
{
    // A drawing procedure outranks the kind, so a check or radio group with one gets picture
    // buttons. Its kind still governs how press treats the buttons.
    if (draw_proc_of(group))
        return host::ControlKind::picture_button;
    switch (group.kind) {
    case buttons_check:
        return host::ControlKind::check_box;
    case buttons_radio:
        return host::ControlKind::radio_button;
    default:
        return host::ControlKind::push_button;
    }
}

void redraw_button(const GroupButton& button)
{
    if (host::Desktop* desktop = host::desktop(); desktop && button.window != no_window)
        desktop->redraw_control(button.window);
}

bool initially_checked(FormRecord* form, const ButtonGroupState& group, size_t index)
{
    // A push group keeps no lasting value, so it takes the stored initial state even when it is
    // bound to data.
    bool bound = (group.flags & buttons_data_bound) && group.kind != buttons_push;
    if (!bound)
        return group.buttons[index].initially_checked;
    return read_mask(form, group, value_slot, 0) & bit_of(index);
}

void create_buttons(FormRecord* form, FormItem* item, ButtonGroupState* group)
{
    WindowId parent = form->drawing_window != no_window ? form->drawing_window : form->window;
    bool numbered = group->flags & buttons_texts_numbered;
    // With no record to read, all bits are set, so no button is disabled on that account.
    uint32_t stored_enabled = read_mask(form, *group, enabled_slot, ~0u);
    for (size_t i = 0; i < group->buttons.size(); ++i) {
        GroupButton& button = group->buttons[i];
        // Control ids follow on from each other: a base of 100 and an offset of 5 give 105, 106,
        // 107.
        int32_t id = form->base_control_id + group->id_offset + static_cast<int32_t>(i);
        button.window = create_button(parent, control_kind(*group), {},
                                      FMGetItemText(form, button.text, numbered), id, false);
        set_control_font(button.window, group->font);
        if (initially_checked(form, *group, i)) {
            // FMSetButtonCheck changes the control and its picture but not the mask, so the bit is
            // set separately.
            FMSetButtonCheck(group, static_cast<int32_t>(i + 1), true);
            group->value_mask |= bit_of(i);
            if (group->kind == buttons_radio)
                group->last_pressed = static_cast<int16_t>(i + 1);
        }
        if ((group->flags & buttons_enabled_in_record) && !(stored_enabled & bit_of(i))) {
            enable_control(button.window, false);
            group->enabled_mask &= ~bit_of(i);
        }
    }
    (void)item;
}

void open(WindowId window, FormRecord* form, FormItem* item)
{
    auto group = std::make_shared<ButtonGroupState>(read_type_data(*form, *item));
    // The item shares ownership of the state from here on, so the group outlives this call. Layout
    // comes after creation because it moves the controls.
    item->state = group;
    create_buttons(form, item, group.get());
    FMLayoutButtons(window, form, item, group.get(), WOpen);
}

void close(FormItem* item)
{
    if (ButtonGroupState* group = state_of(item))
        for (GroupButton& button : group->buttons)
            dispose_control(std::exchange(button.window, no_window));
    // This releases the item's hold on the group, so pointers obtained from state_of must not be
    // used afterwards.
    item->state.reset();
}

void draw(FormItem* item)
{
    ButtonGroupState* group = state_of(item);
    for (GroupButton& button : group->buttons) {
        // WHide hides the controls, while WShow only brings back the item's rectangle; the
        // controls themselves reappear here, at the next update.
        show_control(button.window, true);
        redraw_button(button);
        // Shortcut 13 is Return, which marks the default button. The frame lies 3 pixels outside
        // the control, so a button from 100 to 180 is framed from 97 to 183.
        if ((group->flags & buttons_default_frame) && button.shortcut == 13) {
            host::Rect r;
            (void)OSGetChildRectInParent(button.window, &r);
            PenGuard pen(2, pattern_black);
            OSFrameRect(Rect{r.left, r.top, r.right, r.bottom}.inset(-3, -3));
        }
    }
}

void check_button(ButtonGroupState* group, int32_t number, bool checked)
{
    FMSetButtonCheck(group, number, checked);
    uint32_t bit = bit_of(static_cast<size_t>(number - 1));
    group->value_mask = checked ? group->value_mask | bit : group->value_mask & ~bit;
}

void run_action(WindowId window, FormRecord* form, FormItem* item, ButtonGroupState* group, int32_t number)
{
    // The order is a ranking: a control list comes before a function set by set_button_action, and
    // that before the stored action codes.
    if (group->flags & buttons_control_list) {
        control_items::apply_stored_control_list(window, form, group->action, number);
    } else if (group->function) {
        group->function(group, button_at(group, number), number);
    } else if (group->action == action_close_form) {
        // Button 2 asks to close with -1 and any other with its own number, so button 1 gives 1
        // and button 3 gives 3.
        form->close_request = static_cast<int16_t>(number == 2 ? -1 : number);
    } else if (group->action == action_tell_form_proc) {
        (void)call_form_proc_for_item(window, form, item, form_event_action,
                                      static_cast<Param>(group->value_mask), number);
    }
}

uint32_t press(WindowId window, FormRecord* form, FormItem* item, int32_t number)
{
    ButtonGroupState* group = state_of(item);
    if (!button_at(group, number))
        return 0;
    if (group->kind == buttons_radio) {
        // Only the last pressed button needs clearing, since a radio group has one checked at a
        // time. Pressing the checked button again leaves it checked.
        if (group->last_pressed != number && button_at(group, group->last_pressed))
            FMSetButtonCheck(group, group->last_pressed, false);
        FMSetButtonCheck(group, number, true);
        group->value_mask = bit_of(static_cast<size_t>(number - 1));
    } else if (group->kind == buttons_check) {
        // The new state comes from the group's mask, not from the control, so the mask decides
        // what a press toggles.
        check_button(group, number, !(group->value_mask & bit_of(static_cast<size_t>(number - 1))));
    }
    if (group->kind != buttons_push && !item->has(item_never_modifies))
        mark_form_modified(form, modified_buttons);
    group->last_pressed = static_cast<int16_t>(number);
    // The record is written before the action runs, so a form procedure or function called there
    // already finds the new value.
    if (group->flags & buttons_data_bound)
        write_mask(form, *group, value_slot, group->value_mask);
    run_action(window, form, item, group, number);
    // The button's number travels in the same answer as the consumed bit. Nothing of the group or
    // item is read after the action.
    return answer_consumed | static_cast<uint32_t>(number);
}

uint32_t owner_draw(ButtonGroupState* group, int32_t index, const ControlNotification* note)
{
    PictureButtonDrawProc proc = draw_proc_of(*group);
    // The notification counts buttons from 0, button_at from 1.
    GroupButton* button = button_at(group, index + 1);
    const auto* request = reinterpret_cast<const host::DrawItem*>(note->lparam);
    if (!proc || !button || !request)
        return 0;
    proc(button->window, *request, group->drawing & 0xF, button->picture, button->first_picture,
         button->last_picture);
    // The message hands the notification over as const, but its handled field is how the sender
    // learns that the drawing is done.
    const_cast<ControlNotification*>(note)->handled = 1;
    return answer_consumed;
}

uint32_t win_command(WindowId window, FormRecord* form, FormItem* item, Param p1, Param p2)
{
    ButtonGroupState* group = state_of(item);
    const auto* note = pointer_of<const ControlNotification>(p2);
    if (!group)
        return 0;
    if (note && note->message == host::control_draw_item)
        return owner_draw(group, static_cast<int32_t>(p1), note);
    // Here too p1 counts from 0: a p1 of 2 presses button 3.
    return press(window, form, item, static_cast<int32_t>(p1) + 1);
}

uint16_t shortcut_of(const ButtonGroupState& group, Param p2)
{
    auto c = static_cast<uint32_t>(p2 & 0xFF);
    auto modifiers = static_cast<uint32_t>(p2 >> 16) & 0xFFFF;
    // The left Alt arrives with the AltGr bit as well; an Alt shortcut names the left Alt alone.
    if (modifiers & 0x4)
        modifiers &= ~0x2u;
    if ((group.flags & buttons_enter_is_return) && c == 3)
        c = 13;
    // Letters are compared in upper case. With modifiers 0x6, "s" is 0x73 and becomes 0x53; the
    // 0x2 is dropped because 0x4 is present, and 0x4 adds 0x200, giving 0x253.
    if (c >= 'a' && c <= 'z')
        c -= 'a' - 'A';
    for (const auto& [modifier, bit] : shortcut_shift_bits)
        if (modifiers & modifier)
            c |= bit;
    return static_cast<uint16_t>(c);
}

bool button_enabled(const ButtonGroupState& group, size_t index)
{
    // A deactivated group refuses shortcuts even though its enabled mask is kept for later.
    return (group.enabled_mask & bit_of(index)) && !group.deactivated;
}

// The enabled button the key is the shortcut of, from 1; 0 for none.
int32_t button_of_key(const ButtonGroupState& group, Param p2)
{
    uint16_t shortcut = shortcut_of(group, p2);
    // When two buttons have the same shortcut, the first enabled one gets the key, so a disabled
    // button does not block the next.
    for (size_t i = 0; i < group.buttons.size(); ++i)
        if (group.buttons[i].shortcut == shortcut && button_enabled(group, i))
            return static_cast<int32_t>(i + 1);
    return 0;
}

uint32_t key(WindowId window, FormRecord* form, FormItem* item, Param p2)
{
    ButtonGroupState* group = state_of(item);
    int32_t number = group ? button_of_key(*group, p2) : 0;
    if (number == 0)
        return 0;
    // A key press gives no visible feedback by itself, so the control is flashed before it takes
    // the same path as a click.
    OSFlashButton(group->buttons[static_cast<size_t>(number - 1)].window);
    return press(window, form, item, number);
}

void set_value(FormRecord* form, ButtonGroupState* group, int32_t message, Param p2)
{
    // An update message on a data-bound group takes the value from the record and ignores p2.
    bool from_record = (message & WFlagUpdate) && (group->flags & buttons_data_bound);
    uint32_t mask = from_record ? read_mask(form, *group, value_slot, 0) : static_cast<uint32_t>(p2);
    for (size_t i = 0; i < group->buttons.size(); ++i) {
        uint32_t bit = bit_of(i);
        // Buttons whose bit does not change are skipped. Going from 0x1 to 0x4 clears button 1 and
        // checks button 3, which in a radio group also becomes the last pressed.
        if ((mask & bit) == (group->value_mask & bit))
            continue;
        FMSetButtonCheck(group, static_cast<int32_t>(i + 1), mask & bit);
        if ((mask & bit) && group->kind == buttons_radio)
            group->last_pressed = static_cast<int16_t>(i + 1);
    }
    // Setting a value runs no action and does not mark the form modified; those belong to press.
    group->value_mask = mask;
}

void enable_parts(WindowId window, FormRecord* form, ButtonGroupState* group, int32_t message, Param p2)
{
    bool in_record = group->flags & buttons_enabled_in_record;
    uint32_t mask = (message & WFlagUpdate) && in_record ? read_mask(form, *group, enabled_slot, ~0u)
                                                         : static_cast<uint32_t>(p2);
    // This change is lasting: it replaces the group's enabled mask, and the record follows when
    // the group keeps that mask there.
    FMEnableButtons(window, group, mask, false);
    if (in_record)
        write_mask(form, *group, enabled_slot, mask);
}

void get_value(FormRecord* form, ButtonGroupState* group, int32_t message)
{
    if (!(group->flags & buttons_data_bound))
        return;
    write_mask(form, *group, value_slot, group->value_mask);
    // The enabled bits go to the record on an update message alone, while the value is written for
    // any WGet.
    if ((message & WFlagUpdate) && (group->flags & buttons_enabled_in_record))
        write_mask(form, *group, enabled_slot, group->enabled_mask);
}

void set_pictures(ButtonGroupState* group, int32_t message, Param p1, Param p2)
{
    GroupButton* first = button_at(group, 1);
    if (!first)
        return;
    // These messages act on the first button alone. The copy shows afterwards whether anything
    // changed, which spares a needless redraw.
    GroupButton before = *first;
    auto value = static_cast<int16_t>(p2);
    switch (message) {
    case WPreset:
        // WPreset sets the range and goes back to its start: p1 = 10 and p2 = 13 give first and
        // current picture 10 and last 13.
        first->first_picture = first->picture = static_cast<int16_t>(p1);
        first->last_picture = value;
        break;
    case WSetMin:
        first->first_picture = value;
        break;
    case WSetMax:
        first->last_picture = value;
        break;
    default:
        first->picture = value;
        break;
    }
    if (before.picture != first->picture || before.first_picture != first->first_picture ||
        before.last_picture != first->last_picture)
        redraw_button(*first);
}

void set_text(FormRecord* form, ButtonGroupState* group, Param p1, Param p2)
{
    GroupButton* button = button_at(group, static_cast<int32_t>(p1));
    if (!button)
        return;
    const char* text = pointer_of<const char>(p2);
    set_control_text(button->window,
                     text ? std::string(text)
                          : FMGetItemText(form, button->text, group->flags & buttons_texts_numbered));
}

uint32_t handle(WindowId window, FormRecord* form, FormItem* item, int32_t message, Param p1, Param p2)
{
    int32_t number = message_number(message);
    // Opening is handled before the state is looked up, since it is what creates the state.
    if (number == WOpen) {
        open(window, form, item);
        return 0;
    }
    ButtonGroupState* group = state_of(item);
    if (!group)
        return 0;
    switch (number) {
    case WClose:
        close(item);
        return 0;
    case WUpdate:
        draw(item);
        return 0;
    case WWinCommand:
        return win_command(window, form, item, p1, p2);
    case WKey:
    case WAutoKey:
        return key(window, form, item, p2);
    case WActivate:
        group->deactivated = p2 == 0;
        // The change is temporary, so the enabled mask survives and the buttons it disables stay
        // disabled when the form becomes active again.
        FMEnableButtons(window, group, p2 == 1 ? group->enabled_mask : 0, true);
        return 0;
    case WResize:
        FMLayoutButtons(window, form, item, group, WResize);
        return 0;
    case WEnableParts:
        enable_parts(window, form, group, message, p2);
        return 0;
    case WSet:
        set_value(form, group, message, p2);
        return 0;
    case WGet:
        get_value(form, group, message);
        return 0;
    case WHide:
        for (GroupButton& button : group->buttons)
            show_control(button.window, false);
        FMHideItemRect(form, item);
        return 0;
    case WShow:
        FMShowItemRect(form, item);
        return 0;
    case WPreset:
    case WSetMin:
    case WSetMax:
    case WSetValue:
        set_pictures(group, number, p1, p2);
        return 0;
    case WEnable:
        // Enabled again, the buttons the mask disables stay disabled.
        FMEnableButtons(window, group, p2 != 0 ? group->enabled_mask : 0, true);
        return 0;
    case buttons_enable:
        // Here p2 is a mask and not a number: 0x5 enables buttons 1 and 3 and leaves the others as
        // they are.
        FMEnableButtons(window, group, group->enabled_mask | static_cast<uint32_t>(p2), false);
        return 0;
    case buttons_disable:
        FMEnableButtons(window, group, group->enabled_mask & ~static_cast<uint32_t>(p2), false);
        return 0;
    case buttons_set_text:
        set_text(form, group, p1, p2);
        return 0;
    default:
        return 0;
    }
}

// One axis of a spread: where button i starts, the last against the far edge.
void spread(std::vector<Rect>& rects, int32_t extent, bool horizontal, bool equal_gaps)
{
    auto n = static_cast<int32_t>(rects.size());
    auto size_of = [horizontal](const Rect& r) { return horizontal ? r.width() : r.bottom - r.top; };
    int32_t total = 0;
    for (const Rect& r : rects)
        total += size_of(r);
    // With an extent of 100 and three buttons of 20, the gap is (100 - 60) / 2 = 20 and the starts
    // are 0, 40 and 80. Buttons wider in total than the extent get a negative gap and overlap. The
    // test of n avoids dividing by zero for one button.
    int32_t gap = equal_gaps && n > 1 ? (extent - total) / (n - 1) : 0;
    int32_t at = 0;
    for (int32_t i = 0; i < n; ++i) {
        Rect& r = rects[static_cast<size_t>(i)];
        int32_t size = size_of(r);
        // The last button is set against the far edge, which takes up what integer division lost.
        // A lone button counts as the last and goes there too.
        int32_t start = i == n - 1 ? extent - size : at;
        // Without equal gaps the starts are evenly spaced: in that example they are 0 and 33, with
        // the last again at 80.
        at += equal_gaps ? size + gap : extent / n;
        if (horizontal)
            r.left = start, r.right = start + size;
        else
            r.top = start, r.bottom = start + size;
    }
}

} // namespace

PictureButtonDrawProc set_button_draw_proc(int32_t variant, PictureButtonDrawProc proc)
{
    // Null also answers a variant out of range, so it does not prove that the entry was merely
    // empty before.
    if (variant <= 0 || variant >= max_variants)
        return nullptr;
    return std::exchange(draw_procs[static_cast<size_t>(variant)], proc);
}

int32_t FMButtonGroupHandler(WindowId window, FormRecord* form, FormItem* item, int32_t message, Param p1,
                             Param p2)
{
    return static_cast<int32_t>(handle(window, form, item, message, p1, p2));
}

void FMLayoutButtons(WindowId, FormRecord*, FormItem* item, ButtonGroupState* group, int32_t)
{
    std::vector<Rect> rects;
    // The spread works on copies, so the rectangles read at opening stay intact and each resize
    // starts from them again.
    for (const GroupButton& button : group->buttons)
        rects.push_back(button.rect);
    bool equal = group->flags & buttons_equal_gaps;
    if (group->flags & buttons_spread_horizontally)
        spread(rects, item->rect.width(), true, equal);
    if (group->flags & buttons_spread_vertically)
        spread(rects, item->rect.bottom - item->rect.top, false, equal);
    for (size_t i = 0; i < rects.size(); ++i) {
        Rect placed;
        // The rectangles are relative to the item, so its present place is worked in before the
        // controls move.
        OSResolveRelativeRect(rects[i], &placed, item->rect);
        move_control(group->buttons[i].window, host_rect(placed));
    }
}

void FMEnableButtons(WindowId, ButtonGroupState* group, uint32_t mask, bool temporary)
{
    for (size_t i = 0; i < group->buttons.size(); ++i) {
        uint32_t bit = bit_of(i);
        // A temporary change sets each control, because the mask does not tell what state an
        // earlier temporary change left them in. A lasting one touches just those whose bit
        // differs.
        if (temporary || (mask & bit) != (group->enabled_mask & bit))
            enable_control(group->buttons[i].window, mask & bit);
    }
    if (!temporary)
        group->enabled_mask = mask;
}

void FMSetButtonCheck(ButtonGroupState* group, int32_t number, bool checked)
{
    GroupButton* button = button_at(group, number);
    if (!button)
        return;
    set_button_check(button->window, checked ? 1 : 0);
    // The checked picture is the one after the first, provided the range has room: 10 to 13 shows
    // 11, while 10 to 10 keeps 10 in both states.
    int16_t picture = checked && button->first_picture < button->last_picture
                          ? static_cast<int16_t>(button->first_picture + 1)
                          : button->first_picture;
    // Plain controls show their check themselves, so a redraw is asked for only when a drawing
    // procedure paints the picture and the picture has changed.
    if (std::exchange(button->picture, picture) != picture && draw_proc_of(*group))
        redraw_button(*button);
}

bool FMFormTakesShortcut(FormRecord* form, Param key)
{
    // The match is made by the same button_of_key that the key message uses, so both agree on
    // which keys count. Hidden items and disabled buttons take none.
    for (FormItem& item : form->items)
        if (const ButtonGroupState* group = item.type == item_buttons ? state_of(&item) : nullptr;
            group && !item.has(item_hidden) && button_of_key(*group, key) != 0)
            return true;
    return false;
}

bool set_button_action(FormRecord* form, ItemRef item, ButtonAction action)
{
    auto* group = kind_state<ButtonGroupState>(form, item);
    // The function takes the place of the stored action but not of a control list. Setting null
    // brings the stored action back.
    if (group)
        group->function = action;
    return group != nullptr;
}

} // namespace velto
