#pragma once
// Journal entries that procedures compose themselves (reconciliations,
// write-offs, depreciation, payment orders) go to the server here: composed
// in the stored layout, sent as a general entry, checked, then written.
//
//     JournalEntry entry = generated_entry(causal, date);
//     std::vector<JournalRow> rows{generated_row(debit, credit, amount, "riconciliazione aut.")};
//     Result id = post_registration(entry, rows);

#include "database/cards.h"
#include "platform/core/error.h"
#include "records/journal_entry.h"
#include "records/journal_entry_forms.h"
#include "records/journal_row.h"
#include "records/journal_row_forms.h"

#include <span>
#include <string_view>

namespace velto {

// An entry of kind 1 dated `date` (registration and document), with the
// flags of a generated entry and the previous-year flag of the year worked in.
JournalEntry generated_entry(std::string_view causal, DayNumber date);
// One row with the same amount on both sides.
JournalRow generated_row(std::string_view debit, std::string_view credit, const Amount& amount,
                         std::string_view description);

// The new entry's number; a refused check shows the server's message and
// answers it; a failed write is reported and answered (never 0), so that a
// caller never takes an entry as posted that is not. Its cost and revenue
// rows are allocated to cost centres by their accounts' rules.
[[nodiscard]] Result post_registration(const JournalEntry& master, std::span<const JournalRow> rows);
// The same, checked and written with no cost-centre movement and nothing
// shown: for the closing and opening entries, whose caller reports a failure.
[[nodiscard]] Result post_registration_quietly(const JournalEntry& master, std::span<const JournalRow> rows);
// The entry in the form the server takes a general entry written from code.
[[nodiscard]] Result compose_general_card(const JournalEntry& master, std::span<const JournalRow> rows,
                                          db::CardOf<GeneralEntryHeader, GeneralEntryRow>& card);

} // namespace velto
