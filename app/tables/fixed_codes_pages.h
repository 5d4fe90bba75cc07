#pragma once
// The pages of the fixed codes window: what each shows of the company's fixed
// codes, the checks of its fields, and the save that lays one page over the
// record as it is stored at that moment.

#include "app/shell/archive_desc.h"
#include "platform/core/error.h"
#include "platform/core/tag.h"
#include "storage/layout/field_desc.h"

namespace velto {

inline constexpr int fixed_codes_pages = 8;

// The page's values from the stored record (the first page also from the status record).
void show_fixed_codes_page(int page, const RecordImage& record, const RecordImage& typed);

// A field typed (operation >= 1): 0 accepts, else the message that refuses it.
[[nodiscard]] Result check_fixed_codes_field(int page, const RecordImage& typed, Tag field,
                                             int32_t operation);

// Reads the record again (XFR1 on failure, and nothing is written), lays the
// page over it and writes it by id (XFWR on failure).
[[nodiscard]] Result save_fixed_codes_page(ArchiveDesc& desc, int page, const RecordImage& typed);

} // namespace velto
