#pragma once
// Files of the layout before the key entries' blocks moved into a table of
// their ids, made from files of the current one.

#include "database/archive_file.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <string>

namespace velto::testing {

// The key entries back in the table ordered by their key alone.
inline void to_key_ordered_entries(const std::string& path)
{
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &raw), SQLITE_OK);
    std::string sql =
        "BEGIN; ALTER TABLE entries RENAME TO by_id; CREATE TABLE entries(k TEXT PRIMARY KEY NOT NULL "
        "CHECK(typeof(k) = 'text'), data BLOB NOT NULL) WITHOUT ROWID; "
        "INSERT INTO entries SELECT k, data FROM by_id; DROP TABLE by_id; PRAGMA user_version = " +
        std::to_string(db::key_ordered_entries_version) + "; COMMIT";
    EXPECT_EQ(sqlite3_exec(raw, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(raw);
}

inline bool entries_by_key_alone(const std::string& path)
{
    sqlite3* raw = nullptr;
    sqlite3_stmt* find = nullptr;
    bool found = sqlite3_open(path.c_str(), &raw) == SQLITE_OK &&
                 sqlite3_prepare_v2(
                     raw, "SELECT 1 FROM sqlite_schema WHERE name = 'entries' AND sql LIKE '%WITHOUT ROWID%'",
                     -1, &find, nullptr) == SQLITE_OK &&
                 sqlite3_step(find) == SQLITE_ROW;
    sqlite3_finalize(find);
    sqlite3_close(raw);
    return found;
}

} // namespace velto::testing
