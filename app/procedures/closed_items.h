#pragma once
// ELPA: the open items of customers and suppliers whose residual is no more
// than a threshold, up to a date, printed and, when definitive, deleted. A
// residual left on an item can be written off on the way, each by an entry of
// one row against the write-off accounts of the fixed codes; an item whose
// entry the server refuses is kept, so that its residual never stays on the
// ledger with no open item to show it.

#include "platform/core/error.h"
#include "platform/dates/day_number.h"
#include "platform/numbers/decimal_value.h"
#include "platform/text/fixed_text.h"
#include "records/open_item.h"

#include <vector>

namespace velto {

struct ClosedItemsOptions
{
    bool definitive = false;
    bool write_offs = false;           // asked for; only a definitive run posts them
    DayNumber up_to;                   // the document dates; today when empty
    AmountPair threshold;              // compared in the working currency, as a magnitude
    FixedText<6> from_party, to_party; // blank: open-ended
    DayNumber entry_date;              // of the write-off entries; today when empty
};

// The items a run takes, in code order: residual within the threshold,
// dated by the cut-off, and neither the item nor any of its rows still tied
// to the journal entry that made it. 0 or the failed read.
[[nodiscard]] Result find_closed_items(const ClosedItemsOptions& options, std::vector<OpenItem>& out);

// The entry that closes the item's residual against the write-off account;
// the new entry's number, or the refusal, shown to the user.
[[nodiscard]] Result post_write_off(const OpenItem& item, DayNumber date);

// ELPA from its window: the checks, the print and, when definitive, the
// write-offs and the deletions.
Result delete_closed_open_items(const ClosedItemsOptions& options);

} // namespace velto
