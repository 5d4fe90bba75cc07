#pragma once
// The checks the final prints of the VAT registers and of the journal make
// before they print, each with a warning the user may accept to go on.

#include "platform/core/error.h"
#include "platform/dates/day_number.h"

namespace velto {

// Every VAT register's protocols between the dates: at the first register
// out of sequence `found` is set and the user is warned. 0 to go on, -1 when
// the user would rather stop (or stopped the print).
[[nodiscard]] Result check_vat_register_numbering(DayNumber from, DayNumber to, bool& found);
// Debits and credits of the journal between the dates; when they differ
// `found` is set and the user is warned. 0 to go on, -1 to stop.
[[nodiscard]] Result check_journal_balance(DayNumber from, DayNumber to, bool& found);

} // namespace velto
