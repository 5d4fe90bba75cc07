#pragma once
// The cards of what is owed and paid: open items, bills, fees and payees, fixed assets.

namespace velto {

void register_payments_area();
void register_open_item_card();
void register_payee_card();
void register_bill_card();
void register_deferred_vat_card();
void register_fee_card();

} // namespace velto
