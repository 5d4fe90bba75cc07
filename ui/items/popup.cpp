/*
 * Draws and works popup fields: a label, a box with the chosen entry and a menu that drops from
 * it. A click tracks the menu and sends the picked command to the window; the WWinCommand message
 * then applies it to the list, the item state and the record and runs the action. Arrow keys join
 * that path at take_entry. PopupItemState holds the item's settings and owns a PopupList, which
 * holds what is drawn, and each has its own copy of the choice. Entries count from 1, and 0 stands
 * for none.
 */
#include "ui/items/popup.h"

#include "platform/core/report.h"
#include "platform/host/controls.h"
#include "platform/host/desktop.h"
#include "platform/host/draw.h"
#include "platform/host/text_draw.h"
#include "platform/shell/app.h"
#include "platform/shell/key_characters.h"
#include "platform/shell/menu_resource.h"
#include "platform/shell/resources.h"
#include "platform/shell/window_table.h"
#include "platform/text/relative_rect.h"
#include "ui/forms/form_window.h"
#include "ui/forms/item_dispatch.h"
#include "ui/forms/item_messages.h"
#include "ui/items/control_item_detail.h"
#include "ui/items/control_items.h"
#include "ui/items/draw_guards.h"
#include "ui/items/item_actions.h"
#include "ui/items/type_data.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace velto {
namespace {

constexpr int32_t text_indent = 13;
// Used both when a list is created and when a column is measured, so the measured label is the one
// shown.
constexpr size_t label_limit = 63;
// The large arrow's 15 pixels and the one pixel that draw_box leaves beside it.
constexpr int32_t arrow_room = 16;
// Popups of one column stand a row apart; a wider gap starts another.
constexpr int32_t column_gap = 8;

PopupMenuTracker tracker = nullptr;

PopupItemState* state_of(FormItem* item)
{
    return dynamic_cast<PopupItemState*>(item->state.get());
}

PopupList* list_of(PopupItemState* popup)
{
    return popup ? popup->list.get() : nullptr;
}

// An open popup field without its list cannot go on: the engine's state is
// broken. Before it opens and after it closes there is simply nothing to do.
PopupList* checked_list(const FormItem& item, PopupItemState* popup)
{
    PopupList* list = list_of(popup);
    // The error is raised only for an item marked open; the caller still gets null and must test
    // for it.
    if (!list && item.has(item_open))
        (void)report_error(impossible_state, Tag(), "PopUp: naaah...", report_fatal);
    return list;
}

// The entries of a menu resource: its items, each text "(TAG) label" as in every menu of the program.
std::vector<PopupEntry> load_entries(int32_t number)
{
    std::string name = "M" + std::to_string(number);
    const ProgramResource* resource = OSLoadResource(menu_resource_type, number, name.c_str());
    std::optional<MenuTemplate> menu = resource ? read_menu_template(resource->bytes) : std::nullopt;
    std::vector<PopupEntry> entries;
    // The label starts after the six characters of "(TAG) ". A shorter text still makes an entry,
    // with an empty label, so entry numbers keep matching the menu's items; without a menu the
    // popup has no entries.
    if (menu)
        for (const MenuTemplateItem& item : menu->items)
            entries.push_back({item.id, item.text.size() > 6 ? item.text.substr(6) : std::string()});
    return entries;
}

int32_t width_of(std::string_view text)
{
    return OSMeasureText(text, nullptr);
}

// Works out the label and box rectangles from box, label, font, entries and column_label, so it
// must run again after any of these changes. Nothing is drawn.
void lay_out(PopupList* list)
{
    FontGuard font(list->font);
    list->widest = 0;
    for (const PopupEntry& entry : list->entries)
        list->widest = std::max(list->widest, width_of(entry.label) + 4);
    int32_t label_right = list->box.left;
    if (list->label.empty()) {
        // A left edge of -1 marks a popup without a label; draw_label and FMDrawPopupList test for
        // it.
        list->label_rect = {-1, 0, -1, 0};
    } else {
        int32_t own = width_of(list->label);
        // In a column the boxes start together, unless that leaves this one too narrow for its entries.
        int32_t room = list->box.width() - list->column_label - 5 - 2;
        // With a box 200 wide and a column label of 60, room is 133. A widest entry of 100 needs
        // 116, so the label takes 60; one of 120 needs 136, so the label falls back to its own
        // width.
        int32_t label =
            list->column_label > own && room >= list->widest + arrow_room ? list->column_label : own;
        label_right = list->box.left + label + 5;
        list->label_rect = {list->box.left, list->box.top, label_right, list->box.bottom};
    }
    // Two pixels stay free on the right and at the bottom, inside box, for the shadow that
    // draw_box adds outside the frame.
    list->draw_box = {label_right, list->box.top, list->box.right - 2, list->box.bottom - 2};
}

void line(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    OSFillRectColor({left, top, right, bottom}, &black);
}

// right is where the arrow's widest row ends. Each row is two pixels shorter than the one above:
// the large arrow goes from 15 down to 1 in 8 rows, the small one from 9 to 1 in 5.
void draw_arrow(const Rect& box, bool small, int32_t right)
{
    int32_t width = small ? 9 : 15;
    int32_t rows = small ? 5 : 8;
    int32_t left = right - width;
    int32_t top = box.top + (box.bottom - box.top - rows) / 2;
    for (int32_t row = 0; row < rows; ++row)
        line(left + row, top + row, left + width - row, top + row + 1);
}

// The text cut until it fits, its last kept character then "_".
std::string fitted(std::string text, int32_t room)
{
    if (width_of(text) <= room)
        return text;
    // At least one character is left, even where it does not fit, and its place is taken by "_":
    // "Monday" cut to "Mon" shows as "Mo_".
    while (text.size() > 1 && width_of(text) > room)
        text.pop_back();
    if (!text.empty())
        text.back() = '_';
    return text;
}

void draw_label(PopupList* list)
{
    if (list->label_rect.left < 0)
        return;
    OSEraseRect(list->label_rect);
    Rect text_rect = list->label_rect;
    text_rect.left += 1;
    OSDrawTextBox(list->label, text_rect, box_one_line | box_keep_background);
}

void draw_box(PopupList* list)
{
    if (list->validity != popup_valid)
        return;
    Rect box = list->draw_box;
    OSEraseRect(box);
    // chosen counts from 1. With 0, as a multiple-choice popup has after a choice, or a number
    // past the end, the box stays empty.
    std::string text = list->chosen >= 1 && static_cast<size_t>(list->chosen) <= list->entries.size()
                           ? list->entries[static_cast<size_t>(list->chosen - 1)].label
                           : std::string();
    int32_t text_right = box.right;
    if (list->style & popup_arrow)
        text_right -= (list->style & popup_small_arrow ? 9 : 15) + 1;
    {
        PenGuard pen(1, pattern_black);
        OSFrameRect(box);
    }
    if (!(list->style & popup_no_text)) {
        Rect text_rect{box.left + text_indent, box.top + 1, text_right, box.bottom};
        // The text box starts one pixel in, and the arrow keeps its part of the box.
        OSDrawTextBox(fitted(text, text_rect.width() - 1), text_rect, box_one_line | box_keep_background);
    }
    if (list->style & popup_arrow)
        draw_arrow(box, list->style & popup_small_arrow, box.right - 2);
    // The shadow: down the right side from 2 below the top, then along the bottom.
    line(box.right, box.top + 2, box.right + 1, box.bottom + 1);
    line(box.left + 2, box.bottom, box.right + 1, box.bottom + 1);
}

// With that style the menu's check mark stands at the chosen entry, wherever the choice came from.
void check_chosen(PopupList* list)
{
    if (!(list->style & popup_check_chosen))
        return;
    for (size_t i = 0; i < list->entries.size(); ++i)
        list->entries[i].checked = static_cast<int32_t>(i + 1) == list->chosen;
}

// A multiple-choice popup shows its chosen entries as the menu's check marks.
void check_by_mask(PopupList* list, uint32_t mask)
{
    // The mask has 32 bits, so later entries keep the marks they have; shifting by 32 or more
    // would be undefined.
    for (size_t i = 0; i < list->entries.size() && i < 32; ++i)
        list->entries[i].checked = mask & (1u << i);
}

// The choice is not stored here. It goes to the window as a control notification, the form in
// which choose takes it up.
void send_choice(PopupList* list, uint16_t command)
{
    ControlNotification note{host::control_command, command, 0};
    (void)SHSendWindowEvent(list->window, window_event_control, command, param_of(&note));
}

// ---- The item --------------------------------------------------------------------

uint8_t* record_at(FormRecord* form, const PopupItemState& popup, int32_t offset, int32_t size)
{
    // Checks both ends of the record. With data_offset 6, offset 2 and size 4 in a record of 10
    // bytes, the end would be 12, so the answer is null: reads then give 0 and writes do nothing.
    int32_t at = popup.data_offset + offset;
    if (!form->record || at < 0 || at + size > form->record_size)
        return nullptr;
    return form->record + at;
}

// The popup's part of the record: one byte each for the choice and the disabled mark, then two
// 32-bit masks, ten bytes in all.
constexpr int32_t chosen_byte = 0, disabled_byte = 1, enabled_word = 2, chosen_word = 6;

uint32_t read_word(FormRecord* form, const PopupItemState& popup, int32_t offset)
{
    uint32_t value = 0;
    if (const uint8_t* at = record_at(form, popup, offset, 4))
        std::memcpy(&value, at, 4);
    return value;
}

void write_word(FormRecord* form, const PopupItemState& popup, int32_t offset, uint32_t value)
{
    if (uint8_t* at = record_at(form, popup, offset, 4))
        std::memcpy(at, &value, 4);
}

uint8_t read_byte(FormRecord* form, const PopupItemState& popup, int32_t offset)
{
    const uint8_t* at = record_at(form, popup, offset, 1);
    return at ? *at : 0;
}

void write_byte(FormRecord* form, const PopupItemState& popup, int32_t offset, uint8_t value)
{
    if (uint8_t* at = record_at(form, popup, offset, 1))
        *at = value;
}

// Gives a state without a list. column_label_width also uses it to look at neighbours that may not
// be open yet, so it reads nothing but the type data.
PopupItemState read_type_data(const FormRecord& form, const FormItem& item)
{
    TypeData in(form, item);
    PopupItemState popup;
    popup.flags = in.u16(4);
    popup.data_offset = in.i32(6);
    popup.id_offset = in.i16(10);
    popup.style = in.u16(12);
    popup.action = in.i32(32);
    popup.font = in.font(36);
    popup.box = in.rect(44);
    popup.menu_number = in.u16(popup_item_data::menu_number);
    popup.initial = in.i16(60);
    popup.label = in.i16(64);
    return popup;
}

Rect resolved_box(const PopupItemState& popup, const FormItem& item)
{
    Rect box;
    OSResolveRelativeRect(popup.box, &box, item.rect);
    return box;
}

void apply_enabled_mask(PopupItemState* popup, uint32_t mask)
{
    popup->enabled_mask = mask;
    // Bit 0 is entry 1: a mask of 5 enables entries 1 and 3 and disables the others up to 32.
    // Numbers past the last entry are ignored by FMEnablePopupEntry. Redrawing is left to the
    // caller.
    for (int32_t entry = 1; entry <= 32; ++entry)
        FMEnablePopupEntry(popup->list.get(), entry, mask & (1u << (entry - 1)), false);
}

// Items written one after the other, one under another at the same left edge and as wide, form a column,
// whose popups start their boxes after its widest label instead of stepping with each label's length; a
// line of text between two popups does not part them. An item written elsewhere belongs to another page.
int32_t column_label_width(FormRecord* form, const FormItem& self, const Rect& own_box, const FontSpec& font)
{
    auto box_of = [&](const FormItem& item) {
        if (&item == &self)
            return own_box;
        return item.type == item_popup ? resolved_box(read_type_data(*form, item), item) : item.rect;
    };
    auto in_column = [&](const FormItem& item) {
        Rect box = box_of(item);
        return box.left == own_box.left && box.right == own_box.right;
    };
    // Found by address, so self must be the element in form->items itself; a copy would give 0,
    // which lay_out treats as no column.
    auto self_at = std::ranges::find_if(form->items, [&](const FormItem& item) { return &item == &self; });
    if (self_at == form->items.end())
        return 0;
    auto first = self_at, last = self_at;
    // A popup whose top is 40 joins one ending at 34, a gap of 6, but not one ending at 28, a gap
    // of 12. Overlapping boxes give a negative gap and join too.
    while (first != form->items.begin() && in_column(*std::prev(first)) &&
           box_of(*first).top - box_of(*std::prev(first)).bottom <= column_gap)
        --first;
    while (std::next(last) != form->items.end() && in_column(*std::next(last)) &&
           box_of(*std::next(last)).top - box_of(*last).bottom <= column_gap)
        ++last;
    FontGuard guard(font);
    int32_t widest = 0;
    for (auto item = first; item != std::next(last); ++item) {
        // Other kinds hold the column together but add nothing to its label width.
        if (item->type != item_popup)
            continue;
        PopupItemState data = read_type_data(*form, *item);
        std::string label = FMGetItemText(form, data.label, data.flags & popup_label_numbered);
        widest = std::max(widest, label.empty() ? 0 : width_of(label.substr(0, label_limit)));
    }
    return widest;
}

void open(WindowId window, FormRecord* form, FormItem* item)
{
    auto popup = std::make_shared<PopupItemState>(read_type_data(*form, *item));
    PopupCreation creation{form->window != no_window ? form->window : window, resolved_box(*popup, *item),
                           static_cast<uint16_t>(popup->style | (item->has(item_hidden) ? 0 : popup_shown)),
                           popup->font};
    std::string label = FMGetItemText(form, popup->label, popup->flags & popup_label_numbered);
    bool bound = popup->flags & popup_data_bound;
    popup->chosen = bound ? read_byte(form, *popup, chosen_byte) : popup->initial;
    popup->list = FMCreatePopupList(creation, label, popup->menu_number, popup->chosen,
                                    form->base_control_id + popup->id_offset);
    if (!label.empty()) {
        // FMCreatePopupList has already laid the list out without the column width, so a labelled
        // popup is laid out a second time once that is known.
        popup->list->column_label = column_label_width(form, *item, creation.box, popup->list->font);
        lay_out(popup->list.get());
    }
    item->state = popup;
    if (popup->flags & popup_enabled_in_record) {
        apply_enabled_mask(popup.get(), read_word(form, *popup, enabled_word));
        // Entry 0 stands for the popup as a whole, so a nonzero disabled byte turns off the entire
        // field and not one entry.
        if (read_byte(form, *popup, disabled_byte))
            FMEnablePopupEntry(popup->list.get(), 0, false, false);
    }
    if (popup->flags & popup_multiple)
        FMPopupSetChosenMask(popup.get(), read_word(form, *popup, chosen_word));
    if (popup->list->shown)
        (void)OSInvalidateRect(popup->list->window, &popup->list->box, 0);
}

// Three kinds of action are tried in order and at most one runs: the stored control list, then the
// function from set_popup_action, then the form procedure.
void run_action(WindowId window, FormRecord* form, FormItem* item, PopupItemState* popup, int32_t entry)
{
    if (popup->flags & popup_control_list) {
        control_items::apply_stored_control_list(window, form, popup->action, entry);
    } else if (popup->function) {
        popup->function(popup, entry);
    } else if (popup->action == action_tell_form_proc) {
        Color saved;
        Color back = form->background;
        (void)OSSwapBackColor(&back, &saved);
        (void)call_form_proc_for_item(window, form, item, form_event_action, popup->event_value, entry);
        OSSetBackColor(&saved);
    }
}

// An entry chosen from the dropped list or with the arrows.
void take_entry(WindowId window, FormRecord* form, FormItem* item, PopupItemState* popup, PopupList* list,
                int32_t entry)
{
    popup->chosen = static_cast<int16_t>(entry);
    if (popup->flags & popup_data_bound)
        write_byte(form, *popup, chosen_byte, static_cast<uint8_t>(entry));
    if (popup->flags & popup_multiple) {
        // The exclusive or turns the entry's bit over: mask 5 and entry 2 give 7, and choosing
        // entry 2 again gives 5. Entries above 32 have no bit.
        uint32_t mask = popup->chosen_mask ^ (entry <= 32 ? 1u << (entry - 1) : 0);
        write_word(form, *popup, chosen_word, mask);
        // With the choice at 0, the same entry can be picked again to clear it, since
        // FMPopupCommand normally ignores the entry already chosen. The mask is set afterwards
        // because check_chosen may have changed the marks.
        FMSetPopupChoice(list, 0);
        FMPopupSetChosenMask(popup, mask);
    }
    run_action(window, form, item, popup, entry);
    // The action may have closed the form, so form_alive is asked before item is read.
    if (form_alive(form) && !item->has(item_never_modifies))
        mark_form_modified(form, modified_popup);
}

uint32_t choose(WindowId window, FormRecord* form, FormItem* item, PopupItemState* popup, Param p2)
{
    const auto* note = pointer_of<const ControlNotification>(p2);
    PopupList* list = list_of(popup);
    int32_t entry = list && note ? FMPopupCommand(list, note->wparam) : 0;
    if (entry == 0)
        return 0;
    take_entry(window, form, item, popup, list, entry);
    return answer_consumed | static_cast<uint32_t>(entry);
}

// The nearest entry that can be chosen above (-1) or below (1) the chosen one; 0 when none.
int32_t neighbour_entry(const PopupList& list, int32_t step)
{
    auto count = static_cast<int32_t>(list.entries.size());
    // Disabled entries are stepped over and the search stops at either end without wrapping: from
    // 2 going down with 3 disabled, the answer is 4 if that one is enabled.
    for (int32_t at = list.chosen + step; at >= 1 && at <= count; at += step)
        if (list.entries[static_cast<size_t>(at - 1)].enabled)
            return at;
    return 0;
}

// With the focus, Tab moves on and the arrows choose the entry above or below, as a
// click in the dropped list would; a popup of several choices is worked with the mouse.
uint32_t key(WindowId window, FormRecord* form, FormItem* item, PopupItemState* popup, PopupList* list,
             Param p2)
{
    if (form->current_item != item->number)
        return 0;
    auto character = static_cast<int32_t>(p2 & 0xFF);
    // Any modifier makes an arrow key pass by unconsumed, while Tab is taken with or without one.
    bool plain = ((static_cast<uint64_t>(p2) >> 16) & 0xFFFF) == 0;
    if (character == char_tab)
        return answer_consumed | answer_focus_on;
    if (!plain || (character != char_up && character != char_down))
        return 0;
    if (list->state == popup_disabled || (popup->flags & popup_multiple))
        return answer_consumed;
    if (int32_t entry = neighbour_entry(*list, character == char_up ? -1 : 1)) {
        // take_entry does not set the list's choice for a single-choice popup, so it is set and
        // drawn here first.
        FMSetPopupChoice(list, entry);
        take_entry(window, form, item, popup, list, entry);
    }
    return answer_consumed;
}

uint32_t select(FormRecord* form, PopupItemState* popup, int32_t message, Param p2)
{
    if (message_number(message) == WSelect && p2 == -1)
        return answer_take_focus;
    bool bound = popup->flags & popup_data_bound;
    int32_t entry = (message & WFlagUpdate) && bound ? read_byte(form, *popup, chosen_byte)
                                                     : static_cast<int32_t>(p2 & 0xFF);
    // A choice set by message updates state, list and bound record, but runs no action and does
    // not mark the form modified.
    popup->chosen = static_cast<int16_t>(entry);
    if (PopupList* list = list_of(popup))
        FMSetPopupChoice(list, entry);
    if (bound)
        write_byte(form, *popup, chosen_byte, static_cast<uint8_t>(entry));
    return 0;
}

void enable_parts(FormRecord* form, PopupItemState* popup, int32_t message, Param p2)
{
    bool from_record = (message & WFlagUpdate) && (popup->flags & popup_enabled_in_record);
    apply_enabled_mask(popup,
                       from_record ? read_word(form, *popup, enabled_word) : static_cast<uint32_t>(p2));
    // apply_enabled_mask changes up to 32 entries without drawing, so the popup is drawn once
    // here.
    FMDrawPopupList(popup->list.get());
}

void extra_set(FormRecord* form, PopupItemState* popup, int32_t message, Param p2)
{
    bool multiple = popup->flags & popup_multiple;
    FMPopupSetChosenMask(popup, (message & WFlagUpdate) && multiple ? read_word(form, *popup, chosen_word)
                                                                    : static_cast<uint32_t>(p2));
    if (multiple)
        write_word(form, *popup, chosen_word, popup->chosen_mask);
}

uint32_t handle(WindowId window, FormRecord* form, FormItem* item, int32_t message, Param p1, Param p2)
{
    int32_t number = message_number(message);
    // Handled before the list is looked up, because open is what creates it.
    if (number == WOpen) {
        open(window, form, item);
        return 0;
    }
    PopupItemState* popup = state_of(item);
    PopupList* list = checked_list(*item, popup);
    if (!list)
        return 0;
    switch (number) {
    case WUpdate:
    case WRedraw:
        FMDrawPopupList(list);
        return 0;
    case WClick: {
        const auto* event = pointer_of<const EventRecord>(p2);
        // Tracking may close the window and the list with it, so neither item nor list is used
        // after the call.
        if (event && item->rect.contains({event->position.x, event->position.y}))
            FMTrackPopupList(list, {event->position.x, event->position.y});
        return 0;
    }
    case WResize:
        FMMovePopupList(list, resolved_box(*popup, *item), 0);
        return 0;
    case WClose:
        FMDisposePopupList(popup->list);
        item->state.reset();
        return 0;
    case WEnableParts:
        enable_parts(form, popup, message, p2);
        return 0;
    case WSelect:
    case WSet:
        return select(form, popup, message, p2);
    // Hiding keeps the list and its choice; it only stops being drawn and tracked.
    case WHide:
        (void)FMShowPopupList(list, 0);
        FMHideItemRect(form, item);
        return 0;
    case WShow:
        (void)FMShowPopupList(list, 1);
        FMShowItemRect(form, item);
        return 0;
    case WEnable:
        if (message & WFlagUpdate)
            FMEnablePopupEntry(list, 0, p2 != 0, true);
        return 0;
    case ExtraSet:
        extra_set(form, popup, message, p2);
        return 0;
    case WWinCommand:
        return choose(window, form, item, popup, p2);
    case WKey:
    case WAutoKey:
        return key(window, form, item, popup, list, p2);
    default:
        (void)p1;
        return 0;
    }
}

} // namespace

PopupMenuTracker set_popup_menu_tracker(PopupMenuTracker new_tracker)
{
    return std::exchange(tracker, new_tracker);
}

uint16_t track_popup_on_desktop(WindowId owner, const std::vector<PopupEntry>& entries, Point at,
                                int32_t chosen)
{
    std::vector<host::MenuViewItem> items;
    for (const PopupEntry& entry : entries)
        items.push_back({entry.command, entry.label, false, entry.enabled, entry.checked});
    host::Desktop* desktop = host::desktop();
    return desktop ? desktop->track_menu(owner, items, {at.x, at.y}, chosen) : 0;
}

// lay_out and check_chosen come after the fields they read: box, font, entries and label for the
// one, style, entries and chosen for the other.
std::unique_ptr<PopupList> FMCreatePopupList(const PopupCreation& creation, std::string_view label,
                                             int32_t menu_number, int32_t chosen, int32_t command_id)
{
    auto list = std::make_unique<PopupList>();
    list->window = creation.window;
    list->box = creation.box;
    list->style = creation.style;
    list->font = creation.font;
    list->shown = creation.style & popup_shown;
    list->menu_number = menu_number;
    list->entries = load_entries(menu_number);
    list->chosen = chosen;
    check_chosen(list.get());
    list->command_id = command_id;
    list->label = std::string(label.substr(0, label_limit));
    lay_out(list.get());
    return list;
}

void FMDisposePopupList(std::unique_ptr<PopupList>& list)
{
    // track_command holds a copy of this shared flag and reads it after the menu closes, so it
    // must turn false before the list is freed.
    if (list)
        *list->alive = false;
    list.reset();
}

void FMDrawPopupList(PopupList* list)
{
    if (!list || !list->shown)
        return;
    FontGuard font(list->font);
    draw_label(list);
    draw_box(list);
    if (list->state == popup_disabled) {
        Rect whole = list->draw_box;
        if (list->label_rect.left >= 0)
            whole.left = std::min(whole.left, list->label_rect.left);
        OSShadeRect({whole.left, whole.top, whole.right + 1, whole.bottom + 1});
    }
}

namespace {
uint16_t track_command(PopupList* list, Point where);
} // namespace

void FMTrackPopupList(PopupList* list, Point where)
{
    if (uint16_t command = track_command(list, where))
        send_choice(list, command);
}

int32_t FMTrackPopupChoice(PopupList* list, Point where)
{
    uint16_t command = track_command(list, where);
    // command is tested first because 0 can also mean that the list was disposed of during
    // tracking, when its entries must not be touched. This function reports the entry and leaves
    // the choice unchanged.
    for (size_t i = 0; command != 0 && i < list->entries.size(); ++i)
        if (list->entries[i].command == command)
            return static_cast<int32_t>(i + 1);
    return 0;
}

namespace {

uint16_t track_command(PopupList* list, Point where)
{
    if (list->state == popup_disabled || !list->shown || !list->draw_box.contains(where))
        return 0;
    list->state = popup_tracking;
    FMDrawPopupList(list);
    Point at{list->draw_box.left + 1, list->draw_box.top};
    // Without text, the menu opens below the box instead of over it; aligned right, it starts
    // widest plus one pixel left of the box's right edge.
    if (list->style & popup_no_text)
        at = {list->style & popup_align_right ? list->draw_box.right - list->widest - 1
                                              : list->draw_box.left + 1,
              list->draw_box.bottom};
    set_popup_command_id(list->command_id);
    // The menu's own loop may close the window, and the list with it.
    std::shared_ptr<bool> alive = list->alive;
    // The tracker gets a copy, as list->entries would vanish if the list were disposed of while
    // the menu is open.
    std::vector<PopupEntry> entries = list->entries;
    uint16_t command = (tracker ? tracker : track_popup_on_desktop)(list->window, entries, at, list->chosen);
    if (!*alive)
        return 0;
    list->state = popup_idle;
    FMDrawPopupList(list);
    return command;
}

} // namespace

int32_t FMPopupCommand(PopupList* list, Param wparam)
{
    auto command = static_cast<uint16_t>(wparam & 0xFFFF);
    for (size_t i = 0; i < list->entries.size(); ++i) {
        if (list->entries[i].command != command)
            continue;
        auto entry = static_cast<int32_t>(i + 1);
        if (entry == list->chosen && !(list->style & popup_report_again))
            return 0;
        list->chosen = entry;
        check_chosen(list);
        FMDrawPopupList(list);
        return entry;
    }
    return 0;
}

void FMSetPopupChoice(PopupList* list, int32_t entry)
{
    // Sets and draws the choice without telling the window; the item state and the record are the
    // caller's to update.
    list->chosen = entry;
    check_chosen(list);
    FMDrawPopupList(list);
}

void FMEnablePopupEntry(PopupList* list, int32_t entry, bool on, bool redraw)
{
    if (entry == 0)
        list->state = on ? popup_idle : popup_disabled;
    else if (entry >= 1 && static_cast<size_t>(entry) <= list->entries.size())
        list->entries[static_cast<size_t>(entry - 1)].enabled = on;
    if (redraw)
        FMDrawPopupList(list);
}

// Returns the state from before the call, and popup_read_shown asks for it without changing
// anything. Drawing is left to the caller.
int32_t FMShowPopupList(PopupList* list, int32_t shown)
{
    bool was = list->shown;
    if (shown != popup_read_shown)
        list->shown = shown != 0;
    return was ? 1 : 0;
}

void FMMovePopupList(PopupList* list, const Rect& box, int32_t flags)
{
    // The old area has to be invalidated before box is overwritten.
    if (flags & move_popup_invalidate_old)
        (void)OSInvalidateRect(list->window, &list->box, invalidate | invalidate_erase);
    list->box = box;
    lay_out(list);
    if (flags & move_popup_draw_now)
        FMDrawPopupList(list);
    else
        (void)OSInvalidateRect(list->window, &list->box, invalidate);
}

void FMPopupSetEnabledMask(PopupItemState* popup, uint32_t mask)
{
    if (popup->list)
        apply_enabled_mask(popup, mask);
}

void FMPopupSetChosenMask(PopupItemState* popup, uint32_t mask)
{
    popup->chosen_mask = mask;
    if (popup->list && (popup->flags & popup_multiple))
        check_by_mask(popup->list.get(), mask);
}

int32_t PopUp(WindowId window, FormRecord* form, FormItem* item, int32_t message, Param p1, Param p2)
{
    return static_cast<int32_t>(handle(window, form, item, message, p1, p2));
}

bool set_popup_action(FormRecord* form, ItemRef item, PopupAction action)
{
    // Finds nothing until the item is open, and open makes a fresh state, so the function has to
    // be set again after each WOpen.
    auto* popup = kind_state<PopupItemState>(form, item);
    if (popup)
        popup->function = action;
    return popup != nullptr;
}

bool set_popup_labels(FormRecord* form, ItemRef item, std::span<const std::string> labels, int32_t chosen)
{
    auto* popup = kind_state<PopupItemState>(form, item);
    PopupList* list = popup ? popup->list.get() : nullptr;
    if (!list)
        return false;
    list->entries.clear();
    // The commands become 1, 2, 3 and so on, replacing the menu's, so a chosen command equals its
    // entry number.
    for (size_t i = 0; i < labels.size(); ++i)
        list->entries.push_back({static_cast<uint16_t>(i + 1), labels[i]});
    popup->chosen = static_cast<int16_t>(chosen);
    list->chosen = chosen;
    check_chosen(list);
    lay_out(list);
    // Drawn at the next paint, over the form's own background.
    (void)OSInvalidateRect(list->window, &list->box, invalidate | invalidate_erase);
    return true;
}

} // namespace velto
