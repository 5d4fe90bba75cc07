#pragma once
// The field editor: the one-line editor the forms engine puts over a field
// while the user types in it. It never decides about a typed character on its
// own: the item asks FMEditKey, which applies the limit, upper case, the
// application's key hook and the character check before the text changes.
// Only Home, End, Left, Right and Delete act directly, as a native edit
// window's own keys (FMEditorWindowKey). It also draws fields that are not
// being edited, so that a field looks the same either way.

#include "platform/core/error.h"
#include "platform/graphics/color.h"
#include "platform/graphics/edit_field.h"
#include "platform/graphics/fonts.h"
#include "platform/graphics/geometry.h"
#include "platform/host/window.h"

#include <cstdint>
#include <string_view>

namespace velto {

enum EditorOptions : uint16_t
{
    editor_upper_case = 0x0004,
    editor_dotted_frame = 0x0010,
    editor_mark_field = 0x0100,
    editor_password = 0x0400,
    editor_frame_only = 0x0800, // with bit 0: drawn as a checkerboard
    editor_no_frame = 0x1000,
    editor_keep_frame = 0x2000, // no frame redraw when switched on or off
};

enum EditorState : uint16_t
{
    editor_modified = 0x1,
    editor_inactive = 0x2,
    editor_hidden = 0x4,
};

// What FMEditKey answers; any other value is the key hook's own.
enum EditKeyAnswer : int32_t
{
    edit_taken = 0,
    edit_not_mine = 1,
    edit_nothing_to_delete = 2,
    edit_refused = 4,
    edit_no_room = 8,
};

enum EditorCommand : int32_t
{
    editor_cut = 101,
    editor_copy = 102,
    editor_paste = 103,
    editor_clear = 104,
};

// The text a set mark field holds.
inline constexpr char editor_mark = '\xA4';

struct EditorLook
{
    FontSpec font{keep_face, keep_style, keep_size};
    Color text = black;
    Color back = white;
};

struct FieldEditor;
// A filter of the field's owner: a negative answer refuses a typed or pasted character.
using EditorFilter = int32_t (*)(FieldEditor* editor, int32_t key);

struct FieldEditor
{
    Rect current;
    Rect field;
    int16_t max_length = 0;
    int16_t length = 0; // the length the editor keeps track of
    bool created = false;
    bool focused = false;
    uint16_t options = 0;
    uint16_t state = 0;
    uint16_t check = 0; // low byte: character kind; high byte: the key hook's class
    bool colour = false;
    EditorLook look;
    WindowId owner = no_window;
    WindowId parent = no_window;
    int32_t control_id = 0;
    Point origin;
    Param extra = 0;
    EditorFilter filter = nullptr;
    Result last_check = 0; // the character check's answer to the last typed key
    EditField edit = EditField();

    uint8_t char_kind() const { return static_cast<uint8_t>(check & 0xFF); }
    uint8_t key_class() const { return static_cast<uint8_t>(check >> 8); }
};

// The application's key hook: (key class, character); non-zero low 16 bits answer the key.
using EditKeyHook = int32_t (*)(int32_t key_class, int32_t character);
EditKeyHook FMSetEditKeyHook(EditKeyHook hook);

void FMInitFieldEditor(FieldEditor* editor, const Rect& rect, const Rect* current, int32_t max_length,
                       uint16_t options, uint16_t check, bool colour, const EditorLook* look);
void FMSetEditorOwner(FieldEditor* editor, WindowId owner, WindowId parent, const Point* origin,
                      int32_t control_id);

enum CreateEditorFlags : int32_t
{
    create_editor_inactive = 0x1,
    create_editor_hidden = 0x2,
};
Result FMCreateFieldEditor(FieldEditor* editor, int32_t flags, Param extra);
void FMDestroyFieldEditor(FieldEditor* editor, Rect* rect);

int32_t FMEditKey(FieldEditor* editor, int32_t key, bool whole);
// The edit window's own keys (EditKey numbering); false when it is not one of them.
bool FMEditorWindowKey(FieldEditor* editor, uint16_t virtual_key, bool shift);
// True when done; cut and copy are refused for password fields.
bool FMEditorCommand(FieldEditor* editor, int32_t command, bool whole);

enum SetEditorTextFlags : int32_t
{
    editor_caret_at_end = 0x1,
    editor_unchanged = 0x2, // not counted as a change
};
void FMSetEditorText(FieldEditor* editor, std::string_view text, int32_t length, int32_t flags);
// Trailing blanks removed, blank-padded to width (below 0: the text's length); answers the width.
int32_t FMGetEditorText(const FieldEditor* editor, char* destination, int32_t width);
void FMSetEditorSelection(FieldEditor* editor, int32_t start, int32_t end);

struct EditorSelection
{
    int32_t start = 0;
    int32_t end = 0;
    int32_t length = 0;
    int32_t text_length = 0;
};
void FMGetEditorSelection(const FieldEditor* editor, EditorSelection* out);

enum EditorLengthOf : int32_t
{
    length_of_text = 0,
    length_of_selection = 2,
    length_kept = 1,
};
int32_t FMEditorLength(const FieldEditor* editor, int32_t which);

enum ModifiedOperation : int32_t
{
    modified_read = 0,
    modified_clear = 1,
    modified_set = 2,
};
bool FMEditorModified(FieldEditor* editor, int32_t operation);
void FMSetEditorInactive(FieldEditor* editor, bool inactive);
void FMEditorFocus(FieldEditor* editor, bool on);
void FMHideFieldEditor(FieldEditor* editor, bool hide);
// x and y relative to the current rectangle.
void FMEditorClick(FieldEditor* editor, int32_t x, int32_t y, bool shift);
bool FMEditorHit(const FieldEditor* editor, int32_t x, int32_t y);
void FMEditorRects(FieldEditor* editor, Rect* current_out, Rect* field_out, const Rect* both,
                   const Rect* new_current);
void FMRedrawFieldEditor(FieldEditor* editor);
void FMEditorIdle(FieldEditor* editor);

void FMDrawEditorText(FieldEditor* editor, std::string_view text, bool frame);

enum FieldTextFlags : int32_t
{
    field_text_no_frame = 0x10,
};
void FMDrawFieldText(const Rect& rect, uint16_t options, std::string_view text, int32_t flags,
                     const EditorLook* look);
void FMDrawFieldFrame(const FieldEditor* editor, const Rect& rect, bool solid, uint16_t options);

} // namespace velto
