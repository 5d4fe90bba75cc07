#pragma once
// "Percipienti": the card of a payee of fees that bear withholding tax.

namespace velto {

void register_payee_card();

} // namespace velto
