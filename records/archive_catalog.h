#pragma once
// The layouts of every archive that the record declarations describe; the
// build generates the list.

#include "records/archive_layout.h"
#include "records/record_support.h"

#include <span>

namespace velto {

std::span<const ArchiveLayout* const> stored_archives();

// An archive's fields and what each looks up, for the store's reference checks.
struct StoredFields
{
    Tag tag;
    std::span<const FieldDesc> fields;
    std::span<const FieldInfo> info;             // beside `fields`
    std::span<const DefaultColumn> list_columns; // what a list shows until its user chooses
};
std::span<const StoredFields> stored_archive_fields();

} // namespace velto
