/*
 * Keeps the addresses of data blocks in a tree of list blocks, where a pointer covers `span` data
 * blocks and the lowest level, with span 1, points at the data itself. A search divides the index
 * by the span on each level down. Appending fills the tail block; when that is full, a sibling is
 * linked into the parent, which may have to grow the same way, up to a new root. The caller's
 * FIDataList is updated along the way and must be kept for the next call.
 */
#include "storage/member/data_list.h"

#include "storage/btree/check.h"
#include "storage/container/cache.h"
#include "storage/container/container.h"
#include "storage/member/pinned_block.h"

#include <algorithm>

namespace velto {

namespace {

// 247 to the fourth power passes any 32-bit count of data blocks: deeper is damage.
constexpr int max_list_depth = 5;

// A list block through the cache, refused unless it passes the block check.
Result load_list_block(FIContainer& container, BlockOffset offset, Tag expected, std::byte** image)
{
    if (offset == 0 || !is_block_aligned(offset))
        return GEN_ERR_DAMAGED;
    TRY(FIGetBlock(container, offset, image, nullptr, block_for_member));
    FICheckReport report;
    return FICheckListBlock(container, {*image, block_size}, expected, report);
}

Result new_list_block(FIContainer& container, std::byte** image, BlockOffset* offset)
{
    return FIGetBlock(container, no_block, image, offset, block_for_member);
}

// A lowest-level block's data blocks are freed; the others' children first.
Result free_subtree(FIContainer& container, BlockOffset offset, int depth)
{
    if (depth > max_list_depth)
        return GEN_ERR_DAMAGED;
    std::byte* cached = nullptr;
    TRY(load_list_block(container, offset, any_list_tag, &cached));
    // Worked on as a copy, because the recursion and the frees go through the cache, which may
    // reuse the buffer behind `cached`.
    BlockImage copy;
    std::copy_n(cached, block_size, copy.begin());
    ListBlock block(copy.data());
    // A failure does not end the loop: the other children and then the block itself are still
    // freed, and the first error is answered.
    Result first_error = 0;
    for (int i = 0; i < block.count(); ++i) {
        Result freed = block.lowest() ? FIFreeBlock(container, block.pointer(i), true)
                                      : free_subtree(container, block.pointer(i), depth + 1);
        if (failed(freed) && first_error == 0)
            first_error = freed;
    }
    Result freed = FIFreeBlock(container, offset, true);
    return first_error ? first_error : freed;
}

// One step down: the child of `block` that holds `index`, which becomes relative to it.
Result step_down(ListBlock block, int32_t& index, bool last, int& pointer)
{
    int count = block.count();
    // A span of 0 would divide by zero below, and a count of 0 would make the pointer -1.
    if (count == 0 || block.span() == 0)
        return GEN_ERR_DAMAGED;
    if (last) {
        pointer = count - 1;
        return 0;
    }
    // The end of a full subtree is the end of its last child.
    pointer = std::min(static_cast<int>(static_cast<uint32_t>(index) / block.span()), count - 1);
    // With span 247 and three children, index 600 gives pointer 2 and 600 - 494 = 106 within it.
    // With two children, index 494 is held to pointer 1 and leaves 247, the end of that child.
    index -= static_cast<int32_t>(static_cast<uint32_t>(pointer) * block.span());
    return 0;
}

// The index just past the end passes, as the place for the next block; the product is taken in 64
// bits so that it cannot wrap.
bool beyond(ListBlock block, int32_t index)
{
    return index != last_data_block &&
           static_cast<uint64_t>(static_cast<uint32_t>(index)) > uint64_t{block.count()} * block.span();
}

} // namespace

Result FICreateDataList(FIContainer& container, FIDataList& list, uint32_t element_size)
{
    std::byte* image = nullptr;
    BlockOffset root = 0;
    TRY(new_list_block(container, &image, &root));
    // A new list is a single block, root and lowest level at once: span 1, base 0, no parent.
    ListBlock(image).format(block_tag::list_root, root, true, 1, 0, 0);
    uint32_t per_block = element_size ? list_pointer_room / element_size : 0;
    list = {root, element_size, -1, per_block, per_block, 0, root};
    return FIMarkBlockDirty(image, 0);
}

Result FIFreeDataList(FIContainer& container, BlockOffset list_block)
{
    return free_subtree(container, list_block, 0);
}

// Answers a position within the lowest list block, not within the whole list. last_data_block
// follows the last pointer down and answers that block's count; no data block lies at such an end
// position, so asking for `data_block` there is refused.
Result FIFindDataBlock(FIContainer& container, const FIDataList& list, int32_t index, std::byte** list_image,
                       BlockOffset* data_block)
{
    if (index < last_data_block)
        return GEN_ERR_OUT_OF_RANGE;
    bool last = index == last_data_block;
    std::byte* image = nullptr;
    TRY(load_list_block(container, list.root, block_tag::list_root, &image));
    for (int depth = 0; !ListBlock(image).lowest(); ++depth) {
        ListBlock block(image);
        int pointer = 0;
        if (beyond(block, index))
            return GEN_ERR_OUT_OF_RANGE;
        TRY(step_down(block, index, last, pointer));
        // Read before the next load, which replaces `image` and may reuse the buffer under
        // `block`.
        uint32_t span = block.span();
        if (depth >= max_list_depth)
            return GEN_ERR_DAMAGED;
        TRY(load_list_block(container, block.pointer(pointer), block_tag::list_block, &image));
        if (ListBlock(image).span() >= span)
            return GEN_ERR_DAMAGED; // spans shrink on the way down, or the list loops
    }
    ListBlock lowest(image);
    if (beyond(lowest, index))
        return GEN_ERR_OUT_OF_RANGE;
    int position = last ? lowest.count() : index;
    if (list_image)
        *list_image = image;
    if (data_block) {
        if (position < 0 || position >= lowest.count())
            return GEN_ERR_BAD_POSITION;
        *data_block = lowest.pointer(position);
    }
    return position;
}

Result FIGrowListRoot(FIContainer& container, FIDataList& list)
{
    std::byte* new_image = nullptr;
    BlockOffset new_root = 0;
    TRY(new_list_block(container, &new_image, &new_root));
    // Pinned so that loading the old root cannot push the new block out of the cache.
    PinnedBlock pinned(new_image);
    std::byte* old_image = nullptr;
    TRY(load_list_block(container, list.root, block_tag::list_root, &old_image));
    ListBlock old_root(old_image);
    // FIFindDataBlock demands list_root at the top and list_block below it, so the old root must
    // change its tag.
    old_root.set_tag(block_tag::list_block);
    old_root.set_parent(new_root);
    // Holds for a full old root, which is when add_sibling calls: 247 pointers of span 1 give 247,
    // and of span 247 they give 61009.
    uint32_t span = old_root.span() * old_root.count();
    ListBlock root(new_image);
    root.format(block_tag::list_root, new_root, false, span, 0, 0);
    root.set_count(1);
    root.set_pointer(0, list.root);
    list.root = new_root;
    TRY(FIMarkBlockDirty(old_image, 0));
    return FIMarkBlockDirty(new_image, 0);
}

namespace {

// Declared ahead because add_sibling and append_pointer call each other: a sibling needs a pointer
// in the parent, which may itself be full.
Result append_pointer(FIContainer& container, FIDataList& list, BlockOffset pointer, BlockOffset target_block,
                      bool append, BlockOffset* used, int depth);

// A sibling after the full `target`, linked into its parent; the root is pushed down first.
Result add_sibling(FIContainer& container, FIDataList& list, ListBlock target, bool append, int depth,
                   std::byte** sibling_image, BlockOffset* sibling)
{
    uint32_t base = target.count() * target.span() + target.base();
    if (target.parent() == 0)
        TRY(FIGrowListRoot(container, list));
    TRY(new_list_block(container, sibling_image, sibling));
    PinnedBlock pinned(*sibling_image);
    BlockOffset parent = 0;
    // `parent` gets the block that really took the pointer, a new one if target's parent was full,
    // so the sibling is formatted only afterwards. `append` is false because pointers to list
    // blocks do not count as data blocks.
    TRY(append_pointer(container, list, *sibling, target.parent(), false, &parent, depth + 1));
    ListBlock(*sibling_image)
        .format(block_tag::list_block, *sibling, target.span() == 1, target.span(), base, parent);
    if (append)
        list.capacity += list_pointer_count;
    return 0;
}

Result append_pointer(FIContainer& container, FIDataList& list, BlockOffset pointer, BlockOffset target_block,
                      bool append, BlockOffset* used, int depth)
{
    if (depth > max_list_depth)
        return GEN_ERR_DAMAGED;
    std::byte* image = nullptr;
    // With `append` the tail takes the pointer and `target_block` is ignored.
    TRY(load_list_block(container, append ? list.tail : target_block, any_list_tag, &image));
    // Pinned because add_sibling brings in other blocks while still reading this one.
    PinnedBlock pinned_target(image);
    BlockOffset taker = ListBlock(image).self();
    bool grown = false;
    if (ListBlock(image).full()) {
        TRY(add_sibling(container, list, ListBlock(image), append, depth, &image, &taker));
        grown = true;
    }
    ListBlock block(image);
    block.set_pointer(block.count(), pointer);
    block.set_count(static_cast<uint16_t>(block.count() + 1));
    TRY(FIMarkBlockDirty(image, 0));
    // Changed only once the pointer is in place, so a failure above leaves the tail and the block
    // count as they were.
    if (append) {
        ++list.block_count;
        if (grown)
            list.tail = taker;
    }
    if (used)
        *used = taker;
    return 0;
}

} // namespace

// The 248th data block finds the only list block full at 247: a new root goes on top, a sibling
// with base 247 is linked into it, takes the pointer at position 0 and becomes the tail.
Result FIAppendListPointer(FIContainer& container, FIDataList& list, BlockOffset pointer,
                           BlockOffset list_block, bool append, BlockOffset* used)
{
    return append_pointer(container, list, pointer, list_block, append, used, 0);
}

} // namespace velto
