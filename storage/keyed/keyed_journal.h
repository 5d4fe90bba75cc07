#pragma once
// The journal of keyed-file changes: every record written or deleted in a
// journaled keyed file becomes an entry of source 'FILS' in a log file, and
// replaying those entries applies the changes again to the keyed files open
// with the same owner words. Units group entries between a begin mark and a
// closing mark that carry the same id.

#include "platform/files/log_file.h"
#include "storage/keyed/keyed_file.h"

namespace velto {

inline constexpr Tag journal_source{"FILS"};
// A file whose first owner word is this is never journaled nor replayed.
inline constexpr uint32_t unjournaled_owner = Tag("GLGL").value;
inline constexpr size_t change_prefix_size = 16;

[[nodiscard]] Result FIBeginJournalUnit();
uint32_t FISetJournalUnit(uint32_t id);
uint32_t FIGetJournalUnit();
// Kind 1 or 2.
[[nodiscard]] Result FIMarkJournalUnit(int kind, uint32_t value);
// Commits a location's changed container between journal marks; 0 when there is nothing to commit.
[[nodiscard]] Result FICommitLocationJournaled(FILocation* location);

// Applies every record entry after the cursor (or from the start); the code that ended the walk.
[[nodiscard]] Result FIReplayJournal(LogCursor* cursor);
[[nodiscard]] Result FIReplayEntry(LogCursor* cursor);
int32_t FIEnterReplay();
int32_t FILeaveReplay();
int32_t FIResetReplay();
int32_t FIGetReplayDepth();

// Lets the locations journal their opening and closing.
void journal_locations(bool on);

} // namespace velto
