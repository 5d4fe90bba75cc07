#pragma once
// Files of earlier layouts, made from files of the current one: before blocks
// and records carried their checks, and before the key entries' blocks moved
// into a table of their ids.

#include "database/archive_file.h"
#include "raw_sql.h"

#include <algorithm>
#include <string>

namespace velto::testing {

// Key blocks and the rows of records, stock and notes without their checks.
inline void to_unchecked(const std::string& path)
{
    std::string tables = run_raw(path, "SELECT group_concat(name, ' ') FROM sqlite_schema "
                                       "WHERE type = 'table' AND (name LIKE 'records_%' OR name IN "
                                       "('entries', 'stock', 'notes'))");
    std::string sql = "BEGIN;";
    for (size_t at = 0; at < tables.size();) {
        size_t end = std::min(tables.find(' ', at), tables.size());
        sql += "UPDATE " + tables.substr(at, end - at) + " SET data = substr(data, 1, length(data) - 8);";
        at = end + 1;
    }
    run_raw(path, sql + "PRAGMA user_version = " + std::to_string(db::unchecked_version) + "; COMMIT");
}

// The key entries back in the table ordered by their key alone.
inline void to_key_ordered_entries(const std::string& path)
{
    to_unchecked(path);
    run_raw(path,
            "BEGIN; ALTER TABLE entries RENAME TO by_id; CREATE TABLE entries(k TEXT PRIMARY KEY NOT NULL "
            "CHECK(typeof(k) = 'text'), data BLOB NOT NULL) WITHOUT ROWID; "
            "INSERT INTO entries SELECT k, data FROM by_id; DROP TABLE by_id; PRAGMA user_version = " +
                std::to_string(db::key_ordered_entries_version) + "; COMMIT");
}

inline bool entries_by_key_alone(const std::string& path)
{
    return run_raw(
               path,
               "SELECT count(*) FROM sqlite_schema WHERE name = 'entries' AND sql LIKE '%WITHOUT ROWID%'") ==
           "1";
}

} // namespace velto::testing
