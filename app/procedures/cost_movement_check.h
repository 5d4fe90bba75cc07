#pragma once
// The check of cost-centre movements against the journal: a journal row that
// debits or credits a sub-account given to cost centres must have a
// cost-centre movement on that side.

#include "platform/core/error.h"

#include <string>
#include <vector>

namespace velto {

// One text for each side of a row whose movement is missing. A read that
// failed goes in `error`: the check did not run whole and the list may be short.
std::vector<std::string> find_missing_cost_movements(Result* error = nullptr);
// VMCF: prints them, or that none is missing when the check ran whole.
Result check_missing_cost_movements();

} // namespace velto
