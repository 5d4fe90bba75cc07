#pragma once
// "Stato degli Archivi": the company's counters, dates and VAT state, a page
// at a time; each save is asked first and journalled.

#include "platform/core/error.h"
#include "storage/layout/field_desc.h"

namespace velto {

inline constexpr int32_t system_status_member = 178;

// The VAT page's residual offset credit follows the three amounts it is made of.
void update_vat_offset_residual(const RecordImage& vat_page);

void register_system_status_window();

} // namespace velto
