#pragma once
// What a grid asks of the control that edits its current cell. The grid owns
// the record and the accepting; the control owns the text being typed, its
// caret and selection, and decides which keys are its own. The forms engine's
// field editor fills it in (FieldCellEditor, the grid's default).

#include "platform/core/error.h"
#include "platform/graphics/color.h"
#include "platform/graphics/edit_field.h"
#include "platform/graphics/fonts.h"
#include "platform/graphics/geometry.h"
#include "platform/host/window.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace velto {

enum GridEditCommand : int32_t
{
    grid_cut = 101,
    grid_copy = 102,
    grid_paste = 103,
};

// A refused key or click; silent where there is no desktop.
void grid_beep();

// The mark a check-box cell holds when set.
inline constexpr char grid_mark = '\xA4';

struct CellEditSpec
{
    Rect rect; // in the drawing window's coordinates
    int16_t input_limit = 0;
    uint16_t cell_flags = 0;
    uint8_t char_kind = 0;
    FontSpec font{keep_face, keep_style, keep_size};
    Color text_colour = black;
    Color back_colour = white;
    bool locked = false;
    WindowId owner = no_window; // the window the control lives in; none: the current port's
};

class CellEditor
{
public:
    virtual ~CellEditor() = default;

    virtual void open(const CellEditSpec& spec, std::string_view text, bool select_all) = 0;
    virtual void close() = 0;
    virtual std::string text() const = 0;
    // As if typed over the whole text: the field counts as changed.
    virtual void replace_text(std::string_view text) = 0;
    // Puts the text back without counting it as a change.
    virtual void reset_text(std::string_view text) = 0;
    virtual bool modified() const = 0;
    virtual void clear_modified() = 0;
    virtual int32_t selection_length() const = 0;
    // The selected characters, from `first` to before `end`.
    struct Selection
    {
        int32_t first = 0;
        int32_t end = 0;
    };
    virtual Selection selection() const = 0;

    // A key word (character, modifiers from bit 16): 0 used, 1 not its key, a
    // negative code from the character check that asks to accept the field with it.
    virtual Result key(uint32_t key_word) = 0;
    // Home, End, Left, Right and Delete, which the edit window keeps for itself.
    virtual bool edit_key(uint16_t virtual_key, bool shift) = 0;
    virtual void click(Point where, bool shift) = 0;
    // Cut, copy or paste; false when refused.
    virtual bool command(int32_t command) = 0;
    virtual void select_all() = 0;

    virtual void set_locked(bool locked) = 0;
    virtual void set_enabled(bool enabled) = 0;
    virtual void move_to(const Rect& rect) = 0;
    virtual void idle() = 0;
    virtual void draw() = 0;
};

} // namespace velto
