/*
 * Keeps a one-line text model with its flags and rectangles, and draws it framed in its window. An
 * editor is initialised, given an owner and created, in that order, because each of the first and
 * last steps resets state. Characters, typed or pasted, run through FMEditKey to type_key or, for
 * mark fields, mark_key; what changes the text then sets the modified flag and redraws through
 * draw_now. The length field is tracked beside the model's own text size and is adjusted by each
 * edit. One key hook is shared by all editors.
 */
#include "ui/items/field_editor.h"

#include "platform/core/memory.h"
#include "platform/core/tag.h"
#include "platform/host/clipboard.h"
#include "platform/host/control_draw.h"
#include "platform/host/desktop.h"
#include "platform/host/draw.h"
#include "platform/host/text_draw.h"
#include "platform/shell/key_characters.h"
#include "storage/check/check.h"
#include "ui/items/draw_guards.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

namespace velto {
namespace {

constexpr uint8_t key_left = 28;
constexpr uint8_t key_right = 29;
constexpr uint8_t key_space = 32;

// Null means no hook, and type_key then goes straight to the filter.
EditKeyHook key_hook = nullptr;

void beep()
{
    if (host::Desktop* desktop = host::desktop())
        desktop->beep();
}

bool text_character(uint8_t c)
{
    // Bytes from 128 up count as text too; only the control codes and 127 are left out.
    return c >= key_space && c != 127;
}

uint8_t upper(uint8_t c)
{
    // The second range holds the Latin-1 small letters, so 0xE9 becomes 0xC9. 0xF7 is the division
    // sign, not a letter, and 0xFF has no capital 0x20 below it.
    if ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7))
        return static_cast<uint8_t>(c - 0x20);
    return c;
}

std::string_view without_trailing_blanks(std::string_view text)
{
    // "AB  " gives "AB", and a text of blanks alone gives an empty view. The result points into
    // the caller's text and lives no longer than it.
    size_t end = text.find_last_not_of(' ');
    return end == std::string_view::npos ? std::string_view{} : text.substr(0, end + 1);
}

// Draws in the editor's window for the length of one operation.
class EditorPort
{
public:
    // An editor without a parent window leaves the port alone, and the destructor then has nothing
    // to put back.
    explicit EditorPort(const FieldEditor& editor)
        : switched_(editor.parent != no_window), previous_(switched_ ? switch_port(editor.parent) : no_window)
    {}
    ~EditorPort()
    {
        if (switched_)
            (void)switch_port(previous_);
    }
    EditorPort(const EditorPort&) = delete;
    EditorPort& operator=(const EditorPort&) = delete;

private:
    // Must stay declared before previous_, whose initialiser reads it: members are initialised in
    // declaration order.
    bool switched_;
    WindowId previous_;
};

// The editor's font and colours around drawing, the previous ones after.
class EditorLookGuard
{
public:
    EditorLookGuard(bool colour, const EditorLook& look) : colour_(colour)
    {
        (void)OSPushFont(&font_, &look.font);
        // Without colour only the font is changed; the destructor tests the same flag, so it never
        // restores colours that were not saved.
        if (!colour_)
            return;
        OSGetTextColor(&text_);
        OSGetBackColor(&back_);
        OSSetTextColor(&look.text);
        OSSetBackColor(&look.back);
    }
    ~EditorLookGuard()
    {
        if (colour_) {
            OSSetTextColor(&text_);
            OSSetBackColor(&back_);
        }
        OSPopFont(&font_);
    }
    EditorLookGuard(const EditorLookGuard&) = delete;
    EditorLookGuard& operator=(const EditorLookGuard&) = delete;

private:
    bool colour_;
    SavedFont font_;
    Color text_ = black;
    Color back_ = white;
};

int32_t selection_length(const FieldEditor& editor)
{
    return editor.edit.selection_end() - editor.edit.selection_start();
}

void mark_modified(FieldEditor* editor)
{
    editor->state |= editor_modified;
}

void draw_now(FieldEditor* editor)
{
    // Lets the editing functions run before creation or while hidden: the model changes and
    // nothing appears.
    if (editor->created && !(editor->state & editor_hidden))
        FMRedrawFieldEditor(editor);
}

// Replaces the model keeping its password character. The limit stops typing
// only: a longer text put in by the program is kept whole, not cut.
void reset_model(FieldEditor* editor, std::string_view text)
{
    // With max_length 5, a text of 8 characters gets a limit of 8, and an empty text with
    // max_length 0 gets 1. type_key tests max_length itself, so the wider limit does not let more
    // be typed.
    int32_t limit =
        std::max({static_cast<int32_t>(editor->max_length), 1, static_cast<int32_t>(text.size())});
    editor->edit = EditField(limit, editor->options & editor_password ? '*' : 0);
    editor->edit.set_text(text);
}

// A mark field is either empty or full: space and backspace empty it, any other text character
// fills it, so max_length 3 gives three marks. Hook, filter and character check are not asked.
int32_t mark_key(FieldEditor* editor, uint8_t c)
{
    // Space has to be tested first, since text_character accepts it as well.
    if (c == key_space || c == char_backspace)
        reset_model(editor, {});
    else if (text_character(c))
        reset_model(editor,
                    std::string(static_cast<size_t>(std::max<int16_t>(editor->max_length, 0)), editor_mark));
    else
        return edit_not_mine;
    editor->length = static_cast<int16_t>(editor->edit.text().size());
    editor->edit.select(0, 0);
    mark_modified(editor);
    draw_now(editor);
    return edit_taken;
}

// Runs a character through the hook, the filter, the room test, upper case and the character
// check, in that order. Only then does the model change, so a refusal at any step leaves the text
// as it was.
int32_t type_key(FieldEditor* editor, uint8_t c, int32_t key)
{
    if (key_hook) {
        int32_t answer = key_hook(editor->key_class(), key);
        // Only the low 16 bits count: an answer of 0x10000 lets typing go on, while 1 ends it
        // here. The hook is then taken to have handled the key, so the field counts as modified.
        if (answer & 0xFFFF) {
            mark_modified(editor);
            return answer;
        }
    }
    if (editor->filter && editor->filter(editor, c) < 0) {
        beep();
        return edit_refused;
    }
    int32_t selected = selection_length(*editor);
    // The typed character replaces the selection, so selected characters do not use up room. With
    // max_length 5, a full "ABCDE" with two selected keeps 3 and accepts the key; with none
    // selected it keeps 5 and is refused.
    int32_t kept = static_cast<int32_t>(editor->edit.text().size()) - selected;
    if (editor->edit.selection_start() >= editor->max_length || kept >= editor->max_length) {
        beep();
        return edit_no_room;
    }
    // Done before the check, which therefore judges the capital; the hook and the filter have seen
    // the character as typed.
    if (editor->options & editor_upper_case)
        c = upper(c);
    Result checked = CKFieldByChar(editor->char_kind(), param_of(editor), 0, c);
    // Kept for the caller, because edit_refused alone does not tell a plain refusal from a
    // negative answer with a meaning of its own.
    editor->last_check = checked;
    // A positive answer carries the character to insert in its low byte, which need not be the one
    // typed.
    if (checked <= 0 || !editor->edit.type(static_cast<char>(checked & 0xFF))) {
        // A check that asks for the field to be accepted with the key is not refusing it.
        if (checked == 0 || checked == GEN_ERR_BAD_PARAM)
            beep();
        return edit_refused;
    }
    // A length of 5 with 2 selected becomes 4.
    editor->length = static_cast<int16_t>(editor->length - selected + 1);
    mark_modified(editor);
    draw_now(editor);
    return edit_taken;
}

int32_t backspace(FieldEditor* editor, bool whole)
{
    int32_t selected = selection_length(*editor);
    // Deletes everything whatever the selection, and answers edit_taken even when the field was
    // already empty.
    if (whole) {
        editor->edit.select_all();
        editor->edit.delete_backward();
        editor->length = 0;
    } else if (selected > 0 || editor->edit.caret() > 0) {
        editor->edit.delete_backward();
        // A selection goes as one piece, otherwise one character: from length 6, three selected
        // leave 3 and none selected leaves 5. The floor of 0 is there because length is counted
        // apart from the text.
        editor->length = static_cast<int16_t>(std::max(0, editor->length - std::max(selected, 1)));
    } else {
        beep();
        return edit_nothing_to_delete;
    }
    mark_modified(editor);
    draw_now(editor);
    return edit_taken;
}

std::string clipboard_text()
{
    OwnedHandle handle(MHAllocHandle(0));
    // The handle starts with size 0 and is passed in to receive the text.
    int32_t size = OSGetClipboard(Tag("TEXT"), handle.get());
    HandleLock lock(handle.get());
    if (size <= 0 || !lock)
        return {};
    const char* text = lock.get<char>();
    // Stops at the first zero byte, or at size when there is none, so the data need not be
    // terminated.
    return std::string(text, strnlen(text, static_cast<size_t>(size)));
}

// Types the clipboard one character at a time, so each meets the same tests as a key. It stops at
// the first one not taken and keeps those before it: if the check refuses the dash in "12-3", "12"
// stays and the paste counts as done.
bool paste(FieldEditor* editor)
{
    std::string text = clipboard_text();
    if (text.empty()) {
        beep();
        return false;
    }
    size_t typed = 0;
    // The cast to uint8_t keeps a byte above 127 from turning negative and setting higher bits of
    // the key word.
    while (typed < text.size() && FMEditKey(editor, static_cast<uint8_t>(text[typed]), false) == edit_taken)
        ++typed;
    // A paste that could type nothing changed nothing and was refused.
    if (typed == 0)
        return false;
    mark_modified(editor);
    return true;
}

bool run_command(FieldEditor* editor, int32_t command)
{
    bool password = editor->options & editor_password;
    // Measured before the command, since a cut or clear removes the selection that length must
    // shrink by: 7 with 3 selected becomes 4.
    int32_t selected = selection_length(*editor);
    switch (command) {
    case editor_cut:
        if (password)
            return false;
        cut_edit_field(editor->edit);
        break;
    case editor_copy:
        if (password)
            return false;
        copy_edit_field(editor->edit);
        // Copy changes nothing and returns before the modified flag is set; paste has done its own
        // counting and drawing in FMEditKey.
        return true;
    case editor_paste:
        return paste(editor);
    case editor_clear:
        if (selected > 0)
            editor->edit.delete_forward();
        break;
    default:
        return false;
    }
    editor->length = static_cast<int16_t>(std::max(0, editor->length - selected));
    mark_modified(editor);
    draw_now(editor);
    return true;
}

} // namespace

EditKeyHook FMSetEditKeyHook(EditKeyHook hook)
{
    // Answers the previous hook, so that a caller can put it back or pass keys on to it.
    return std::exchange(key_hook, hook);
}

void FMInitFieldEditor(FieldEditor* editor, const Rect& rect, const Rect* current, int32_t max_length,
                       uint16_t options, uint16_t check, bool colour, const EditorLook* look)
{
    *editor = FieldEditor{};
    editor->field = rect;
    editor->current = current ? *current : rect;
    // Keeps the limit within int16_t: 40000 becomes 32767, and a negative value becomes 0, which
    // refuses typing.
    editor->max_length = static_cast<int16_t>(std::clamp(max_length, 0, 32767));
    editor->options = options;
    editor->check = check;
    editor->colour = colour;
    if (look)
        editor->look = *look;
    // Comes last because it reads max_length and options. The filter has been reset to null by
    // now, so an owner sets it after this call.
    reset_model(editor, {});
}

void FMSetEditorOwner(FieldEditor* editor, WindowId owner, WindowId parent, const Point* origin,
                      int32_t control_id)
{
    editor->owner = owner;
    // Drawing goes to parent, while FMCreateFieldEditor compares owner with the active window to
    // decide on focus.
    editor->parent = parent != no_window ? parent : owner;
    editor->origin = origin ? *origin : Point{};
    editor->control_id = control_id;
}

Result FMCreateFieldEditor(FieldEditor* editor, int32_t flags, Param extra)
{
    // Without a window of its own the editor draws in the current port.
    editor->created = true;
    editor->extra = extra;
    // Drops an earlier modified flag along with the inactive and hidden ones.
    editor->state = 0;
    if (flags & create_editor_inactive)
        editor->state |= editor_inactive;
    if (flags & create_editor_hidden)
        editor->state |= editor_hidden;
    // Focus at creation needs an editor that is neither inactive nor hidden, and an owner that is
    // the active window.
    editor->focused = !(editor->state & (editor_inactive | editor_hidden)) && host::desktop() &&
                      host::desktop()->active_window() == editor->owner;
    return 0;
}

// Does nothing, and leaves rect unset, when the editor was not created. The model is kept, so the
// text can still be read afterwards.
void FMDestroyFieldEditor(FieldEditor* editor, Rect* rect)
{
    if (!editor->created)
        return;
    // One pixel wider on each side, to take in the frame that FMDrawFieldFrame draws outside the
    // rectangle.
    Rect around = editor->current.inset(-1, -1);
    {
        // The inner block puts the previous port back before the area is invalidated.
        EditorPort port(*editor);
        OSEraseRect(around);
    }
    (void)OSInvalidateRect(editor->parent, &around, invalidate | invalidate_erase);
    editor->created = false;
    editor->focused = false;
    editor->current = editor->field;
    if (rect)
        *rect = around;
}

int32_t FMEditKey(FieldEditor* editor, int32_t key, bool whole)
{
    // The low byte is the character and bit 16 is shift: 0x1001C is Left with shift, which reaches
    // the model as a caret key. whole matters to backspace only.
    auto c = static_cast<uint8_t>(key & 0xFF);
    bool shift = (key >> 16) & 1;
    if (editor->options & editor_mark_field)
        return mark_key(editor, c);
    if (text_character(c))
        return type_key(editor, c, key & 0xFF);
    if (c == char_backspace)
        return backspace(editor, whole);
    if (c == key_left || c == key_right) {
        (void)editor->edit.key(c == key_left ? edit_key_left : edit_key_right, shift);
        draw_now(editor);
        return edit_taken;
    }
    return edit_not_mine;
}

bool FMEditorWindowKey(FieldEditor* editor, uint16_t virtual_key, bool shift)
{
    if (!editor->created || (editor->state & (editor_inactive | editor_hidden)))
        return false;
    // Delete is handed on as a space, which empties a mark field.
    if (virtual_key == edit_key_delete && editor->options & editor_mark_field)
        return mark_key(editor, key_space) == edit_taken;
    // The model only tells whether it handled the key, so comparing the texts is what separates
    // Delete from a mere caret move.
    std::string before = editor->edit.text();
    if (!editor->edit.key(virtual_key, shift))
        return false;
    // The native Delete changes the text behind the form's back: count it as a change.
    if (editor->edit.text() != before) {
        editor->length = static_cast<int16_t>(editor->edit.text().size());
        mark_modified(editor);
    }
    draw_now(editor);
    return true;
}

bool FMEditorCommand(FieldEditor* editor, int32_t command, bool whole)
{
    if (!whole)
        return run_command(editor, command);
    int32_t start = editor->edit.selection_start();
    int32_t end = editor->edit.selection_end();
    editor->edit.select_all();
    bool done = run_command(editor, command);
    auto size = static_cast<int32_t>(editor->edit.text().size());
    // The old selection is cut to the new size: 2 to 4 comes back after a copy, but becomes 0 to 0
    // after a cut of the whole text.
    editor->edit.select(std::min(start, size), std::min(end, size));
    return done;
}

void FMSetEditorText(FieldEditor* editor, std::string_view text, int32_t length, int32_t flags)
{
    // A length beyond the text is cut to it, and a negative one turns into a huge size_t and so
    // takes the whole text. "AB  " with length 3 is kept as "AB". The text must not be a view into
    // this editor's model, which reset_model replaces before reading it.
    std::string_view kept =
        without_trailing_blanks(text.substr(0, std::clamp<size_t>(length, 0, text.size())));
    reset_model(editor, kept);
    editor->length = static_cast<int16_t>(kept.size());
    if (!(flags & editor_caret_at_end))
        editor->edit.select(0, static_cast<int32_t>(kept.size()));
    // editor_unchanged does not clear a flag set earlier; FMEditorModified does that.
    if (!(flags & editor_unchanged))
        mark_modified(editor);
    draw_now(editor);
}

int32_t FMGetEditorText(const FieldEditor* editor, char* destination, int32_t width)
{
    std::string_view text = without_trailing_blanks(editor->edit.text());
    // With a null destination this serves to ask for the width. No terminating zero is written:
    // "AB" at width 5 fills five bytes with "AB" and three blanks, and at width 1 gives "A".
    if (width < 0)
        width = static_cast<int32_t>(text.size());
    if (destination) {
        size_t copied = std::min(text.size(), static_cast<size_t>(width));
        if (copied > 0)
            std::memcpy(destination, text.data(), copied);
        std::memset(destination + copied, ' ', static_cast<size_t>(width) - copied);
    }
    return width;
}

void FMSetEditorSelection(FieldEditor* editor, int32_t start, int32_t end)
{
    auto size = static_cast<int32_t>(editor->edit.text().size());
    // Out-of-range ends are pulled in: 2 to 99 in a text of five characters selects 2 to 5.
    editor->edit.select(std::clamp(start, 0, size), std::clamp(end, 0, size));
    if (editor->state & editor_inactive)
        editor->focused = false;
    draw_now(editor);
}

void FMGetEditorSelection(const FieldEditor* editor, EditorSelection* out)
{
    out->start = editor->edit.selection_start();
    out->end = editor->edit.selection_end();
    out->length = out->end - out->start;
    out->text_length = static_cast<int32_t>(editor->edit.text().size());
}

int32_t FMEditorLength(const FieldEditor* editor, int32_t which)
{
    if (which == length_of_text)
        return static_cast<int32_t>(editor->edit.text().size());
    if (which == length_of_selection)
        return selection_length(*editor);
    // length_kept, like any value not tested above, gives the tracked length, which can differ
    // from the text size until FMEditorIdle.
    return editor->length;
}

bool FMEditorModified(FieldEditor* editor, int32_t operation)
{
    // The answer is the flag before the operation, so one call can both read and clear it.
    bool was = editor->state & editor_modified;
    if (operation == modified_clear)
        editor->state &= ~editor_modified;
    else if (operation == modified_set)
        editor->state |= editor_modified;
    return was;
}

void FMSetEditorInactive(FieldEditor* editor, bool inactive)
{
    if (inactive)
        editor->state |= editor_inactive;
    else
        editor->state &= ~editor_inactive;
    // A hidden editor gets no focus by being switched on.
    if (!(editor->state & editor_hidden))
        editor->focused = !inactive;
    if (!(editor->options & editor_keep_frame) && editor->created) {
        // Covers the frame alone; draw_now below switches the port for itself.
        EditorPort port(*editor);
        FMDrawFieldFrame(editor, editor->field, false, editor->options);
    }
    draw_now(editor);
}

void FMEditorFocus(FieldEditor* editor, bool on)
{
    // Taking focus away is ignored here as well, not only giving it.
    if (editor->state & (editor_inactive | editor_hidden))
        return;
    editor->focused = on;
    draw_now(editor);
}

void FMHideFieldEditor(FieldEditor* editor, bool hide)
{
    // Changes flags only, with no erasing or drawing. Showing the editor again does not bring
    // focus back; FMEditorFocus, a click or FMSetEditorInactive does.
    if (hide) {
        editor->state |= editor_hidden;
        editor->focused = false;
    } else {
        editor->state &= ~editor_hidden;
    }
}

void FMEditorClick(FieldEditor* editor, int32_t x, int32_t, bool shift)
{
    // Sets up the same port and look as FMDrawEditorText, so the click is handled under the
    // conditions the text was drawn in.
    EditorPort port(*editor);
    EditorLookGuard look(editor->colour, editor->look);
    click_edit_field(editor->edit, x, shift);
    if (!(editor->state & editor_inactive))
        editor->focused = true;
    draw_now(editor);
}

bool FMEditorHit(const FieldEditor* editor, int32_t x, int32_t y)
{
    // Tests the field rectangle, in the same coordinates as the field itself, whereas a click is
    // given relative to the current one.
    return editor->field.contains({x, y});
}

void FMEditorRects(FieldEditor* editor, Rect* current_out, Rect* field_out, const Rect* both,
                   const Rect* new_current)
{
    // Reads come before writes, so one call can fetch the old rectangles and set new ones. When
    // both and new_current are given, the field takes the first and current the second.
    if (current_out)
        *current_out = editor->current;
    if (field_out)
        *field_out = editor->field;
    if (both)
        editor->field = editor->current = *both;
    if (new_current)
        editor->current = *new_current;
}

void FMRedrawFieldEditor(FieldEditor* editor)
{
    // Draws whatever the created and hidden flags say; draw_now is the one that tests them.
    FMDrawEditorText(editor, editor->edit.text(), true);
}

void FMEditorIdle(FieldEditor* editor)
{
    editor->length = static_cast<int16_t>(editor->edit.text().size());
}

void FMDrawEditorText(FieldEditor* editor, std::string_view text, bool frame)
{
    EditorPort port(*editor);
    // Declared after the port, so it is undone first and restores the look while the editor's port
    // is still current.
    EditorLookGuard look(editor->colour, editor->look);
    Rect box = editor->field;
    OSEraseRect(box);
    // Only the model's own text is drawn as a live edit field with its focus state. Any other
    // text, or an editor not created, is drawn as plain text, with one star per character for a
    // password.
    if (editor->created && text == editor->edit.text()) {
        draw_edit_field(editor->edit, box, editor->focused);
    } else {
        std::string shown =
            editor->options & editor_password ? std::string(text.size(), '*') : std::string(text);
        OSDrawTextBox(shown, {box.left + 1, box.top, box.right, box.bottom},
                      box_one_line | box_keep_background);
    }
    if (frame)
        FMDrawFieldFrame(editor, box, false, editor->options);
}

void FMDrawFieldText(const Rect& rect, uint16_t options, std::string_view text, int32_t flags,
                     const EditorLook* look)
{
    // An optional keeps the guard alive to the end of the function when a look is given; without
    // one the current font and colours are used. The port is not switched.
    std::optional<EditorLookGuard> guard;
    if (look)
        guard.emplace(true, *look);
    std::string_view kept = without_trailing_blanks(text);
    OSEraseRect(rect);
    if (!kept.empty()) {
        std::string shown = options & editor_password ? std::string(kept.size(), '*') : std::string(kept);
        OSDrawTextBox(shown, {rect.left + 1, rect.top, rect.right, rect.bottom},
                      box_one_line | box_keep_background);
    }
    // Both patterns need bit 0, and bit 1 wins over editor_frame_only: 0x0803 takes this one,
    // 0x0801 the next. The fill follows the text, so it is laid over it.
    if ((options & 0x1) && (options & 0x2))
        OSFillRectPattern(rect, {0xEE, 0xDD, 0xBB, 0x77, 0xEE, 0xDD, 0xBB, 0x77});
    else if ((options & 0x1) && (options & editor_frame_only))
        OSFillRectPattern(rect, {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55});
    if (!(flags & field_text_no_frame))
        FMDrawFieldFrame(nullptr, rect, false, options);
}

void FMDrawFieldFrame(const FieldEditor* editor, const Rect& rect, bool solid, uint16_t options)
{
    if (editor && (editor->options & editor_no_frame))
        return;
    // solid wins over editor_dotted_frame, and with neither the frame is still drawn, in
    // pattern_white.
    PenGuard pen(1, solid ? pattern_black : (options & editor_dotted_frame ? pattern_grey : pattern_white));
    // The frame lies outside the field: left 10 and right 50 are framed from 9 to 51.
    OSFrameRect(rect.inset(-1, -1));
}

} // namespace velto
