#pragma once
// The lists of the tables that the VAT procedures keep, opened from the
// menu and from the system status window.

#include <cstdint>

namespace velto {

int32_t open_vat_models_list();
int32_t open_vat_settlements_list();
int32_t open_vat_summaries_list();
int32_t open_vat_bases_list();

} // namespace velto
