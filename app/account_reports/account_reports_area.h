#pragma once
// The accounting prints: their option windows and reports.

namespace velto {

void register_account_reports_area();

} // namespace velto
