#pragma once
// Customers and suppliers, their banks, the chart of accounts and the
// company's banks: the new IBAN dialog, registered with the shell before a company opens.

namespace velto {

void register_accounts_area();

} // namespace velto
