/*
 * Reads and writes area blocks and manages the trees recorded in them. A tree descriptor lives in
 * three places: the block, the FIArea image and the copy in an open handle. Opening moves it from
 * block to image to handle, and saving moves it back, with a changed flag on the handle and one on
 * the area telling each step whether it has work. Work inside a tree goes through a registered
 * table of operations, with fallbacks for trees of a single leaf. Calls that hold CoreLock call
 * others that take it again, so the lock has to nest.
 */
#include "storage/container/area.h"

#include "storage/container/cache.h"
#include "storage/container/container.h"
#include "storage/container/flush_group.h"
#include "storage/container/journal.h"
#include "storage/container/lock.h"

#include <algorithm>

namespace velto {

namespace {

// The fields follow one another: 20 + 128 bytes of data = 148, two bytes of count give 150, and 24
// descriptors of 16 bytes end at 534, the value of area_image_size.
constexpr size_t data_at = 20;
constexpr size_t tree_count_at = 148;
constexpr size_t trees_at = 150;

// Each member is tested for null at its point of use, so a partly filled table works with the leaf
// fallbacks for the rest. A missing prepare has no fallback and leaves the handle's compare null.
TreeOperations tree_operations;

bool slot_in_range(int slot)
{
    return slot >= 0 && slot < tree_slot_count;
}

FIArea& area_or_main(FIContainer& container, FIArea* area)
{
    return area ? *area : container.main_area;
}

// Leaf-only positioning until the B-tree layer registers its own.
Result seek_start_of_leaf(FITreeHandle& tree)
{
    if (tree.desc.levels > 1)
        return GEN_ERR_UNSUPPORTED;
    tree.level = 0;
    // Position -1 lies before the first entry, so the next step forward lands on it.
    tree.path[0] = {tree.desc.root, -1};
    return 0;
}

Result free_leaf_tree(FITreeHandle& tree, TreeWalkProc walk, Param user)
{
    if (tree.desc.levels > 1)
        return GEN_ERR_UNSUPPORTED;
    // The callback runs while the block is still allocated, and its failure stops the free.
    if (walk)
        TRY(walk(*tree.container, tree.desc.root, user));
    return FIFreeBlock(*tree.container, tree.desc.root, false);
}

uint16_t fixed_entry_size(const FITreeDesc& desc)
{
    // A data length of 255 is the mark for no data, not a size. Otherwise a 4-byte key with 10
    // bytes of data gives 4 + 10 + 12 = 26.
    if (desc.key_type == key_type_text || desc.key_type == key_type_text_folded ||
        desc.data_length == no_tree_data)
        return 0;
    return static_cast<uint16_t>(desc.key_length + desc.data_length + 12);
}

// Fills a handle from the area's image. The slot is used as an index unchecked, so callers test it
// with slot_in_range first.
Result load_handle(FIContainer& container, FIArea& area, FITreeHandle& tree, int slot, uint32_t open_flags)
{
    const FITreeDesc& stored = area.image.trees[static_cast<size_t>(slot)];
    if (stored.root == 0)
        return FI_ERR_NO_TREE;
    // Reset only after the slot proved occupied, so a failed load leaves the caller's handle as it
    // was.
    tree = FITreeHandle{};
    tree.desc = stored;
    // The current flags are rebuilt at each opening and do not inherit the stored ones: tree flags
    // 0x01 opened with 0x10 give 0x11.
    tree.desc.current_flags = static_cast<uint8_t>(stored.tree_flags | (open_flags & open_write_through));
    tree.tree_index = slot;
    tree.fixed_entry_size = fixed_entry_size(stored);
    tree.container = &container;
    tree.area = &area;
    // Comes last because the routine works from the descriptor filled in above.
    if (tree_operations.prepare)
        tree_operations.prepare(tree);
    return 0;
}

// The area as its block holds it, written through the cache.
Result write_area(FIContainer& container, FIArea& area, uint32_t flags, bool forced = false)
{
    if (!area.changed && !forced)
        return 0;
    // Starts zeroed, and only the first 534 bytes are handed to the cache.
    BlockImage block{};
    encode_area(area.image, block);
    Result result = FIPutBlockBytes(container, area.block, std::span(block).first(area_image_size),
                                    block_for_tree | (flags & flush_to_disk ? write_now : 0));
    // The flag survives a failed write, so the next flush tries again.
    if (succeeded(result))
        area.changed = false;
    return result;
}

// Copies the descriptor into the area's image only. Marking the area changed is what makes a
// following write_area do anything, so this has to run first.
void store_handle(FITreeHandle& tree)
{
    if (!tree.changed || !tree.area)
        return;
    tree.area->image.trees[static_cast<size_t>(tree.tree_index)] = tree.desc;
    tree.area->changed = true;
    tree.changed = false;
}

// Blocks of the container, then the journal, then the container file, each on disk in that order.
Result flush_with_files(FIContainer& container)
{
    FlushGroupScope main(main_flush_group());
    FlushGroupScope journal(journal_flush_group());
    Result written = FIWriteBackAll(&container);
    Result journal_flushed = journal.end();
    Result flushed = flush_container_file(container);
    Result ended = main.end();
    // Every step has run by now, whatever the earlier ones returned. The earliest failure is the
    // one reported.
    for (Result result : {written, journal_flushed, flushed})
        if (failed(result))
            return result;
    return ended;
}

void unlink_tree(FITreeHandle& tree)
{
    if (!tree.area)
        return;
    auto& trees = tree.area->open_trees;
    // Drops every entry that points at the handle, so one listed twice is gone after a single
    // close.
    trees.erase(std::remove(trees.begin(), trees.end(), &tree), trees.end());
}

// The area at `block` read into `scratch` when a block is named, else `area` or the main one.
Result pick_area(FIContainer& container, FIArea* area, BlockOffset block, FIArea& scratch, FIArea*& chosen)
{
    // A nonzero block wins over `area`. The chosen pointer may lead into the caller's scratch
    // object and is valid only as long as that lives.
    chosen = block != 0 ? &scratch : &area_or_main(container, area);
    return block != 0 ? FIReadArea(container, scratch, block) : Result{0};
}

} // namespace

void set_tree_operations(const TreeOperations& operations)
{
    // The table is replaced whole, so a null member brings the leaf fallback back into use.
    tree_operations = operations;
}

void encode_tree_desc(const FITreeDesc& desc, std::byte* at, bool big_endian)
{
    at[0] = std::byte{desc.key_length};
    at[1] = std::byte{desc.key_type};
    at[2] = std::byte{desc.tree_flags};
    at[3] = std::byte{desc.current_flags};
    // Only the fields wider than a byte depend on the order: a key count of 5 becomes 00 00 00 05
    // or 05 00 00 00.
    auto put16 = big_endian ? store_be16 : store_le16;
    auto put32 = big_endian ? store_be32 : store_le32;
    put16(at + 4, desc.data_length);
    put16(at + 6, desc.levels);
    put32(at + 8, desc.root);
    put32(at + 12, desc.key_count);
}

FITreeDesc decode_tree_desc(const std::byte* at, bool big_endian)
{
    auto get16 = big_endian ? load_be16 : load_le16;
    auto get32 = big_endian ? load_be32 : load_le32;
    return {std::to_integer<uint8_t>(at[0]),
            std::to_integer<uint8_t>(at[1]),
            std::to_integer<uint8_t>(at[2]),
            std::to_integer<uint8_t>(at[3]),
            get16(at + 4),
            get16(at + 6),
            get32(at + 8),
            get32(at + 12)};
}

AreaImage decode_area(ConstBlockBytes block)
{
    AreaImage area;
    area.header = read_block_header(block);
    std::copy_n(block.data() + data_at, area_data_size, area.data.begin());
    area.tree_count = load_be16(block.data() + tree_count_at);
    // Runs over the fixed number of slots, not the stored count, so a count that is too large
    // cannot lead past the table. FIReadArea rejects such a count afterwards.
    for (size_t slot = 0; slot < tree_slot_count; ++slot)
        area.trees[slot] =
            decode_tree_desc(block.data() + trees_at + slot * tree_desc_size, slot < area.tree_count);
    return area;
}

void encode_area(const AreaImage& area, BlockBytes block)
{
    write_block_header(block, area.header);
    std::copy(area.data.begin(), area.data.end(), block.data() + data_at);
    store_be16(block.data() + tree_count_at, area.tree_count);
    // A slot's byte order depends on the count, so a new count can change the bytes of a slot
    // nobody touched. When it goes from 2 to 3, slot 2 turns big-endian; the table must be written
    // as a whole.
    for (size_t slot = 0; slot < tree_slot_count; ++slot)
        encode_tree_desc(area.trees[slot], block.data() + trees_at + slot * tree_desc_size,
                         slot < area.tree_count);
}

Result store_area(FIContainer& container, FIArea& area, uint32_t flags)
{
    // Handles go first, since write_area skips an area that none of them has marked as changed.
    for (FITreeHandle* tree : area.open_trees)
        store_handle(*tree);
    return write_area(container, area, flags);
}

Result FICreateArea(FIContainer& container, ConstBlockBytes data, BlockOffset* block)
{
    CoreLock lock;
    if (!lock)
        return GEN_ERR_NOT_INITIALISED;
    AreaImage area;
    // Shorter data leaves zeros behind it; of 200 bytes the first 128 are kept.
    std::copy_n(data.begin(), std::min(data.size(), area_data_size), area.data.begin());
    BlockOffset offset = allocate_block(container);
    if (offset == 0)
        return FI_ERR_NO_BLOCK;
    area.header = {block_tag::area, offset};
    BlockImage image{};
    encode_area(area, image);
    // The before-image has to be saved while the block still holds its old content.
    TRY(FISaveBeforeImage(container, offset));
    TRY(write_whole_block(container, offset, image));
    FIDropBlock(container, offset); // a stale copy of a reused block must not be found
    if (block)
        *block = offset;
    return write_header_if_dirty(container);
}

Result FIReadArea(FIContainer& container, FIArea& area, BlockOffset block)
{
    CoreLock lock;
    if (!lock)
        return GEN_ERR_NOT_INITIALISED;
    // Also clears open_trees, so store_area would no longer reach handles open on this object. Any
    // failure from here on leaves the area empty.
    area = FIArea{};
    BlockImage image{};
    TRY(FIGetBlockBytes(container, block, std::span(image).first(area_image_size)));
    if (block_tag_of(image) != block_tag::area)
        return FI_ERR_BAD_TAG;
    area.image = decode_area(image);
    // The count indexes the slots, so a damaged one must not be believed.
    if (area.image.tree_count > tree_slot_count) {
        area = FIArea{};
        return GEN_ERR_DAMAGED;
    }
    area.block = block;
    area.container = &container;
    return 0;
}

Result FIOpenArea(FIContainer& container, FIArea& area, BlockOffset block)
{
    CoreLock lock;
    TRY(FIReadArea(container, area, block));
    // The container keeps the bare pointer, so the object must stay at its address until
    // FICloseArea removes it.
    container.open_areas.push_back(&area);
    return 0;
}

Result FIDeleteArea(FIContainer& container, BlockOffset block, TreeWalkProc walk, Param user)
{
    CoreLock lock;
    if (!lock)
        return GEN_ERR_NOT_INITIALISED;
    if (block == main_area_block)
        return GEN_ERR_OUT_OF_RANGE;
    FIArea area;
    TRY(FIReadArea(container, area, block));
    // Trees go before the area block, because its descriptors are what leads to their roots.
    TRY(FIDeleteTree(container, &area, -1, walk, user));
    BlockImage scratch{};
    return free_block_with(container, block, scratch);
}

Result FIGetAreaData(FIContainer& container, FIArea* area, BlockOffset block, BlockBytes buffer)
{
    CoreLock lock;
    if (buffer.empty())
        return GEN_ERR_BAD_PARAM;
    FIArea scratch;
    FIArea* source = nullptr;
    TRY(pick_area(container, area, block, scratch, source));
    // A buffer of 200 bytes receives 128 and keeps its last 72 as they were.
    std::copy_n(source->image.data.begin(), std::min(buffer.size(), area_data_size), buffer.begin());
    return 0;
}

Result FISetAreaData(FIContainer& container, FIArea* area, BlockOffset block, ConstBlockBytes data)
{
    CoreLock lock;
    if (data.empty())
        return GEN_ERR_BAD_PARAM;
    FIArea scratch;
    FIArea* target = nullptr;
    TRY(pick_area(container, area, block, scratch, target));
    // Overwrites only as much as was given: 10 bytes replace the first 10, and the other 118 stay.
    std::copy_n(data.begin(), std::min(data.size(), area_data_size), target->image.data.begin());
    target->changed = true;
    return write_area(container, *target, 0);
}

Result FIGetTreeDesc(FIContainer& container, FIArea* area, int slot, FITreeDesc& desc)
{
    CoreLock lock;
    if (!slot_in_range(slot))
        return GEN_ERR_OUT_OF_RANGE;
    FIArea& source = area_or_main(container, area);
    // An open handle may hold a newer root or key count than the image, so its copy is preferred.
    for (const FITreeHandle* tree : source.open_trees)
        if (tree->tree_index == slot)
            return FIGetTreeHandleDesc(*tree, desc);
    // Assigned before the test, so an empty slot hands back its descriptor along with
    // FI_ERR_NO_TREE.
    desc = source.image.trees[static_cast<size_t>(slot)];
    return desc.root == 0 ? FI_ERR_NO_TREE : Result{0};
}

Result FIGetTreeCount(FIContainer& container, FIArea* area)
{
    CoreLock lock;
    // The count itself is the result, so a positive value is no error.
    return area_or_main(container, area).image.tree_count;
}

Result FIFlushArea(FIContainer& container, FIArea* area, uint32_t flags)
{
    CoreLock lock;
    if (!lock)
        return GEN_ERR_NOT_INITIALISED;
    TRY(store_area(container, area_or_main(container, area), flags));
    // Without the flag the area goes no further than write_area takes it; the files are flushed
    // only on request.
    return (flags & flush_to_disk) ? flush_with_files(container) : Result{0};
}

Result FICloseArea(FIContainer& container, FIArea* area)
{
    CoreLock lock;
    if (!lock)
        return GEN_ERR_NOT_INITIALISED;
    if (!area)
        return GEN_ERR_BAD_PARAM;
    // Ends because FICloseTree takes its handle out of the list each time. A failed close can be
    // ignored here: the area stays marked as changed and the write below tries again.
    while (!area->open_trees.empty())
        static_cast<void>(FICloseTree(*area->open_trees.front(), 0));
    auto& areas = container.open_areas;
    areas.erase(std::remove(areas.begin(), areas.end(), area), areas.end());
    Result written = write_area(container, *area, 0);
    Result blocks = FIWriteBackAll(&container);
    Result header = write_header_if_dirty(container);
    Result flushed = flush_container_file(container);
    // Closing goes through all its steps even when one fails, then reports the first failure.
    for (Result result : {written, blocks, header})
        if (failed(result))
            return result;
    return flushed;
}

Result FICreateTree(FIContainer& container, FIArea* area, int slot, uint8_t tree_flags, uint8_t key_type,
                    uint8_t key_length, uint16_t data_length)
{
    CoreLock lock;
    if (!lock)
        return GEN_ERR_NOT_INITIALISED;
    if (!slot_in_range(slot))
        return GEN_ERR_OUT_OF_RANGE;
    FIArea& target = area_or_main(container, area);
    FITreeDesc& stored = target.image.trees[static_cast<size_t>(slot)];
    if (stored.root != 0)
        return FI_ERR_TREE_EXISTS;
    std::byte* root = nullptr;
    BlockOffset offset = 0;
    TRY(FIGetBlock(container, no_block, &root, &offset, block_for_tree));
    write_block_header({root, block_size}, {block_tag::tree_root, offset, no_block, 0, 0, 0});
    // The header was written straight into the cached block, so the cache has to be told.
    TRY(FIMarkBlockDirty(root, 0));
    // Filled only once the root block exists, so a failure above leaves the slot empty. The new
    // tree has one level, its root being a leaf, and no keys.
    stored = {key_length, key_type, tree_flags, 0, data_length, 1, offset, 0};
    ++target.image.tree_count;
    target.changed = true;
    TRY(write_area(container, target, 0));
    return container.journaled() ? Result{0} : write_header_if_dirty(container);
}

Result FIDeleteTree(FIContainer& container, FIArea* area, int slot, TreeWalkProc walk, Param user)
{
    CoreLock lock;
    if (!lock)
        return GEN_ERR_NOT_INITIALISED;
    FIArea& target = area_or_main(container, area);
    if (slot == -1) {
        // Stops at the first tree that fails; those deleted before it stay deleted.
        for (int each = 0; each < tree_slot_count; ++each)
            if (target.image.trees[static_cast<size_t>(each)].root != 0)
                TRY(FIDeleteTree(container, &target, each, walk, user));
        return 0;
    }
    if (!slot_in_range(slot))
        return GEN_ERR_OUT_OF_RANGE;
    TRY(FIWriteBackAll(&container));
    FITreeHandle scratch;
    // Works from the descriptor in the area's image, so changes still held in an open handle are
    // not seen here.
    TRY(load_handle(container, target, scratch, slot, 0));
    auto free_blocks = tree_operations.free_blocks ? tree_operations.free_blocks : free_leaf_tree;
    TRY(free_blocks(scratch, walk, user));
    // A zero root alone marks the slot as empty. The other fields keep their old values until
    // FICreateTree fills the slot again.
    target.image.trees[static_cast<size_t>(slot)].root = 0;
    --target.image.tree_count;
    target.changed = true;
    // For a journaled container the area stays marked as changed, and a later store or flush
    // writes it.
    return container.journaled() ? Result{0} : write_area(container, target, 0);
}

Result FIOpenTree(FIContainer& container, FIArea* area, FITreeHandle* tree, int slot, uint32_t open_flags)
{
    CoreLock lock;
    if (!lock)
        return GEN_ERR_NOT_INITIALISED;
    if (!slot_in_range(slot))
        return GEN_ERR_OUT_OF_RANGE;
    FIArea& target = area_or_main(container, area);
    // The default handle is a single object, so opening another tree through it overwrites the
    // previous one.
    FITreeHandle& handle = tree ? *tree : container.default_tree;
    TRY(load_handle(container, target, handle, slot, open_flags));
    ++container.open_tree_count;
    auto seek_start = tree_operations.seek_start ? tree_operations.seek_start : seek_start_of_leaf;
    Result result = seek_start(handle);
    // Only a handle that could be positioned is listed, and so visited by store_area.
    if (succeeded(result))
        target.open_trees.push_back(&handle);
    // The container's mode decides first; the tree's own flag counts only under tree_choice. In
    // any other mode, opening with 0x10 has no effect on write_through.
    bool through = container.write_mode == WriteMode::write_through ||
                   (container.write_mode == WriteMode::tree_choice &&
                    (handle.desc.current_flags & tree_opened_write_through));
    handle.write_through = through ? write_now : 0;
    return result;
}

Result FIFlushTree(FITreeHandle& tree, uint32_t flags)
{
    CoreLock lock;
    if (!lock)
        return GEN_ERR_NOT_INITIALISED;
    // FICloseTree clears the area pointer, so flushing a closed handle ends here.
    if (!tree.area || !tree.container)
        return FI_ERR_NO_TREE;
    store_handle(tree);
    // Writes the descriptors already in the image. Changes pending in other handles of the area
    // wait for their own flush or for store_area.
    return write_area(*tree.container, *tree.area, flags);
}

Result FICloseTree(FITreeHandle& tree, uint32_t flags)
{
    CoreLock lock;
    if (!lock)
        return GEN_ERR_NOT_INITIALISED;
    Result result = FIFlushTree(tree, flags);
    // Has to come before the area pointer is cleared, since the list is found through it. It
    // happens even after a failed flush, whose error is still returned.
    unlink_tree(tree);
    if (tree.container && tree.container->open_tree_count > 0)
        --tree.container->open_tree_count;
    tree.area = nullptr;
    return failed(result) ? result : Result{0};
}

Result FIGetTreeHandleDesc(const FITreeHandle& tree, FITreeDesc& desc)
{
    // On this path `desc` is left untouched.
    if (tree.desc.root == 0)
        return FI_ERR_NO_TREE;
    desc = tree.desc;
    return 0;
}

Result FIGetEntryCount(const FITreeHandle& tree)
{
    return tree.desc.root == 0 ? FI_ERR_NO_TREE : static_cast<Result>(tree.desc.key_count);
}

// Copies everything except key_type, from which the comparison routine was chosen at opening. The
// area learns of the change at the next store_handle.
void FISetTreeHandleDesc(FITreeHandle& tree, const FITreeDesc& desc)
{
    tree.desc.root = desc.root;
    tree.desc.levels = desc.levels;
    tree.desc.tree_flags = desc.tree_flags;
    tree.desc.current_flags = desc.current_flags;
    tree.desc.key_length = desc.key_length;
    tree.desc.data_length = desc.data_length;
    tree.desc.key_count = desc.key_count;
    tree.changed = true;
}

Result FIOpenTreeList(FIContainer& container, FITreeList& list, BlockOffset area_block)
{
    CoreLock lock;
    list = FITreeList{};
    // The list owns a private copy of the area, so trees created or deleted during the walk do not
    // show in it.
    list.area = std::make_unique<FIArea>();
    if (Result result = FIReadArea(container, *list.area, area_block); failed(result)) {
        list.area.reset();
        return result;
    }
    list.tree_count = list.area->image.tree_count;
    list.area_block = area_block;
    return list.tree_count;
}

Result FINextTreeDesc(FIContainer& container, FITreeList& list)
{
    CoreLock lock;
    container.last_error = 0;
    // The index moves before the test: with two trees the calls return 1, 2 and then
    // tree_list_end. A closed list has no area and also reports the end.
    if (!list.area || ++list.next_index > list.tree_count)
        return tree_list_end;
    // The returned index is 1-based, so index 1 reads slot 0.
    list.desc = list.area->image.trees[static_cast<size_t>(list.next_index - 1)];
    return list.next_index;
}

Result FICloseTreeList(FIContainer& container, FITreeList& list)
{
    list.area.reset();
    container.last_error = 0;
    return 0;
}

} // namespace velto
