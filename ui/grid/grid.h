#pragma once
// A field grid: the editor of one record as labelled, fixed-width text cells
// over a grid layout. It owns the record buffer, the text of every shown cell
// and the caret; its owner reaches the record through GRGetImage and is asked
// about every field through the cell callback. Fields are named by 1-based
// number, or by tag for any value above 0xFFFFFF.

#include "platform/core/error.h"
#include "platform/graphics/color.h"
#include "platform/graphics/fonts.h"
#include "platform/graphics/geometry.h"
#include "platform/host/draw_state.h"
#include "platform/host/window.h"
#include "storage/evaluator/evaluator.h"
#include "storage/layout/field_desc.h"
#include "ui/grid/cell_editor.h"
#include "ui/grid/layout.h"
#include "ui/grid/list_button.h"
#include "ui/items/popup.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace velto {

struct FieldGrid;

// Operations of the cell callback; a positive one is the field being accepted.
enum CellOperation : int32_t
{
    cell_record_changed = 0,
    cell_leaving = -1,
    cell_final_check = -2,
    cell_entered = -3,
};
// Answers of the cell callback beside 0 (accept) and error codes.
inline constexpr Result cell_reset_and_end = -32767;
inline constexpr Result cell_reset_and_stay = -32768;
inline constexpr Result cell_reformat = -32766;

using CellCallback = Result (*)(FieldGrid* grid, uint8_t* record, Tag field, int32_t operation, Param data,
                                int32_t length);

enum GridHookOperation : int32_t
{
    hook_notify = 1,
    hook_key = 2,
    hook_error = 3,
    hook_list = 4,
    hook_label = 6,
};
enum GridNotice : int32_t
{
    notice_redrawn = 0,
    notice_click_beside = 1,
    notice_enable = 4,
    notice_moved = 14,
    notice_help_begins = '#',
    notice_help_ends = '$',
};
// Pointer-wide: the list operation answers a table.
using GridHook = Param (*)(FieldGrid* grid, int32_t operation, Param data, Param p, int32_t n);

enum GridStateFlags : uint16_t
{
    grid_input_active = 0x01,
    grid_help_open = 0x02,
    grid_modified = 0x04,
    grid_locked = 0x10,
    grid_parked = 0x20,
    grid_auto_show_off = 0x40,
    grid_date_as_drawn = 0x80, // the editor still shows the date as the cell draws it
};

// Result word of a key, click or edit command.
enum GridKeyResult : int32_t
{
    key_used = 0x0800,
    left_backwards = 0x1000,
    left_forwards = 0x2000,
    leave_grid = -1,
};

struct GridFont
{
    FontSpec spec{keep_face, keep_style, keep_size};
    int32_t colour = -1;
};

// One entry of the cell-rectangle list, relative to the origin rectangle.
struct CellRect
{
    Rect rect;
    int16_t cell = 0; // 1-based
};

// Brings a rectangle of the grid into view in the pane the grid lives in;
// true when it scrolled, with the change in `moved`.
using GridMakeVisible = bool (*)(FieldGrid* grid, const Rect& rect, Point* moved);
// How a column shows and reads its numbers: given its field and the format
// word of its layout, the word to use (the grid's owner may give a decimal
// column another scale). Every cell of the column, typed or worked out, then
// shows its value at that scale.
using GridNumberFormat = uint32_t (*)(const FieldGrid* grid, const FieldDesc& field, uint32_t format);
using GridPreScroll = void (*)(FieldGrid* grid);

struct FieldGrid
{
    WindowId window = no_window;
    GridLayout* layout = nullptr;
    uint16_t layout_flags = 0;

    std::vector<uint8_t> record;
    std::vector<char> text; // every shown cell's text, blank-filled
    std::vector<CellRect> cell_rects;

    int16_t first_shown = 0; // fields shown in the cells, 0-based, end exclusive
    int16_t end_shown = 0;
    int16_t char_width = 0;
    int16_t line_height = 0;
    int16_t row_pitch = 0;
    int16_t ascent = 0;

    uint16_t state = 0;
    int16_t current = -1; // 0-based field with the caret
    Rect bounds;          // of the cells
    Rect outer, inner;
    Rect second;
    HelpKind help_kind = HelpKind::none;
    int32_t help_offset = 0;
    CellCallback callback = nullptr;
    int16_t lock_code = 0;
    int16_t edit_lock = 0;
    GridFont first_font, second_font;
    std::unique_ptr<CellEditor> editor;
    std::vector<std::unique_ptr<ListButton>> buttons; // per cell, null for a cell without one
    std::vector<std::unique_ptr<PopupList>> popups;   // likewise
    CellEditor* active_editor = nullptr;              // the list button being edited, else the editor
    std::string entry_text;                           // the text the field had when input began

    Rect clip{-16000, -16000, 16000, 16000};
    Point scroll; // horizontal and vertical offset in pixels
    WindowId vertical_bar = no_window;
    WindowId horizontal_bar = no_window;
    GridMakeVisible make_visible = nullptr; // for a grid inside a scroll pane
    Rect visible_area;                      // the item's rectangle: nothing of the grid draws outside it
    DrawObject caller_region = no_object;   // an embedded grid's drawing region, while it is given one
    GridPreScroll pre_scroll = nullptr;
    GridNumberFormat number_format = nullptr;
    Rect origin; // the grid's rectangle; cells are relative to its top-left
    bool colour_available = true;
    std::array<Color, 16> colours{};
    EVCallback expression_hook = nullptr;
    const GridCell* current_cell = nullptr;
    Param form = 0;
    int32_t item_value = 0;
    Tag item_tag;
    int32_t control_id = 0;
    Point form_origin;
    WindowId owner_window = no_window; // the edit control's parent; none: the drawing window

    int16_t fields_per_row() const { return layout->fields_per_row > 0 ? layout->fields_per_row : 1; }
    int16_t total_fields() const { return layout->total_fields; }
    int16_t cell_count() const { return layout->cell_count; }
    const FieldDesc& desc(int16_t field) const { return layout->fields[static_cast<size_t>(field)]; }
    const GridCell& cell(int16_t index) const { return layout->cells[static_cast<size_t>(index)]; }
    GridCell& cell_mut(int16_t index) { return layout->cells[static_cast<size_t>(index)]; }
    uint32_t format(int16_t index) const { return layout->formats[static_cast<size_t>(index)]; }
    // The format of a field's cell `index`, as the owner's number format makes it.
    uint32_t field_format(int16_t field, int16_t index) const
    {
        uint32_t word = format(index);
        return number_format ? number_format(this, desc(field), word) : word;
    }
    bool shown(int16_t field) const { return field >= first_shown && field < end_shown; }
    // The cell of a field: its column in the first visible row, below it in the others.
    const GridCell& cell_of_field(int16_t field) const
    {
        return cell(static_cast<int16_t>(column_cell(field)));
    }
    int32_t column_cell(int16_t field) const;
    char* cell_text(int16_t index) { return text.data() + cell(index).text_offset; }
    uint8_t* field_data(int16_t field) { return record.data() + desc(field).offset; }
    bool input_active() const { return (state & grid_input_active) != 0; }
    // What edits the current cell: its list button, or the edit control.
    CellEditor* edit() const { return active_editor ? active_editor : editor.get(); }
    PopupList* popup(int32_t index) const
    {
        return index >= 0 && static_cast<size_t>(index) < popups.size()
                   ? popups[static_cast<size_t>(index)].get()
                   : nullptr;
    }
    ListButton* button(int32_t index) const
    {
        return index >= 0 && static_cast<size_t>(index) < buttons.size()
                   ? buttons[static_cast<size_t>(index)].get()
                   : nullptr;
    }
    bool locked() const { return lock_code != 0 || edit_lock != 0; }
};

// ---- Module set-up -----------------------------------------------------------------
// Stores the hooks every grid uses; the edit and transparent windows of the grid
// are drawn by the framework itself, so there is no window class to register.
void GRRegisterClasses(GridHook hook, EVCallback expression_hook);
void GRUnregisterClasses();

// The small globals shared by all grids, saved around calls out of the grid.
struct GridGlobals
{
    FieldDesc field;
    uint8_t* field_data = nullptr;
    uint32_t last_key = 0;
    int32_t next_step = 1;
};
GridGlobals GRSaveGlobals();
void GRRestoreGlobals(const GridGlobals& globals);
// What the user typed into the field being accepted, for amount callbacks to parse.
std::string_view GRTypedText();
// The program's filter of typed keys: given the cell's check kind and the
// character, a negative adjust code accepts the field with that code in place
// of typing the key; 0 types it. Answers the filter it replaces.
using GridKeyFilter = int32_t (*)(int32_t kind, int32_t character);
GridKeyFilter GRSetKeyFilter(GridKeyFilter filter);

// ---- Life ------------------------------------------------------------------------------
struct GridCreateSpec
{
    WindowId window = no_window;
    GridLayout* layout = nullptr;
    CellCallback callback = nullptr;
    GridFont first_font;
    GridFont second_font;
    Param form = 0;
    int32_t item_value = 0;
    int32_t control_id = 0;
    std::unique_ptr<CellEditor> editor; // the field editor when none
};
std::unique_ptr<FieldGrid> GRCreate(GridCreateSpec spec);
void GRDestroy(std::unique_ptr<FieldGrid>& grid);

// ---- Record and fields --------------------------------------------------------------
void GRGetImage(FieldGrid* grid, RecordImage* image);
int32_t GRFindFieldByTag(const FieldGrid* grid, Tag tag);
[[nodiscard]] Result GRSetFieldData(FieldGrid* grid, uint32_t field, const void* data, int32_t length);
[[nodiscard]] Result GRGetFieldData(FieldGrid* grid, uint32_t field, void* out, int32_t length);
void GRUpdateField(FieldGrid* grid, uint32_t field);
// The owner's number format for the grid's columns; null: the layout's own.
void GRSetNumberFormat(FieldGrid* grid, GridNumberFormat number_format);
[[nodiscard]] Result GRGetRowImage(FieldGrid* grid, int32_t row, RecordImage* image);
[[nodiscard]] Result GRGetFieldDesc(const FieldGrid* grid, uint32_t field, FieldDesc* out);
[[nodiscard]] Result GRPutFieldData(FieldGrid* grid, uint32_t field, const void* data, int32_t length);
void GRRefreshFields(FieldGrid* grid);
void GRSetRecordText(FieldGrid* grid, std::string_view texts);
void GRPresetRecord(FieldGrid* grid);
[[nodiscard]] Result GRSetFieldOptions(FieldGrid* grid, uint32_t field, uint16_t bits, bool set);
[[nodiscard]] Result GRGetFieldWidth(const FieldGrid* grid, uint32_t field);
[[nodiscard]] Result GRIsFieldSkipped(const FieldGrid* grid, uint32_t field);
[[nodiscard]] Result GRGetFieldMark(const FieldGrid* grid, uint32_t field);
[[nodiscard]] Result GRSetFieldCheck(FieldGrid* grid, uint32_t field, uint16_t kinds, int32_t expression);
[[nodiscard]] Result GRGetRowFieldIndex(const FieldGrid* grid, int32_t field, int32_t row);
int32_t GRGetCurrentField(const FieldGrid* grid);
int32_t GRGetCurrentFieldIndex(const FieldGrid* grid);
int32_t GRGetCurrentRow(const FieldGrid* grid);
int32_t GRGetEditLength(const FieldGrid* grid);
int32_t GRIsModified(const FieldGrid* grid);
int32_t GRClearModified(FieldGrid* grid);
int32_t GRSetAutoShow(FieldGrid* grid, bool on);
[[nodiscard]] Result GRGetSetColor(FieldGrid* grid, int32_t index, const Color* colour, Color* old);
int32_t GRGetTableSizes(const FieldGrid* grid, int32_t* text_length, int32_t* format_size);
void GRCopyFormatWords(const FieldGrid* grid, uint32_t* out);
Tag GRGetItemTag(const FieldGrid* grid);
void GRSetItemTag(FieldGrid* grid, Tag tag);
void GRSetExpressionHook(FieldGrid* grid, EVCallback hook);
void GRSetFormOrigin(FieldGrid* grid, Point origin);
Point GRGetFormOrigin(const FieldGrid* grid);
void GRMoveFormOrigin(FieldGrid* grid, int32_t dx, int32_t dy);
// Moves the grid's rectangle, and the outer, inner and second rectangles with it, to a new top-left.
void GRMoveOrigin(FieldGrid* grid, int32_t y, int32_t x);
void GRSetScrollCallback(FieldGrid* grid, GridMakeVisible callback);
void GRSetOwnerWindow(FieldGrid* grid, WindowId window);
// The edit control's selection while input is active; GEN_ERR_NOT_OPEN otherwise.
[[nodiscard]] Result GRGetEditSelection(const FieldGrid* grid, CellEditor::Selection* out);
int32_t GRGetRowWindow(const FieldGrid* grid);

// Every drawing and input step of a grid runs between these: the clip is the
// grid's item (less what its scrolling area hides), and an embedded grid
// given a region draws only there.
void GRBeginDraw(FieldGrid* grid, DrawState* state, DrawObject region);
void GREndDraw(FieldGrid* grid, DrawState* state);
// The grid's clipping alone, whatever region the caller gave.
void GRBeginDrawPlain(FieldGrid* grid, DrawState* state);
void GREndDrawPlain(FieldGrid* grid, DrawState* state);
class GridDrawScope
{
public:
    explicit GridDrawScope(FieldGrid* grid, DrawObject region = region_none) : grid_(grid)
    {
        GRBeginDraw(grid_, &state_, region);
    }
    ~GridDrawScope() { GREndDraw(grid_, &state_); }
    GridDrawScope(const GridDrawScope&) = delete;
    GridDrawScope& operator=(const GridDrawScope&) = delete;

private:
    FieldGrid* grid_;
    DrawState state_;
};

Param GRCallHook(FieldGrid* grid, int32_t operation, Param data, Param p, int32_t n);
Result GRReportError(FieldGrid* grid, Result code);
Result GRHookKey(FieldGrid* grid, uint32_t key);

uint32_t GRLastKey();
uint16_t GRLastKeyModifiers();
void GRSetNextFieldStep(int32_t step);
// The field being accepted keeps the caret, as for the next code of a scanner.
inline constexpr int32_t grid_step_stay = INT32_MIN;

// ---- Internal to the grid's files -------------------------------------------------
// Where the grid may draw: its item, less what its scrolling area hides.
Rect grid_draw_clip(const FieldGrid* grid);
// Moves the pixels of `area` by (dx, dy) and draws again, with `flags`, only what that uncovered.
void grid_scroll_pixels(FieldGrid* grid, const Rect& area, int32_t dx, int32_t dy, int32_t flags);
// The 0-based field a number or tag names, -1 when there is none.
int16_t grid_field_index(const FieldGrid* grid, uint32_t field);
// The shown cell's text rebuilt from the record.
void grid_field_to_text(FieldGrid* grid, int16_t field);
Result grid_call_cell(FieldGrid* grid, int32_t operation, Param data, int32_t length, Tag tag = Tag());
int32_t grid_take_step();
void grid_remember_key(uint32_t key);

} // namespace velto
