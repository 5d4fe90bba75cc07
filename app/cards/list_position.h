#pragma once
// The record id at a list position, as the card needs it to show "the record
// at the list's position".

#include "app/shell/archive_desc.h"

namespace velto {

// 0 when there is none (a new record's position).
int32_t list_position_record_id(ArchiveDesc& desc, int32_t position);

} // namespace velto
