#pragma once
// Customers and suppliers, their banks, the chart of accounts and the
// company's banks: their cards, registered with the shell before a company opens.

namespace velto {

void register_accounts_area();

// The cards, by the files that hold them.
void register_party_card();
void register_bank_cards();
void register_account_card();

} // namespace velto
