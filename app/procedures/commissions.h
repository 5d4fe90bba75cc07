#pragma once
// The agents' commissions: made from the rows of the confirmed documents of a
// period, deleted once a final list has printed them, and recomputed with the
// agents' current percentages while they are still open.

#include "platform/core/error.h"
#include "platform/dates/day_number.h"

#include <cstdint>
#include <functional>

namespace velto {

// Where a commission's percentages come from: the values are the window's button bits.
enum class CommissionSource : int32_t
{
    document_rows = 1,
    agents = 2,
    articles = 4,
};

struct CommissionRun
{
    int32_t written = 0;
    int32_t failed = 0; // records the archive refused
};

// Called once for each record read, from 1; false stops the run.
using CommissionStep = std::function<bool(int32_t position)>;

// The commissions of the confirmed invoices, receipts, debit and credit notes
// dated from `from` to `to` (a null `to` has no end).
[[nodiscard]] Result write_commissions(CommissionSource source, DayNumber from, DayNumber to,
                                       const CommissionStep& step, CommissionRun& run);
// Every commission dated up to the day, agent by agent.
[[nodiscard]] Result remove_commissions(DayNumber up_to, const CommissionStep& step, CommissionRun& run);
// The commissions dated after the last final list take their agent's current
// percentage, and their amounts follow it.
[[nodiscard]] Result recompute_commissions(const CommissionStep& step, CommissionRun& run);

// The windows' runs, under the progress window: refused with a message when the
// dates would touch what a final list has printed.
[[nodiscard]] Result generate_commissions(CommissionSource source, DayNumber from, DayNumber to);
[[nodiscard]] Result delete_commissions(DayNumber up_to);
[[nodiscard]] Result recalc_commissions_firm();

void register_commissions();

} // namespace velto
