#pragma once
// UPAP and UIVD: the open items, or the deferred VAT, dated within a range
// no longer follow the journal entries that made them: their cards' and
// rows' links to the journal are cleared, each judged by its own date, in
// one transaction.

#include "app/procedures/record_writes.h"
#include "platform/dates/day_number.h"

namespace velto {

enum class JournalLinks
{
    open_items,
    deferred_vat,
};

// The cards and rows unlinked, or the failure that left them all linked (not shown).
[[nodiscard]] Result unlink_from_journal(JournalLinks links, DayNumber first, DayNumber last,
                                         const RecordPut& put = stored_put);

} // namespace velto
