#pragma once
// SQL run straight on an archive file that the server does not hold, as
// another program or a damaged disk would leave it.

#include "database/key_entries.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <string>

namespace velto::testing {

// Runs the statements and gives the first column of the first row any of them answers.
inline std::string run_raw(const std::string& path, const std::string& sql)
{
    sqlite3* raw = nullptr;
    std::string answer;
    EXPECT_EQ(sqlite3_open(path.c_str(), &raw), SQLITE_OK);
    auto first = [](void* out, int, char** values, char**) {
        if (static_cast<std::string*>(out)->empty() && values[0])
            *static_cast<std::string*>(out) = values[0];
        return 0;
    };
    EXPECT_EQ(sqlite3_exec(raw, sql.c_str(), first, &answer, nullptr), SQLITE_OK) << sql;
    sqlite3_close(raw);
    return answer;
}

// The log of the key entries merged into their blocks, and the rows' log into
// their tables, which a closing leaves as they are: for a test that changes the
// blocks, the rows or a layout without the logs.
inline void merge_entry_log(const std::string& path)
{
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &raw), SQLITE_OK);
    {
        db::KeyEntries entries(raw, true);
        ASSERT_EQ(sqlite3_exec(raw, "BEGIN", nullptr, nullptr, nullptr), SQLITE_OK);
        ASSERT_EQ(entries.merge(), 0);
        ASSERT_EQ(entries.merge_rows(), 0) << sqlite3_errmsg(raw);
        ASSERT_EQ(sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    }
    sqlite3_close(raw);
    ASSERT_EQ(run_raw(path, "SELECT count(*) FROM entry_log"), "0");
}

} // namespace velto::testing
