/*
 * Gives windows access to their controls by tag, mostly by sending messages to the form's items.
 * Control values are the exception on the reading side: they come straight from the item's state,
 * while setting them goes through a message. Bound texts live in the form's record as fixed,
 * blank-filled fields, so they are read and written there within the record's bounds.
 */
#include "app/shell/form_controls.h"

#include "ui/forms/item_dispatch.h"
#include "ui/forms/item_messages.h"
#include "ui/items/button_group.h"
#include "ui/items/control_items.h"
#include "ui/items/popup.h"

#include <algorithm>

namespace velto {

uint32_t control_value(FormRecord* form, Tag control)
{
    FormItem* item = nullptr;
    if (!form || !FMFindItem(form, control, &item) || !item || !item->state)
        return 0;
    // The kind of state decides the meaning of the number: a bit mask for a button group, an entry
    // for a popup.
    if (const auto* group = dynamic_cast<const ButtonGroupState*>(item->state.get()))
        return group->value_mask;
    if (const auto* popup = dynamic_cast<const PopupItemState*>(item->state.get()))
        return static_cast<uint32_t>(popup->chosen);
    return 0;
}

void set_control_value(WindowId window, FormRecord* form, Tag control, uint32_t value)
{
    (void)FMSendItemMessage(window, form, control, WSet, 0, static_cast<Param>(value));
}

ControlValues read_controls(FormRecord* form, const ControlValues& which)
{
    ControlValues values;
    // Only the tags of `which` count; its values are ignored, so an earlier set of values can
    // serve as the list.
    for (const auto& [tag, unused] : which)
        values[tag] = control_value(form, tag);
    return values;
}

void show_controls(WindowId window, FormRecord* form, const ControlValues& values)
{
    for (const auto& [tag, value] : values)
        set_control_value(window, form, tag, value);
}

int32_t selected_list_row(WindowId window, FormRecord* form, Tag list)
{
    // Starts at 0 so that an item that does not fill it in reads as no selection.
    int32_t row = 0;
    (void)FMSendItemMessage(window, form, list, list_item_selected_row, 0, param_of(&row));
    return row;
}

void enable_item(WindowId window, FormRecord* form, Tag item, bool on)
{
    (void)FMSendItemMessage(window, form, item, WEnable, 0, on ? 1 : 0);
}

void show_item(WindowId window, FormRecord* form, Tag item, bool shown)
{
    (void)FMSendItemMessage(window, form, item, shown ? WShow : WHide, 0, 0);
}

// The two messages carry opposite masks, so each bit is either disabled or enabled: mask 5 enables
// bits 0 and 2 and disables the rest.
void enable_buttons(WindowId window, FormRecord* form, Tag group, uint32_t mask)
{
    (void)FMSendItemMessage(window, form, group, buttons_disable, 0, static_cast<Param>(~mask));
    (void)FMSendItemMessage(window, form, group, buttons_enable, 0, static_cast<Param>(mask));
}

std::string bound_text(const FormRecord* form, int32_t offset, int32_t length)
{
    if (!form || !form->record || offset < 0 || offset + length > form->record_size)
        return {};
    std::string text(reinterpret_cast<const char*>(form->record) + offset, static_cast<size_t>(length));
    // The cut at the first null comes before the blanks are trimmed, so "AB  " followed by a null
    // and old bytes gives "AB". An all-blank field gives an empty text.
    text.erase(std::min(text.find('\0'), text.size()));
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

void set_bound_text(WindowId window, FormRecord* form, Tag item, int32_t offset, int32_t length,
                    std::string_view text)
{
    if (!form || !form->record || offset < 0 || offset + length > form->record_size)
        return;
    // A longer text is cut and a shorter one blank-filled, so the whole field is overwritten and
    // no old characters stay behind. The message sent afterwards carries no text, so the record
    // must be written first.
    std::string padded(text.substr(0, static_cast<size_t>(length)));
    padded.resize(static_cast<size_t>(length), ' ');
    std::memcpy(form->record + offset, padded.data(), padded.size());
    (void)FMSendItemMessage(window, form, item, WSet | WFlagUpdate, 0, 0);
}

} // namespace velto
