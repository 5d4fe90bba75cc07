#pragma once
// The accounting procedures: balance carry-forward and verification,
// reconciliation, and the checks of exposure and of open items against the
// journal. Their windows and commands are registered with the shell here.

namespace velto {

void register_procedures_area();
// The year end's: zeroing, closing and opening balance, new fiscal year.
void register_year_end_windows();

} // namespace velto
