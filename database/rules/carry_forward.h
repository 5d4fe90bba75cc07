#pragma once
// What the end of the accounts' carry-forward leaves to the server.

#include "database/rules/rule.h"

namespace velto::db {

// Each party's starting VAT totals become its running ones less the rows that
// remain, and the opening nets are those of the remaining opening entries.
[[nodiscard]] Result settle_after_carry_forward(RuleStore& store);

} // namespace velto::db
