/*
 * Keeps the old contents of committed blocks in a journal file so that a container can return to
 * its last commit. Before a block is overwritten its image is appended once, tracked by a bitmap;
 * a commit puts the container on disk and then empties the journal, while a roll-back writes the
 * images home and deletes it. One journal, with one buffer, serves the whole process under the
 * core lock, so opening a journal closes the one before. Functions here call each other with that
 * lock already held.
 */
#include "storage/container/journal.h"

#include "platform/core/report.h"
#include "storage/container/cache.h"
#include "storage/container/container.h"
#include "storage/container/flush_group.h"
#include "storage/container/lock.h"

#include <algorithm>
#include <vector>
#include <zlib.h>

namespace velto {

namespace {

// One bit for each of the first 24000 blocks; later blocks are saved each time.
constexpr uint32_t bitmap_blocks = 24000;
// The first byte of a block tells a saved image in the journal from a live block in the container.
constexpr std::byte saved_tag_mark{'%'};
constexpr std::byte live_tag_mark{'*'};
constexpr size_t check_word_at = 18;

struct Journal
{
    std::unique_ptr<BlockFile> file;
    BlockImage buffer{};
    // One bit per block, 3000 bytes when set up; empty while no journal has been opened or
    // attached.
    std::vector<uint8_t> saved_bits;
    uint32_t options = 0;
    uint32_t saved = 0;
};

Journal journal;

uint16_t block_check(ConstBlockBytes block)
{
    // The low 16 bits of the CRC-32, since the check word has room for two bytes.
    auto crc = crc32(0L, reinterpret_cast<const Bytef*>(block.data()), static_cast<uInt>(block.size()));
    return static_cast<uint16_t>(crc);
}

// True when the block was saved since the last commit; marks it saved otherwise.
bool already_saved(BlockOffset block)
{
    // Offset 10240 is block 10: byte 1 of the bitmap, bit value 4.
    uint32_t n = block / block_size;
    if (n >= bitmap_blocks || journal.saved_bits.empty())
        return false;
    uint8_t bit = static_cast<uint8_t>(1u << (n % 8));
    if (journal.saved_bits[n / 8] & bit)
        return true;
    journal.saved_bits[n / 8] |= bit;
    return false;
}

void clear_saved_bits()
{
    std::fill(journal.saved_bits.begin(), journal.saved_bits.end(), 0);
    journal.saved = 0;
}

// Appends the buffer at the last whole-block boundary: with a length of 5000 it is written at
// 4096.
Result append_saved_block(BlockFile& file)
{
    uint32_t length = 0;
    TRY(file.length(length));
    // A partial block left by an earlier failure is overwritten.
    length -= length % block_size;
    return file.write(length, journal.buffer);
}

Result open_existing(const FilePlace& place, uint32_t length, uint32_t& block_count)
{
    // The journal file stays closed in this case, and the block count stays 0.
    if (length < block_size)
        return journal_empty; // nothing whole to roll back; opened below
    TRY(place.open(journal.file));
    block_count = length / block_size;
    return journal_has_blocks;
}

Result create_journal(const FilePlace& place, Tag creator)
{
    TRY(place.create(creator, journal_file_type));
    TRY(place.open(journal.file));
    return FIResetJournal();
}

// Puts a saved block back where it came from: it must lie inside the committed container.
Result restore_block(FIContainer& container, uint32_t at)
{
    TRY(journal.file->read(at, journal.buffer));
    BlockOffset home = block_self(journal.buffer);
    // The limit comes from the header in memory, which does not change while blocks are being
    // restored, even when block 0 is among them.
    if (!is_block_aligned(home) || home >= container.header.now.allocated_end_at_commit)
        return FI_ERR_BAD_OFFSET;
    if (journal.buffer[0] != saved_tag_mark)
        return FI_ERR_BAD_TAG;
    // Undoes the two changes made when the image was saved: the check word returns to 0 and the
    // first byte to the live mark.
    store_be16(journal.buffer.data() + check_word_at, 0);
    journal.buffer[0] = live_tag_mark;
    return FIWriteRawBytes(container, home, journal.buffer);
}

// Where the saved blocks end. Blocks being appended when the process died may
// read back as zeros; their blocks were never overwritten, so they are left out.
Result saved_end(uint32_t length, uint32_t& end)
{
    // A length of 3500 starts at 3072. If the block at 2048 is all zeros and the one at 1024 is
    // not, the end is 2048; a journal of zeros gives 0 and nothing is restored.
    for (end = length - length % block_size; end > 0; end -= block_size) {
        TRY(journal.file->read(end - block_size, journal.buffer));
        if (std::any_of(journal.buffer.begin(), journal.buffer.end(),
                        [](std::byte b) { return b != std::byte{0}; }))
            return 0;
    }
    return 0;
}

Result flush_journal_now()
{
    return journal.file ? journal.file->flush() : Result{0};
}

} // namespace

bool journal_is_open()
{
    return journal.file != nullptr;
}

uint32_t journal_saved_count()
{
    return journal.saved;
}

Result FIOpenJournal(FIContainer& container, Tag creator, uint32_t& block_count)
{
    CoreLock lock;
    if (!lock)
        return GEN_ERR_NOT_INITIALISED;
    // Closing also sets the options to 0 and drops the bitmap, which is why the bitmap is sized
    // again here.
    static_cast<void>(FICloseJournal());
    journal.saved_bits.assign(bitmap_blocks / 8, 0);
    block_count = 0;
    if (!container.journal_place)
        return GEN_ERR_NULL_POINTER;
    const FilePlace& place = *container.journal_place;
    FilePlace::Found found = FilePlace::Found::nothing;
    uint32_t length = 0;
    Tag ignored;
    TRY(place.find(found, length, ignored));
    if (found == FilePlace::Found::folder)
        return journal_created; // a folder has the name: no journal
    if (found == FilePlace::Found::file && length > 0)
        return open_existing(place, length, block_count);
    if (found == FilePlace::Found::file)
        return journal_empty;
    TRY(create_journal(place, creator));
    return journal_created;
}

Result FICloseJournal()
{
    CoreLock lock;
    if (journal.file) {
        // The flush groups hold bare pointers, so the file must leave them before it is destroyed.
        leave_flush_groups(*journal.file);
        static_cast<void>(journal.file->close());
    }
    journal = Journal{};
    return 0;
}

Result FIDeleteJournal(FIContainer& container)
{
    CoreLock lock;
    if ((journal.options & journal_keep_file) || !container.journal_place)
        return 0;
    return container.journal_place->remove();
}

Result FIResetJournal()
{
    CoreLock lock;
    if (!lock)
        return GEN_ERR_NOT_INITIALISED;
    if (!journal.file)
        return GEN_ERR_NOT_OPEN;
    // The file and the bitmap both stay, so they still agree on which blocks are saved.
    if (journal.options & journal_commit_keeps_blocks)
        return 0;
    TRY(journal.file->set_length(0));
    Result result = journal.file->flush();
    // Cleared even if the flush failed, because the file is already cut to 0 and the old images
    // are gone from it. If the cut itself fails, the bits stay.
    clear_saved_bits();
    return result;
}

uint32_t FISetJournalOptions(uint32_t options)
{
    // Returns the former options so that a caller can put them back.
    return std::exchange(journal.options, options);
}

// Must run before the block is overwritten, as it reads the old contents through the container.
Result FISaveBeforeImage(FIContainer& container, BlockOffset block)
{
    CoreLock lock;
    if (!lock)
        return GEN_ERR_NOT_INITIALISED;
    // Blocks at or past the committed end held nothing at the last commit: with an end of 4096,
    // block 3072 is saved and 4096 is not. The bitmap test comes last because it also marks the
    // block, which must not happen to a block skipped for another reason.
    if (!container.journaled() || !journal.file || (journal.options & journal_save_nothing) ||
        block >= container.header.now.allocated_end_at_commit || already_saved(block))
        return 0;
    TRY(read_whole_block(container, block, journal.buffer));
    // Taken over the untouched image, before the check word and the mark go in.
    uint16_t check = block_check(journal.buffer);
    store_be16(journal.buffer.data() + check_word_at, check);
    journal.buffer[0] = saved_tag_mark;
    TRY(append_saved_block(*journal.file));
    ++journal.saved;
    return FIFlushInGroup(journal_flush_group(), *journal.file);
}

Result FISetCommitPoint(FIContainer& container)
{
    CoreLock lock;
    if (!lock)
        return GEN_ERR_NOT_INITIALISED;
    AllocationState& now = container.header.now;
    // The commit fields are filled in before the state is copied, so that both copies in the
    // header carry them.
    now.allocated_end_at_commit = now.allocated_end;
    TRY(container.file->length(now.file_size_at_commit));
    container.header.committed = now;
    return write_header(container);
}

// Expects the core lock to be held. The order carries the guarantee: changed blocks are written,
// the old header is saved, journal and container reach the disk, and only then is the new header
// written and flushed.
Result FICommit(FIContainer& container, uint32_t commit_stamp)
{
    TRY(FIWriteBackAll(nullptr));
    for (FIArea* area : container.open_areas)
        TRY(store_area(container, *area, flush_to_disk));
    // Set in the current state here; the commit point copies it to the committed one.
    if (commit_stamp != keep_commit_stamp)
        container.header.now.commit_stamp = commit_stamp;
    // Until the journal is emptied a crash must return to the old header too.
    TRY(FISaveBeforeImage(container, header_block));
    // The journal is emptied at once below, so no flush may wait for an open group's end.
    TRY(flush_journal_now());
    TRY(flush_container_file_now(container));
    TRY(FISetCommitPoint(container));
    Result flushed = flush_container_file_now(container);
    // Emptied only once the container is on disk: a crash leaves one state or the other whole.
    if (succeeded(flushed) && journal.file)
        static_cast<void>(FIResetJournal());
    return flushed;
}

Result FICommitContainer(FIContainer& container, uint32_t commit_stamp)
{
    CoreLock lock;
    if (!lock)
        return GEN_ERR_NOT_INITIALISED;
    return FICommit(container, commit_stamp);
}

Result FIRollBack(FIContainer& container)
{
    CoreLock lock;
    if (!lock)
        return GEN_ERR_NOT_INITIALISED;
    if (!journal.file)
        return GEN_ERR_NOT_OPEN;
    uint32_t length = 0;
    TRY(journal.file->length(length));
    uint32_t end = 0;
    TRY(saved_end(length, end));
    // Goes from the last image to the first. A block beyond the bitmap, from offset 24576000 on,
    // may have been saved several times, and its oldest image, the one from the commit, must be
    // written last.
    for (uint32_t at = end; at > 0; at -= block_size)
        TRY(restore_block(container, at - block_size)); // the journal stays as it is, for another try
    // The header may have been put back too.
    TRY(read_header(container));
    FIContainerHeader& header = container.header;
    // Cuts off what was added to the file after the commit.
    TRY(container.file->set_length(header.committed.file_size_at_commit));
    // The journal goes only once the restored blocks are on disk.
    TRY(container.file->flush());
    header.now = header.committed;
    return close_and_delete_journal(container);
}

Result close_and_delete_journal(FIContainer& container)
{
    CoreLock lock;
    // Read before closing, which resets the options to 0.
    uint32_t options = journal.options;
    static_cast<void>(FICloseJournal());
    if ((options & journal_keep_file) || !container.journal_place)
        return 0;
    return container.journal_place->remove();
}

// Starts an empty journal, discarding images in an existing file, so a needed roll-back must come
// first. The container must have a journal place.
Result attach_journal(FIContainer& container, Tag creator)
{
    CoreLock lock;
    static_cast<void>(FICloseJournal());
    journal.saved_bits.assign(bitmap_blocks / 8, 0);
    const FilePlace& place = *container.journal_place;
    FilePlace::Found found = FilePlace::Found::nothing;
    uint32_t length = 0;
    Tag ignored;
    TRY(place.find(found, length, ignored));
    // With no journal file open, saving a block does nothing and succeeds.
    if (found == FilePlace::Found::folder)
        return 0;
    if (found == FilePlace::Found::nothing)
        return create_journal(place, creator);
    TRY(place.open(journal.file));
    return FIResetJournal();
}

uint32_t FISuspendJournal(FIContainer& container, bool write_mode_to_0)
{
    CoreLock lock;
    // Packs the write mode, 0 to 3, into the low two bits beside the journaled bit, for
    // FIRestoreJournal to unpack.
    uint32_t state =
        (container.journaled() ? journal_state_journaled : 0) | static_cast<uint32_t>(container.write_mode);
    // Without this flag blocks are no longer saved, though the journal file stays open.
    container.flags &= ~container_journaled;
    if (write_mode_to_0)
        container.write_mode = WriteMode::journaled;
    return state;
}

void FIRestoreJournal(FIContainer& container, uint32_t state)
{
    CoreLock lock;
    if (state & journal_state_journaled)
        container.flags |= container_journaled;
    else
        container.flags &= ~container_journaled;
    container.write_mode = static_cast<WriteMode>(state & 3);
}

} // namespace velto
