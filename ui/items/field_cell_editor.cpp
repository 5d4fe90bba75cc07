/*
 * Runs one FieldEditor for a grid's current cell, turning the grid's calls into FM calls. open
 * sets the editor up from the cell's description and comes first; close only ends its use. Keys
 * pass through key and edit_key, where locked_ stops changes to the text before the editor sees
 * them. key then reduces the editor's various answers to handled, not mine or a check's negative
 * result.
 */
#include "ui/items/field_cell_editor.h"

#include "platform/host/draw.h"
#include "platform/shell/key_characters.h"

namespace velto {
namespace {

constexpr uint32_t command_modifier = 0x20000;

// The cell flags that mean the same to the field editor.
constexpr uint16_t shared_options =
    editor_upper_case | editor_dotted_frame | editor_mark_field | editor_password;

} // namespace

void FieldCellEditor::open(const CellEditSpec& spec, std::string_view text, bool select_all)
{
    EditorLook look{spec.font, spec.text_colour, spec.back_colour};
    int32_t limit = spec.input_limit > 0 ? spec.input_limit : 255;
    auto options = static_cast<uint16_t>((spec.cell_flags & shared_options) | editor_keep_frame);
    // The order matters: FMInitFieldEditor wipes the whole editor and FMCreateFieldEditor zeroes
    // its state, so the text goes in last.
    FMInitFieldEditor(&editor_, spec.rect, nullptr, limit, options, spec.char_kind, true, &look);
    FMSetEditorOwner(&editor_, spec.owner != no_window ? spec.owner : current_port_window(), no_window,
                     nullptr, 0);
    (void)FMCreateFieldEditor(&editor_, 0, 0);
    locked_ = spec.locked;
    int32_t flags = editor_unchanged | (select_all ? 0 : editor_caret_at_end);
    FMSetEditorText(&editor_, text, static_cast<int32_t>(text.size()), flags);
}

void FieldCellEditor::close()
{
    // Nothing is erased and the model stays, so text() still answers after closing.
    editor_.created = false;
    editor_.focused = false;
}

void FieldCellEditor::replace_text(std::string_view text)
{
    FMSetEditorText(&editor_, text, static_cast<int32_t>(text.size()), editor_caret_at_end);
}

void FieldCellEditor::reset_text(std::string_view text)
{
    // editor_unchanged only avoids setting the modified flag; one already set stays until
    // clear_modified.
    FMSetEditorText(&editor_, text, static_cast<int32_t>(text.size()),
                    editor_caret_at_end | editor_unchanged);
}

Result FieldCellEditor::key(uint32_t key_word)
{
    auto character = static_cast<uint8_t>(key_word);
    if (key_word & command_modifier)
        return edit_not_mine;
    bool editing =
        character >= ' ' || character == char_backspace || character == char_left || character == char_right;
    if (!editing || character == 127)
        return edit_not_mine;
    if (locked_)
        return 0;
    // The mask keeps the character byte and the shift bit, as in 0x10041; FMEditKey reads no
    // others.
    int32_t answer = FMEditKey(&editor_, static_cast<int32_t>(key_word & 0x100FF), false);
    // A character check may ask to accept the field with the key instead of refusing it.
    if (answer == edit_refused && editor_.last_check < 0 && editor_.last_check != GEN_ERR_BAD_PARAM)
        return editor_.last_check;
    // edit_no_room and edit_nothing_to_delete also become 0: the key was dealt with.
    return answer == edit_not_mine ? edit_not_mine : 0;
}

bool FieldCellEditor::edit_key(uint16_t virtual_key, bool shift)
{
    // Delete is swallowed here, while the caret keys still work in a locked cell.
    if (locked_ && virtual_key == edit_key_delete)
        return true;
    return FMEditorWindowKey(&editor_, virtual_key, shift);
}

void FieldCellEditor::click(Point where, bool shift)
{
    FMEditorClick(&editor_, where.x - editor_.current.left, where.y - editor_.current.top, shift);
}

bool FieldCellEditor::command(int32_t command)
{
    if (locked_ && command != editor_copy)
        return false;
    return FMEditorCommand(&editor_, command, false);
}

void FieldCellEditor::select_all()
{
    FMSetEditorSelection(&editor_, 0, FMEditorLength(&editor_, length_of_text));
}

void FieldCellEditor::draw()
{
    // FMRedrawFieldEditor does not test created itself.
    if (editor_.created)
        FMRedrawFieldEditor(&editor_);
}

} // namespace velto
