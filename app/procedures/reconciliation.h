#pragma once
// The reconciliation of customers and suppliers: each one's ledger balance
// against the residuals of its open items; the differences printed and, when
// definitive, evened out by an automatic entry each.

#include "platform/core/error.h"
#include "platform/dates/day_number.h"
#include "platform/numbers/decimal_value.h"

#include <string>
#include <vector>

namespace velto {

struct PartyDifference
{
    std::string code;
    int32_t id = 0;
    Amount open_items, ledger;
    Amount difference() const { return ledger - open_items; }
};

// The customers and suppliers with open items whose balances differ; one
// whose record cannot be read is reported and left out. When the open items
// cannot be read to the end nothing is answered (a total cut short would be
// evened out wrongly), and the failure, reported, goes in `error`.
std::vector<PartyDifference> find_reconciliation_differences(Result* error = nullptr);
// The automatic entry that brings the ledger to the open items; `number` is its document number.
[[nodiscard]] Result post_reconciliation(const PartyDifference& party, DayNumber date, int32_t number);

// RICC.
Result reconcile_cf_balances(bool definitive, DayNumber date);

} // namespace velto
