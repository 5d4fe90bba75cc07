#include "ui/grid/cell_editor.h"

#include "platform/core/memory.h"
#include "platform/host/clipboard.h"
#include "platform/host/control_draw.h"
#include "platform/host/desktop.h"
#include "platform/host/draw.h"
#include "platform/host/text_draw.h"
#include "storage/check/check.h"

#include <cstring>

namespace velto {
namespace {

constexpr uint8_t key_backspace = 8;
constexpr uint8_t key_left = 28;
constexpr uint8_t key_right = 29;
constexpr uint32_t command_modifier = 2;

char upper(uint8_t c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7))
        return static_cast<char>(c - 0x20);
    return static_cast<char>(c);
}

std::string clipboard_text()
{
    OwnedHandle handle(MHAllocHandle(0));
    int32_t size = OSGetClipboard(Tag("TEXT"), handle.get());
    HandleLock lock(handle.get());
    if (size <= 0 || !lock)
        return {};
    const char* text = lock.get<char>();
    return std::string(text, strnlen(text, static_cast<size_t>(size)));
}

} // namespace

void grid_beep()
{
    if (host::Desktop* desktop = host::desktop())
        desktop->beep();
}

void TextCellEditor::open(const CellEditSpec& spec, std::string_view text, bool select_all)
{
    spec_ = spec;
    int32_t limit = spec.input_limit > 0 ? spec.input_limit : 255;
    field_ = EditField(limit, spec.cell_flags & 0x0400 ? '*' : 0);
    field_.set_text(text);
    if (select_all)
        field_.select_all();
    open_ = true;
    caret_shown_ = true;
}

void TextCellEditor::replace_text(std::string_view text)
{
    field_.set_text(text);
    field_.set_modified(true);
}

void TextCellEditor::reset_text(std::string_view text)
{
    bool was = field_.modified();
    field_.set_text(text);
    field_.set_modified(was);
}

void TextCellEditor::set_mark(bool on)
{
    int32_t n = spec_.input_limit > 0 ? spec_.input_limit : 1;
    replace_text(on ? std::string(static_cast<size_t>(n), grid_mark) : std::string());
}

Result TextCellEditor::type(uint8_t character)
{
    bool check_box = spec_.cell_flags & 0x0100;
    if (check_box && character == ' ') {
        set_mark(false);
        return 0;
    }
    Result checked = spec_.char_kind ? CKFieldByChar(spec_.char_kind, reinterpret_cast<Param>(this),
                                                     field_.caret(), character)
                                     : Result{character};
    // A refused character beeps; any other negative answer asks to accept the field with it.
    if (checked < 0 && checked != GEN_ERR_BAD_PARAM)
        return checked;
    if (checked <= 0) {
        grid_beep();
        return 0;
    }
    if (check_box) {
        set_mark(true);
        return 0;
    }
    char c = static_cast<char>(checked);
    if (spec_.cell_flags & 0x0004)
        c = upper(static_cast<uint8_t>(c));
    if (!field_.type(c))
        grid_beep();
    return 0;
}

Result TextCellEditor::key(uint32_t key_word)
{
    auto character = static_cast<uint8_t>(key_word);
    bool shift = (key_word >> 16) & 1;
    if ((key_word >> 16) & command_modifier)
        return 1;
    bool editing =
        character >= ' ' || character == key_backspace || character == key_left || character == key_right;
    if (!editing)
        return 1;
    if (spec_.locked)
        return 0;
    switch (character) {
    case key_left:
        return edit_key(edit_key_left, shift) ? 0 : 1;
    case key_right:
        return edit_key(edit_key_right, shift) ? 0 : 1;
    case key_backspace:
        if (spec_.cell_flags & 0x0100)
            set_mark(false);
        else
            field_.delete_backward();
        return 0;
    default:
        return character != 127 ? type(character) : 1;
    }
}

bool TextCellEditor::edit_key(uint16_t virtual_key, bool shift)
{
    if (spec_.locked && virtual_key == edit_key_delete)
        return true;
    return field_.key(virtual_key, shift);
}

// Each character as if typed, so the field's checks and upper case apply.
bool TextCellEditor::paste(std::string_view text)
{
    std::string before = field_.text();
    for (char c : text)
        if (static_cast<uint8_t>(c) >= ' ' && type(static_cast<uint8_t>(c)) < 0)
            break;
    return field_.text() != before;
}

void TextCellEditor::click(Point where, bool shift)
{
    click_edit_field(field_, where.x - spec_.rect.left - 1, shift);
}

bool TextCellEditor::command(int32_t command)
{
    switch (command) {
    case grid_cut:
        if (spec_.locked || field_.password())
            return false;
        cut_edit_field(field_);
        return true;
    case grid_copy:
        if (field_.password())
            return false;
        copy_edit_field(field_);
        return true;
    case grid_paste:
        return !spec_.locked && paste(clipboard_text());
    default:
        return false;
    }
}

void TextCellEditor::draw()
{
    if (!open_)
        return;
    SavedFont saved;
    OSPushFont(&saved, &spec_.font);
    Color text = spec_.text_colour, back = spec_.back_colour;
    OSSetTextColor(&text);
    OSSetBackColor(&back);
    OSEraseRect(spec_.rect);
    draw_edit_field(field_, spec_.rect.inset(1, 0), enabled_ && caret_shown_ && !spec_.locked);
    OSPopFont(&saved);
}

} // namespace velto
