#pragma once
// Text items: one or more single-line fields, each with an optional prompt,
// each typed into through its own field editor, bound to consecutive slices
// of the form's record buffer. Tab walks the fields and leaves the item after
// the last one.

#include "platform/core/tag.h"
#include "platform/graphics/geometry.h"
#include "ui/forms/form.h"
#include "ui/items/field_editor.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace velto {

enum TextItemFlags : uint16_t
{
    text_data_bound = 0x8000,
    text_set_sets_field = 0x0400,
    text_prompts_numbered = 0x0001,
};

enum TextFieldFlags : uint16_t
{
    field_storage_mask = 0x000F,
    field_return_is_tab = 0x0020,
    field_prompt_centred = 0x0100,
    field_prompt_right = 0x0200,
    field_frame_only = 0x0800, // with field_locked
    field_locked = 0x1000,     // not enterable
    field_has_prompt = 0x2000,
    field_greyed = 0x4000,
    field_hidden = 0x8000,
    field_skipped = field_locked | field_greyed | field_hidden,
};

enum FieldStorage : uint16_t
{
    stored_blank_filled = 0,
    stored_zero_terminated = 1,
    stored_length_prefixed = 2,
    stored_decimal = 4,
};

// Answers the key to take it, a negative value to refuse it; called with -1 after each accepted key.
using TextFieldFilter = EditorFilter;

enum TextItemMessage : int32_t
{
    text_field_length = 1024,
    text_type_into_field = 1025,
    text_field_enterable = 1026,
};

struct TextField
{
    Tag tag;
    Rect rect; // relative to the item's
    uint16_t options = 0;
    TextFieldFilter filter = nullptr; // the editor asks it of every character typed or pasted
    int16_t max_length = 0;
    uint16_t flags = 0;
    int16_t width = 0;
    int32_t slice = 0; // its offset in the record buffer
    Rect prompt_rect;
    int16_t prompt = 0;
    FieldEditor editor;

    uint16_t storage() const { return flags & field_storage_mask; }
};

struct TextItemState final : ItemState
{
    uint16_t flags = 0;
    int16_t current = -1; // from 0
    FontSpec font{keep_face, keep_style, keep_size};
    std::vector<TextField> fields;
};

inline constexpr size_t text_header_size = 32;
inline constexpr size_t text_field_size = 54;

int32_t FMTextItemHandler(WindowId window, FormRecord* form, FormItem* item, int32_t message, Param p1,
                          Param p2);
int32_t FMDigitsFilter(FieldEditor* editor, int32_t key);

enum TextFieldWhich : int32_t
{
    field_record = 0,
    field_editor = 1,
};
// By number from 0 or by tag; answers the item's number, 0 when not found.
int32_t FMGetTextField(FormRecord* form, ItemRef item, ItemRef field, int32_t which, void** out);
// A key filter of the application's own for one field (from 1).
bool set_text_field_filter(FormRecord* form, ItemRef item, int32_t field, TextFieldFilter filter);

void FMSelectTextField(TextItemState* text, int32_t field, int32_t select);
void FMSetTextFieldActive(TextItemState* text, int32_t mode, int32_t field);
void FMLoadTextFields(FormRecord* form, TextItemState* text, bool keep_drawing);
void FMStoreTextFields(FormRecord* form, TextItemState* text);
void FMClearTextFields(FormRecord* form, TextItemState* text);
void FMSetTextFieldText(FormRecord* form, TextItemState* text, int32_t field, std::string_view text_value);

} // namespace velto
