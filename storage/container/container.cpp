/*
 * Creates, opens, flushes and closes container files, and hands out and takes back their blocks.
 * Opening joins the cache, reads the header, recovers a journaled container and only then opens
 * the main area and the default tree; closing runs the other way and leaves the cache last but for
 * the file and journal. The header in memory holds the free list's head and the end of the
 * allocated blocks; changes mark it dirty until it is written. Whole blocks are checked against
 * their own offset on the way in and out, while raw bytes pass unchecked.
 */
#include "storage/container/container.h"

#include "platform/core/report.h"
#include "storage/container/cache.h"
#include "storage/container/flush_group.h"
#include "storage/container/journal.h"
#include "storage/container/lock.h"

namespace velto {

namespace {

constexpr Tag report_context = "btm ";
// The file grows this much beyond its size at a time.
constexpr uint32_t growth = 32 * block_size;

// Hands the same result back, so a caller can report and return in one statement; the outcome of
// reporting is dropped.
Result report_file_failure(Result result, std::string_view what)
{
    static_cast<void>(report_error(result, report_context, what, 0));
    return result;
}

void clear_record(FIContainer& container)
{
    // The flush groups are left while the file object still exists, since they are given a
    // reference to it.
    if (container.file)
        leave_flush_groups(*container.file);
    container.file.reset();
    container.journal_place.reset();
    container.creator = Tag();
    container.header = {};
    container.main_area = {};
    container.default_tree = {};
    container.open_areas.clear();
    container.header_dirty = false;
    container.write_mode = WriteMode::write_through;
    container.open_tree_count = 0;
    container.flags = 0;
}

// The header must describe whole blocks beyond the main area, or nothing else can be trusted.
bool header_is_sound(const AllocationState& state)
{
    // The least allocated end is 2048: the header block at 0 and the main area at 1024. The free
    // head is tested for alignment only; its range is tested when take_free_block uses it.
    return state.block_size == block_size && is_block_aligned(state.allocated_end) &&
           state.allocated_end >= 2 * block_size &&
           (state.free_head == no_block || is_block_aligned(state.free_head));
}

// Takes the first block off the free list. With the head at 4096 and that block's link at 7168, it
// returns 4096 and the head becomes 7168. The header is read straight from the file, which is
// current because free_block_with writes there directly. Returns 0 on failure.
BlockOffset take_free_block(FIContainer& container)
{
    AllocationState& now = container.header.now;
    BlockOffset head = now.free_head;
    std::array<std::byte, block_header_size> free_header{};
    // A damaged list ends allocation rather than handing out the header or the main area.
    if (head < 2 * block_size || head >= now.allocated_end || !is_block_aligned(head) ||
        failed(FIReadRawBytes(container, head, free_header)))
        return 0;
    now.free_head = read_block_header(free_header).link;
    // Only marked here: unlike take_new_block, this path leaves writing the header to the caller.
    container.header_dirty = true;
    return head;
}

BlockOffset take_new_block(FIContainer& container)
{
    AllocationState& now = container.header.now;
    // Growth happens once per 32 blocks. For a file of 5000 bytes the end is rounded up to 5120
    // and the reserve set to 37888; block 5120 is handed out and the next 31 calls need no new
    // length.
    if (now.allocated_end >= now.reserved_size) {
        uint32_t length = 0;
        if (failed(container.file->length(length)))
            return 0;
        now.allocated_end = (length + block_size - 1) / block_size * block_size;
        now.reserved_size = now.allocated_end + growth;
        if (failed(container.file->set_length(now.reserved_size)))
            return 0;
    }
    BlockOffset block = now.allocated_end;
    now.allocated_end += block_size;
    container.header_dirty = true;
    // The header is written before the block is handed out, so the file already counts it as
    // allocated; if that fails, the caller gets no block.
    return failed(write_header(container)) ? 0 : block;
}

// A block written directly, not through the cache: its old contents are saved first.
Result write_fresh_block(FIContainer& container, BlockOffset block, ConstBlockBytes image)
{
    TRY(FISaveBeforeImage(container, block));
    return write_whole_block(container, block, image);
}

Result write_empty_block(FIContainer& container, BlockOffset block, Tag tag)
{
    // Left unset because format_block fills all 1024 bytes. It also stores the block's own offset,
    // without which write_whole_block would refuse the image.
    BlockImage image;
    format_block(image, tag, block);
    return write_fresh_block(container, block, image);
}

Result open_file(FIContainer& container, const FilePlace& place)
{
    if (Result result = place.open(container.file); failed(result)) {
        // An empty file pointer is how the other functions tell that the container is not open.
        container.file.reset();
        return report_file_failure(result, "OX");
    }
    return 0;
}

// Without an open file this is a success. The file object is let go even when closing it fails, so
// the record never keeps a half-closed file.
Result close_file(FIContainer& container)
{
    if (!container.file)
        return 0;
    leave_flush_groups(*container.file);
    Result result = container.file->close();
    container.file.reset();
    return failed(result) ? report_file_failure(result, "FX") : Result{0};
}

Result write_initial_blocks(FIContainer& container, Tag magic, bool make_tree_0, uint32_t flags)
{
    // Both blocks go to the file directly, not through the cache.
    TRY(write_empty_block(container, header_block, magic));
    TRY(write_empty_block(container, main_area_block, block_tag::area));
    container.header = new_container_header(magic);
    container.header_dirty = true;
    container.main_area.block = main_area_block;
    container.main_area.container = &container;
    container.main_area.image.header = {block_tag::area, main_area_block};
    if (make_tree_0) {
        TRY(FICreateTree(container, nullptr, 0, static_cast<uint8_t>(flags), key_type_text, 0, 0));
        // The caller drops the cached blocks next, so the tree's blocks must be in the file by
        // then.
        TRY(FIWriteBackAll(&container));
    }
    // Written last, so that it holds what the steps above changed in it, over the start of the
    // block written first.
    return write_header(container);
}

// A journaled container returns to its last commit before anything is read from it.
Result recover(FIContainer& container)
{
    container.write_mode = WriteMode::journaled;
    uint32_t saved_blocks = 0;
    Result found = FIOpenJournal(container, container.creator, saved_blocks);
    // Saved blocks mean that changes were under way, and they are rolled back. With an empty
    // journal the header alone may be ahead of the commit, as allocation writes it at once, so its
    // committed numbers are put back. GEN_ERR_NULL_POINTER is the one failure that lets the open
    // go on.
    if (found == journal_has_blocks) {
        TRY(FIRollBack(container));
    } else if (found == journal_empty) {
        container.header.now = container.header.committed;
        TRY(write_header(container));
    } else if (failed(found) && found != GEN_ERR_NULL_POINTER) {
        // Blocks may be waiting in a journal that cannot be read: the container is not sound.
        return found;
    }
    // Failure to attach a journal does not stop the open.
    if (!journal_is_open() && container.journal_place)
        static_cast<void>(attach_journal(container, container.creator));
    return FISetCommitPoint(container);
}

Result open_areas_and_trees(FIContainer& container)
{
    TRY(FIOpenArea(container, container.main_area, main_area_block));
    if (container.flags & container_no_default_tree)
        return 0;
    return FIOpenTree(container, nullptr, &container.default_tree, 0, 0);
}

// Undoes whatever part of an open was reached. Cached blocks are dropped unwritten before the file
// goes, because their slots point at this container. The last step balances the join made in
// FIOpenContainerFile before open_container ran.
void abandon_open(FIContainer& container)
{
    FIDropContainerBlocks(container);
    static_cast<void>(FICloseJournal());
    if (container.file) {
        leave_flush_groups(*container.file);
        static_cast<void>(container.file->close());
    }
    container.file.reset();
    FILeaveCache();
}

Result open_container(FIContainer& container, const FilePlace& place, uint32_t flags)
{
    FilePlace::Found found = FilePlace::Found::nothing;
    uint32_t length = 0;
    if (Result result = place.find(found, length, container.creator); failed(result))
        return report_file_failure(result, "OX");
    container.journal_place = place.journal_place();
    TRY(open_file(container, place));
    // Must come before recovery, which can copy the committed numbers out of this header.
    TRY(read_header(container));
    container.flags = flags;
    container.write_mode =
        (flags & container_deferred_writes) ? WriteMode::deferred : WriteMode::write_through;
    if (container.journaled()) {
        TRY(recover(container));
    } else if (container.journal_place && !(FISetJournalOptions(0) & journal_keep_file)) {
        // A journal left beside a container that is not journaled is removed, unless the options
        // say to keep it; a failed removal is ignored.
        static_cast<void>(container.journal_place->remove());
    }
    // Tested after recovery, because that can replace the current numbers.
    if (!header_is_sound(container.header.now))
        return GEN_ERR_DAMAGED;
    return open_areas_and_trees(container);
}

} // namespace

Result read_whole_block(FIContainer& container, BlockOffset offset, BlockBytes block)
{
    count_block_read();
    TRY(container.file->read(offset, block));
    // Catches a block stored in the wrong place and one never written: zeros read at 5120 claim
    // offset 0 and are refused. The buffer has been filled by then, so the caller must not use it
    // after an error.
    return block_self(block) == offset ? Result{0} : FI_ERR_BAD_SELF;
}

Result write_whole_block(FIContainer& container, BlockOffset offset, ConstBlockBytes block)
{
    // Tested before counting and writing, so a wrong image leaves the file as it was.
    if (block_self(block) != offset)
        return FI_ERR_BAD_SELF;
    count_block_write();
    return container.file->write(offset, block);
}

// On a failed read the header in memory stays as it was.
Result read_header(FIContainer& container)
{
    HeaderBytes bytes{};
    TRY(FIReadRawBytes(container, 0, bytes));
    container.header = decode_container_header(bytes);
    return 0;
}

Result write_header(FIContainer& container)
{
    HeaderBytes bytes = encode_container_header(container.header);
    Result result = FIWriteRawBytes(container, 0, bytes);
    // A failed write leaves the flag set, so a later call tries again.
    if (succeeded(result))
        container.header_dirty = false;
    return result;
}

Result write_header_if_dirty(FIContainer& container)
{
    return container.header_dirty ? write_header(container) : Result{0};
}

namespace {

Result reported_flush(Result result)
{
    return failed(result) ? report_file_failure(result, "HX") : result;
}

} // namespace

Result flush_container_file(FIContainer& container)
{
    return reported_flush(FIFlushInGroup(main_flush_group(), *container.file));
}

Result flush_container_file_now(FIContainer& container)
{
    return reported_flush(container.file->flush());
}

// Freed blocks are used before the file grows. Returns 0 on failure; a damaged free list also
// gives 0 and does not fall back to growing.
BlockOffset allocate_block(FIContainer& container)
{
    if (container.header.now.free_head != no_block)
        return take_free_block(container);
    return take_new_block(container);
}

// Puts a block at the front of the free list. With the head at 7168, freeing 4096 stores 7168 as
// its link and makes 4096 the head. Only the first 12 bytes of the image are set here; the rest is
// written as the caller passed it. Offsets below 2048 are refused, which protects the header and
// the main area.
Result free_block_with(FIContainer& container, BlockOffset block, BlockBytes image)
{
    if (block < 2 * block_size || block >= container.header.now.allocated_end || !is_block_aligned(block))
        return FI_ERR_BAD_OFFSET;
    std::byte* at = image.data();
    store_be32(at, block_tag::free.value);
    store_be32(at + 4, block);
    store_be32(at + 8, container.header.now.free_head);
    TRY(write_fresh_block(container, block, image));
    // Moved only after the block is in the file, so a failed write leaves the list unchanged.
    container.header.now.free_head = block;
    container.header_dirty = true;
    // A dirty image left in the cache would later be written over the link just stored.
    FIDropBlock(container, block);
    return write_header(container);
}

// The container is not left open: the file is closed again and must be opened with
// FIOpenContainerFile. An error from writing the first blocks is returned in preference to one
// from closing.
Result FICreateContainerFile(FIContainer& container, const FilePlace& place, Tag creator, Tag type,
                             bool make_tree_0, uint32_t flags)
{
    CoreLock lock;
    if (!lock)
        return GEN_ERR_NOT_INITIALISED;
    clear_record(container);
    Tag magic = (flags & container_member_magic) ? block_tag::member_container : block_tag::container;
    if (Result result = place.create(creator, type); failed(result))
        return report_file_failure(result, "OX");
    TRY(open_file(container, place));
    if (Result result = FIJoinCache(block_size); failed(result)) {
        static_cast<void>(close_file(container));
        return result;
    }
    Result result = write_initial_blocks(container, magic, make_tree_0, flags);
    FIDropContainerBlocks(container);
    FILeaveCache();
    Result closed = close_file(container);
    return failed(result) ? result : closed;
}

Result FIOpenContainerFile(FIContainer& container, const FilePlace& place, uint32_t flags)
{
    CoreLock lock;
    if (!lock)
        return GEN_ERR_NOT_INITIALISED;
    clear_record(container);
    FIClearIOCounts();
    // The cache must exist before open_container, which opens areas and trees; a failure here
    // returns without abandon_open, as there is no use to give back.
    TRY(FIJoinCache(block_size));
    Result result = open_container(container, place, flags);
    if (failed(result))
        abandon_open(container);
    return result;
}

Result FIFlushContainerFile(FIContainer& container)
{
    CoreLock lock;
    if (!lock)
        return GEN_ERR_NOT_INITIALISED;
    for (FIArea* area : container.open_areas)
        TRY(FIFlushArea(container, area, flush_to_disk));
    TRY(write_header_if_dirty(container));
    // Null writes the dirty blocks of every container, though only this one's file is flushed
    // below.
    TRY(FIWriteBackAll(nullptr));
    return flush_container_file(container);
}

// Gives 1 for unsaved changes in an open area, an open tree or a cached block, and 0 for none, so
// a caller must tell 1 apart from an error.
Result FIContainerIsDirty(FIContainer& container)
{
    CoreLock lock;
    if (!lock)
        return GEN_ERR_NOT_INITIALISED;
    for (const FIArea* area : container.open_areas) {
        if (area->changed)
            return 1;
        for (const FITreeHandle* tree : area->open_trees)
            if (tree->changed)
                return 1;
    }
    return cache_has_dirty_blocks(container) ? 1 : 0;
}

Result FIGetCommitStamp(FIContainer& container, uint32_t& stamp)
{
    CoreLock lock;
    stamp = container.header.now.commit_stamp;
    return 0;
}

Result FICloseContainerFile(FIContainer& container, uint32_t commit_stamp)
{
    CoreLock lock;
    if (!lock)
        return GEN_ERR_NOT_INITIALISED;
    if (!container.file)
        return GEN_ERR_NOT_OPEN;
    // The commit runs while the areas are still open. An error here or in closing an area returns
    // early, with the file open and the cache still joined.
    if (container.journaled())
        TRY(FICommit(container, commit_stamp));
    // Takes the front each time, so FICloseArea must remove the area from the list for the loop to
    // end.
    while (!container.open_areas.empty())
        TRY(FICloseArea(container, container.open_areas.front()));
    if (!container.journaled()) {
        TRY(write_header_if_dirty(container));
        TRY(FIWriteBackAll(nullptr));
    }
    FIDropContainerBlocks(container);
    FILeaveCache();
    bool journaled = container.journaled();
    Result closed = close_file(container);
    if (journaled)
        static_cast<void>(close_and_delete_journal(container));
    return closed;
}

FITreeHandle* FIGetDefaultTreeHandle(FIContainer& container)
{
    return &container.default_tree;
}

// Returns 0 on failure. Without write_empty the block may not carry its own offset yet, and
// reading it fails with FI_ERR_BAD_SELF until it is written.
BlockOffset FIAllocBlock(FIContainer& container, bool write_empty, bool write_header_now)
{
    CoreLock lock;
    if (!lock)
        return 0;
    BlockOffset block = allocate_block(container);
    if (block == 0)
        return 0;
    if (write_empty && failed(write_empty_block(container, block, block_tag::empty)))
        return 0;
    // Matters for a block from the free list; one from the end of the file has had its header
    // written already.
    if (write_header_now && failed(write_header_if_dirty(container)))
        return 0;
    return block;
}

Result FIFreeBlock(FIContainer& container, BlockOffset block, bool write_header_again)
{
    CoreLock lock;
    if (!lock)
        return GEN_ERR_NOT_INITIALISED;
    // Zeros, so the freed block's old contents are overwritten in the file.
    BlockImage scratch{};
    TRY(free_block_with(container, block, scratch));
    return write_header_again ? write_header_if_dirty(container) : Result{0};
}

// Goes past the cache, the own-offset check, the journal and the counters, so callers see to these
// themselves.
Result FIWriteRawBytes(FIContainer& container, uint32_t offset, ConstBlockBytes bytes)
{
    return container.file ? container.file->write(offset, bytes) : GEN_ERR_NOT_OPEN;
}

Result FIReadRawBytes(FIContainer& container, uint32_t offset, BlockBytes bytes)
{
    return container.file ? container.file->read(offset, bytes) : GEN_ERR_NOT_OPEN;
}

Result FIReadContainerBlock(FIContainer& container, BlockBytes buffer, BlockOffset offset)
{
    PackageLock lock;
    if (!lock)
        return GEN_ERR_NOT_INITIALISED;
    if (buffer.size() < block_size)
        return GEN_ERR_BAD_PARAM;
    // Reads the file and not the cache, so changes still waiting in a dirty slot do not show. A
    // longer buffer is filled only in its first 1024 bytes.
    return read_whole_block(container, offset, buffer.first(block_size));
}

} // namespace velto
