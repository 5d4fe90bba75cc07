/*
 * Moves the window of shown fields by whole rows and keeps the grid's text buffer, editor and
 * pixels in step with it. GRScrollRows does the work: it clamps the new window, keeps the text of
 * rows that stay, rebuilds the text of rows that came in, then shifts the picture. The other
 * functions reach it with a row count worked out from a field, or only for a repeated layout.
 */
#include "ui/grid/grid_rows.h"

#include "ui/grid/grid_draw.h"
#include "ui/grid/grid_input.h"

#include <cstring>

namespace velto {
namespace {

void rebuild_rows(FieldGrid* grid, int16_t from_field, int16_t to_field)
{
    for (int16_t f = from_field; f < to_field; ++f)
        grid_field_to_text(grid, f);
}

} // namespace

void GRScrollRows(FieldGrid* grid, int32_t rows, int32_t draw_flags)
{
    if (rows == 0)
        return;
    int32_t per_row = grid->fields_per_row();
    int32_t shown = grid->end_shown - grid->first_shown;
    int32_t first = grid->first_shown, end = grid->end_shown;
    if (rows < 0) {
        first = rows == rows_to_start ? 0 : std::max(first + rows * per_row, 0);
        end = first + shown;
    } else {
        // The window keeps its size and stops at the last field. With 4 fields per row, fields 0
        // to 19 shown and 40 in total, rows = 2 gives end 28 and first 8.
        end = rows == rows_to_end ? grid->total_fields()
                                  : std::min(end + rows * per_row, int32_t{grid->total_fields()});
        first = end - shown;
    }
    int32_t moved = (first - grid->first_shown) / per_row;
    if (moved == 0)
        return;
    int32_t visible = grid->layout->visible_rows;
    size_t row_text = static_cast<size_t>(grid->layout->row_text_length);
    int16_t old_first = grid->first_shown;
    grid->first_shown = static_cast<int16_t>(first);
    grid->end_shown = static_cast<int16_t>(end);
    int32_t kept = visible - std::abs(moved);
    // No old row is still shown, or rows have no text to shift, so the whole window is rebuilt.
    if (kept <= 0 || row_text == 0) {
        rebuild_rows(grid, grid->first_shown, grid->end_shown);
    } else if (moved > 0) {
        // The ranges can overlap, hence memmove. In the example 3 of 5 rows stay and fields 20 to
        // 27 are rebuilt.
        std::memmove(grid->text.data(), grid->text.data() + moved * row_text, kept * row_text);
        rebuild_rows(grid, static_cast<int16_t>(end - moved * per_row), static_cast<int16_t>(end));
    } else {
        std::memmove(grid->text.data() - moved * row_text, grid->text.data(), kept * row_text);
        rebuild_rows(grid, static_cast<int16_t>(first), static_cast<int16_t>(old_first));
    }
    grid_move_editor(grid);
    if (kept <= 0 || row_text == 0 || visible <= 0) {
        GRDrawCells(grid, 0, draw_flags | draw_skip_editor, nullptr);
        return;
    }
    // The rows that stay move as pixels; only the rows that came in are drawn.
    int32_t pitch = grid->bounds.height() / visible + 1;
    Rect area = grid->bounds.offset(grid->origin.left - grid->scroll.x, grid->origin.top - grid->scroll.y);
    grid_scroll_pixels(grid, area, 0, -moved * pitch, draw_flags | draw_skip_editor);
}

int32_t GRCellOfField(FieldGrid* grid, int16_t field)
{
    // Both counts round up to whole rows: with 4 per row and a window starting at 8, field 5
    // scrolls back one row and becomes cell 1.
    int32_t per_row = grid->fields_per_row();
    if (field >= grid->end_shown)
        GRScrollRows(grid, (field - grid->end_shown) / per_row + 1, draw_values);
    else if (field < grid->first_shown)
        GRScrollRows(grid, -((grid->first_shown - field + per_row - 1) / per_row), draw_values);
    return field - grid->first_shown;
}

void GRScrollRowsIfRepeated(FieldGrid* grid, int32_t rows)
{
    if (grid->layout->repeated())
        GRScrollRows(grid, rows, draw_values);
}

} // namespace velto
