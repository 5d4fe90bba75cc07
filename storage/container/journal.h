#pragma once
// The before-image journal of a journaled container: the old contents of
// every block overwritten since the last commit, appended as they are saved.
// Opening a container whose journal holds blocks writes them back, newest
// first, so each block ends with its oldest saved contents: its state at the
// last commit. One journal exists per process, so one journaled container may
// be open at a time.
//
// A saved block is the block as it was, with '%' for the first byte of its tag
// and the low 16 bits of its CRC-32 in the header word at offset 18.

#include "platform/core/error.h"
#include "storage/container/block.h"

namespace velto {

struct FIContainer;

inline constexpr Tag journal_file_type = "pimg";

enum JournalOptions : uint32_t
{
    journal_save_nothing = 1,
    // Closing, opening without the journal and roll-back leave the file.
    journal_keep_file = 2,
    journal_commit_keeps_blocks = 4,
};

// What FISuspendJournal returns: bit 0x8000 journaled, bits 0-1 the write mode.
inline constexpr uint32_t journal_state_journaled = 0x8000;

// The results of FIOpenJournal besides errors.
enum JournalFound : int32_t
{
    journal_created = 0,
    journal_has_blocks = 1,
    journal_empty = 2,
};

[[nodiscard]] Result FIOpenJournal(FIContainer& container, Tag creator, uint32_t& block_count);
Result FICloseJournal();
[[nodiscard]] Result FIDeleteJournal(FIContainer& container);
[[nodiscard]] Result FIResetJournal();
uint32_t FISetJournalOptions(uint32_t options);
[[nodiscard]] Result FISaveBeforeImage(FIContainer& container, BlockOffset block);
[[nodiscard]] Result FICommit(FIContainer& container, uint32_t commit_stamp);
[[nodiscard]] Result FICommitContainer(FIContainer& container, uint32_t commit_stamp);
[[nodiscard]] Result FISetCommitPoint(FIContainer& container);
[[nodiscard]] Result FIRollBack(FIContainer& container);
uint32_t FISuspendJournal(FIContainer& container, bool write_mode_to_0);
void FIRestoreJournal(FIContainer& container, uint32_t state);

// Closes the journal and deletes its file unless asked to keep it.
Result close_and_delete_journal(FIContainer& container);
// Opens the container's journal empty, creating it when missing, so before-images are saved again.
[[nodiscard]] Result attach_journal(FIContainer& container, Tag creator);

// Whether a journal file is open.
bool journal_is_open();
// Blocks saved since the journal was last emptied.
uint32_t journal_saved_count();

} // namespace velto
