/*
 * Reads and writes a member's bytes as one run laid over fixed-size data blocks, with one block at
 * a time pinned in the stream. The transfer calls turn origin and offset into an absolute
 * position; write_bytes and read_bytes then loop, seek bringing in the block of the next byte and
 * a memcpy moving what fits. Changes gather in block_changed, list_changed and desc_changed until
 * store_member_state hands them on, which both the flush and the write-through path call first.
 * Transfers return the bytes moved and leave their result on the handle.
 */
#include "platform/dates/dates.h"
#include "storage/container/cache.h"
#include "storage/container/lock.h"
#include "storage/member/data_list.h"
#include "storage/member/stream_internal.h"

#include <algorithm>
#include <cstring>

namespace velto {

namespace {

bool stream_ready(const FIMemberHandle& handle)
{
    return handle.is_stream() && handle.stream_open == 255 && (handle.flags & member_area_open);
}

// A zero count may come with a null pointer, since nothing is copied; a positive count may not.
// Readiness is tested first, so a closed stream is reported as such whatever the other arguments
// are.
Result check_transfer(const FIMemberHandle& handle, int32_t count, const void* bytes)
{
    if (!stream_ready(handle))
        return GEN_ERR_NOT_OPEN;
    return count < 0 || (count > 0 && !bytes) ? GEN_ERR_BAD_PARAM : Result{0};
}

int32_t nothing_moved(FIMemberHandle& handle, Result reason)
{
    (void)keep_member_result(handle, reason);
    return 0;
}

// Adds in 64 bits, so a far position and a large offset cannot wrap; the range is left for the
// callers to check. An origin other than the first two counts from the end: length 100 and offset
// -10 give 90.
int64_t target_of(const MemberStream& stream, int origin, int32_t offset)
{
    int64_t from = origin == fa_from_start ? 0 : origin == fa_from_position ? stream.position : stream.length;
    return from + offset;
}

void mark_current_dirty(MemberStream& stream)
{
    if (stream.image && stream.block_changed)
        static_cast<void>(FIMarkBlockDirty(stream.image, 0));
    stream.block_changed = false;
}

// The previous block is let go, the new one held in place.
void make_current(MemberStream& stream, std::byte* image, BlockOffset block, int32_t index)
{
    // Comes first because it works on stream.image: after the switch below, the old block's
    // pending change would be marked on the new block.
    mark_current_dirty(stream);
    if (stream.image)
        static_cast<void>(FIUnpinBlock(stream.image));
    static_cast<void>(FIPinBlock(image));
    stream.image = image;
    stream.block = block;
    stream.index = index;
}

Result append_block(FIMemberHandle& handle, int32_t index)
{
    FIMemberContainer& container = *handle.container;
    std::byte* image = nullptr;
    BlockOffset block = 0;
    TRY(FIGetBlock(container, no_block, &image, &block, block_for_member));
    format_data_block({image, block_size}, block, static_cast<uint32_t>(index), handle.member);
    TRY(FIMarkBlockDirty(image, 0));
    make_current(handle.stream, image, block, index);
    // Set after make_current, which clears the flag on behalf of the block it lets go.
    handle.stream.block_changed = true;
    TRY(FIAppendListPointer(container, handle.desc.data_list, block, 0, true, nullptr));
    handle.stream.list_changed = true;
    return 0;
}

// A data block the list names must be the member's block of that index.
Result load_block(FIMemberHandle& handle, int32_t index)
{
    FIMemberContainer& container = *handle.container;
    BlockOffset block = 0;
    TRY(FIFindDataBlock(container, handle.desc.data_list, index, nullptr, &block));
    std::byte* image = nullptr;
    TRY(FIGetBlock(container, block, &image, nullptr, block_for_member));
    if (block_tag_of({image, block_size}) != block_tag::member_data ||
        read_data_block_header({image, block_size}).index != static_cast<uint32_t>(index))
        return GEN_ERR_DAMAGED;
    make_current(handle.stream, image, block, index);
    return 0;
}

// Declared ahead because filling a gap writes, and writing seeks, which may fill a gap. The
// nesting ends there: the zeros start exactly at the stream's length, so the inner seek finds
// nothing to fill.
int32_t write_bytes(FIMemberHandle& handle, const std::byte* bytes, int32_t count, int64_t position,
                    Result& status);

Result fill_with_zeros(FIMemberHandle& handle, int64_t position)
{
    MemberStream& stream = handle.stream;
    while (stream.length < position) {
        auto chunk = static_cast<int32_t>(std::min<int64_t>(zero_fill_size, position - stream.length));
        Result status = 0;
        if (write_bytes(handle, handle.container->zeros.data(), chunk, stream.length, status) != chunk)
            return failed(status) ? status : GEN_ERR_INCOMPLETE;
    }
    return 0;
}

// Makes the block of a position current and sets offset, left and position to match. With 1000
// bytes to a block, position 2500 gives index 2, offset 500 and 500 left. Position equal to the
// length is accepted; beyond it, extend decides between zero filling and end of file.
Result seek(FIMemberHandle& handle, int64_t position, bool extend)
{
    MemberStream& stream = handle.stream;
    if (position > INT32_MAX)
        return GEN_ERR_OUT_OF_RANGE;
    if (position > stream.length) {
        if (!extend)
            return FA_ERR_EOF;
        TRY(fill_with_zeros(handle, position));
    }
    if (position < 0)
        return GEN_ERR_OUT_OF_RANGE;
    auto index = static_cast<int32_t>(position / stream.per_block);
    auto offset = static_cast<int32_t>(position % stream.per_block);
    // The block already held is used again without a lookup, so small transfers in a row stay
    // cheap.
    if (index != stream.index) {
        auto count = static_cast<int32_t>(handle.desc.data_list.block_count);
        if (index > count)
            return GEN_ERR_BAD_POSITION;
        if (index == count && !extend)
            return FA_ERR_EOF;
        // An index one past the last block may be opened at its first byte, where the data so far
        // ends; a later offset would leave bytes in it that nobody wrote.
        if (index == count && offset != 0)
            return GEN_ERR_BAD_POSITION;
        TRY(index == count ? append_block(handle, index) : load_block(handle, index));
    }
    stream.offset = offset;
    stream.left = stream.per_block - offset;
    stream.position = static_cast<int32_t>(position);
    return 0;
}

int32_t write_bytes(FIMemberHandle& handle, const std::byte* bytes, int32_t count, int64_t position,
                    Result& status)
{
    MemberStream& stream = handle.stream;
    int32_t written = 0;
    while (written < count) {
        if (status = seek(handle, position + written, true); failed(status))
            break;
        int32_t chunk = std::min(count - written, stream.left);
        std::memcpy(data_block_bytes_of(stream.image) + stream.offset, bytes + written, size_t(chunk));
        written += chunk;
        stream.offset += chunk;
        stream.left -= chunk;
        stream.position += chunk;
        // The block's used count moves with the length alone. Overwriting bytes inside the member
        // leaves both as they are.
        if (stream.position > stream.length) {
            stream.length = stream.position;
            set_data_block_used({stream.image, block_size}, static_cast<uint16_t>(stream.offset));
        }
        stream.block_changed = true;
    }
    if (written == count) {
        DTGetNow(&handle.desc.modified);
        stream.desc_changed = true;
    }
    return written;
}

int32_t read_bytes(FIMemberHandle& handle, std::byte* buffer, int32_t count, int64_t position, Result& status)
{
    MemberStream& stream = handle.stream;
    int32_t done = 0;
    while (done < count) {
        if (status = seek(handle, position + done, false); failed(status))
            break;
        // The third limit keeps the unused tail of the last block from reaching the caller.
        int32_t chunk = std::min({count - done, stream.left, stream.length - stream.position});
        std::memcpy(buffer + done, data_block_bytes_of(stream.image) + stream.offset, size_t(chunk));
        done += chunk;
        stream.offset += chunk;
        stream.left -= chunk;
        stream.position += chunk;
        // End of file is reported when bytes are still owed. At position 90 of 100, a read of 20
        // returns 10 with FA_ERR_EOF, while a read of 10 returns 10 with success.
        if (done < count && stream.position == stream.length) {
            status = FA_ERR_EOF;
            break;
        }
    }
    return done;
}

// Write-through containers have each write on disk before it returns.
Result write_through(FIMemberHandle& handle)
{
    TRY(store_member_state(handle));
    return FIWriteBackGeneration(handle.container, FICurrentGeneration());
}

} // namespace

Result store_member_state(FIMemberHandle& handle)
{
    MemberStream& stream = handle.stream;
    mark_current_dirty(stream);
    if (!stream.list_changed && !stream.desc_changed)
        return 0;
    handle.desc.length = static_cast<uint32_t>(stream.length);
    TRY(FISetAreaData(*handle.container, &handle.area, 0, encode_member_desc(handle.desc)));
    // Cleared after the area has taken the description, so that a store that fails is tried again
    // at the next call.
    stream.list_changed = false;
    stream.desc_changed = false;
    return 0;
}

Result FIFlushMember(FIMemberHandle& handle)
{
    PackageLock lock;
    if (!(handle.flags & member_area_open))
        return keep_member_result(handle, GEN_ERR_NOT_OPEN);
    if (Result result = store_member_state(handle); failed(result))
        return keep_member_result(handle, result);
    return keep_member_result(handle, FIFlushArea(*handle.container, &handle.area, flush_to_disk));
}

int32_t FIWriteMember(FIMemberHandle& handle, const void* bytes, int32_t count, int origin, int32_t offset)
{
    PackageLock lock;
    if (Result refused = check_transfer(handle, count, bytes); failed(refused))
        return nothing_moved(handle, refused);
    bool through = handle.container->write_mode == WriteMode::write_through;
    // The generation moves on before the first block is touched; write_through later writes back
    // the one that is current then.
    if (through)
        FINextGeneration();
    int64_t position = target_of(handle.stream, origin, offset);
    // A write of nothing ends before any seek, so even with a target past the end it does not
    // lengthen the member.
    if (count == 0)
        return nothing_moved(handle, 0);
    Result status = 0;
    int32_t written = write_bytes(handle, static_cast<const std::byte*>(bytes), count, position, status);
    if (through && succeeded(status))
        status = write_through(handle);
    (void)keep_member_result(handle, status);
    return written;
}

int32_t FIReadMember(FIMemberHandle& handle, void* buffer, int32_t count, int origin, int32_t offset)
{
    PackageLock lock;
    if (Result refused = check_transfer(handle, count, buffer); failed(refused))
        return nothing_moved(handle, refused);
    Result status = 0;
    int32_t done = read_bytes(handle, static_cast<std::byte*>(buffer), count,
                              target_of(handle.stream, origin, offset), status);
    (void)keep_member_result(handle, status);
    return done;
}

int32_t FIGetMemberPosition(const FIMemberHandle& handle)
{
    return handle.stream.position;
}

// Gives the live length, which can run ahead of handle.desc.length until store_member_state copies
// it there.
int32_t FIGetMemberLength(const FIMemberHandle& handle)
{
    return handle.stream.length;
}

Result FISetMemberPosition(FIMemberHandle& handle, int origin, int32_t offset)
{
    PackageLock lock;
    if (!stream_ready(handle))
        return keep_member_result(handle, GEN_ERR_NOT_OPEN);
    int64_t target = target_of(handle.stream, origin, offset);
    if (target < 0)
        return keep_member_result(handle, GEN_ERR_BAD_PARAM);
    if (target > handle.stream.length)
        return keep_member_result(handle, FA_ERR_EOF);
    // The position alone changes; block, offset and left may no longer agree with it. The next
    // transfer puts them right, since it seeks before it copies.
    handle.stream.position = static_cast<int32_t>(target);
    return keep_member_result(handle, 0);
}

} // namespace velto
