#pragma once
// Copies between members and plain files, and the recovery of one member's
// bytes from a container file too damaged to open.

#include "platform/files/file_access.h"
#include "platform/files/file_info.h"
#include "storage/btree/check.h"
#include "storage/member/data_list.h"
#include "storage/member/member_handle.h"

namespace velto {

enum MemberCopyFlags : int
{
    import_delete_first = 0x1000,
    import_create = 0x8000,
    export_delete_first = fa_delete_first,
};

// A positive buffer size is capped at this; 0 takes a smaller default, a negative one a bit less than the
// cap.
inline constexpr int32_t copy_buffer_cap = 2097152;
int32_t copy_buffer_size(int32_t asked);

[[nodiscard]] Result FIImportFile(FIMemberContainer& container, std::string_view name, const FileSpec& source,
                                  uint16_t kind, Tag type, int flags, int32_t buffer_size,
                                  FileProgress progress, Param user);
[[nodiscard]] Result FIExportMember(FIMemberContainer& container, const FileSpec& destination,
                                    std::string_view name, Tag creator, Tag type, int flags,
                                    int32_t buffer_size, FileProgress progress, Param user);
// Copies the whole member to the file's current position; `copied` gets the byte count.
[[nodiscard]] Result FICopyMemberToFile(FIMemberHandle& member, FAFileHandle* file, int32_t* copied,
                                        FICheckReport* report, MemberWalkProc callback, Param user);

// Results of reading a block from a plain file with checks.
inline constexpr Result verify_unaligned = -10000;
inline constexpr Result verify_wrong_self = -10001;
inline constexpr Result verify_wrong_tag = -10002;

[[nodiscard]] Result FIReadVerifiedBlock(FAFileHandle* file, BlockBytes buffer, uint32_t offset,
                                         Tag expected);
// Writes every data block of member `member` found in `damaged` into `output`
// at its place; `length` gets the output's length.
[[nodiscard]] Result FISalvageMember(FAFileHandle* damaged, FAFileHandle* output, BlockOffset member,
                                     int32_t* length, FICheckReport& report, MemberWalkProc callback,
                                     Param user);

} // namespace velto
