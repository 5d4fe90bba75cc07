#pragma once
// The general journal ("Giornale di Contabilità"): every journal row of a
// period in date order, one line for each side, a month to a document. A
// final print that reached paper moves the bound register on: the date and
// page it ended at, and the open items and deferred VAT no longer linked to
// the entries now printed.

#include "platform/core/error.h"
#include "platform/dates/day_number.h"

namespace velto {

inline constexpr int32_t general_journal_member = 72;

struct GeneralJournalOptions
{
    bool final_print = false; // "Definitiva"
    DayNumber from, to;       // a null bound is open
};

// 0, print_stopped, or why nothing or not all was printed.
Result print_general_journal(const GeneralJournalOptions& options);

// Whether a final print may move the books on: always in forced mode, else
// only when it is no reprint of what the books already hold.
bool is_final_update_allowed(bool reprint);

// The open items, open-item rows, deferred VAT and deferred-VAT rows made by
// the entries from `from` to `last_printed` lose their link to them, and the
// status keeps `last_printed` as the date they were unlinked up to.
[[nodiscard]] Result update_journal_links(DayNumber from, DayNumber last_printed, int32_t entry_count);

void register_general_journal_window();

} // namespace velto
