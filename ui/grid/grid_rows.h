#pragma once
// Repeated layouts show a window of rows over their record, moved by whole rows.

#include "ui/grid/grid.h"

namespace velto {

inline constexpr int32_t rows_to_end = 32767;
inline constexpr int32_t rows_to_start = -32767;

void GRScrollRows(FieldGrid* grid, int32_t rows, int32_t draw_flags);
// Scrolls the field's row into the shown rows; answers its cell index.
int32_t GRCellOfField(FieldGrid* grid, int16_t field);
void GRScrollRowsIfRepeated(FieldGrid* grid, int32_t rows);

} // namespace velto
