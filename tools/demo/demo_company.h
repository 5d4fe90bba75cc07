#pragma once
// The demonstration archive: a small hardware wholesaler with a shop counter
// and a year of its business (invoices, purchases, takings, receipts,
// payments, wages, rent, bank charges), posted through the same requests as
// the journal window sends, so that every figure is the server's own.

#include "platform/core/error.h"
#include "platform/dates/day_number.h"

#include <string>

namespace velto::demo {

inline constexpr const char* company_name = "Ferramenta Adige Srl";

// Makes the archive at `path` (never over an existing file) for the fiscal
// year `year`, with business up to `until` (later events are left out, so a
// demo made in the middle of a year holds no entry after today). A failed
// request is said on standard error and leaves no file.
[[nodiscard]] Result make_demo_archive(const std::string& path, int year, DayNumber until);

// The first day of the month whose supplier transfers and customer bank receipts
// go through the bank's files: the last whole month before `until`. In January,
// a day after `until`: no month is.
DayNumber bank_month_start(DayNumber until);

} // namespace velto::demo
