/*
 * Opens and closes handles on the members of a container, either as a stream over the member's
 * data or for its trees alone. The open functions go through open_into, which looks up the name,
 * opens the member's area, sets up the stream if one was asked for and links the handle in the
 * container's list. close_area undoes as much of that as the handle's flags record. The count of
 * open streams is shared by all threads, and the functions that lead to a change of it take
 * PackageLock first.
 */
#include "storage/member/member_handle.h"

#include "storage/container/cache.h"
#include "storage/container/lock.h"
#include "storage/member/members.h"
#include "storage/member/stream_internal.h"

#include <algorithm>
#include <memory>

namespace velto {

namespace {

thread_local Result last_member_error = 0;
// Open streams, each of which has brought the cache one private slot.
int32_t open_streams = 0;

Result keep(FIMemberHandle& handle, Result result)
{
    handle.last_error = result;
    last_member_error = result;
    if (handle.container)
        handle.container->last_error = result;
    return result;
}

// The cache holds one private slot per open stream, reused once a stream closes.
Result add_stream_slot()
{
    const FICacheControl* control = FIGetCacheControl();
    if (!control)
        return GEN_ERR_NOT_OPEN;
    // With two private slots and one open stream the second slot is free and is reused; with two
    // streams open a third slot is added. The count goes up only afterwards, so a failure leaves
    // it as it was.
    if (control->private_slots <= open_streams) {
        auto slot = std::unique_ptr<FICacheSlot>(new (std::nothrow) FICacheSlot);
        if (!slot)
            return GEN_ERR_NO_MEMORY;
        FIAddCacheSlot(std::move(slot));
    }
    ++open_streams;
    return 0;
}

Result set_up_stream(FIMemberHandle& handle)
{
    FIDataList& list = handle.desc.data_list;
    if (list.root == 0)
        return GEN_ERR_NULL_POINTER; // an index member has no data
    // The product is taken in 64 bits so that a large block count cannot wrap. The second limit is
    // there because stream positions and lengths are int32_t.
    if (uint64_t{handle.desc.length} > uint64_t{list.block_count} * data_block_bytes ||
        handle.desc.length > uint32_t{INT32_MAX})
        return GEN_ERR_DAMAGED;
    // The last step that can fail: release_stream takes the stream off the count only when
    // stream_open is 255, which is set just below.
    TRY(add_stream_slot());
    handle.stream = MemberStream{};
    handle.stream.length = static_cast<int32_t>(handle.desc.length);
    handle.stream_open = 255;
    return 0;
}

Result open_member(FIMemberContainer& container, FIMemberHandle& handle, std::string_view name, int flags)
{
    uint16_t kept = handle.flags & (member_allocated | member_stream);
    handle.container = &container;
    // The caller's flags are cut to their ten low bits, so they cannot set the state bits that
    // close_area goes by. Kind 0xC000 with flags 0x0403 gives 0xC003, without member_area_open.
    handle.flags = static_cast<uint16_t>(kept | (flags & member_open_flags));
    TRY(find_member(container, name, handle.member));
    handle.flags |= member_name_found;
    if (!is_block_aligned(handle.member) || handle.member < 2 * block_size)
        return GEN_ERR_DAMAGED;
    TRY(FIOpenArea(container, handle.area, handle.member));
    handle.flags |= member_area_open;
    handle.desc = decode_member_desc(handle.area.image.data.data());
    if (handle.is_stream())
        TRY(set_up_stream(handle));
    container.members.push_back(&handle);
    return 0;
}

// May run twice on one handle: image and stream_open are cleared, so the block is not unpinned and
// the stream not counted out a second time.
void release_stream(FIMemberHandle& handle)
{
    if (handle.stream.image)
        static_cast<void>(FIUnpinBlock(handle.stream.image));
    handle.stream.image = nullptr;
    handle.stream.index = -1;
    if (handle.stream_open == 255)
        --open_streams;
    handle.stream_open = 0;
}

Result close_area(FIMemberHandle& handle)
{
    if ((handle.flags & (member_name_found | member_area_open)) != (member_name_found | member_area_open))
        return 0;
    // The flush has to come while the data block is still pinned and the area open. If it fails
    // the closing goes on, but its error is the one returned. A stream whose set-up failed has
    // stream_open 0 and is not flushed.
    Result flushed = handle.is_stream() && handle.stream_open == 255 ? FIFlushMember(handle) : Result{0};
    release_stream(handle);
    Result closed = FICloseArea(*handle.container, &handle.area);
    handle.flags &= static_cast<uint16_t>(~member_area_open);
    return failed(flushed) ? flushed : closed;
}

// The handle must not be open already: its flags, descriptor and stream are reset without closing
// anything.
Result open_into(FIMemberContainer& container, FIMemberHandle& handle, std::string_view name, int flags,
                 uint16_t kind)
{
    PackageLock lock;
    if (!lock)
        return GEN_ERR_NOT_INITIALISED;
    handle.flags = kind;
    handle.stream_open = 0;
    handle.desc = FIMemberDesc{};
    handle.stream = MemberStream{};
    Result opened = open_member(container, handle, name, flags);
    if (failed(opened))
        static_cast<void>(close_area(handle)); // nothing of a failed open stays linked
    return keep(handle, opened);
}

} // namespace

FIMemberHandle::~FIMemberHandle()
{
    if (flags & member_area_open) {
        // Without member_allocated, FICloseMember does not delete the object that is already being
        // destroyed.
        flags &= static_cast<uint16_t>(~member_allocated);
        static_cast<void>(FICloseMember(this));
    }
}

FIMemberHandle* FIOpenMemberStream(FIMemberContainer& container, std::string_view name, int flags)
{
    auto* handle = new FIMemberHandle;
    Result opened = open_into(container, *handle, name, flags, member_allocated | member_stream);
    if (succeeded(opened))
        return handle;
    static_cast<void>(FICloseMember(handle));
    // Closing the handle has just set the thread's last error to its own result, so the reason for
    // the failed open is put back.
    last_member_error = opened;
    return nullptr;
}

Result FIOpenMemberStreamInto(FIMemberContainer& container, FIMemberHandle& handle, std::string_view name,
                              int flags)
{
    return open_into(container, handle, name, flags, member_stream);
}

FIMemberHandle* FIOpenMember(FIMemberContainer& container, std::string_view name, int flags)
{
    auto* handle = new FIMemberHandle;
    static_cast<void>(open_into(container, *handle, name, flags, member_allocated));
    return handle;
}

Result FIOpenMemberInto(FIMemberContainer& container, FIMemberHandle& handle, std::string_view name,
                        int flags)
{
    return open_into(container, handle, name, flags, 0);
}

Result FICloseMember(FIMemberHandle* handle)
{
    PackageLock lock;
    if (!handle || handle->tag != member_stream_tag)
        return GEN_ERR_BAD_PARAM;
    Result result = close_area(*handle);
    if (handle->container) {
        auto& members = handle->container->members;
        members.erase(std::remove(members.begin(), members.end(), handle), members.end());
    }
    if (handle->flags & member_allocated) {
        // close_area has cleared member_area_open, so the destructor does not close the handle
        // again.
        delete handle;
        last_member_error = result;
    } else {
        (void)keep(*handle, result);
    }
    Result written = FIWriteBackAll(nullptr);
    return failed(result) ? result : written;
}

Result FICreateMemberTree(FIMemberHandle& handle, int slot, uint8_t tree_flags, uint8_t key_type,
                          uint8_t key_length, uint16_t data_length)
{
    PackageLock lock;
    if (!(handle.flags & member_area_open))
        return keep(handle, GEN_ERR_NOT_OPEN);
    return keep(handle, FICreateTree(*handle.container, &handle.area, slot, tree_flags, key_type, key_length,
                                     data_length));
}

Result FIOpenMemberTree(FIMemberHandle& handle, FITreeHandle& tree, int slot, uint32_t flags)
{
    PackageLock lock;
    if (!(handle.flags & member_area_open))
        return keep(handle, GEN_ERR_NOT_OPEN);
    return keep(handle, FIOpenTree(*handle.container, &handle.area, &tree, slot, flags));
}

Result FIDeleteStreamTree(FIMemberHandle& handle, int slot)
{
    PackageLock lock;
    if (!(handle.flags & member_area_open))
        return keep(handle, GEN_ERR_NOT_OPEN);
    static_cast<void>(FIDeleteTree(*handle.container, &handle.area, slot, nullptr, 0));
    return keep(handle, 0);
}

Result FIMemberLastError(const FIMemberHandle* handle)
{
    return handle ? handle->last_error : last_member_error;
}

Result keep_member_result(FIMemberHandle& handle, Result result)
{
    return keep(handle, result);
}

} // namespace velto
