#pragma once
// A change to the company's status, made on the status as the server holds it
// now and written back, so that counters other users moved meanwhile stay
// theirs.

#include "app/shell/company.h"
#include "app/shell/lookups.h"
#include "database/vdx.h"
#include "records/system_status.h"

namespace velto {

template <class Change>
[[nodiscard]] Result update_status(Change change)
{
    refresh_local_status();
    SystemStatus& status = company_state().status;
    change(status);
    return VDXWrite_Systatus(&status, sizeof status);
}

} // namespace velto
