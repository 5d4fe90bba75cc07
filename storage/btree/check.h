#pragma once
// Walks over whole B-trees: the consistency check (which can also rebuild the
// count words), a visit of every node, children before parents, and the
// freeing of every block of a tree that is being deleted.

#include "storage/btree/key.h"

namespace velto {

struct FIContainer;

// Filled by the checks of trees and member files.
struct FICheckReport
{
    uint32_t member = 0;    // the member looked at
    uint32_t list_root = 0; // its data list
    int32_t depth = 0;      // the copies keep the length here
    uint32_t block = 0;     // the block looked at last (the copies: bytes copied)
    int32_t problems = 0;   // problem bits of the member checks
    Result error = 0;       // the last negative result
    uint32_t expected = 0;  // the tag a block should have had
    uint32_t found = 0;     // the tag it had
};

// What the check finds wrong with a node; 0 is sound.
enum TreeProblem : int32_t
{
    tree_wrong_tag = 1,
    tree_bad_offset = 2,
    tree_bad_used = 4,
    tree_bad_entry = 8,
    tree_bad_count = 16,
};

enum TreeCheckFlags : uint32_t
{
    check_recount = 0x100,
    check_past_problems = 0x400,
};

// After each node: its result, offset, image (null when unread), depth and the caller's value.
using TreeNodeProc = Result (*)(Result result, BlockOffset block, const std::byte* image, int32_t depth,
                                Param user);

enum class FreeEvent : int32_t
{
    visiting = 0,  // about to free below the block
    damaged = 1,   // the block failed its test (value: the error); it stays allocated
    bad_child = 2, // an entry names an invalid block (value: the entry's position)
};
// A non-zero return stops the freeing.
using TreeFreeProc = Result (*)(FIContainer& container, FreeEvent event, int32_t value, int depth,
                                BlockOffset block, const std::byte* image, Param user);

// -1 or a block inside the allocated space (the end itself passes).
bool FICheckBlockOffset(const FIContainer* container, BlockOffset offset);
// A tree node ('*BRO', '*BTR') with `node`, else any block kind a tree file holds.
[[nodiscard]] Result FICheckBlock(const FIContainer* container, ConstBlockBytes image, bool node,
                                  BlockOffset expected);

// `area_block` 0 means the main area. Returns 0, a TreeProblem, or an error.
[[nodiscard]] Result FICheckTree(FIContainer& container, BlockOffset area_block, int slot, uint32_t flags,
                                 BlockOffset* last_block, FICheckReport* report, TreeNodeProc visit,
                                 Param user);
[[nodiscard]] Result FICheckTreeBasic(FIContainer& container, BlockOffset area_block, int slot,
                                      uint32_t flags, BlockOffset* last_block);
[[nodiscard]] Result FIRecountTree(FIContainer& container, BlockOffset area_block, int slot);
[[nodiscard]] Result FIWalkTree(FIContainer& container, BlockOffset area_block, int slot, TreeNodeProc visit,
                                Param user);
[[nodiscard]] Result FIFreeTreeBlocks(FITreeHandle& tree, TreeFreeProc visit, Param user);
bool FITreeIsOpen(const FIContainer& container, BlockOffset area_block, int slot);

} // namespace velto
