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
constexpr std::byte saved_tag_mark{'%'};
constexpr std::byte live_tag_mark{'*'};
constexpr size_t check_word_at = 18;

struct Journal
{
    std::unique_ptr<BlockFile> file;
    BlockImage buffer{};
    std::vector<uint8_t> saved_bits;
    uint32_t options = 0;
    uint32_t saved = 0;
};

Journal journal;

uint16_t block_check(ConstBlockBytes block)
{
    auto crc = crc32(0L, reinterpret_cast<const Bytef*>(block.data()), static_cast<uInt>(block.size()));
    return static_cast<uint16_t>(crc);
}

// True when the block was saved since the last commit; marks it saved otherwise.
bool already_saved(BlockOffset block)
{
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

Result append_saved_block(BlockFile& file)
{
    uint32_t length = 0;
    if (Result result = file.length(length); failed(result))
        return result;
    // A partial block left by an earlier failure is overwritten.
    length -= length % block_size;
    return file.write(length, journal.buffer);
}

Result open_existing(const FilePlace& place, uint32_t length, uint32_t& block_count)
{
    if (length < block_size)
        return journal_empty; // nothing whole to roll back; opened below
    if (Result result = place.open(journal.file); failed(result))
        return result;
    block_count = length / block_size;
    return journal_has_blocks;
}

Result create_journal(const FilePlace& place, Tag creator)
{
    if (Result result = place.create(creator, journal_file_type); failed(result))
        return result;
    if (Result result = place.open(journal.file); failed(result))
        return result;
    return FIResetJournal();
}

// Puts a saved block back where it came from: it must lie inside the committed container.
Result restore_block(FIContainer& container, uint32_t at)
{
    if (Result result = journal.file->read(at, journal.buffer); failed(result))
        return result;
    BlockOffset home = block_self(journal.buffer);
    if (!is_block_aligned(home) || home >= container.header.now.allocated_end_at_commit)
        return FI_ERR_BAD_OFFSET;
    if (journal.buffer[0] != saved_tag_mark)
        return FI_ERR_BAD_TAG;
    store_be16(journal.buffer.data() + check_word_at, 0);
    journal.buffer[0] = live_tag_mark;
    return FIWriteRawBytes(container, home, journal.buffer);
}

// Where the saved blocks end. Blocks being appended when the process died may
// read back as zeros; their blocks were never overwritten, so they are left out.
Result saved_end(uint32_t length, uint32_t& end)
{
    for (end = length - length % block_size; end > 0; end -= block_size) {
        if (Result result = journal.file->read(end - block_size, journal.buffer); failed(result))
            return result;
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
    static_cast<void>(FICloseJournal());
    journal.saved_bits.assign(bitmap_blocks / 8, 0);
    block_count = 0;
    if (!container.journal_place)
        return GEN_ERR_NULL_POINTER;
    const FilePlace& place = *container.journal_place;
    FilePlace::Found found = FilePlace::Found::nothing;
    uint32_t length = 0;
    Tag ignored;
    if (Result result = place.find(found, length, ignored); failed(result))
        return result;
    if (found == FilePlace::Found::folder)
        return journal_created; // a folder has the name: no journal
    if (found == FilePlace::Found::file && length > 0)
        return open_existing(place, length, block_count);
    if (found == FilePlace::Found::file)
        return journal_empty;
    if (Result result = create_journal(place, creator); failed(result))
        return result;
    return journal_created;
}

Result FICloseJournal()
{
    CoreLock lock;
    if (journal.file) {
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
    if (journal.options & journal_commit_keeps_blocks)
        return 0;
    if (Result result = journal.file->set_length(0); failed(result))
        return result;
    Result result = journal.file->flush();
    clear_saved_bits();
    return result;
}

uint32_t FISetJournalOptions(uint32_t options)
{
    return std::exchange(journal.options, options);
}

Result FISaveBeforeImage(FIContainer& container, BlockOffset block)
{
    CoreLock lock;
    if (!lock)
        return GEN_ERR_NOT_INITIALISED;
    if (!container.journaled() || !journal.file || (journal.options & journal_save_nothing) ||
        block >= container.header.now.allocated_end_at_commit || already_saved(block))
        return 0;
    if (Result result = read_whole_block(container, block, journal.buffer); failed(result))
        return result;
    uint16_t check = block_check(journal.buffer);
    store_be16(journal.buffer.data() + check_word_at, check);
    journal.buffer[0] = saved_tag_mark;
    if (Result result = append_saved_block(*journal.file); failed(result))
        return result;
    ++journal.saved;
    return FIFlushInGroup(journal_flush_group(), *journal.file);
}

Result FISetCommitPoint(FIContainer& container)
{
    CoreLock lock;
    if (!lock)
        return GEN_ERR_NOT_INITIALISED;
    AllocationState& now = container.header.now;
    now.allocated_end_at_commit = now.allocated_end;
    if (Result result = container.file->length(now.file_size_at_commit); failed(result))
        return result;
    container.header.committed = now;
    return write_header(container);
}

Result FICommit(FIContainer& container, uint32_t commit_stamp)
{
    if (Result result = FIWriteBackAll(nullptr); failed(result))
        return result;
    for (FIArea* area : container.open_areas)
        if (Result result = store_area(container, *area, flush_to_disk); failed(result))
            return result;
    if (commit_stamp != keep_commit_stamp)
        container.header.now.commit_stamp = commit_stamp;
    // Until the journal is emptied a crash must return to the old header too.
    if (Result result = FISaveBeforeImage(container, header_block); failed(result))
        return result;
    // The journal is emptied at once below, so no flush may wait for an open group's end.
    if (Result result = flush_journal_now(); failed(result))
        return result;
    if (Result result = flush_container_file_now(container); failed(result))
        return result;
    if (Result result = FISetCommitPoint(container); failed(result))
        return result;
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
    if (Result result = journal.file->length(length); failed(result))
        return result;
    uint32_t end = 0;
    if (Result result = saved_end(length, end); failed(result))
        return result;
    for (uint32_t at = end; at > 0; at -= block_size)
        if (Result result = restore_block(container, at - block_size); failed(result))
            return result; // the journal stays as it is, for another try
    // The header may have been put back too.
    if (Result result = read_header(container); failed(result))
        return result;
    FIContainerHeader& header = container.header;
    if (Result result = container.file->set_length(header.committed.file_size_at_commit); failed(result))
        return result;
    // The journal goes only once the restored blocks are on disk.
    if (Result result = container.file->flush(); failed(result))
        return result;
    header.now = header.committed;
    return close_and_delete_journal(container);
}

Result close_and_delete_journal(FIContainer& container)
{
    CoreLock lock;
    uint32_t options = journal.options;
    static_cast<void>(FICloseJournal());
    if ((options & journal_keep_file) || !container.journal_place)
        return 0;
    return container.journal_place->remove();
}

Result attach_journal(FIContainer& container, Tag creator)
{
    CoreLock lock;
    static_cast<void>(FICloseJournal());
    journal.saved_bits.assign(bitmap_blocks / 8, 0);
    const FilePlace& place = *container.journal_place;
    FilePlace::Found found = FilePlace::Found::nothing;
    uint32_t length = 0;
    Tag ignored;
    if (Result result = place.find(found, length, ignored); failed(result))
        return result;
    if (found == FilePlace::Found::folder)
        return 0;
    if (found == FilePlace::Found::nothing)
        return create_journal(place, creator);
    if (Result result = place.open(journal.file); failed(result))
        return result;
    return FIResetJournal();
}

uint32_t FISuspendJournal(FIContainer& container, bool write_mode_to_0)
{
    CoreLock lock;
    uint32_t state =
        (container.journaled() ? journal_state_journaled : 0) | static_cast<uint32_t>(container.write_mode);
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
