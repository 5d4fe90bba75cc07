#pragma once
// Keeping the map in step with the entries written and deleted.

#include "platform/resources/resource_file.h"

namespace velto::resources {

// Where an entry of (type, id) and `length` data bytes is to be written; the
// map is updated for it.
[[nodiscard]] Result place_entry(RFFile& rf, Tag type, int32_t id, int32_t length, int32_t* position);
// Rewrites the entry at `position` as deleted when it holds (type, id); marks
// map record `record` (when not negative) deleted too.
[[nodiscard]] Result mark_deleted(RFFile& rf, int32_t position, Tag type, int32_t id, int32_t record);
[[nodiscard]] Result write_map_back(RFFile& rf);

} // namespace velto::resources
