#include "app/accounts/accounts_area.h"

#include "app/accounts/party_card.h"
#include "app/shell/member_procs.h"

namespace velto {

namespace {

inline constexpr int32_t new_iban_slot = 72;

} // namespace

void register_accounts_area()
{
    register_party_card();
    register_bank_cards();
    register_account_card();
    set_form_proc(new_iban_slot, new_iban_dialog_proc);
}

} // namespace velto
