#pragma once
// The list button of a grid cell that holds a coded value: the value's text at
// the left and, at the right, a 16-pixel button with a down arrow that drops a
// list of the possible entries. While the cell has the caret the button edits
// its text through the grid's own edit control and takes the grid's edit
// operations in its place; a chosen row becomes the text the grid accepts.

#include "platform/graphics/color.h"
#include "platform/graphics/fonts.h"
#include "platform/graphics/geometry.h"
#include "platform/host/window.h"
#include "storage/idtable/id_table.h"
#include "ui/controls/list.h"
#include "ui/grid/cell_editor.h"

#include <cstdint>
#include <string>

namespace velto {

enum ListButtonFlags : uint32_t
{
    list_button_cell_flags = 0xFFFF,
    list_button_editable = 0x10000,
    list_button_input = 0x20000,
    list_button_dropped = 0x40000,
    list_button_raised = 0x80000,
    list_button_just_closed = 0x100000,
};
// The flags LBSetFlags may change: the cell's skip and shading bits.
inline constexpr uint32_t list_button_settable = 0x803;

// A list id or value that stands for none, and the argument that keeps one.
inline constexpr int32_t list_button_none = static_cast<int32_t>(0x80000001u);
inline constexpr int32_t list_button_keep = static_cast<int32_t>(0x80000000u);

enum ListButtonEvent : int32_t
{
    list_button_entries = 1,    // answers an IdTableRef* for the list id
    list_button_begin_draw = 2, // argument: the button's DrawState*
    list_button_end_draw = 3,
    list_button_invalidate = 4, // argument: const Rect*; answers non-zero for yes
};
struct ListButton;
using ListButtonOwnerProc = Param (*)(int32_t event, Param owner, Param argument, ListButton* button);

enum ListButtonPart : int32_t
{
    list_part_none = 0,
    list_part_text = 1,
    list_part_button = 2,
};

// The dropped list shows at most this many rows, between these heights.
inline constexpr int32_t list_button_rows = 6;
inline constexpr int32_t list_button_min_height = 50;
inline constexpr int32_t list_button_max_height = 100;
inline constexpr int32_t list_button_width = 16;

struct ListButtonSpec
{
    WindowId window = no_window;
    Rect rect; // the whole button, text part and arrow
    uint32_t flags = 0;
    FontSpec font{keep_face, keep_style, keep_size};
    Color text_colour = black;
    Color back_colour = white;
};

struct ListButton final : CellEditor
{
    WindowId window = no_window;
    uint32_t flags = 0;
    Rect text_rect, button_rect, list_rect, whole;
    Point origin; // the drawing origin when the button was opened: its rectangles are in those coordinates
    ListButtonOwnerProc owner_proc = nullptr;
    Param owner = 0;
    int32_t list_id = list_button_none;
    int32_t value = list_button_none;
    IdTableRef* entries = nullptr;
    WindowId list_window = no_window;
    ListHandle list = null_handle;
    std::string value_text; // the text buffer, of the cell's text length
    FontSpec font{keep_face, keep_style, keep_size};
    Color text_colour = black;
    Color back_colour = white;
    CellEditor* edit = nullptr; // the grid's edit control, for the text part

    ~ListButton() override;
    bool has(uint32_t bits) const { return (flags & bits) != 0; }
    bool editing() const { return has(list_button_input); }

    // The grid's edit operations, carried to the text part while input is active.
    void open(const CellEditSpec& spec, std::string_view text, bool select_all) override;
    void close() override;
    std::string text_now() const;
    std::string text() const override { return text_now(); }
    void replace_text(std::string_view text) override;
    void reset_text(std::string_view text) override;
    bool modified() const override;
    void clear_modified() override;
    int32_t selection_length() const override;
    Selection selection() const override;
    Result key(uint32_t key_word) override;
    bool edit_key(uint16_t virtual_key, bool shift) override;
    void click(Point where, bool shift) override;
    bool command(int32_t command) override;
    void select_all() override;
    void set_locked(bool locked) override;
    void set_enabled(bool enabled) override;
    void move_to(const Rect& rect) override;
    void idle() override;
    void draw() override;
};

std::unique_ptr<ListButton> LBCreate(const ListButtonSpec& spec, IdTableRef* entries, int32_t text_length,
                                     ListButtonOwnerProc owner_proc, int32_t list_id, CellEditor* edit,
                                     Param owner);
void LBDispose(std::unique_ptr<ListButton>& button);
void LBSetValue(ListButton* button, int32_t list_id, int32_t value, const char* text, int32_t length);
void LBSetFlags(ListButton* button, uint32_t mask, uint32_t bits);
// Mode 1: the text being edited (GEN_ERR_NOT_OPEN when not editing); else the value in `length` bytes.
[[nodiscard]] Result LBGetText(ListButton* button, void* out, int32_t length, int32_t mode);
enum ListButtonEditing : int32_t
{
    list_editing_on = 0x1,
    list_editing_select_all = 0x2,
    list_editing_locked = 0x4,
};
bool LBSetEditing(ListButton* button, int32_t mode);
Result LBKey(ListButton* button, uint32_t key_word);
int32_t LBClick(ListButton* button, Point where, bool shift);
int32_t LBHitPart(const ListButton* button, Point where);
void LBIdle(ListButton* button);
void LBEnable(ListButton* button, bool on);
void LBSetLock(ListButton* button, bool locked);
bool LBIsModified(const ListButton* button);
int32_t LBTextLength(const ListButton* button);
int32_t LBEditCommand(ListButton* button, int32_t command, bool select_all);
void LBDraw(ListButton* button, bool keep_colours);
// Puts the button over a new place, as after the grid scrolled.
void LBMove(ListButton* button, const Rect& whole);

// The dropped list.
void LBDropList(ListButton* button);
void LBCloseList(ListButton* button);
// The list's current row becomes the text being edited and the value.
void LBChooseRow(ListButton* button);
// Where a list of `rows` rows of `line_height` lies under (or above) `whole` inside `area`.
Rect list_button_place(const Rect& whole, int32_t rows, int32_t line_height, const Rect& area);

} // namespace velto
