#pragma once
// The report of what an import did to each record, printed when it ends.

#include "app/shell/import_outcome.h"

namespace velto {

inline constexpr Tag import_outcome_report("REPO");

// Asks where to print (or goes to the screen with `to_screen`); an empty list
// prints nothing. 0 when printed, -9955 when stopped, else the failure.
Result print_import_outcome(const ImportOutcomes& outcomes, bool plain, bool to_screen);

} // namespace velto
