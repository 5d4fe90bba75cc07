#pragma once
// Opening an archive file: its invariants are checked before SQLite touches
// it, so that a foreign, damaged or newer file is refused and left as it is.

#include "database/sql.h"

#include <cstdint>
#include <functional>
#include <string>

namespace velto::db {

// 'VTQM' in the file's application id.
inline constexpr int32_t archive_application_id = 0x5654514D;

// Earlier layouts that an opening converts. Up to the first, every archive's
// records share one table, which the opening splits into a table for each
// (record_tables.h); up to the second, the key entries' blocks are ordered by
// their key alone, and the opening moves them into a table of their own ids;
// up to the third, blocks and records carry no check (stored_check.h), and
// the opening adds one to each; up to the fourth, a block does not name the
// one after it (entry_blocks.h), and the opening links them.
inline constexpr int32_t one_records_table_version = 5;
inline constexpr int32_t key_ordered_entries_version = 6;
inline constexpr int32_t unchecked_version = 7;
inline constexpr int32_t unlinked_version = 8;
// Up to the fifth, the key entries have no log of recent changes beside their
// blocks (key_entries.h): the opening makes it empty. Up to the sixth, the log
// has a row for each change, which the opening puts in one row.
inline constexpr int32_t unlogged_version = 9;
inline constexpr int32_t per_change_log_version = 10;
// Up to the seventh, no key carries what it lists of its rows' master after the
// row (archive_desc.h). The opening converts the file only this far: the
// server lists those keys again and stamps the file then (Server::load).
inline constexpr int32_t uncarried_masters_version = 11;
// Up to the eighth, the archives' last ids and their counts of records lie in
// two tables, which the opening puts in one.
inline constexpr int32_t separate_tallies_version = 12;
// Up to the ninth, a durable commit writes its records, stock and tallies to
// their tables; the opening makes their log (key_entries.h) empty.
inline constexpr int32_t unlogged_rows_version = 13;

// Whether a file stamped `stored` opens as a file of `version`, converted if older.
inline bool opens_as(int32_t stored, int32_t version)
{
    return stored >= one_records_table_version && stored <= version;
}

// A row of `entries` is a block of key entries under its first (entry_blocks.h).
// The key is text only for SQLite's faster comparison: its bytes are bound with
// their length and read back as bytes (sql::Statement::bind_key). A key bound
// as a blob would sort after every other and never be found, so the table
// refuses one.
// The blocks sit in a table of their own ids, found through the index on the
// key. Ordered by the key alone, the tree would copy whole blocks into its
// inner pages, a few to a page: deep, and rewritten with many a block written.
inline constexpr const char* entries_table = R"(
CREATE TABLE entries(k TEXT PRIMARY KEY NOT NULL CHECK(typeof(k) = 'text'), data BLOB NOT NULL);
)";

// The key entries' recent changes, in the order they were made (key_entries.h).
inline constexpr const char* entry_log_table = R"(
CREATE TABLE entry_log(seq INTEGER PRIMARY KEY, k TEXT NOT NULL CHECK(typeof(k) = 'text'), data BLOB NOT NULL);
)";

// The rows of records, stock and tallies that durable commits wrote, one row
// a commit, until a merge takes them to their tables (key_entries.h).
inline constexpr const char* row_log_table =
    "CREATE TABLE IF NOT EXISTS row_log(seq INTEGER PRIMARY KEY, data BLOB NOT NULL)";

// The lines of the change file that a failed write left, sent with the next commit.
inline constexpr const char* change_queue_table =
    "CREATE TABLE IF NOT EXISTS change_queue(seq INTEGER PRIMARY KEY, line BLOB NOT NULL)";

// An empty file at `path` (emptied if it is there) that its owner alone may read
// and write, for SQLite or a stream to fill: archives and their copies hold the
// firm's books. What SQLite makes beside it takes the same rights.
[[nodiscard]] Result create_owner_only_file(const std::string& path);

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
    int32_t version = 0; // the file's, once converted as far as the file alone allows
};

// Opens an archive for this process alone; one of an earlier layout above is
// converted first, whole or not at all.
[[nodiscard]] Result open_archive_file(const std::string& path, int32_t version, ArchiveConnections& out);

// The bytes free in a folder; replaceable, as a full disk is hard to come by in
// a test. Null puts back the file system's own answer.
using FreeSpace = std::function<uintmax_t(const std::string& folder)>;
void set_free_space_probe(FreeSpace probe);

} // namespace velto::db
