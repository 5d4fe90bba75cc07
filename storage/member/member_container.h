#pragma once
// Member containers: one container file holding named member files. The
// directory, tree 0 of the main area, maps each name (compared without regard
// to case) to the member's area, whose block offset is the member id.
//
//     FIMemberContainer archive;
//     TRY(FIOpenMemberContainer(archive, spec, 0));
//     for (FIMemberInfo info; succeeded(FINextMember(archive, info));)
//         list(info.name_text());
//     return FICloseMemberContainer(archive);

#include "platform/files/file_spec.h"
#include "storage/container/container.h"
#include "storage/member/format.h"

#include <array>
#include <string_view>
#include <vector>

namespace velto {

struct FIMemberHandle;

// Bytes of zeros written at a time when a stream is extended.
inline constexpr size_t zero_fill_size = 2000;
// What a name lookup answers for a member that is not there.
inline constexpr Result member_not_found = -2;

struct FIMemberContainer : FIContainer
{
    std::vector<FIMemberHandle*> members; // open member handles
    uint32_t open_flags = 0;
    std::vector<std::byte> zeros;
};

// One member as FINextMember gives it.
struct FIMemberInfo
{
    std::array<char, 32> name{}; // zero-terminated when shorter
    BlockOffset id = 0;
    FIMemberDesc desc;

    std::string_view name_text() const;
};

[[nodiscard]] Result FICreateMemberContainer(FIMemberContainer* container, const FilePlace& place,
                                             Tag creator, Tag type);
[[nodiscard]] Result FICreateMemberContainer(FIMemberContainer* container, const FileSpec& spec, Tag creator,
                                             Tag type);
[[nodiscard]] Result FIOpenMemberContainer(FIMemberContainer& container, const FilePlace& place,
                                           uint32_t flags);
[[nodiscard]] Result FIOpenMemberContainer(FIMemberContainer& container, const FileSpec& spec,
                                           uint32_t flags);
[[nodiscard]] Result FIFlushMemberContainer(FIMemberContainer& container);
[[nodiscard]] Result FICommitMemberContainer(FIMemberContainer& container, uint32_t stamp);
[[nodiscard]] Result FIMemberContainerIsDirty(FIMemberContainer& container);
[[nodiscard]] Result FICloseMemberContainer(FIMemberContainer& container);
[[nodiscard]] Result FIRewindMembers(FIMemberContainer& container);
// FI_ERR_END after the last member.
[[nodiscard]] Result FINextMember(FIMemberContainer& container, FIMemberInfo& info);
void FIClearLastError(FIMemberContainer& container);

// The container of a location, which holds one only when opened as a member container.
inline FIMemberContainer& member_container_of(FIContainer& container)
{
    return static_cast<FIMemberContainer&>(container);
}

} // namespace velto
