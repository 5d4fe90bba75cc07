/*
 * Carries out operations on whole members by name: creating, deleting, truncating, describing and
 * checking them. The FI functions take the package lock, work through a helper or a ScopedArea,
 * and pass the result through keep, which makes it the container's last error. find_member turns a
 * name into the member id, the block offset of the member's area; the area's data starts with the
 * encoded descriptor, whose data list root leads to the data. Operations that free a member's
 * blocks first make sure that no open handle has it.
 */
#include "storage/member/members.h"

#include "platform/dates/dates.h"
#include "storage/btree/tree.h"
#include "storage/container/lock.h"
#include "storage/member/member_handle.h"

#include <algorithm>

namespace velto {

namespace {

Result keep(FIMemberContainer& container, Result result)
{
    container.last_error = result;
    return result;
}

// Names are stored and looked up without trailing spaces, so "DATA  " and "DATA" are one member.
// Leading and inner spaces count.
std::string_view stored_name(std::string_view name)
{
    while (!name.empty() && name.back() == ' ')
        name.remove_suffix(1);
    return name;
}

// An open handle holds its own copy of the descriptor and area and a pinned
// data block; freeing what they name under it would corrupt other members.
bool is_open(const FIMemberContainer& container, BlockOffset id)
{
    return std::ranges::any_of(container.members, [id](const FIMemberHandle* handle) {
        return handle->member == id && (handle->flags & member_area_open);
    });
}

// The member id of a member that no handle has open.
Result find_closed_member(FIMemberContainer& container, std::string_view name, BlockOffset& id)
{
    TRY(find_member(container, name, id));
    return is_open(container, id) ? GEN_ERR_IN_USE : Result{0};
}

FIMemberDesc new_desc(uint16_t kind, Tag type)
{
    FIMemberDesc desc;
    desc.type = type;
    desc.kind = kind;
    DTGetNow(&desc.created);
    desc.modified = desc.created;
    // Root 0 marks a member without data. It stays 0 for an index member; for the others
    // FICreateDataList fills the list in.
    desc.data_list = FIDataList{0, 0, 0, 0, 0, 0, 0};
    return desc;
}

Result create_member(FIMemberContainer& container, std::string_view name, uint16_t kind, Tag type, bool data)
{
    BlockOffset id = 0;
    Result found = find_member(container, name, id);
    if (succeeded(found))
        return GEN_ERR_DUPLICATE;
    // Only member_not_found lets the creation go on; after any other failure it is not known
    // whether the name exists.
    if (found != member_not_found)
        return found;
    FIMemberDesc desc = new_desc(kind, type);
    if (data)
        TRY(FICreateDataList(container, desc.data_list, data_block_bytes));
    MemberDescBytes stored = encode_member_desc(desc);
    // The area comes before the key because its block offset is the record id the key carries.
    // With the key inserted last, the name cannot be found before the member behind it exists.
    TRY(FICreateArea(container, stored, &id));
    KeyPosition key;
    TRY(FIBuildKey(container.directory_tree, key, stored_name(name), id));
    return FIInsertKey(container.directory_tree, key);
}

// A member's area opened for one operation, closed on every path.
class ScopedArea
{
public:
    explicit ScopedArea(FIMemberContainer& container) : container_(container) {}
    ~ScopedArea()
    {
        // The area is still open here only when an early return skipped close. The result is lost,
        // so callers that need it call close themselves.
        if (open_)
            static_cast<void>(close());
    }
    ScopedArea(const ScopedArea&) = delete;
    ScopedArea& operator=(const ScopedArea&) = delete;

    Result open(std::string_view name)
    {
        BlockOffset id = 0;
        TRY(find_member(container_, name, id));
        return open_at(id);
    }
    // Refused while a handle has the member open.
    Result open_closed(std::string_view name)
    {
        BlockOffset id = 0;
        TRY(find_closed_member(container_, name, id));
        return open_at(id);
    }
    Result open_at(BlockOffset id)
    {
        // The id comes from a key in the file, so it is tested before use as an offset: it must be
        // a multiple of block_size and lie past the first two blocks.
        if (!is_block_aligned(id) || id < 2 * block_size)
            return GEN_ERR_DAMAGED;
        Result result = FIOpenArea(container_, area_, id);
        open_ = succeeded(result);
        return result;
    }
    Result close()
    {
        // Cleared before the call, so that the destructor does not repeat a close that failed.
        open_ = false;
        return FICloseArea(container_, &area_);
    }
    FIArea& area() { return area_; }
    FIMemberDesc desc() const { return decode_member_desc(area_.image.data.data()); }
    Result store(const FIMemberDesc& desc)
    {
        return FISetAreaData(container_, &area_, 0, encode_member_desc(desc));
    }

private:
    FIMemberContainer& container_;
    FIArea area_;
    bool open_ = false;
};

Result truncate_member(FIMemberContainer& container, std::string_view name)
{
    ScopedArea member(container);
    TRY(member.open_closed(name));
    FIMemberDesc desc = member.desc();
    // An index member has root 0 and skips this; its descriptor is written back as it was. For the
    // others the whole list is replaced by a new one, so the descriptor must be stored again to
    // name the new root.
    if (desc.data_list.root != 0) {
        TRY(FIFreeDataList(container, desc.data_list.root));
        TRY(FICreateDataList(container, desc.data_list, data_block_bytes));
        desc.length = 0;
    }
    Result stored = member.store(desc);
    Result closed = member.close();
    return failed(stored) ? stored : closed;
}

Result delete_member(FIMemberContainer& container, std::string_view name)
{
    KeyPosition key;
    // The search is done here and not through find_member because FIDeleteKey needs the key
    // position at the end.
    TRY(FIBuildKey(container.directory_tree, key, stored_name(name), 0));
    if (Result result = FISearchKey(container.directory_tree, key); failed(result))
        return result == FI_ERR_NOT_FOUND ? member_not_found : result;
    BlockOffset id = FIGetKeyRecordId(key);
    if (is_open(container, id))
        return GEN_ERR_IN_USE;
    ScopedArea member(container);
    // A member whose area cannot be opened still loses its directory entry, and its blocks are
    // left alone. Otherwise the data list and the trees are freed while the area that names them
    // is open, and the area's own block goes after the close.
    if (succeeded(member.open_at(id))) {
        FIMemberDesc desc = member.desc();
        if (desc.data_list.root != 0)
            static_cast<void>(FIFreeDataList(container, desc.data_list.root));
        static_cast<void>(FIDeleteTree(container, &member.area(), -1, nullptr, 0));
        static_cast<void>(member.close());
        static_cast<void>(FIFreeBlock(container, id, true));
    }
    return FIDeleteKey(container.directory_tree, key);
}

Result check_member_trees(FIMemberContainer& container, std::string_view name)
{
    ScopedArea member(container);
    Result opened = member.open(name);
    if (opened == member_not_found)
        return opened;
    // An area that cannot be opened counts as damage whatever the reason, while a missing name
    // keeps its own answer.
    if (failed(opened))
        return GEN_ERR_DAMAGED;
    Result outcome = 0;
    // The stored tree count is capped at tree_slot_count, since it may itself be damaged. A bad
    // tree does not end the loop, so the trees after it are recounted too.
    for (int slot = 0; slot < member.area().image.tree_count && slot < tree_slot_count; ++slot)
        if (FIRecountTree(container, member.area().block, slot) != 0)
            outcome = FI_ERR_CHECK_FAILED;
    Result closed = member.close();
    return failed(outcome) ? outcome : closed;
}

Result walk_member(FIMemberContainer& container, std::string_view name, FICheckReport& report,
                   MemberWalkProc callback, Param user)
{
    BlockOffset id = 0;
    TRY(find_member(container, name, id));
    report.member = id;
    if (!is_block_aligned(id)) {
        report.problems = member_bad_id;
        return GEN_ERR_DAMAGED;
    }
    ScopedArea member(container);
    if (Result result = member.open_at(id); failed(result)) {
        report.problems = member_area_unreadable;
        report.error = result;
        return GEN_ERR_DAMAGED;
    }
    report.list_root = member.desc().data_list.root;
    MemberVisit visit{&container, &report, &member.area(), name};
    TRY(notify(callback, user, MemberEvent::member, visit));
    int trees = member.area().image.tree_count;
    visit.value = trees;
    TRY(notify(callback, user, MemberEvent::trees, visit));
    // Trees are numbered from 1 here, not by slot from 0: three trees give the event trees with
    // value 3, then tree with 1, 2 and 3. A failed result from notify ends the walk, and
    // ScopedArea closes the area.
    for (visit.value = 1; visit.value <= trees; ++visit.value)
        TRY(notify(callback, user, MemberEvent::tree, visit));
    return 0;
}

} // namespace

Result find_member(FIMemberContainer& container, std::string_view name, BlockOffset& id)
{
    KeyPosition key;
    TRY(FIBuildKey(container.directory_tree, key, stored_name(name), 0));
    Result found = FISearchKey(container.directory_tree, key);
    if (found == FI_ERR_NOT_FOUND)
        return member_not_found;
    if (failed(found))
        return found;
    id = FIGetKeyRecordId(key);
    return 0;
}

Result FICreateMember(FIMemberContainer& container, std::string_view name, uint16_t kind, Tag type)
{
    PackageLock lock;
    return keep(container, create_member(container, name, kind, type, true));
}

Result FICreateIndexMember(FIMemberContainer& container, std::string_view name, Tag type)
{
    PackageLock lock;
    return keep(container, create_member(container, name, 0, type, false));
}

Result FIDeleteMember(FIMemberContainer& container, std::string_view name)
{
    PackageLock lock;
    return keep(container, delete_member(container, name));
}

Result FITruncateMember(FIMemberContainer& container, std::string_view name)
{
    PackageLock lock;
    return keep(container, truncate_member(container, name));
}

Result FIGetMemberDesc(FIMemberContainer& container, std::string_view name, FIMemberDesc& desc,
                       BlockOffset* id)
{
    PackageLock lock;
    // Declared after the lock and so destroyed before it: an early return closes the area while
    // the lock is still held.
    ScopedArea member(container);
    if (Result result = member.open(name); failed(result))
        return keep(container, result);
    desc = member.desc();
    if (id)
        *id = member.area().block;
    return keep(container, member.close());
}

Result FIGetMemberTreeDesc(FIMemberContainer& container, std::string_view name, int slot, FITreeDesc& desc)
{
    PackageLock lock;
    ScopedArea member(container);
    if (Result result = member.open(name); failed(result))
        return keep(container, result);
    Result got = FIGetTreeDesc(container, &member.area(), slot, desc);
    Result closed = member.close();
    return keep(container, failed(got) ? got : closed);
}

Result FIDeleteMemberTrees(FIMemberContainer& container, std::string_view name, int slot)
{
    PackageLock lock;
    ScopedArea member(container);
    if (Result result = member.open_closed(name); failed(result))
        return keep(container, result);
    static_cast<void>(FIDeleteTree(container, &member.area(), slot, nullptr, 0));
    return keep(container, member.close());
}

Result FICheckMemberTrees(FIMemberContainer& container, std::string_view name)
{
    PackageLock lock;
    return keep(container, check_member_trees(container, name));
}

Result FIWalkMember(FIMemberContainer& container, std::string_view name, FICheckReport& report,
                    MemberWalkProc callback, Param user)
{
    PackageLock lock;
    return keep(container, walk_member(container, name, report, callback, user));
}

Result FICheckMemberData(FIMemberContainer& container, std::string_view name, uint32_t flags,
                         FICheckReport& report, MemberWalkProc callback, Param user)
{
    PackageLock lock;
    FIMemberHandle handle;
    // The open takes the package lock again, so the lock has to nest on one thread. An index
    // member fails here with GEN_ERR_NULL_POINTER, as it has no data list to check.
    if (Result result = FIOpenMemberStreamInto(container, handle, name, fa_read); failed(result)) {
        static_cast<void>(FICloseMember(&handle));
        return keep(container, result);
    }
    Result checked = FICheckMemberList(container, handle.desc.data_list.root, flags, report, callback, user);
    Result closed = FICloseMember(&handle);
    // Closing the handle has set the container's last error to the close result; keep replaces it
    // with the result of the check when that failed.
    return keep(container, failed(checked) ? checked : closed);
}

} // namespace velto
