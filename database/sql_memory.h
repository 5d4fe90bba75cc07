#pragma once
// SQLite's own allocations, which the system build sends to malloc one by one:
// each statement's run takes and gives back a cursor and a record buffer.

namespace velto::db::sql {

// Keeps small blocks each thread gave back for its next allocations. To be
// set before SQLite's first use; gives the SQLite code.
int keep_small_blocks();

} // namespace velto::db::sql
