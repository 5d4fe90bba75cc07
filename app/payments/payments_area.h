#pragma once
// The cards of what is owed and paid: open items, bills, fees and payees, fixed assets.

namespace velto {

void register_payments_area();

} // namespace velto
