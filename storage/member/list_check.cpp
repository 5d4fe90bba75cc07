/*
 * Walks a member's list blocks depth first, testing each block's header before following its
 * pointers. walk_block loads and tests one block, then hands it to walk_data_blocks if it is
 * lowest-level, or else to walk_children, which calls walk_block again for each pointer. One
 * ListWalk carries the flags, the callback and the report through the recursion; the report
 * gathers problem bits and tracks the current block and depth. FICheckMemberList starts from a
 * cleared report, while FIWalkDataList goes on with whatever the caller's report holds.
 */
#include "storage/btree/check.h"
#include "storage/container/cache.h"
#include "storage/container/container.h"
#include "storage/container/lock.h"
#include "storage/member/data_list.h"
#include "storage/member/pinned_block.h"

#include <algorithm>

namespace velto {

namespace {

// Counted from a cleared report, the starting block has depth 0, so blocks at depths 0 to 6 are
// walked and one at depth 7 is refused.
constexpr int max_walk_depth = 6;

// Bits are added, never replaced, so one report can hold several kinds of problem when the walk
// continues past them.
Result problem(FICheckReport& report, int32_t bit)
{
    report.problems |= bit;
    return GEN_ERR_DAMAGED;
}

bool tag_expected(Tag found, Tag expected)
{
    bool list = found == block_tag::list_root || found == block_tag::list_block;
    if (expected == any_list_tag)
        return list;
    if (expected == any_list_or_data_tag)
        return list || found == block_tag::member_data;
    return found == expected;
}

struct ListWalk
{
    FIContainer& container;
    uint32_t flags;
    FICheckReport& report;
    MemberWalkProc callback;
    Param user;
};

Result visit(ListWalk& walk, MemberEvent event)
{
    if (!walk.callback)
        return 0;
    MemberVisit shown{&walk.container, &walk.report};
    return walk.callback(event, walk.user, shown) != 0 ? GEN_ERR_CANCELLED : Result{0};
}

// Loads a block of the list for the walk; an unreadable one is a problem of the report.
Result load(ListWalk& walk, BlockOffset block, std::byte** image)
{
    // Set before the read, so a failed load still names its block in the report.
    walk.report.block = block;
    if (Result result = FIGetBlock(walk.container, block, image, nullptr, block_for_member); failed(result)) {
        walk.report.error = result;
        return problem(walk.report, list_unreadable);
    }
    walk.report.found = block_tag_of({*image, block_size}).value;
    return 0;
}

// Whether the walk stops after `result`.
bool stops(const ListWalk& walk, Result result)
{
    // With walk_past_problems only a cancel ends the caller's loop; without it any failure does.
    return result == GEN_ERR_CANCELLED || (failed(result) && !(walk.flags & walk_past_problems));
}

Result walk_block(ListWalk& walk, BlockOffset offset, Tag expected, uint32_t expected_base);

// The first problem met stays the walk's result when it goes on past it.
void note(Result& first, Result result)
{
    if (failed(result) && succeeded(first))
        first = result;
}

Result walk_children(ListWalk& walk, const BlockImage& copy)
{
    ListBlock block(const_cast<std::byte*>(copy.data()));
    Result first = 0;
    uint32_t base = block.base();
    ++walk.report.depth;
    // Each child must begin where the one before it ends: with base 0 and span 247, the third
    // child is expected to have base 494.
    for (int i = 0; i < block.count(); ++i, base += block.span()) {
        // Below the start only the plain list tag is accepted, so a second root inside the tree
        // counts as a wrong tag.
        Result result = walk_block(walk, block.pointer(i), block_tag::list_block, base);
        note(first, result);
        if (stops(walk, result))
            break;
    }
    --walk.report.depth;
    return first;
}

Result walk_data_blocks(ListWalk& walk, std::byte* image)
{
    // The loop reads the count and pointers from this cached image while it loads other blocks, so
    // the image has to stay in place until the loop ends.
    PinnedBlock pinned(image);
    ListBlock block(image);
    Result first = 0;
    // Set here because load fills in only the found tag; a mismatch then reports both.
    walk.report.expected = block_tag::member_data.value;
    ++walk.report.depth;
    for (int i = 0; i < block.count(); ++i) {
        std::byte* data = nullptr;
        Result result = load(walk, block.pointer(i), &data);
        if (succeeded(result) && walk.report.found != block_tag::member_data.value)
            result = problem(walk.report, list_wrong_tag);
        if (succeeded(result))
            result = visit(walk, MemberEvent::data_block);
        note(first, result);
        if (stops(walk, result))
            break;
    }
    --walk.report.depth;
    return first;
}

Result walk_block(ListWalk& walk, BlockOffset offset, Tag expected, uint32_t expected_base)
{
    if (walk.report.depth > max_walk_depth)
        return problem(walk.report, list_bad_level); // a list that loops back on itself
    std::byte* image = nullptr;
    TRY(load(walk, offset, &image));
    TRY(FICheckListBlock(walk.container, {image, block_size}, expected, walk.report));
    // Reached only when a walk without walk_from_root starts at a data block; list pointers to
    // data blocks are handled by walk_data_blocks.
    if (block_tag_of({image, block_size}) == block_tag::member_data)
        return visit(walk, MemberEvent::data_block);
    ListBlock block(image);
    // A wrong base is held back until the callback has seen the block; only then does it end the
    // work on this block, unless walk_past_problems is set.
    Result checked = block.base() == expected_base ? Result{0} : problem(walk.report, list_bad_base);
    TRY(visit(walk, MemberEvent::list_block));
    if (failed(checked) && !(walk.flags & walk_past_problems))
        return checked;
    if (block.lowest())
        return walk_data_blocks(walk, image);
    // Loading the children may displace the cached image, so their pointers are read from a copy.
    // Each level of the recursion holds one such block, which the depth limit keeps bounded.
    BlockImage copy;
    std::copy_n(image, block_size, copy.begin());
    Result children = walk_children(walk, copy);
    return failed(children) ? children : checked;
}

} // namespace

Result FICheckListBlock(const FIContainer&, ConstBlockBytes image, Tag expected, FICheckReport& report)
{
    ListBlock block(const_cast<std::byte*>(image.data()));
    Tag found = block.tag();
    if (!tag_expected(found, expected)) {
        report.expected = expected.value;
        report.found = found.value;
        return problem(report, list_wrong_tag);
    }
    // In a data block the bytes tested below as level, count and base belong to the member's
    // contents.
    if (found == block_tag::member_data)
        return 0;
    if (!is_block_aligned(block.self()) || !is_block_aligned(block.word_8()) ||
        !is_block_aligned(block.parent()))
        return problem(report, list_bad_offset);
    // A lowest-level pointer leads to exactly one data block, hence the span of 1. The span of a
    // higher block is not judged here.
    if (block.level() > 1 || (block.lowest() && block.span() != 1))
        return problem(report, list_bad_level);
    // Keeps the pointer loops of the walk inside the block image. An empty block, with count 0,
    // passes.
    if (static_cast<int16_t>(block.count()) < 0 || block.count() > list_pointer_count)
        return problem(report, list_bad_count);
    if (found == block_tag::list_root && block.base() != 0)
        return problem(report, list_bad_base);
    return 0;
}

Result FIWalkDataList(FIContainer& container, BlockOffset root, uint32_t flags, FICheckReport& report,
                      MemberWalkProc callback, Param user)
{
    CoreLock lock;
    if (!lock)
        return GEN_ERR_NOT_INITIALISED;
    ListWalk walk{container, flags, report, callback, user};
    Tag expected = (flags & walk_from_root) ? block_tag::list_root : any_list_or_data_tag;
    return walk_block(walk, root, expected, 0);
}

Result FICheckMemberList(FIContainer& container, BlockOffset root, uint32_t flags, FICheckReport& report,
                         MemberWalkProc callback, Param user)
{
    report = FICheckReport{};
    // Tested before any read, so a misaligned root gets its own problem bit and no block is
    // loaded.
    if (!is_block_aligned(root))
        return problem(report, list_root_unaligned);
    return FIWalkDataList(container, root, flags | walk_from_root, report, callback, user);
}

} // namespace velto
