#pragma once
// SQL run straight on an archive file that the server does not hold, as
// another program or a damaged disk would leave it.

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

} // namespace velto::testing
