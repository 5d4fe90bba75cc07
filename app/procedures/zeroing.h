#pragma once
// AZZC: the progressive totals of the chosen archives go to zero, so that a
// definitive balance verification rebuilds them from the journal. The run is
// whole or nothing: a failed write leaves every total as it was.

#include "app/procedures/record_writes.h"

#include <cstdint>

namespace velto {

enum class ZeroedArchive : uint32_t
{
    ledger_accounts = 0x1,
    customers_suppliers = 0x2,
    vat_summaries = 0x4,
};

// 0, or the failure that undid the run (already reported).
[[nodiscard]] Result zero_progressive_totals(uint32_t archives, const RecordPut& put = stored_put);

} // namespace velto
