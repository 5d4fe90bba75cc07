#pragma once
// The VAT state the status record keeps between settlements and prints. A
// final update changes it on the status as the server holds it once the user
// has answered, so that counters other users moved meanwhile stay theirs.

#include "app/shell/company.h"
#include "app/shell/lookups.h"
#include "database/vdx.h"
#include "records/system_status.h"

namespace velto {

template <class Change>
[[nodiscard]] Result write_vat_status(Change change)
{
    refresh_local_status();
    SystemStatus& status = company_state().status;
    change(status);
    return VDXWrite_Systatus(&status, sizeof status);
}

// The settlement that ends on 31 December of the VAT year in progress closes that year.
bool closes_vat_year(DayNumber to, const SystemStatus& status);
// The same day a year on; 28 February for a 29th.
DayNumber one_year_after(DayNumber day);

} // namespace velto
