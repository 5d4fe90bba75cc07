#pragma once
// The rows of a cost-centre movement as its card works on them: what the
// rows page shows beside the stored row, which keeps the fields the pages
// do not show (the journal entry, its row and side) as they were read.

#include "records/cost_centre_movement.h"
#include "records/cost_centre_movement_row.h"
#include "resources/costs/movements.h"

#include <cstdint>
#include <span>
#include <vector>

namespace velto {

#pragma pack(push, 1)
struct MovementWorkRow
{
    MovementLine line;
    CostCentreMovementRow stored;
};
#pragma pack(pop)
static_assert(std::is_trivially_copyable_v<MovementWorkRow>);

// Blank texts and zero figures.
void clear_movement_line(MovementLine& line);
// An empty row: its flags say no.
void clear_work_row(MovementWorkRow& row);

// A stored row, as the card shows it; the descriptions are read for it.
MovementWorkRow work_row_of(const CostCentreMovementRow& stored);
// The rows with a centre, numbered in order, with all they were read with.
std::vector<CostCentreMovementRow> stored_rows_of(std::span<const MovementWorkRow> rows, int32_t movement);

// A row with something typed in it but no centre, which a save drops.
bool holds_data_without_centre(const MovementWorkRow& row);

// A row no longer tied to the journal entry it came from.
void detach_from_journal(CostCentreMovementRow& row);

// The sum of the lines' amounts.
Amount lines_total(std::span<const MovementLine> lines);

} // namespace velto
