#pragma once
// Makes every key list of an archive file unreadable, or readable again, while
// the server keeps it open: its key reads then fail as a damaged store's would.

#include "raw_sql.h"

#include <string>

namespace velto::testing {

inline void hide_key_lists(const std::string& path, bool hidden)
{
    run_raw(path, hidden ? "ALTER TABLE entries RENAME TO entries_away"
                         : "ALTER TABLE entries_away RENAME TO entries");
}

} // namespace velto::testing
