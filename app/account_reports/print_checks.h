#pragma once
// The checks the final prints of the VAT registers and of the journal make
// before they print, each with a warning the user may accept to go on.

#include "platform/core/error.h"
#include "platform/dates/day_number.h"

namespace velto {

// The user would rather stop at a warning, or stopped the print.
inline constexpr Result check_declined = -1;

// Every VAT register's protocols between the dates: at the first register
// out of sequence `found` is set and the user is warned. 0 to go on,
// check_declined, or the failure of a read.
[[nodiscard]] Result check_vat_register_numbering(DayNumber from, DayNumber to, bool& found);
// Debits and credits of the journal between the dates; when they differ
// `found` is set and the user is warned. 0 to go on, check_declined, or the
// failure of a read.
[[nodiscard]] Result check_journal_balance(DayNumber from, DayNumber to, bool& found);

} // namespace velto
