#pragma once
// The VAT state the status record keeps between settlements and prints. A
// final update changes it with update_status once the user has answered.

#include "app/shell/status_update.h"
#include "records/system_status.h"

namespace velto {

// The settlement that ends on 31 December of the VAT year in progress closes that year.
bool closes_vat_year(DayNumber to, const SystemStatus& status);
// The same day a year on; 28 February for a 29th.
DayNumber one_year_after(DayNumber day);

} // namespace velto
