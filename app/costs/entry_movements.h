#pragma once
// The cost-centre movement of a journal entry: one movement per entry, whose
// rows give each allocated side of the entry's rows to its centres. The
// journal window writes it after the entry, reads it back with the entry and
// deletes it with the entry; the movement's own card edits its rows.

#include "app/costs/allocations.h"
#include "platform/core/error.h"
#include "records/cost_centre_movement.h"
#include "records/cost_centre_movement_row.h"

#include <span>
#include <string_view>

namespace velto {

using MovementSide = CostCentreMovementRow::Side;

// One allocated side of a journal row, as the movement keeps it.
struct EntrySideAllocation
{
    int16_t journal_row = 0; // the row as sent, from 1
    MovementSide side = MovementSide::debit;
    std::string_view account; // the journal row's account of that side
    std::string_view description;
    bool reversed = false; // stored with the opposite sign
    const Allocation* allocation = nullptr;
};

// The entry's movement in place of the one it had: updated when it exists,
// added when not, removed when no side has a centre any more.
[[nodiscard]] Result write_entry_movement(const CostCentreMovement& header,
                                          std::span<const EntrySideAllocation> sides);

// The number of the entry's movement, 0 when it has none.
int32_t movement_of_entry(int32_t entry_number);

// Removes a movement with its rows; one that is not there is no error.
[[nodiscard]] Result delete_movement(int32_t movement_number);

// One side of a journal row read back from the entry's movement, the shares
// worked out over `amount`; empty when the movement has no row for it.
Allocation read_side_allocation(int32_t entry_number, int16_t journal_row, MovementSide side,
                                const Amount& amount, bool reversed);

} // namespace velto
