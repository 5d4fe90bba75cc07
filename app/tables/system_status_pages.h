#pragma once
// The pages of the system status window: which of the status record's fields
// each page shows and saves. A page is saved alone over the record as it is
// stored at that moment, so counters that the procedures advanced while the
// page was open are kept.

#include "app/shell/archive_desc.h"
#include "platform/core/error.h"
#include "platform/core/tag.h"
#include "platform/numbers/decimal_value.h"
#include "storage/layout/field_desc.h"

#include <span>

namespace velto {

inline constexpr int system_status_first_page = 1;
inline constexpr int system_status_last_page = 17;
inline constexpr int system_status_vat_page = 3;
inline constexpr int system_status_ventilation_page = 4;

constexpr bool is_system_status_page(int page)
{
    return page >= system_status_first_page && page <= system_status_last_page;
}

// The record fields a page copies, both ways; empty for a page out of range.
std::span<const Tag> system_status_page_fields(int page);
// The fields of a page that skip the caret until unlocked on purpose.
std::span<const Tag> system_status_protected_fields(int page);
// The height of the page's scroll area.
int system_status_page_height(int page);

// The offset credit still to be used: the credit less what went to other
// taxes and to the settlements, each currency at the company's decimals.
AmountPair vat_offset_residual(const AmountPair& credit, const AmountPair& for_taxes,
                               const AmountPair& in_settlements);

// Copies the page's fields that both records hold, by tag.
void copy_system_status_page(int page, const RecordImage& from, const RecordImage& to);

// Reads the status record again into the descriptor (SARE on failure, and
// nothing is written), lays the page's values over it and writes it by id
// (XFWR on failure). The company's copy follows a good write.
[[nodiscard]] Result save_system_status_page(ArchiveDesc& desc, int page, const RecordImage& typed);

// The administrator's save of a page: asked first, then journalled with the
// page's number and saved. 1 when the user declined: nothing is written.
[[nodiscard]] Result confirm_system_status_page(ArchiveDesc& desc, int page, const RecordImage& typed);

} // namespace velto
