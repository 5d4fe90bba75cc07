#pragma once
// The balance carry-forward: every journal row of the year worked in up to a
// date folds into its accounts' starting balances, and the entries up to that
// date go, so that the archive shrinks and every balance stays as it was. It
// runs whole or not at all: a bad account code or a failed read or write
// leaves every entry and every starting balance as it was.

#include "platform/core/error.h"
#include "platform/core/tag.h"
#include "platform/dates/day_number.h"

#include <functional>

namespace velto {

// The raw writes the carry-forward makes; tests put failing ones.
struct CarryForwardWrites
{
    std::function<Result(Tag tag, int32_t id, void* record, int32_t size)> put;
    std::function<Result(Tag tag, int32_t id)> kill;
};

// RIPS: 0, or the failure that undid the whole run (already reported).
[[nodiscard]] Result carry_forward_balances(DayNumber cut_off, const CarryForwardWrites& writes = {});

} // namespace velto
