#pragma once
// Opening an archive file: its invariants are checked before SQLite touches
// it, so that a foreign, damaged or newer file is refused and left as it is.

#include "database/sql.h"

#include <string>

namespace velto::db {

// 'VTQM' in the file's application id.
inline constexpr int32_t archive_application_id = 0x5654514D;

// An archive of this version keeps every archive's records in one table; its
// opening moves them into a table for each (record_tables.h).
inline constexpr int32_t one_records_table_version = 5;

// Creates a new, empty archive; never overwrites a file. The records' tables
// are made as the archives are described.
[[nodiscard]] Result create_archive_file(const std::string& path, int32_t version);
// An open archive: the owner lock, the connection that writes, and one that
// reads the last committed state while a transaction is open.
struct ArchiveConnections
{
    sql::Connection owner;
    sql::Connection writer;
    sql::Connection reader;
};

// Opens an archive for this process alone; one of the earlier layout above
// is converted first.
[[nodiscard]] Result open_archive_file(const std::string& path, int32_t version, ArchiveConnections& out);

} // namespace velto::db
