#pragma once
// Makes every key list of an archive file unreadable, or readable again, while
// the server keeps it open: its key reads then fail as a damaged store's would.

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <string>

namespace velto::testing {

inline void hide_key_lists(const std::string& path, bool hidden)
{
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &raw), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(raw,
                           hidden ? "ALTER TABLE entries RENAME TO entries_away"
                                  : "ALTER TABLE entries_away RENAME TO entries",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(raw);
}

} // namespace velto::testing
