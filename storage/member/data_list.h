#pragma once
// A member's data list: list blocks whose pointers lead to its data blocks in
// order. Data blocks are only ever appended; a full lowest-level block gets a
// sibling through its parent, and a full root is pushed one level down.

#include "platform/core/error.h"
#include "storage/member/format.h"

#include <string_view>

namespace velto {

struct FIContainer;
struct FICheckReport;

// Data block index meaning the last one (for finding: the next free place).
inline constexpr int32_t last_data_block = -1;

[[nodiscard]] Result FICreateDataList(FIContainer& container, FIDataList& list, uint32_t element_size);
// Frees the subtree under `list_block`, data blocks and list blocks alike.
[[nodiscard]] Result FIFreeDataList(FIContainer& container, BlockOffset list_block);
// Descends to data block `index`; returns the pointer's place in its
// lowest-level list block, whose cached image goes to `list_image`. With
// `data_block` asked, the index must name an existing pointer.
[[nodiscard]] Result FIFindDataBlock(FIContainer& container, const FIDataList& list, int32_t index,
                                     std::byte** list_image, BlockOffset* data_block);
// Adds `pointer` after the last one of `list_block` (with `append`, of the
// list's tail, counting one more data block). `used` names the block that took it.
[[nodiscard]] Result FIAppendListPointer(FIContainer& container, FIDataList& list, BlockOffset pointer,
                                         BlockOffset list_block, bool append, BlockOffset* used);
[[nodiscard]] Result FIGrowListRoot(FIContainer& container, FIDataList& list);

// ---- Checks ----------------------------------------------------------------

// Problem bits of the member checks, added to the report's problems.
enum MemberProblem : int32_t
{
    member_bad_id = 1,
    member_area_unreadable = 2,
    list_root_unaligned = 4,
    list_wrong_tag = 32,
    list_bad_offset = 64,
    list_bad_base = 128,
    list_bad_level = 512,
    list_bad_count = 1024,
    list_unreadable = 2048,
};

// Expected tags beside a real one: any list block, or also a data block.
inline constexpr Tag any_list_tag{0xFFFFFFFF};
inline constexpr Tag any_list_or_data_tag{0xFFFFFFFE};
// Expected tag of a plain-file read: no test, or any of the known kinds.
inline constexpr Tag no_tag_test{0};
inline constexpr Tag any_known_tag{0xFFFFFFFF};

// 0 or GEN_ERR_DAMAGED with the first problem found added to the report.
[[nodiscard]] Result FICheckListBlock(const FIContainer& container, ConstBlockBytes image, Tag expected,
                                      FICheckReport& report);

enum ListWalkFlags : uint32_t
{
    walk_past_problems = 1,
    walk_from_root = 2,
};

enum class MemberEvent : int32_t
{
    trees = 0,       // value: the tree count
    tree = 1,        // value: the tree's number
    member = 2,      // the member's area is open
    data_block = 10, // a data block was read
    list_block = 11, // a list block was read
    copy_start = 20, // a member is about to be copied
    copy_step = 21,  // one buffer more was copied
    salvage_start = 22,
    salvage_block = 23,
};

struct FIArea;
struct FIMemberHandle;
struct FAFileHandle;

// What a walk or copy shows its callback; only the members of the event are set.
struct MemberVisit
{
    FIContainer* container = nullptr;
    FICheckReport* report = nullptr;
    FIArea* area = nullptr;
    std::string_view name;
    FIMemberHandle* handle = nullptr;
    FAFileHandle* source = nullptr;
    FAFileHandle* output = nullptr;
    int32_t value = 0;
};
// A non-zero answer cancels.
using MemberWalkProc = Result (*)(MemberEvent event, Param user, const MemberVisit& visit);

// GEN_ERR_CANCELLED when the callback answers non-zero.
inline Result notify(MemberWalkProc callback, Param user, MemberEvent event, const MemberVisit& visit)
{
    return callback && callback(event, user, visit) != 0 ? GEN_ERR_CANCELLED : Result{0};
}

[[nodiscard]] Result FIWalkDataList(FIContainer& container, BlockOffset root, uint32_t flags,
                                    FICheckReport& report, MemberWalkProc callback, Param user);
// Clears the report and walks the whole list from its root.
[[nodiscard]] Result FICheckMemberList(FIContainer& container, BlockOffset root, uint32_t flags,
                                       FICheckReport& report, MemberWalkProc callback, Param user);

} // namespace velto
