#pragma once
// The cost-centre movement of a journal entry: one movement per entry, whose
// rows give each allocated side of the entry's rows to its centres. The
// journal window writes it after the entry, reads it back with the entry and
// deletes it with the entry; the movement's own card edits its rows.

#include "app/costs/allocations.h"
#include "platform/core/error.h"
#include "records/cost_centre_movement.h"
#include "records/cost_centre_movement_row.h"
#include "records/journal_entry_forms.h"
#include "records/journal_row_forms.h"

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

// Cost centres are kept by the company, and apply to entries from their start date on.
bool cost_centres_managed();
bool cost_centres_apply(DayNumber registration_date);
// Centres follow the accounts' own mark rather than their master's costs and revenues.
bool cost_centres_by_mark();

// Whether a side's allocation is stored with the opposite sign: by the kind of entry (1 general
// to 4 takings), the side (0 debit or the row, 1 credit) and the causal's kind.
bool movement_amount_reversed(int entry_kind, int side, int causal_kind);

// The entry's movement in place of the one it had: updated when it exists,
// added when not, removed when no side has a centre any more.
[[nodiscard]] Result write_entry_movement(const CostCentreMovement& header,
                                          std::span<const EntrySideAllocation> sides);

// The number of the entry's movement, 0 when it has none, or the failed read.
[[nodiscard]] Result movement_of_entry(int32_t entry_number);

// Removes a movement with its rows; one that is not there is no error.
[[nodiscard]] Result delete_movement(int32_t movement_number);

// One side of a journal row read back from the entry's movement, the shares
// worked out over `amount`; empty when the movement has no row for it.
[[nodiscard]] Result read_side_allocation(int32_t entry_number, int16_t journal_row, MovementSide side,
                                          const Amount& amount, bool reversed, Allocation& allocation);

// The movement of an entry written by code rather than typed: each row posting to a cost or
// revenue sub-account allocated by that account's rule, or by the rule and centres the row
// carries when `row_presets` (imports). The entry as stored, with the number it was given.
[[nodiscard]] Result create_mc_from_pn(const GeneralEntryHeader& entry, std::span<const GeneralEntryRow> rows,
                                       bool row_presets);
[[nodiscard]] Result create_mc_from_pn(const VatEntryHeader& entry, std::span<const VatEntryRow> rows,
                                       bool row_presets);
[[nodiscard]] Result create_mc_from_pn(const EuEntryHeader& entry, std::span<const EuEntryRow> rows,
                                       bool row_presets);
[[nodiscard]] Result create_mc_from_pn(const TakingsEntryHeader& entry, std::span<const TakingsEntryRow> rows,
                                       bool row_presets);

} // namespace velto
