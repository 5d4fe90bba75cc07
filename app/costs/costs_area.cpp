/*
 * Brings the cost-centre windows and the allocation dialog's procedure into the program through
 * one call, which runs each window group's own registration function.
 */
#include "app/costs/costs_area.h"

#include "app/costs/allocation_dialog.h"
#include "app/costs/centre_balance.h"
#include "app/costs/centre_ledgers.h"
#include "app/costs/centre_lists.h"
#include "app/shell/member_procs.h"

namespace velto {

void register_costs_area()
{
    register_centre_balance_window();
    register_centre_ledgers_window();
    register_centre_list_windows();
    set_form_proc(proc_slot::allocation_dialog, allocation_dialog_proc);
}

} // namespace velto
