#pragma once
// How a field grid paints itself: decorations behind the cells, labels and
// values, from the text already held for every shown cell.

#include "ui/grid/grid.h"

#include <string_view>

namespace velto {

enum GridDrawFlags : int32_t
{
    draw_labels = 0x1,
    draw_values = 0x2,
    draw_no_frame_shade = 0x4,
    draw_skip_editor = 0x8,
    draw_no_frame = 0x10,
};

void GRUpdate(FieldGrid* grid);
// Null: the grid's whole clip.
void GRRedrawRegion(FieldGrid* grid, const Rect* area);
void GRDrawArea(FieldGrid* grid, int32_t flags, const Rect& area);
// Cell 0 draws every cell, n > 0 cell n (1-based); null `area` is everywhere.
void GRDrawCells(FieldGrid* grid, int32_t cell, int32_t flags, const Rect* area);
// Shown cell `index` (0-based) with its text, in its window rectangle.
void GRDrawValue(FieldGrid* grid, int32_t index, const Rect& r, std::string_view text, int32_t flags);
void GRDrawDecorations(FieldGrid* grid, const Rect& area);
// Every cell inside the grid's clip that meets `area` (null: everywhere).
void GRDrawCellsInRect(FieldGrid* grid, const Rect* area, int32_t flags);

} // namespace velto
