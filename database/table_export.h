#pragma once
// Every table of every company written out as JSON, for programs that read
// our data without our code: one file per table and company, "0001-DBCF.json"
// and on, and the index "tables.map" that names each file's table, company and
// record count. Each record is an object of its declared fields under their
// export names: arrays, repeated groups and amount pairs as arrays, dates as
// ISO dates, decimals as exact decimal strings. Text is Mac OS Roman.

#include "database/key_codec.h"
#include "platform/core/error.h"
#include "platform/core/tag.h"
#include "records/archive_catalog.h"

#include <string>
#include <vector>

namespace velto::db {

enum class TableExport
{
    standard,
    // With the tables of the customer edition as well.
    with_edition,
};

struct ExportedTable
{
    std::string file;
    Tag tag;
    int32_t company = 0;
    int64_t records = 0;
};

inline constexpr std::string_view table_map_name = "tables.map";

// Writes the export into `folder`, which it replaces whole: written beside it
// first, so that a failure leaves an earlier export there as it was and no
// files half written. `written` gets what tables.map lists.
[[nodiscard]] Result export_all_tables(const std::string& folder, TableExport variant,
                                       std::vector<ExportedTable>* written = nullptr);

} // namespace velto::db
