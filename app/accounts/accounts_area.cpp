/*
 * Puts new_iban_dialog_proc in the shell's new_iban slot and does nothing else.
 */
#include "app/accounts/accounts_area.h"

#include "app/accounts/party_card.h"
#include "app/shell/member_procs.h"

namespace velto {

void register_accounts_area()
{
    set_form_proc(proc_slot::new_iban, new_iban_dialog_proc);
}

} // namespace velto
