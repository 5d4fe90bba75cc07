#include "app/accounts/accounts_area.h"

#include "app/accounts/party_card.h"
#include "app/shell/member_procs.h"

namespace velto {

namespace {} // namespace

void register_accounts_area()
{
    register_party_card();
    register_bank_cards();
    register_account_card();
    set_form_proc(proc_slot::new_iban, new_iban_dialog_proc);
}

} // namespace velto
