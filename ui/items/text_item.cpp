/*
 * Runs a form item made of several edit fields, turning the form's messages into calls on one
 * editor for each field. Opening builds the shared state in item->state and closing drops it; its
 * current index names the field that has input, or is -1. For data-bound items, text moves from
 * the form's record into the editors on open and set, and back on get and close. Functions that
 * report edits take a snapshot first and compare afterwards to tell the form procedure what
 * changed. That procedure may end the form, so form_alive is tested around such calls.
 */
#include "ui/items/text_item.h"

#include "platform/host/desktop.h"
#include "platform/host/draw.h"
#include "platform/host/text_draw.h"
#include "platform/numbers/decimal.h"
#include "platform/shell/app.h"
#include "platform/shell/key_characters.h"
#include "platform/text/relative_rect.h"
#include "ui/forms/item_dispatch.h"
#include "ui/forms/item_messages.h"
#include "ui/items/type_data.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace velto {
namespace {

// These bits lie above the character, which is the low byte of the key message's p2.
constexpr int32_t modifier_command = 0x20000;
constexpr int32_t modifier_shift = 0x10000;
constexpr int32_t builtin_digits_filter = 1;

TextItemState* state_of(FormItem* item)
{
    // Null before the item is opened, after it is closed, and when the state is of another type.
    // Code reached by messages has to allow for that.
    return dynamic_cast<TextItemState*>(item->state.get());
}

// The index counts from 0, while messages name fields from 1. A field number of 0 thus arrives as
// -1 and gives null.
TextField* field_at(TextItemState* text, int32_t index)
{
    if (!text || index < 0 || static_cast<size_t>(index) >= text->fields.size())
        return nullptr;
    return &text->fields[static_cast<size_t>(index)];
}

TextField* current_field(TextItemState* text)
{
    return text ? field_at(text, text->current) : nullptr;
}

uint32_t answer(uint32_t bits, int32_t low = 0)
{
    return bits | static_cast<uint32_t>(low);
}

TextItemState read_type_data(const FormRecord& form, const FormItem& item)
{
    TypeData in(form, item);
    TextItemState text;
    auto count = in.u16(0);
    text.flags = in.u16(2);
    // The fields' places in the record are not stored one by one. They follow from this start and
    // the widths: start 20 with widths 10 and 4 gives places 20 and 30.
    int32_t slice = in.i32(4);
    text.font = in.font(12);
    // An entry is read when all its bytes are there, so type data cut short gives fewer fields
    // than the count promises.
    for (size_t i = 0; i < count && in.has(text_header_size + (i + 1) * text_field_size); ++i) {
        size_t at = text_header_size + i * text_field_size;
        TextField field;
        field.tag = Tag(in.u32(at));
        field.rect = in.rect(at + 4);
        field.options = static_cast<uint16_t>(in.u32(at + 20));
        if (in.i32(at + 24) == builtin_digits_filter)
            field.filter = FMDigitsFilter;
        field.max_length = in.i16(at + 28);
        field.flags = in.u16(at + 30);
        field.width = in.i16(at + 32);
        field.slice = slice;
        slice += field.width;
        field.prompt_rect = in.rect(at + 34);
        field.prompt = in.i16(at + 50);
        text.fields.push_back(std::move(field));
    }
    return text;
}

Rect resolved(const Rect& relative, const FormItem& item)
{
    Rect out;
    OSResolveRelativeRect(relative, &out, item.rect);
    return out;
}

uint8_t* slice_of(FormRecord* form, const TextField& field)
{
    // Fields without a full place in the record give null, and loading, storing and clearing then
    // skip them. Place 30 with width 10 just fits a record of 40. A non-null answer also promises
    // a width of at least 1, on which stored_text and store_text rely for width - 1.
    if (!form->record || field.slice < 0 || field.width <= 0 || field.slice + field.width > form->record_size)
        return nullptr;
    return form->record + field.slice;
}

std::string stored_text(const uint8_t* slice, const TextField& field)
{
    auto width = static_cast<size_t>(field.width);
    const char* bytes = reinterpret_cast<const char*>(slice);
    switch (field.storage()) {
    case stored_zero_terminated:
        return std::string(bytes, strnlen(bytes, width));
    case stored_length_prefixed:
        // The first byte is the length and the text has the rest. With width 10 a length byte of
        // 200 is cut to 9.
        return std::string(bytes + 1, std::min<size_t>(slice[0], width - 1));
    case stored_decimal: {
        char out[64];
        int length = DNDecimalToText(field.width, slice, out, sizeof out);
        // A number whose text would not fit the buffer is shown as empty, not cut off, since a
        // shortened number would read as a different one.
        return length < static_cast<int>(sizeof out) ? std::string(out) : std::string();
    }
    default: {
        // A record never written holds zeros, which end the text as blanks do.
        std::string text(bytes, strnlen(bytes, width));
        // For "AB   " the last non-blank is at 1, so 2 characters stay. In an all-blank text the
        // search gives npos, and npos + 1 wraps to 0, which yields an empty text.
        return text.substr(0, text.find_last_not_of(' ') + 1);
    }
    }
}

void store_text(uint8_t* slice, const TextField& field, const std::string& text)
{
    auto width = static_cast<size_t>(field.width);
    switch (field.storage()) {
    case stored_zero_terminated: {
        // One byte is kept for the zero, so width 10 stores at most 9 characters. The rest is
        // zeroed so that nothing of a longer old text remains.
        size_t n = std::min(text.size(), width - 1);
        std::memcpy(slice, text.data(), n);
        std::memset(slice + n, 0, width - n);
        break;
    }
    case stored_length_prefixed: {
        // Limited twice: by the room after the length byte and by 255, the most that one byte can
        // state.
        size_t n = std::min(text.size(), std::min<size_t>(width - 1, 255));
        slice[0] = static_cast<uint8_t>(n);
        std::memcpy(slice + 1, text.data(), n);
        break;
    }
    case stored_decimal: {
        // A cleared slice has no decimals of its own: the typed ones are kept, not rounded away.
        int scale = DNGetScale(slice);
        DNTextToDecimal(field.width, scale > 0 ? scale : scale_of_source, Rounding::half_up, text, slice);
        break;
    }
    default: {
        // Here the full width can hold text, as no terminator is stored. A shorter text is filled
        // up with blanks, which stored_text takes off again.
        size_t n = std::min(text.size(), width);
        std::memcpy(slice, text.data(), n);
        std::memset(slice + n, ' ', width - n);
        break;
    }
    }
}

std::string editor_text(const FieldEditor& editor)
{
    // The first call, without a buffer, gives the length. The string must have that size before
    // the second call fills it.
    std::string text(static_cast<size_t>(FMGetEditorText(&editor, nullptr, -1)), ' ');
    (void)FMGetEditorText(&editor, text.data(), static_cast<int32_t>(text.size()));
    return text;
}

// What the form procedure hears of a field's changes is found by comparing.
struct FieldSnapshot
{
    // Held as a copy, so that editing the field afterwards does not change the earlier state it is
    // compared with.
    std::string text;
    int32_t selection = 0;
    explicit FieldSnapshot(const FieldEditor& editor)
        : text(editor.edit.text()), selection(FMEditorLength(&editor, length_of_selection))
    {}
};

void tell(WindowId window, FormRecord* form, FormItem* item, int32_t event, int32_t field, Param p2 = 0)
{
    // Tested before each event, since the procedure may have ended the form during the one before.
    // The rest of a series is then dropped.
    if (form_alive(form))
        (void)call_form_proc_for_item(window, form, item, event, field, p2);
}

void notify_changes(WindowId window, FormRecord* form, FormItem* item, int32_t index,
                    const FieldSnapshot& before, bool started)
{
    // Looked up again by index, because the state may be gone by now. In that case nothing is
    // reported.
    TextField* field = field_at(state_of(item), index);
    if (!field)
        return;
    // Taken before the first event goes out, so what the procedure does to the field cannot alter
    // the later comparisons. Typing 5 into an empty first field reports "filled" and then
    // "changed", both with number 1.
    FieldSnapshot after(field->editor);
    int32_t number = index + 1;
    if (started)
        tell(window, form, item, form_event_input_started, number);
    if (!before.text.empty() && after.text.empty())
        tell(window, form, item, form_event_field_emptied, number);
    if (before.text.empty() && !after.text.empty())
        tell(window, form, item, form_event_field_filled, number);
    if (before.text != after.text)
        tell(window, form, item, form_event_field_changed, number);
    // It is the selection's length that is compared, so a caret that moves without selecting is
    // not reported.
    if (started || before.selection != after.selection)
        tell(window, form, item, form_event_selection_changed, number, after.selection);
}

void end_input(TextField* field)
{
    // Leaves the state's current index alone: callers that give up the field must set it to -1
    // themselves.
    if (field)
        FMSetEditorInactive(&field->editor, true);
}

void start_input(TextField* field, int32_t select)
{
    FMSetEditorInactive(&field->editor, false);
    auto length = FMEditorLength(&field->editor, length_of_text);
    // A positive select marks the whole text, a negative one puts the caret at its end, and 0
    // leaves the selection as it was. For 5 characters these are 0 to 5 and 5 to 5.
    if (select > 0)
        FMSetEditorSelection(&field->editor, 0, length);
    else if (select < 0)
        FMSetEditorSelection(&field->editor, length, length);
}

// The current field's input ends and the form procedure hears which field was left.
uint32_t leave_field(WindowId window, FormRecord* form, FormItem* item)
{
    TextItemState* text = state_of(item);
    TextField* field = current_field(text);
    if (!field)
        return 0;
    // The flag and the index are read now, because the steps below end the input and clear the
    // index.
    bool modified = FMEditorModified(&field->editor, modified_read);
    int32_t left = text->current;
    end_input(field);
    // Cleared before the form procedure is told, so whatever it asks of this item finds no current
    // field.
    text->current = -1;
    tell(window, form, item, form_event_action, left, modified ? 1 : 0);
    return answer_consumed;
}

int32_t next_enterable(const TextItemState& text, int32_t from)
{
    // With no current field, from is -1 and the search starts at field 0. It does not go round:
    // after the last field the answer is -1.
    for (auto i = static_cast<size_t>(from + 1); i < text.fields.size(); ++i)
        if (!(text.fields[i].flags & field_skipped))
            return static_cast<int32_t>(i);
    return -1;
}

uint32_t tab(WindowId window, FormRecord* form, FormItem* item)
{
    TextItemState* text = state_of(item);
    int32_t next = next_enterable(*text, text->current);
    if (next < 0) {
        (void)leave_field(window, form, item);
        // The form procedure has just run and may have ended the form or made another item
        // current. That choice must not be overwritten.
        if (form_alive(form) && form->current_item == item->number)
            form->current_item = 0;
        return answer(answer_consumed | answer_focus_on);
    }
    // Tabbed into while the form had no current item, the item becomes the current one.
    bool entered = form->current_item == 0;
    // The snapshot is of the field being entered, not the one being left. A move inside the item
    // does not pass through leave_field, so no form_event_action is sent for it.
    FieldSnapshot before(text->fields[static_cast<size_t>(next)].editor);
    FMSelectTextField(text, next + 1, 1);
    notify_changes(window, form, item, next, before, true);
    return entered ? answer_consumed | answer_take_focus : answer_consumed;
}

uint32_t type_key(WindowId window, FormRecord* form, FormItem* item, int32_t key)
{
    TextItemState* text = state_of(item);
    // Not null here: key() has already turned away keys that come without a current field.
    TextField* field = current_field(text);
    auto c = key & 0xFF;
    // Arrow keys are taken by the editor without changing the text, so they must not mark the form
    // as modified.
    bool arrow = c >= 28 && c <= 31;
    // The filter meets text characters in the editor, which also sees pasted ones;
    // other keys are not the field's to refuse.
    FieldSnapshot before(field->editor);
    int32_t index = text->current;
    // Of the modifiers, the shift bit alone is handed on to the editor.
    int32_t taken = FMEditKey(&field->editor, c | (key & modifier_shift), false);
    // A key the editor has no use for (Escape, a plain Return) stays free for the
    // form's buttons: a consumed answer would end the walk before it reaches them.
    if (taken == edit_not_mine)
        return 0;
    if (taken == edit_taken && !arrow)
        mark_form_modified(form, modified_text);
    // The call with -1 comes after a taken key and brings no character. Its answer is dropped, so
    // a filter cannot refuse anything here.
    if (field->filter && taken == edit_taken)
        (void)field->filter(&field->editor, -1);
    notify_changes(window, form, item, index, before, false);
    return answer_consumed;
}

// Home, End and Delete, which the field's edit window keeps for itself.
uint32_t edit_window_key(WindowId window, FormRecord* form, FormItem* item, Param p2)
{
    TextItemState* text = state_of(item);
    TextField* field = current_field(text);
    if (!field || item->has(item_hidden) || item->has(item_disabled))
        return 0;
    FieldSnapshot before(field->editor);
    int32_t index = text->current;
    // The low 16 bits are the key and bit 16 is a flag passed beside it: 0x10024 gives key 0x24
    // with the flag set.
    if (!FMEditorWindowKey(&field->editor, static_cast<uint16_t>(p2 & 0xFFFF), (p2 >> 16) & 1))
        return 0;
    // Of the keys handled here some just move the caret, so the texts are compared before the form
    // is marked as modified.
    if (field->editor.edit.text() != before.text)
        mark_form_modified(form, modified_text);
    notify_changes(window, form, item, index, before, false);
    return answer_consumed;
}

uint32_t key(WindowId window, FormRecord* form, FormItem* item, Param p2)
{
    auto key = static_cast<int32_t>(p2);
    TextItemState* text = state_of(item);
    // Keys with the command modifier are answered with 0, which leaves them to others.
    if (!text || (key & modifier_command))
        return 0;
    int32_t c = key & 0xFF;
    // Without a current field one key is still taken: Tab, while the form has no current item. It
    // brings the input into the first field that is not skipped.
    if (!current_field(text) && !(c == char_tab && form->current_item == 0))
        return 0;
    if (item->has(item_hidden) || item->has(item_disabled))
        return 0;
    if (c == char_tab)
        return tab(window, form, item);
    // current_field cannot be null here, since the test above lets just Tab through without one.
    if (c == char_return && (current_field(text)->flags & field_return_is_tab))
        return tab(window, form, item);
    return type_key(window, form, item, key);
}

void open(WindowId window, FormRecord* form, FormItem* item)
{
    // The editors are set up inside this shared state, and their addresses are handed out. The
    // vector of fields must therefore not grow or be copied from here on.
    auto text = std::make_shared<TextItemState>(read_type_data(*form, *item));
    EditorLook look{text->font, black, white};
    // The editors take over the text and back colours in force at the moment of opening.
    OSGetTextColor(&look.text);
    OSGetBackColor(&look.back);
    // While the form has no window of its own yet, the window that came with the message owns the
    // editors.
    WindowId owner = form->window != no_window ? form->window : window;
    int16_t id_offset = TypeData(*form, *item).i16(8);
    for (size_t i = 0; i < text->fields.size(); ++i) {
        TextField& field = text->fields[i];
        FMInitFieldEditor(&field.editor, resolved(field.rect, *item), nullptr, field.max_length,
                          static_cast<uint16_t>(field.options | editor_keep_frame), 0, true, &look);
        field.editor.filter = field.filter;
        // The fields get consecutive control numbers: base 100 and offset 5 give 105 for the first
        // field and 106 for the second.
        FMSetEditorOwner(&field.editor, owner, no_window, nullptr,
                         form->base_control_id + id_offset + static_cast<int32_t>(i));
        // Created without input, even the first field. Input starts with a later select, click or
        // Tab.
        int32_t flags = create_editor_inactive | (item->has(item_hidden) ? create_editor_hidden : 0);
        (void)FMCreateFieldEditor(&field.editor, flags, 0);
    }
    item->state = text;
    // The editors must exist by now, as loading puts the record's text into them.
    if (text->flags & text_data_bound)
        FMLoadTextFields(form, text.get(), true);
    text->current = -1;
}

void draw_prompt(FormRecord* form, const FormItem& item, const TextItemState& text, const TextField& field)
{
    bool numbered = text.flags & text_prompts_numbered;
    std::string prompt = FMGetItemText(form, field.prompt, numbered ? 1 : 0);
    // Centred wins when both alignment flags are set.
    int32_t align =
        field.flags & field_prompt_centred ? box_centre : (field.flags & field_prompt_right ? box_right : 0);
    Rect rect = resolved(field.prompt_rect, item);
    SavedFont font;
    (void)OSPushFont(&font, &text.font);
    OSDrawTextBox(prompt, rect, align | box_one_line);
    OSPopFont(&font);
    // Shading comes after the text, so that it dims what was drawn.
    if (field.flags & field_greyed)
        OSShadeRect(rect);
}

void draw(FormRecord* form, FormItem* item)
{
    TextItemState* text = state_of(item);
    if (!text)
        return;
    for (TextField& field : text->fields) {
        // A hidden field also leaves out its prompt.
        if (field.flags & field_hidden)
            continue;
        // Such a field shows an empty frame. Its text stays in the editor and is still stored, but
        // not drawn.
        if ((field.flags & field_locked) && (field.flags & field_frame_only)) {
            OSEraseRect(field.editor.field);
            FMDrawFieldFrame(nullptr, field.editor.field, true, 0);
        } else {
            FMRedrawFieldEditor(&field.editor);
        }
        if (field.flags & field_greyed)
            OSShadeRect(field.editor.field);
        if (field.flags & field_has_prompt)
            draw_prompt(form, *item, *text, field);
    }
}

uint32_t click(WindowId window, FormRecord* form, FormItem* item, Param p2)
{
    TextItemState* text = state_of(item);
    const auto* event = pointer_of<const EventRecord>(p2);
    if (!text || !event || item->has(item_disabled))
        return 0;
    Point at{event->position.x, event->position.y};
    int32_t index = -1;
    for (size_t i = 0; i < text->fields.size() && index < 0; ++i)
        if (FMEditorHit(&text->fields[i].editor, at.x, at.y))
            index = static_cast<int32_t>(i);
    TextField* field = field_at(text, index);
    if (!field || (field->flags & (field_locked | field_greyed)))
        return 0;
    // Taken before the focus moves, so changes caused by the move are found as well.
    FieldSnapshot before(field->editor);
    bool started = false;
    // If the item is already current, the field is switched here. Otherwise the form moves its
    // focus, which can be refused or can end the form.
    if (form->current_item == item->number) {
        if (index != text->current) {
            end_input(current_field(text));
            // A select of 0 leaves the selection alone, since the click below places it.
            FMSelectTextField(text, index + 1, 0);
            started = true;
        }
    } else if (FMMoveFocus(window, form, item->number, index + 1) < 0 || !form_alive(form)) {
        return 0;
    }
    // Moving the focus can run code that replaces or drops the state, so the earlier field pointer
    // is not used again without this lookup.
    if (!form_alive(form) || !(field = field_at(state_of(item), index)))
        return answer_consumed;
    Rect current;
    FMEditorRects(&field->editor, &current, nullptr, nullptr, nullptr);
    // The editor wants the position relative to its own rectangle: a click at 120 with the left
    // edge at 100 is passed as 20.
    FMEditorClick(&field->editor, at.x - current.left, at.y - current.top,
                  event->modifiers & host::mod_shift);
    notify_changes(window, form, item, index, before, started);
    return answer_consumed;
}

uint32_t select(WindowId window, FormRecord* form, FormItem* item, Param p1, Param p2)
{
    TextItemState* text = state_of(item);
    if (!text || text->fields.empty())
        return 0;
    auto named = static_cast<int32_t>(p1);
    TextField* wanted = field_at(text, named - 1);
    // A locked field is refused before anything changes, so the present field keeps its input.
    if (wanted && (wanted->flags & field_locked))
        return 0;
    int32_t index = named - 1;
    if (named <= 0 && p2 <= 0) {
        // No field named and none asked for: the mark leaves the item, and so do the keys.
        end_input(current_field(text));
        text->current = -1;
        return 0;
    }
    // p2 asks for input without naming a field. The item returns to the field it had, or begins
    // with the first.
    if (named <= 0)
        index = text->current >= 0 ? text->current : 0;
    if (!field_at(text, index))
        return 0;
    FieldSnapshot before(text->fields[static_cast<size_t>(index)].editor);
    FMSelectTextField(text, index + 1, 1);
    notify_changes(window, form, item, index, before, true);
    return answer_consumed | answer_take_focus;
}

uint32_t edit_command(WindowId window, FormRecord* form, FormItem* item, int32_t command)
{
    TextItemState* text = state_of(item);
    TextField* field = current_field(text);
    if (!field)
        return 0;
    FieldSnapshot before(field->editor);
    (void)FMEditorCommand(&field->editor, command, false);
    // The texts are compared because a command such as copy leaves the text alone and must not
    // mark the form as modified.
    if (field->editor.edit.text() != before.text)
        mark_form_modified(form, modified_text);
    notify_changes(window, form, item, text->current, before, false);
    return answer_consumed;
}

uint32_t set_enterable(WindowId window, FormRecord* form, FormItem* item, Param p1, Param p2)
{
    TextItemState* text = state_of(item);
    // The low half of p1 is the field's number, counted from 1.
    int32_t index = static_cast<int32_t>(p1 & 0xFFFF) - 1;
    TextField* field = field_at(text, index);
    if (!field)
        return 0;
    bool was_frame = field->flags & field_frame_only;
    // Both flags are cleared before the new mode is set, so going from mode 2 to mode 1 takes the
    // frame-only look away. Mode 0 leaves the field enterable.
    field->flags &= ~(field_locked | field_frame_only);
    if (p2 == 1 || p2 == 2)
        field->flags |= field_locked | (p2 == 2 ? field_frame_only : 0);
    uint32_t result = 0;
    if (p2 == 0 && index == text->current && !item->has(item_hidden))
        FMEditorFocus(&field->editor, true);
    // The field that has input is being locked: its input ends, the form's current item is
    // released if it is this one, and the answer asks for the focus to go on.
    if (p2 != 0 && index == text->current) {
        end_input(field);
        text->current = -1;
        if (form->current_item == item->number)
            form->current_item = 0;
        result = answer_focus_on;
    }
    // A redraw is sent when the frame-only state has changed, as draw() treats such fields
    // differently. Locking alone does not alter the look.
    if (was_frame != bool(field->flags & field_frame_only) && !item->has(item_hidden))
        (void)FMSendItemMessage(window, form, item->number, WRedraw, 1, 0);
    return result;
}

uint32_t own_message(WindowId window, FormRecord* form, FormItem* item, int32_t message, Param p1, Param p2)
{
    TextItemState* text = state_of(item);
    switch (message) {
    case text_field_length:
        // p2 is the address that receives the length. With a bad field number or no address
        // nothing is written.
        if (TextField* field = field_at(text, static_cast<int32_t>(p1 & 0xFFFF) - 1); field && p2)
            *reinterpret_cast<int32_t*>(p2) = FMEditorLength(&field->editor, length_of_text);
        return 0;
    case text_type_into_field: {
        TextField* field = field_at(text, static_cast<int32_t>(p1 & 0xFFFF) - 1);
        const char* typed = pointer_of<const char>(p2);
        if (!field || !typed)
            return 0;
        // Typing stops at the first character the editor does not take, and those before it stay.
        // The cast keeps characters above 127 from turning into negative keys. No field event is
        // told for this.
        for (; *typed; ++typed)
            if (FMEditKey(&field->editor, static_cast<uint8_t>(*typed), false) != edit_taken)
                break;
        return 0;
    }
    case text_field_enterable:
        return set_enterable(window, form, item, p1, p2);
    default:
        return 0;
    }
}

void hide(FormRecord* form, FormItem* item, uint32_t* result)
{
    FMHideItemRect(form, item);
    TextItemState* text = state_of(item);
    if (!text)
        return;
    for (TextField& field : text->fields)
        FMHideFieldEditor(&field.editor, true);
    // A hidden item cannot keep the input: the field is given up, and the answer asks for the
    // focus to go on.
    if (current_field(text)) {
        end_input(current_field(text));
        text->current = -1;
        *result |= answer_focus_on;
    }
}

void show(FormRecord* form, FormItem* item)
{
    TextItemState* text = state_of(item);
    if (text) {
        for (TextField& field : text->fields)
            FMHideFieldEditor(&field.editor, false);
        // A field made current while the item was hidden gets its focus now, unless it is locked.
        if (TextField* field = current_field(text); field && !(field->flags & field_locked))
            FMEditorFocus(&field->editor, true);
    }
    FMShowItemRect(form, item);
}

void close(FormRecord* form, FormItem* item)
{
    TextItemState* text = state_of(item);
    if (!text)
        return;
    // Stored first, because the text is read from the editors that the loop below destroys.
    if (text->flags & text_data_bound)
        FMStoreTextFields(form, text);
    for (TextField& field : text->fields)
        FMDestroyFieldEditor(&field.editor, nullptr);
    // This can free the state, so text must not be used afterwards. A second close finds no state
    // and returns early.
    item->state.reset();
}

void idle(TextItemState* text)
{
    if (TextField* field = current_field(text))
        FMEditorIdle(&field->editor);
}

uint32_t activate(TextItemState* text, Param p2)
{
    if (TextField* field = current_field(text))
        FMEditorFocus(&field->editor, p2 == 1);
    idle(text);
    return 0;
}

uint32_t enable(WindowId window, FormRecord* form, FormItem* item, Param p2)
{
    TextItemState* text = state_of(item);
    // Disabling ends the input and drops the current field. Enabling does not bring it back.
    if (p2 == 0 && current_field(text)) {
        end_input(current_field(text));
        text->current = -1;
        idle(text);
        return answer_focus_on;
    }
    (void)window;
    (void)form;
    idle(text);
    return 0;
}

uint32_t set(WindowId window, FormRecord* form, FormItem* item, int32_t message, Param p1, Param p2)
{
    TextItemState* text = state_of(item);
    if (!text)
        return 0;
    if (text->flags & text_data_bound) {
        // An item that is hidden or not open is loaded with drawing locked.
        bool shown = !item->has(item_hidden) && item->has(item_open);
        FMLoadTextFields(form, text, shown);
        if ((message & WFlagUpdate) && form->drawing_lock <= 0 && shown)
            (void)FMSendItemMessage(window, form, item->number, WRedraw, 1, 0);
    }
    // Done after loading from the record, so a text given with the message replaces the one just
    // loaded. p1 is the field's number, counted from 1.
    if ((text->flags & text_set_sets_field) && p2) {
        const char* value = pointer_of<const char>(p2);
        FMSetTextFieldText(form, text, static_cast<int32_t>(p1), value);
    }
    return 0;
}

uint32_t selection_length(TextItemState* text, Param p1, Param p2)
{
    if (p2)
        *reinterpret_cast<uint32_t*>(p2) = Tag("TEXT").value;
    if (p1) {
        // -1 says that no field has input, which keeps it apart from the 0 of an empty field.
        TextField* field = current_field(text);
        *reinterpret_cast<int32_t*>(p1) = field ? FMEditorLength(&field->editor, length_of_text) : -1;
    }
    return 0;
}

uint32_t handle(WindowId window, FormRecord* form, FormItem* item, int32_t message, Param p1, Param p2)
{
    // Null while WOpen is handled. The cases below either test it or pass it to functions that do.
    TextItemState* text = state_of(item);
    uint32_t result = 0;
    int32_t number = message_number(message);
    // Messages of the item's own kind are split off here, before the ones common to all items.
    if (number >= WFirstKindMessage)
        return own_message(window, form, item, number, p1, p2);
    switch (number) {
    case WOpen:
        open(window, form, item);
        return 0;
    case WClose:
        close(form, item);
        return 0;
    case WUpdate:
    case WRedraw:
        draw(form, item);
        return 0;
    case WClick:
        return click(window, form, item, p2);
    case WKey:
    case WAutoKey:
        return key(window, form, item, p2);
    case WEditKey:
        return edit_window_key(window, form, item, p2);
    case WSelect:
    case WAccept:
    case WSelectedit:
        return select(window, form, item, p1, p2);
    case WEndaccept:
        return current_field(text) ? leave_field(window, form, item) : 0;
    case WSet:
        // The whole message goes along, because set() tests its WFlagUpdate bit.
        return set(window, form, item, message, p1, p2);
    case WGet:
        if (text && (text->flags & text_data_bound))
            FMStoreTextFields(form, text);
        return 0;
    // Clears the record's bytes. The editors keep showing their text until the next load.
    case ExtraSet:
        if (text && (text->flags & text_data_bound))
            FMClearTextFields(form, text);
        return 0;
    case WHide:
        hide(form, item, &result);
        return result;
    case WShow:
        show(form, item);
        return 0;
    case WActivate:
        return activate(text, p2);
    case WIdle:
        idle(text);
        return 0;
    case WEnable:
        return enable(window, form, item, p2);
    case WResize:
        if (text)
            for (TextField& field : text->fields) {
                // The type data's rectangles are relative, so they are resolved again against the
                // item's new rectangle.
                Rect rect = resolved(field.rect, *item);
                FMEditorRects(&field.editor, nullptr, nullptr, &rect, nullptr);
            }
        return 0;
    case WTextGetSelLen:
        return selection_length(text, p1, p2);
    case WCut:
    case WCopy:
    case WPaste:
    case WClear:
        return edit_command(window, form, item, number);
    default:
        return 0;
    }
}

} // namespace

int32_t FMTextItemHandler(WindowId window, FormRecord* form, FormItem* item, int32_t message, Param p1,
                          Param p2)
{
    return static_cast<int32_t>(handle(window, form, item, message, p1, p2));
}

int32_t FMDigitsFilter(FieldEditor*, int32_t key)
{
    // An accepted key is answered unchanged, and -1 refuses it. The call with -1 made after a
    // taken edit falls outside the digits and gives -1 too.
    return key >= '0' && key <= '9' ? key : -1;
}

int32_t FMGetTextField(FormRecord* form, ItemRef item, ItemRef field, int32_t which, void** out)
{
    FormItem* found = nullptr;
    int32_t number = FMFindItem(form, item, &found);
    TextItemState* text = found ? state_of(found) : nullptr;
    if (!text)
        return 0;
    TextField* match = nullptr;
    // The first match ends the search, so of two fields with the same tag the earlier one is
    // found.
    for (size_t i = 0; i < text->fields.size() && !match; ++i)
        if (field.is_tag() ? text->fields[i].tag.value == field.value : i == field.value)
            match = &text->fields[i];
    if (!match)
        return 0;
    // The pointer leads into the item's state and holds until the item is closed.
    if (out)
        *out = which == field_editor ? static_cast<void*>(&match->editor) : static_cast<void*>(match);
    return number;
}

bool set_text_field_filter(FormRecord* form, ItemRef item, int32_t field, TextFieldFilter filter)
{
    FormItem* found = FMGetItemRecord(form, item);
    TextField* target = found ? field_at(state_of(found), field - 1) : nullptr;
    if (!target)
        return false;
    // Both copies must agree: type_key calls the field's own, and the editor carries a second one.
    // Reopening the item sets them from the type data again.
    target->filter = target->editor.filter = filter;
    return true;
}

void FMSelectTextField(TextItemState* text, int32_t field, int32_t select)
{
    TextField* target = field_at(text, field - 1);
    if (!target)
        return;
    // The old field is found through the current index, so its input has to end before the index
    // changes. A bad number has already returned and leaves everything as it was. Neither the
    // form's current item nor the form procedure is involved; that is left to the callers.
    end_input(current_field(text));
    text->current = static_cast<int16_t>(field - 1);
    start_input(target, select);
}

void FMSetTextFieldActive(TextItemState* text, int32_t mode, int32_t field)
{
    // A negative number ends the input but keeps the current index, unlike leave_field. Number 0
    // just turns the current field's focus on or off by mode.
    if (field < 0) {
        end_input(current_field(text));
        return;
    }
    if (field == 0) {
        if (TextField* current = current_field(text))
            FMEditorFocus(&current->editor, mode != 0);
        return;
    }
    TextField* target = field_at(text, field - 1);
    if (!target)
        return;
    end_input(current_field(text));
    text->current = static_cast<int16_t>(field - 1);
    // With a mode other than 0 a locked field becomes current without getting input.
    if (!(mode && (target->flags & field_locked)))
        start_input(target, 0);
}

void FMLoadTextFields(FormRecord* form, TextItemState* text, bool keep_drawing)
{
    // The lock must be matched by the unlock at the end, so the loop must not return early.
    if (!keep_drawing)
        (void)FMLockDrawing(form);
    for (TextField& field : text->fields)
        if (const uint8_t* slice = slice_of(form, field)) {
            std::string value = stored_text(slice, field);
            FMSetEditorText(&field.editor, value, static_cast<int32_t>(value.size()), editor_caret_at_end);
        }
    if (!keep_drawing)
        (void)FMUnlockDrawing(form);
}

void FMStoreTextFields(FormRecord* form, TextItemState* text)
{
    for (TextField& field : text->fields)
        if (uint8_t* slice = slice_of(form, field))
            store_text(slice, field, editor_text(field.editor));
}

void FMClearTextFields(FormRecord* form, TextItemState* text)
{
    for (TextField& field : text->fields)
        if (uint8_t* slice = slice_of(form, field)) {
            // An empty blank-filled field consists of blanks. The other storage forms are cleared
            // to zeros.
            bool blanks = field.storage() == stored_blank_filled;
            std::memset(slice, blanks ? ' ' : 0, static_cast<size_t>(field.width));
        }
}

void FMSetTextFieldText(FormRecord*, TextItemState* text, int32_t field, std::string_view text_value)
{
    // Changes the editor alone; the record follows at the next store. An unknown field number is
    // ignored.
    if (TextField* target = field_at(text, field - 1))
        FMSetEditorText(&target->editor, text_value, static_cast<int32_t>(text_value.size()),
                        editor_caret_at_end);
}

} // namespace velto
