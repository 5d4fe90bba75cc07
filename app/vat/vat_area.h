#pragma once

namespace velto {

// The VAT settlement and the VAT registers, started from the accounting prints' windows.
void register_vat_area();

} // namespace velto
