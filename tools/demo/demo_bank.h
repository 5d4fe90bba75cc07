#pragma once
// The demonstration firm's month at the bank, kept through the program's own
// runs: the suppliers paid by transfer get the month's payment orders, with
// their transfer file and entries, and the bills of the invoices to customers
// who pay by bank receipt (made as each invoice was confirmed, or else from its
// open item) are sent in a RiBa file and presented.

#include "platform/core/error.h"
#include "platform/dates/day_number.h"

#include <string>

namespace velto::demo {

// In the archive open at the moment; the files are written into `scratch`.
[[nodiscard]] Result keep_bank_month(DayNumber until, const std::string& scratch);

} // namespace velto::demo
