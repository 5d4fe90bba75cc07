#pragma once
// Input in a field grid: which field holds the caret, how its text becomes the
// stored value and passes its checks when the user leaves it, and how keys and
// clicks move the caret. Field numbers here are 0-based unless said otherwise.

#include "platform/shell/key_characters.h"
#include "ui/grid/grid.h"

namespace velto {

// Key word: the character in the low byte, modifiers from bit 16.
enum GridKeyModifiers : uint32_t
{
    key_shift = 1u << 16,
    key_command = 2u << 16,
    key_option = 4u << 16, // move by whole rows
};

// GRStartInput's `where`: absolute rather than from the first shown row; keep the modified mark.
inline constexpr int32_t start_absolute = 0x4000000;
inline constexpr int32_t start_keep_modified = 0x8000000;

int32_t GRBeginInput(FieldGrid* grid, int16_t field, bool select_all);
[[nodiscard]] Result GRAcceptField(FieldGrid* grid, Result code);
void GREndEdit(FieldGrid* grid);
void GRRevertField(FieldGrid* grid);
int32_t GRHandleKey(FieldGrid* grid, uint32_t key);
// Home, End, Left, Right and Delete pressed in the edit window: 1 when it is not its key.
int32_t GREditWindowKey(FieldGrid* grid, uint16_t virtual_key, bool shift);
[[nodiscard]] Result GRGotoField(FieldGrid* grid, bool relative, int32_t n, bool force);
[[nodiscard]] Result GRStartInput(FieldGrid* grid, int32_t where);
[[nodiscard]] Result GREndInput(FieldGrid* grid, int32_t mode);
[[nodiscard]] Result GRFinalCheck(FieldGrid* grid, int32_t* field);
[[nodiscard]] Result GRMoveRows(FieldGrid* grid, int32_t rows, int32_t mode);
[[nodiscard]] Result GRPutText(FieldGrid* grid, std::string_view text);
int32_t GREditCommand(FieldGrid* grid, int32_t command);
// A mouse press at a point of the drawing window.
int32_t GRClick(FieldGrid* grid, Point where, bool shift);
int32_t GRHitTest(const FieldGrid* grid, Point where);
void GRIdle(FieldGrid* grid);
void GRActivate(FieldGrid* grid, bool on);
void GRLock(FieldGrid* grid, int16_t code);
int16_t GRGetLock(const FieldGrid* grid);
int16_t GRReportLock(FieldGrid* grid);
FieldGrid* GRSetEditLock(FieldGrid* grid, int16_t code);
void GRShowCurrent(FieldGrid* grid, uint32_t field);
int32_t GRNextEnterable(const FieldGrid* grid, int32_t n);
int32_t GRStepEnterable(const FieldGrid* grid, int32_t n);
int32_t GRAcceptAndMove(FieldGrid* grid, uint32_t key);

// ---- Between the grid's files ------------------------------------------------------
// The field's value as the user types it: no separators, alignment or zero display.
std::string grid_plain_text(FieldGrid* grid, int16_t field);
// The field's integer, sign-extended: what a list button holds as its value.
int32_t grid_field_value(FieldGrid* grid, int16_t field);
void grid_redraw_editor(FieldGrid* grid);
// Puts the edit control over its cell after the grid scrolled.
void grid_move_editor(FieldGrid* grid);
void grid_skip_changed(FieldGrid* grid, int16_t field, bool set);
void grid_set_typed(std::string_view text);
// The program's key filter for a cell's check kind; 0 when none is set.
int32_t grid_filter_key(int32_t kind, int32_t character);
EVCallback grid_expression_hook(const FieldGrid* grid);
void grid_set_translated(const FieldDesc& desc, uint8_t* data);

} // namespace velto
