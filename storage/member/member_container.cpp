/*
 * Creates, opens, lists, flushes, commits and closes containers of named members. The directory is
 * a tree keyed by name, whose record ids lead to the members' areas and so to their descriptors.
 * The container holds this tree, the open member handles and the latest result, which keep
 * records. Creating leaves the file closed, so it must be opened before use. Flush, commit and
 * close handle the open members first and the container file last, so that changes still held by
 * members reach the file.
 */
#include "storage/member/member_container.h"

#include "storage/btree/tree.h"
#include "storage/container/cache.h"
#include "storage/container/file_access_place.h"
#include "storage/container/journal.h"
#include "storage/container/lock.h"
#include "storage/member/member_handle.h"

#include <algorithm>
#include <cstring>

namespace velto {

namespace {

// Successes are stored too, so last_error describes the latest recorded call and an earlier
// failure is overwritten.
Result keep(FIMemberContainer& container, Result result)
{
    container.last_error = result;
    return result;
}

Result make_directory(FIMemberContainer& container, const FilePlace& place)
{
    TRY(FIOpenContainerFile(container, place, container_no_default_tree));
    Result made = FICreateTree(container, nullptr, 0, 0, key_type_text_folded, 0, 0);
    // Closes the file even when the tree could not be made; the tree's failure then takes
    // precedence over the close result.
    Result closed = FICloseContainerFile(container, keep_commit_stamp);
    return failed(made) ? made : closed;
}

// Only forgets the handles, without closing or freeing them, so a container with open members must
// be closed before it is opened or created anew.
void clear_members(FIMemberContainer& container)
{
    container.members.clear();
    container.zeros.clear();
    container.open_flags = 0;
}

Result info_of(FIMemberContainer& container, const KeyPosition& key, FIMemberInfo& info)
{
    info = FIMemberInfo{};
    std::array<std::byte, max_key_bytes> text{};
    Result length = FIGetKeyText(container.directory_tree, key, text);
    // One value serves as either the text's length or an error code, so it is tested before being
    // used as a size.
    if (failed(length))
        return length;
    // Text longer than the array is cut to fit. After a shorter one, the zeros from the reset
    // above mark the end that name_text looks for.
    std::memcpy(info.name.data(), text.data(), std::min<size_t>(size_t(length), info.name.size()));
    info.id = FIGetKeyRecordId(key);
    std::array<std::byte, member_desc_size> stored{};
    TRY(FIGetAreaData(container, nullptr, info.id, stored));
    info.desc = decode_member_desc(stored.data());
    return 0;
}

} // namespace

std::string_view FIMemberInfo::name_text() const
{
    // A name that fills the array has no ending zero, so the search is limited to the array's
    // size.
    return {name.data(), strnlen(name.data(), name.size())};
}

Result FICreateMemberContainer(FIMemberContainer* container, const FilePlace& place, Tag creator, Tag type)
{
    PackageLock lock;
    if (!lock)
        return GEN_ERR_NOT_INITIALISED;
    FIMemberContainer temporary;
    // Without a caller's container the work is done in a local one, whose last_error vanishes on
    // return; the returned result is then the only sign of failure.
    FIMemberContainer& target = container ? *container : temporary;
    clear_members(target);
    Result result = FICreateContainerFile(target, place, creator, type, false, container_member_magic);
    return keep(target, failed(result) ? result : make_directory(target, place));
}

Result FICreateMemberContainer(FIMemberContainer* container, const FileSpec& spec, Tag creator, Tag type)
{
    return FICreateMemberContainer(container, FileAccessPlace(spec), creator, type);
}

Result FIOpenMemberContainer(FIMemberContainer& container, const FilePlace& place, uint32_t flags)
{
    PackageLock lock;
    if (!lock)
        return GEN_ERR_NOT_INITIALISED;
    clear_members(container);
    container.open_flags = flags | container_no_default_tree;
    if (Result result = FIOpenContainerFile(container, place, container.open_flags); failed(result))
        return keep(container, result);
    if (Result result = FIOpenTree(container, nullptr, &container.directory_tree, 0, 0); failed(result)) {
        // The close result is dropped so that the caller gets the tree's error, the cause of the
        // failure.
        static_cast<void>(FICloseContainerFile(container, keep_commit_stamp));
        return keep(container, result);
    }
    container.zeros.assign(zero_fill_size, std::byte{0});
    return keep(container, 0);
}

Result FIOpenMemberContainer(FIMemberContainer& container, const FileSpec& spec, uint32_t flags)
{
    return FIOpenMemberContainer(container, FileAccessPlace(spec), flags);
}

Result FIFlushMemberContainer(FIMemberContainer& container)
{
    PackageLock lock;
    // The first failure ends the flush, leaving later members and the container file unflushed.
    for (FIMemberHandle* member : container.members)
        if (Result result = FIFlushMember(*member); failed(result))
            return keep(container, result);
    return keep(container, FIFlushContainerFile(container));
}

Result FICommitMemberContainer(FIMemberContainer& container, uint32_t stamp)
{
    PackageLock lock;
    // Every open member's state and area must be written before the commit, or the commit would
    // miss them. A failure here returns without committing.
    for (FIMemberHandle* member : container.members) {
        if (Result result = store_member_state(*member); failed(result))
            return keep(container, result);
        if (Result result = FIFlushArea(container, &member->area, 0); failed(result))
            return keep(container, result);
    }
    return keep(container, FICommitContainer(container, stamp));
}

Result FIMemberContainerIsDirty(FIMemberContainer& container)
{
    PackageLock lock;
    // A changed block in any open member answers 1 without asking the container file. That 1 also
    // goes into last_error, where it is an answer and not a failure.
    bool changed = std::any_of(container.members.begin(), container.members.end(),
                               [](const FIMemberHandle* member) { return member->stream.block_changed; });
    return keep(container, changed ? Result{1} : FIContainerIsDirty(container));
}

Result FICloseMemberContainer(FIMemberContainer& container)
{
    PackageLock lock;
    Result first_error = 0;
    while (!container.members.empty()) {
        FIMemberHandle* member = container.members.front();
        // FICloseMember is expected to take the handle off the list, which is why the loop always
        // works on the front one.
        Result closed = FICloseMember(member);
        if (!container.members.empty() && container.members.front() == member)
            container.members.erase(container.members.begin()); // never loop on a handle that stays
        if (failed(closed) && first_error == 0)
            first_error = closed;
    }
    // Runs after the members have closed and while the file is still open, so blocks changed by
    // their closing can be written.
    Result written = FIWriteBackAll(nullptr);
    Result closed = container.file ? FICloseContainerFile(container, keep_commit_stamp) : GEN_ERR_NOT_OPEN;
    container.zeros.clear();
    // All steps run whatever fails; the result is the first member error, then the write-back
    // error, then that of the file's closing.
    for (Result result : {first_error, written})
        if (failed(result))
            return keep(container, result);
    return keep(container, closed);
}

Result FIRewindMembers(FIMemberContainer& container)
{
    PackageLock lock;
    // The place in the listing is kept in the directory tree itself, so a container supports one
    // listing at a time.
    return keep(container, FISeekStart(container.directory_tree));
}

Result FINextMember(FIMemberContainer& container, FIMemberInfo& info)
{
    PackageLock lock;
    KeyPosition key;
    // The step comes before the descriptor is read, so a member that cannot be read is passed over
    // by the next call. When the step itself fails, info is left untouched.
    if (Result result = FINextKey(container.directory_tree, key); failed(result))
        return keep(container, result);
    return keep(container, info_of(container, key, info));
}

void FIClearLastError(FIMemberContainer& container)
{
    container.last_error = 0;
}

} // namespace velto
