#pragma once
// Creating, deleting, truncating, describing and checking the members of an
// open member container, by name. A name not in the directory gives
// `member_not_found`; every result is also the container's last error. A
// member that a handle has open is not deleted, truncated or stripped of its
// trees: those answer GEN_ERR_IN_USE.

#include "storage/btree/check.h"
#include "storage/member/data_list.h"
#include "storage/member/member_container.h"

namespace velto {

[[nodiscard]] Result FICreateMember(FIMemberContainer& container, std::string_view name, uint16_t kind,
                                    Tag type);
// A member without data, for its trees only.
[[nodiscard]] Result FICreateIndexMember(FIMemberContainer& container, std::string_view name, Tag type);
[[nodiscard]] Result FIDeleteMember(FIMemberContainer& container, std::string_view name);
// Leaves the member with no data; its modification time stays.
[[nodiscard]] Result FITruncateMember(FIMemberContainer& container, std::string_view name);
[[nodiscard]] Result FIGetMemberDesc(FIMemberContainer& container, std::string_view name, FIMemberDesc& desc,
                                     BlockOffset* id);
[[nodiscard]] Result FIGetMemberTreeDesc(FIMemberContainer& container, std::string_view name, int slot,
                                         FITreeDesc& desc);
// `slot` -1: every tree of the member.
[[nodiscard]] Result FIDeleteMemberTrees(FIMemberContainer& container, std::string_view name, int slot);
[[nodiscard]] Result FICheckMemberTrees(FIMemberContainer& container, std::string_view name);
[[nodiscard]] Result FIWalkMember(FIMemberContainer& container, std::string_view name, FICheckReport& report,
                                  MemberWalkProc callback, Param user);
[[nodiscard]] Result FICheckMemberData(FIMemberContainer& container, std::string_view name, uint32_t flags,
                                       FICheckReport& report, MemberWalkProc callback, Param user);

// The directory entry of `name`: 0 with the member id, or `member_not_found`.
[[nodiscard]] Result find_member(FIMemberContainer& container, std::string_view name, BlockOffset& id);

} // namespace velto
