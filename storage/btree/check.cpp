/*
 * Goes through whole B-trees recursively in three ways: to check nodes and rebuild their counts,
 * to hand nodes to a visit, and to free blocks. Each way takes the leftmost child first, then the
 * child of each entry, and finishes a node after its children. Checking and walking refuse a tree
 * that a handle has open, write the cache back and read blocks straight from the file. Freeing
 * starts from a handle and reads through the cache.
 */
#include "storage/btree/check.h"

#include "storage/btree/node.h"
#include "storage/container/cache.h"
#include "storage/container/container.h"
#include "storage/container/journal.h"
#include "storage/container/lock.h"

#include <algorithm>
#include <memory>
#include <unordered_set>

namespace velto {

namespace {

// Falls by one per level: the root gets 5000, its children 4999. A node reached with 0 left has
// its header checked, but its children are not read.
constexpr int32_t depth_budget = 5000;

// Blocks met so far: a damaged tree that names a block twice is neither walked twice nor freed twice.
using SeenBlocks = std::unordered_set<BlockOffset>;

struct Walk
{
    FIContainer& container;
    FITreeDesc desc;
    SeenBlocks seen;
};

struct CheckRun : Walk
{
    bool counts = false;
    uint32_t flags = 0;
    FICheckReport& report;
    TreeNodeProc visit = nullptr;
    Param user = 0;
};

FIArea* open_area(FIContainer& container, BlockOffset block)
{
    for (FIArea* area : container.open_areas)
        if (area->block == block)
            return area;
    return nullptr;
}

// Open areas are listed under their real offset, so a 0 from a caller has to be translated before
// it is compared.
BlockOffset area_offset(BlockOffset area_block)
{
    return area_block == 0 ? main_area_block : area_block;
}

// The area at `area_block`: the open one, else read into `scratch`.
Result find_area(FIContainer& container, BlockOffset area_block, FIArea& scratch, FIArea*& area)
{
    area = open_area(container, area_offset(area_block));
    if (area)
        return 0;
    area = &scratch;
    return FIReadArea(container, scratch, area_offset(area_block));
}

// The slot's descriptor, refused while a handle has the tree open.
Result tree_in_area(FIContainer& container, BlockOffset area_block, int slot, FITreeDesc& desc)
{
    if (slot < 0 || slot >= tree_slot_count)
        return GEN_ERR_OUT_OF_RANGE;
    // An open handle carries its own descriptor, which FIDeleteKey changes in memory, so the one
    // in the area could lag behind it.
    if (FITreeIsOpen(container, area_block, slot))
        return GEN_ERR_IN_USE;
    FIArea scratch;
    FIArea* area = nullptr;
    TRY(find_area(container, area_block, scratch, area));
    desc = area->image.trees[size_t(slot)];
    return desc.root == 0 ? FI_ERR_NO_TREE : Result{0};
}

// The descriptor of a tree to read from the file, with the cache's changes written first.
Result tree_to_read(FIContainer& container, BlockOffset area_block, int slot, FITreeDesc& desc)
{
    TRY(tree_in_area(container, area_block, slot, desc));
    return FIWriteBackAll(&container);
}

bool counts_kept(FIContainer& container, const FITreeDesc& desc)
{
    FITreeHandle probe;
    probe.desc = desc;
    probe.container = &container;
    return keeps_counts(probe);
}

Result store_key_count(FIContainer& container, BlockOffset area_block, int slot, uint32_t count)
{
    FIArea scratch;
    FIArea* area = nullptr;
    TRY(find_area(container, area_block, scratch, area));
    area->image.trees[size_t(slot)].key_count = count;
    area->changed = true;
    return store_area(container, *area, 0);
}

// Read from the file, so the check sees what is stored, after writing back what the cache holds.
Result read_node_block(FIContainer& container, BlockOffset block, BlockImage& image)
{
    count_block_read();
    return FIReadRawBytes(container, block, image);
}

Result write_node_block(FIContainer& container, BlockOffset block, const BlockImage& image)
{
    // The before-image has to be saved while the file still holds the old bytes. The write
    // bypasses the cache, so the cached copy is dropped, or later reads could get the old counts.
    TRY(FISaveBeforeImage(container, block));
    FIDropBlock(container, block);
    return write_whole_block(container, block, image);
}

// An entry's size when it lies whole inside the used bytes, else 0.
int sound_entry_size(const FITreeDesc& desc, Node node, int at)
{
    // With 500 used bytes, an entry of 30 bytes at 480 would end at 510 and gives 0. Loops that
    // step by this size must stop on 0, as they would not advance.
    int size = entry_size(desc, node.entry(at));
    return size > 0 && at + size <= node.used() ? size : 0;
}

// An entry's count covers its own key and those below its child, the leftmost count just the keys
// below. A leftmost count of 10 and entries of 6 and 4 state 20 keys.
uint32_t stated_total(const FITreeDesc& desc, Node node)
{
    uint32_t total = node.leftmost_count();
    for (int at = 0, size = 0; at < node.used() && (size = sound_entry_size(desc, node, at)) > 0; at += size)
        total += entry_count(node.entry(at));
    return total;
}

// The order matters: `used` is tested before stated_total steps through the entries up to it.
// Counts are not compared during a recount, which rebuilds them, nor when `expected` is -1.
Result node_header_problem(const CheckRun& run, Node node, BlockOffset block, bool root, int64_t expected)
{
    if (node.tag() != (root ? block_tag::tree_root : block_tag::tree_node))
        return tree_wrong_tag;
    if (node.self() != block)
        return tree_bad_offset;
    if (node.used() > node_capacity)
        return tree_bad_used;
    bool compare = run.counts && !(run.flags & check_recount) && expected != -1;
    return compare && stated_total(run.desc, node) != uint32_t(expected) ? tree_bad_count : 0;
}

Result check_node(CheckRun& run, BlockOffset block, bool root, int64_t expected, int32_t budget,
                  uint32_t& recounted);

Result check_child(CheckRun& run, BlockOffset child, int64_t expected, int32_t budget, uint32_t& recounted)
{
    if (!is_block_aligned(child))
        return tree_bad_offset;
    return check_node(run, child, false, expected, budget - 1, recounted);
}

// The leftmost subtree has no key of its own in this node, so its count is the child's expected
// total as it stands. In a leaf it must be 0.
Result check_leftmost(CheckRun& run, Node node, int32_t budget, uint32_t& sum)
{
    bool recount = run.flags & check_recount;
    if (node.is_leaf()) {
        if (recount)
            node.set_leftmost_count(0);
        return !recount && run.counts && node.leftmost_count() != 0 ? tree_bad_count : 0;
    }
    uint32_t below = 0;
    Result result = check_child(run, node.leftmost(), node.leftmost_count(), budget, below);
    if (result == 0 && recount) {
        node.set_leftmost_count(below);
        sum += below;
    }
    return result;
}

// Returns the first problem met. With check_past_problems the later entries are still checked;
// otherwise a problem below an entry ends the loop.
Result check_entries(CheckRun& run, Node node, int32_t budget, uint32_t& sum)
{
    bool recount = run.flags & check_recount;
    Result first = 0;
    for (int at = 0, size = 0; at < node.used(); at += size) {
        // Without a sound size the start of the next entry is unknown, so this ends the node even
        // with check_past_problems.
        if ((size = sound_entry_size(run.desc, node, at)) == 0)
            return first ? first : tree_bad_entry;
        std::byte* entry = node.entry(at);
        BlockOffset child = entry_child(entry);
        if (child == no_block) {
            if (recount)
                set_entry_count(entry, 1);
            sum += 1;
            if (!recount && run.counts && entry_count(entry) != 1 && first == 0)
                first = tree_bad_count;
            continue;
        }
        uint32_t below = 0;
        // The entry's own key is taken off: a count of 6 expects 5 keys in the child. A recount
        // goes the other way, 5 found below giving 6.
        Result result = check_child(run, child, int64_t(entry_count(entry)) - 1, budget, below);
        if ((result == 0 || (run.flags & check_past_problems)) && recount) {
            set_entry_count(entry, below + 1);
            sum += below + 1;
        }
        if (result != 0 && first == 0)
            first = result;
        if (result != 0 && !(run.flags & check_past_problems))
            break;
    }
    return first;
}

Result check_children(CheckRun& run, Node node, int32_t budget, uint32_t& sum)
{
    if (Result result = check_leftmost(run, node, budget, sum); result != 0)
        return result;
    return check_entries(run, node, budget, sum);
}

// Checks the header, then the children, then calls the visit and writes rebuilt counts. Returns 0,
// a positive TreeProblem or a negative error. `recounted` is a subtree total in a recount only.
Result check_node(CheckRun& run, BlockOffset block, bool root, int64_t expected, int32_t budget,
                  uint32_t& recounted)
{
    // Set on entry and not put back on the way up, so it names the block entered last, even one
    // that cannot be read.
    run.report.block = block;
    if (!is_block_aligned(block))
        return FI_ERR_BAD_OFFSET;
    auto image = std::make_unique<BlockImage>();
    Result result = run.seen.insert(block).second ? read_node_block(run.container, block, *image)
                                                  : Result(tree_bad_offset);
    Node node(image->data());
    bool read = succeeded(result) && result == 0;
    if (read && (result = node_header_problem(run, node, block, root, expected)) == tree_wrong_tag)
        run.report.found = node.tag().value;
    // Taken before the children are checked, because a recount changes the counts in `image`
    // itself.
    BlockImage before = *image;
    uint32_t sum = 0;
    if (read && result == 0 && budget > 0)
        result = check_children(run, node, budget, sum);
    if (result < 0)
        run.report.error = result;
    // The visit gets the remaining budget, 5000 for the root, instead of a depth, and its return
    // value does not affect the check. It sees recounted values before they are written.
    if (run.visit)
        static_cast<void>(run.visit(result, block, read ? image->data() : nullptr, budget, run.user));
    recounted = sum;
    // Children are written before their parent. A node with a problem in it or found below it is
    // left as stored, and so is one whose counts were already right.
    if ((run.flags & check_recount) && result == 0 && *image != before)
        return write_node_block(run.container, block, *image);
    return result;
}

Result walk_node(Walk& walk, BlockOffset block, int32_t depth, TreeNodeProc visit, Param user);

Result walk_children(Walk& walk, Node node, int32_t depth, TreeNodeProc visit, Param user)
{
    if (!node.is_leaf())
        if (Result result = walk_node(walk, node.leftmost(), depth + 1, visit, user); result != 0)
            return result;
    for (int at = 0, size = 0; at < node.used(); at += size) {
        if ((size = sound_entry_size(walk.desc, node, at)) == 0)
            return FI_ERR_BAD_ENTRY;
        if (BlockOffset child = entry_child(node.entry(at)); child != no_block)
            if (Result result = walk_node(walk, child, depth + 1, visit, user); result != 0)
                return result;
    }
    return 0;
}

// The visit's answer replaces the result: returning 0 for a damaged node lets the walk go on with
// its siblings.
Result report_node(TreeNodeProc visit, Result result, BlockOffset block, const std::byte* image,
                   int32_t depth, Param user)
{
    return visit ? visit(result, block, image, depth, user) : result;
}

// A block that is misaligned, too deep or met before is reported without an image, and nothing
// below it is read.
Result walk_node(Walk& walk, BlockOffset block, int32_t depth, TreeNodeProc visit, Param user)
{
    if (!is_block_aligned(block) || depth >= max_tree_levels || !walk.seen.insert(block).second)
        return report_node(visit, FI_ERR_BAD_OFFSET, block, nullptr, depth, user);
    auto image = std::make_unique<BlockImage>();
    if (Result result = read_node_block(walk.container, block, *image); failed(result))
        return report_node(visit, result, block, nullptr, depth, user);
    Result result = FICheckBlock(&walk.container, *image, true, block);
    if (succeeded(result)) {
        // An error from below goes to this node's visit, which may clear it by returning 0. A
        // positive result skips the visits of the nodes above.
        result = walk_children(walk, Node(image->data()), depth, visit, user);
        if (result > 0)
            return result; // a child's visit asked to stop
    }
    return report_node(visit, result, block, image->data(), depth, user);
}

struct FreeRun : Walk
{
    TreeFreeProc visit = nullptr;
    Param user = 0;

    // Without a visit the answer is 0, so freeing goes on past a damaged block.
    Result tell(FreeEvent event, int32_t value, int depth, BlockOffset block, const std::byte* image)
    {
        return visit ? visit(container, event, value, depth, block, image, user) : Result{0};
    }
};

Result free_subtree(FreeRun& run, BlockOffset block, int depth);

Result free_children(FreeRun& run, Node node, int depth)
{
    if (!node.is_leaf()) {
        if (!FICheckBlockOffset(&run.container, node.leftmost()))
            return run.tell(FreeEvent::bad_child, before_first, depth, node.self(), node.image());
        if (Result result = free_subtree(run, node.leftmost(), depth + 1); result != 0)
            return result;
    }
    for (int at = 0, size = 0; at < node.used() && (size = sound_entry_size(run.desc, node, at)) > 0;
         at += size) {
        BlockOffset child = entry_child(node.entry(at));
        // no_block passes this test, so the entries of a leaf reach the second branch and are
        // skipped there.
        if (!FICheckBlockOffset(&run.container, child)) {
            if (Result result = run.tell(FreeEvent::bad_child, at, depth, node.self(), node.image());
                result != 0)
                return result;
        } else if (child != no_block) {
            if (Result result = free_subtree(run, child, depth + 1); result != 0)
                return result;
        }
    }
    return 0;
}

// Frees the children first, because only this block leads to them. If the visit returns 0 for a
// damaged block, its siblings are still freed.
Result free_subtree(FreeRun& run, BlockOffset block, int depth)
{
    if (depth >= max_tree_levels || !run.seen.insert(block).second)
        return run.tell(FreeEvent::damaged, FI_ERR_BAD_OFFSET, depth, block, nullptr);
    std::byte* cached = nullptr;
    if (Result result = FIGetBlock(run.container, block, &cached, nullptr, block_for_tree); failed(result))
        return run.tell(FreeEvent::damaged, result, depth, block, nullptr);
    // Freeing children may evict the block; its last image is kept here.
    auto image = std::make_unique<BlockImage>();
    std::copy_n(cached, block_size, image->begin());
    // The visit can stop here before this block or anything below it is freed; blocks freed
    // earlier stay freed.
    if (Result result = run.tell(FreeEvent::visiting, 0, depth, block, image->data()); result != 0)
        return result;
    if (Result result = FICheckBlock(&run.container, *image, true, no_block); failed(result))
        return run.tell(FreeEvent::damaged, result, depth, block, image->data());
    if (Result result = free_children(run, Node(image->data()), depth); result != 0)
        return result;
    return free_block_with(run.container, block, *image);
}

} // namespace

// no_block comes first, as it is no multiple of 256. Without a container only that multiple can be
// tested: 768 passes, 700 does not.
bool FICheckBlockOffset(const FIContainer* container, BlockOffset offset)
{
    if (offset == no_block)
        return true;
    if (offset % 256 != 0)
        return false;
    return !container || (is_block_aligned(offset) && offset <= container->header.now.allocated_end);
}

// The first failing test picks the error: tag, length, own offset, then range. Without a container
// the length is not tested, and `expected` as no_block leaves out the comparison of offsets.
Result FICheckBlock(const FIContainer* container, ConstBlockBytes image, bool node, BlockOffset expected)
{
    FIBlockHeader header = read_block_header(image);
    BlockKind kind = tree_block_kind(header.tag);
    bool known =
        node ? (kind == BlockKind::tree_root || kind == BlockKind::tree_node) : kind != BlockKind::unknown;
    if (!known)
        return FI_ERR_BAD_TAG;
    // A node's entries end within its block.
    int32_t most = node ? node_capacity : int32_t(block_size);
    // The top bit is tested apart, so 0x8001 is refused whether the field reads as signed or
    // unsigned.
    if (container && ((header.used & 0x8000) || header.used > most))
        return GEN_ERR_BAD_PARAM;
    if (expected != no_block && header.self != expected)
        return FI_ERR_BAD_SELF;
    return FICheckBlockOffset(container, header.self) ? Result{0} : FI_ERR_BAD_OFFSET;
}

Result FICheckTree(FIContainer& container, BlockOffset area_block, int slot, uint32_t flags,
                   BlockOffset* last_block, FICheckReport* report, TreeNodeProc visit, Param user)
{
    CoreLock lock;
    if (!lock)
        return GEN_ERR_NOT_INITIALISED;
    FITreeDesc desc;
    TRY(tree_to_read(container, area_block, slot, desc));
    FICheckReport scratch;
    FICheckReport& filled = report ? *report : scratch;
    filled = {};
    CheckRun run{{container, desc, {}}, counts_kept(container, desc), flags, filled, visit, user};
    uint32_t recounted = 0;
    // The root has to account for the tree's whole key count; -1 switches the comparison off.
    int64_t expected = run.counts ? int64_t(desc.key_count) : -1;
    Result result = check_node(run, desc.root, true, expected, depth_budget, recounted);
    if (last_block)
        *last_block = filled.block;
    // The total is stored last and only after a recount without problems, so a failed one keeps
    // the old key count.
    if (result == 0 && run.counts && (flags & check_recount))
        return store_key_count(container, area_block, slot, recounted);
    return result;
}

Result FICheckTreeBasic(FIContainer& container, BlockOffset area_block, int slot, uint32_t flags,
                        BlockOffset* last_block)
{
    return FICheckTree(container, area_block, slot, flags, last_block, nullptr, nullptr, 0);
}

// Holds the lock around a call that takes it again, so CoreLock has to nest. A tree without counts
// is left alone and gives 0.
Result FIRecountTree(FIContainer& container, BlockOffset area_block, int slot)
{
    CoreLock lock;
    FITreeDesc desc;
    TRY(tree_in_area(container, area_block, slot, desc));
    if (!counts_kept(container, desc))
        return 0;
    return FICheckTree(container, area_block, slot, check_recount, nullptr, nullptr, nullptr, 0);
}

// The root is at depth 0 and its visit comes last, so that visit's answer is the result unless a
// positive one stopped the walk earlier.
Result FIWalkTree(FIContainer& container, BlockOffset area_block, int slot, TreeNodeProc visit, Param user)
{
    CoreLock lock;
    if (!lock)
        return GEN_ERR_NOT_INITIALISED;
    FITreeDesc desc;
    TRY(tree_to_read(container, area_block, slot, desc));
    Walk walk{container, desc, {}};
    return walk_node(walk, desc.root, 0, visit, user);
}

// Takes an open handle, which the check and the walk would refuse. Its descriptor still names the
// old root afterwards, so the caller must not reach for blocks through it.
Result FIFreeTreeBlocks(FITreeHandle& tree, TreeFreeProc visit, Param user)
{
    CoreLock lock;
    if (!lock)
        return GEN_ERR_NOT_INITIALISED;
    if (!tree.container || tree.desc.root == 0)
        return FI_ERR_NO_TREE;
    FreeRun run{{*tree.container, tree.desc, {}}, visit, user};
    return free_subtree(run, tree.desc.root, 0);
}

bool FITreeIsOpen(const FIContainer& container, BlockOffset area_block, int slot)
{
    for (const FIArea* area : container.open_areas)
        if (area->block == area_offset(area_block))
            for (const FITreeHandle* tree : area->open_trees)
                if (tree->tree_index == slot)
                    return true;
    return false;
}

} // namespace velto
