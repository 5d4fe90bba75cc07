/*
 * Adapts the member container functions to the table of operations that file locations call. Its
 * entries receive base-class pointers, turn them into member containers or member streams through
 * members_of and stream_of, and pass the call on. A container made by open stays allocated until
 * close destroys it. Except in last_error, handles are cast without a test, so the entries may be
 * given only member streams.
 */
#include "storage/member/location_ops.h"

#include "platform/files/location.h"
#include "storage/container/journal.h"
#include "storage/container/lock.h"
#include "storage/member/copy.h"
#include "storage/member/members.h"

#include <new>

namespace velto {

namespace {

FIMemberContainer& members_of(FIContainer* container)
{
    return member_container_of(*container);
}

FIMemberHandle& stream_of(FileHandleBase* handle)
{
    return *static_cast<FIMemberHandle*>(handle);
}

Result open(const FileSpec& spec, int open_flags, FIContainer** opened)
{
    // The nothrow form gives null when memory runs out, which is returned as an error code instead
    // of raising an exception.
    auto* container = new (std::nothrow) FIMemberContainer;
    if (!container)
        return GEN_ERR_NO_MEMORY;
    if (Result result = FIOpenMemberContainer(*container, spec, static_cast<uint32_t>(open_flags));
        failed(result)) {
        // The caller's pointer is set only on success, so nobody else could release this
        // container.
        delete container;
        return result;
    }
    *opened = container;
    return 0;
}

Result close(FIContainer* container)
{
    // The result is taken before the object goes. The container is destroyed even when closing
    // fails, so the caller must not use it or close it again.
    Result closed = FICloseMemberContainer(members_of(container));
    delete &members_of(container);
    return closed;
}

Result get_stamp(FIContainer* container, uint32_t* stamp)
{
    return FIGetCommitStamp(*container, *stamp);
}

// Of the two tags only the second, the type, is passed on; the first is ignored.
Result create_member(FIContainer* container, std::string_view name, Tag, Tag type)
{
    return FICreateMember(members_of(container), name, 0, type);
}

Result open_member_into(FIContainer* container, FileHandleBase* record, std::string_view name, int flags)
{
    return FIOpenMemberStreamInto(members_of(container), stream_of(record), name, flags);
}

// As a plain copy does: the member is made afresh, and "replace" first removes
// one that is there.
Result import_file(FIContainer* container, std::string_view name, const FileSpec& source, int options,
                   FileProgress progress, Param user)
{
    // Held across both the lookup and the import, so no other holder of the lock can add or remove
    // the name in between.
    PackageLock lock;
    FIMemberContainer& members = members_of(container);
    int flags = import_create;
    BlockOffset id = 0;
    // With copy_replace and the name present, the flags become import_create plus
    // import_delete_first. A name that is not found leaves import_create alone, and any other
    // lookup failure returns before the import starts.
    if (Result found = find_member(members, name, id); (options & copy_replace) && succeeded(found))
        flags |= import_delete_first;
    else if (failed(found) && found != member_not_found)
        return found;
    return FIImportFile(members, name, source, 0, Tag(), flags, 0, progress, user);
}

Result export_member(FIContainer* container, const FileSpec& destination, std::string_view name, int options,
                     FileProgress progress, Param user)
{
    return FIExportMember(members_of(container), destination, name, Tag(), Tag(), options, 0, progress, user);
}

Result last_error(FileHandleBase* handle, int)
{
    // A null handle, or one with another tag, is passed on as null rather than cast to a type it
    // does not have.
    return FIMemberLastError(handle && handle->tag == member_stream_tag ? &stream_of(handle) : nullptr);
}

// Entries are matched to the table's fields by position alone. The flush and dirty entries, for
// instance, both take a container and give a Result, so swapping them could compile unnoticed.
const ContainerOps member_ops{
    open,
    close,
    [](FIContainer* container) { return FIFlushMemberContainer(members_of(container)); },
    [](FIContainer* container) { return FIMemberContainerIsDirty(members_of(container)); },
    [](FIContainer* container, uint32_t stamp) {
        return FICommitMemberContainer(members_of(container), stamp);
    },
    [](FIContainer* container) { return FIRollBack(*container); },
    get_stamp,
    create_member,
    [](FIContainer* container, std::string_view name) { return FIDeleteMember(members_of(container), name); },
    [](FIContainer* container, std::string_view name, int flags) -> FileHandleBase* {
        return FIOpenMemberStream(members_of(container), name, flags);
    },
    open_member_into,
    import_file,
    export_member,
    [](FileHandleBase* handle) { return FICloseMember(&stream_of(handle)); },
    [](FileHandleBase* handle, int origin, int32_t offset) {
        return FISetMemberPosition(stream_of(handle), origin, offset);
    },
    [](FileHandleBase* handle) { return FIGetMemberPosition(stream_of(handle)); },
    [](FileHandleBase* handle) { return FIGetMemberLength(stream_of(handle)); },
    [](FileHandleBase* handle, void* buffer, int32_t count, int origin, int32_t offset) {
        return FIReadMember(stream_of(handle), buffer, count, origin, offset);
    },
    [](FileHandleBase* handle, const void* buffer, int32_t count, int origin, int32_t offset) {
        return FIWriteMember(stream_of(handle), buffer, count, origin, offset);
    },
    [](FileHandleBase* handle) { return FIFlushMember(stream_of(handle)); },
    last_error,
};

} // namespace

void register_member_streams(bool on)
{
    // The table has static storage, so the registered pointer stays valid while the program runs.
    set_container_ops(on ? &member_ops : nullptr);
}

} // namespace velto
