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
    std::string_view caption;                    // Windows-1252
};
std::span<const StoredFields> stored_archive_fields();

// Every form in which an archive's records travel, the stored one (variant 0)
// and the variants its cards are read and written in, with their exchange columns.
struct ExchangeForm
{
    Tag tag;
    int variant = 0;
    std::span<const FieldDesc> fields;
    uint16_t size = 0;
    std::span<const ExchangeColumn> columns;
};
std::span<const ExchangeForm> exchange_forms();

} // namespace velto
