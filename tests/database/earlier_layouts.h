#pragma once
// Files of the layout before the key entries' blocks moved into a table of
// their ids, made from files of the current one.

#include "database/archive_file.h"
#include "raw_sql.h"

#include <string>

namespace velto::testing {

// The key entries back in the table ordered by their key alone.
inline void to_key_ordered_entries(const std::string& path)
{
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
