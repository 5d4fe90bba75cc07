// Click areas: invisible hot rectangles with keyboard shortcuts and an
// action, which may repeat while the mouse button is held over them.
#include "platform/host/desktop.h"
#include "platform/host/draw.h"
#include "platform/host/events.h"
#include "platform/shell/app.h"
#include "platform/text/char_class.h"
#include "ui/forms/item_dispatch.h"
#include "ui/items/control_item_detail.h"
#include "ui/items/control_items.h"

namespace velto {

using namespace control_items;

namespace {

// Byte offsets from the item's data_offset in the form's type data. The flags and the last hit are
// also written back there while the form runs, so that block holds live state as well as the
// template.
enum ClickAreaOffset : size_t
{
    at_count = 0,
    at_flags = 2,
    at_last_hit = 6,
    at_action = 14,
    at_areas = 18,
};
// The fields read from a record end at byte 24: flags at 16, then two pairs of modifier and
// character at 20 and 22.
constexpr size_t area_size = 26;
// A run-time bit in the item's flags, set while a repeat is under way; area_repeats is the
// template's bit in a single area's flags that asks for one.
constexpr uint32_t areas_repeating = 0x80000000;
constexpr uint32_t area_repeats = 0x1;

struct Area
{
    Rect rect;
    uint32_t flags = 0;
    uint8_t modifiers[2] = {};
    uint8_t characters[2] = {};
};

struct ClickAreas : ItemState
{
    ClickAreaAction action = nullptr;
};

int32_t area_count(const FormRecord& form, const FormItem& item)
{
    return TypeData(form, item).i16(at_count);
}

// Numbers start at 1: area 1 is at 18, area 3 at 18 + 2 * 26 = 70. A number of 0 would wrap round
// to a huge offset.
size_t area_at(int32_t number)
{
    return at_areas + static_cast<size_t>(number - 1) * area_size;
}

// Decoded again on every call, so the rectangle follows the item's present one.
Area area(const FormRecord& form, const FormItem& item, int32_t number)
{
    TypeData data(form, item);
    size_t at = area_at(number);
    Area a;
    a.rect = resolved(data.rect(at), item);
    a.flags = data.u32(at + 16);
    for (size_t i = 0; i < 2; ++i) {
        a.modifiers[i] = data.at<uint8_t>(at + 20 + i * 2);
        a.characters[i] = data.at<uint8_t>(at + 21 + i * 2);
    }
    return a;
}

void set_repeating(FormRecord& form, const FormItem& item, bool on)
{
    uint32_t flags = TypeData(form, item).u32(at_flags);
    store<uint32_t>(form, item, at_flags, on ? flags | areas_repeating : flags & ~areas_repeating);
}

// The last hit is stored first because idle() repeats that area. The repeat flag is read before
// the action, which may end the form; after it, form_alive has to agree before anything is
// written.
int32_t hit(WindowId window, FormRecord* form, FormItem* item, int32_t number)
{
    store<int16_t>(*form, *item, at_last_hit, static_cast<int16_t>(number));
    bool repeats = area(*form, *item, number).flags & area_repeats;
    FMRunAreaAction(window, form, item, number);
    if (form_alive(form) && repeats)
        set_repeating(*form, *item, true);
    return static_cast<int32_t>(answer_consumed);
}

int32_t click(WindowId window, FormRecord* form, FormItem* item, Param p2)
{
    const auto* event = pointer_of<const EventRecord>(p2);
    Point at = event ? Point{event->position.x, event->position.y} : Point{};
    if (!event || !item->rect.contains(at))
        return 0;
    // Where areas overlap, the lowest number wins.
    for (int32_t number = 1; number <= area_count(*form, *item); ++number)
        if (area(*form, *item, number).rect.contains(at))
            return hit(window, form, item, number);
    return 0;
}

// Either pair may match. Just the low four modifier bits count, so 0x12 equals a stored 0x02.
bool matches(const Area& a, uint8_t character, uint8_t modifiers)
{
    for (size_t i = 0; i < 2; ++i)
        if (a.characters[i] == character && (a.modifiers[i] & 0xF) == (modifiers & 0xF))
            return true;
    return false;
}

int32_t key(WindowId window, FormRecord* form, FormItem* item, Param p2)
{
    // The character is in bits 0 to 7 of p2, the modifiers in bits 16 to 23.
    int typed = static_cast<int>(p2 & 0xFF);
    auto modifiers = static_cast<uint8_t>((p2 >> 16) & 0xFF);
    if (UTIsAlpha(typed))
        modifiers &= static_cast<uint8_t>(~host::mod_shift); // the shortcut is the letter, whatever its case
    // A typed 'a' is compared as 'A', so a letter in the template has to be stored in upper case.
    auto character = static_cast<uint8_t>(UTToUpper(typed));
    for (int32_t number = 1; number <= area_count(*form, *item); ++number)
        if (matches(area(*form, *item, number), character, modifiers))
            return hit(window, form, item, number);
    return 0;
}

void idle(WindowId window, FormRecord* form, FormItem* item)
{
    if (!(TypeData(*form, *item).u32(at_flags) & areas_repeating))
        return;
    // Releasing the button ends the repeat. This also clears a flag set by a shortcut key, before
    // any second run.
    if (!host::desktop()->mouse_button_down()) {
        set_repeating(*form, *item, false);
        return;
    }
    int32_t last = TypeData(*form, *item).i16(at_last_hit);
    Point mouse;
    OSGetMouse(&mouse);
    // Leaving the area only pauses the repeat: the flag stays, and coming back with the button
    // still down resumes it.
    if (last >= 1 && last <= area_count(*form, *item) && area(*form, *item, last).rect.contains(mouse))
        FMRunAreaAction(window, form, item, last);
}

} // namespace

void FMRunAreaAction(WindowId window, FormRecord* form, FormItem* item, int32_t number)
{
    // A word of 1 asks for the form to close, -16 tells the form procedure, and any other positive
    // word is a control list's offset, with the area number as its group. 0 and other negative
    // words do nothing.
    int32_t action = TypeData(*form, *item).i32(at_action);
    size_t at = static_cast<size_t>(item->data_offset) + area_at(number);
    // Null when the record would start beyond the type data, so a receiver has to allow for that.
    const uint8_t* record = at < form->type_data.size() ? form->type_data.data() + at : nullptr;
    if (ClickAreaAction function = state_of<ClickAreas>(*item)->action)
        function(form, item, record, number);
    else if (action == action_close_form)
        form->close_request = 1;
    else if (action == action_tell_form_proc)
        (void)call_form_proc_for_item(window, form, item, form_event_action, param_of(record), number);
    else if (action > 0)
        apply_stored_control_list(window, form, action, number);
}

int32_t FMClickAreaHandler(WindowId window, FormRecord* form, FormItem* item, int32_t message, Param,
                           Param p2)
{
    switch (message_number(message)) {
    case WClick:
        return click(window, form, item, p2);
    case WKey:
    case WAutoKey:
        return key(window, form, item, p2);
    case WIdle:
        idle(window, form, item);
        return 0;
    case WHide:
        FMHideItemRect(form, item);
        return 0;
    case WShow:
        FMShowItemRect(form, item);
        return 0;
    default:
        return 0;
    }
}

bool set_click_area_action(FormRecord* form, ItemRef item, ClickAreaAction action)
{
    // The type is checked before state_of, which would otherwise give an unopened item of another
    // kind this state. A null action brings the stored word back into force.
    FormItem* found = FMGetItemRecord(form, item);
    if (!found || found->type != item_click_areas)
        return false;
    state_of<ClickAreas>(*found)->action = action;
    return true;
}

} // namespace velto
