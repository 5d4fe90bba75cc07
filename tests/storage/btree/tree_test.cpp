/*
 * Fixes the exact behaviour of trees with small cases worked out by hand. Key comparison needs
 * only a handle with its type and length set, while the other tests build a real container through
 * the fixture. They cover stepping, searches, ranks, equal keys and the split of a root, and
 * lastly damage at chosen bytes. That last test closes the tree and the container before each
 * patch, so that the change meets a file nobody holds open.
 */
#include "storage/btree/node.h"
#include "tree_fixture.h"

#include <fstream>

namespace velto::testing {
namespace {

using Trees = TreeTest;

// Two keys of one type, of which `before` must sort first.
struct Ordering
{
    uint8_t key_type;
    std::string before;
    std::string after;
};

TEST(KeyOrder, EachKeyTypeOrdersAsStated)
{
    // The type 1 rows show both directions: 0x05 comes before 0x90, but with bit 7 set on both,
    // 0x90 comes before 0x80. In the type 7 rows 269 precedes 2610 by value, although the digit 9
    // is above 1.
    const Ordering cases[] = {
        {1, "\x05", "\x90"},
        {1, "\x90", "\x80"},                       // bit 7 set: descending
        {3, "ABC", "abd"},                         // case folded
        {7, "ABCDEF99X", "ABCDEF00X"},             // 00 follows 99
        {7, "FATTUR269      ", "FATTUR2610     "}, // numbers compare by value
        {8, "9x", "10x"},
        {0, "a", "b"},
    };
    for (const Ordering& c : cases) {
        FITreeHandle tree;
        tree.desc.key_type = c.key_type;
        tree.desc.key_length = 16;
        // Reads the type and length, so both must be set before this call.
        prepare_tree_compare(tree);
        // Both keys are filled with blanks to the key length of 16, which keeps the comparison
        // within the strings.
        std::string a = c.before + std::string(16 - c.before.size(), ' ');
        std::string b = c.after + std::string(16 - c.after.size(), ' ');
        auto* pa = reinterpret_cast<const std::byte*>(a.data());
        auto* pb = reinterpret_cast<const std::byte*>(b.data());
        EXPECT_LT(compare_keys(tree, pa, pb), 0) << int(c.key_type) << " " << c.before;
        // Compared the other way round as well, so a comparison that always answers "less" would
        // fail.
        EXPECT_GT(compare_keys(tree, pb, pa), 0) << int(c.key_type) << " " << c.after;
    }
    // Type 8: equal leading numbers are equal keys whatever follows.
    EXPECT_EQ(compare_leading_number(reinterpret_cast<const std::byte*>("12ab"),
                                     reinterpret_cast<const std::byte*>("12cd"), 4),
              0);
}

TEST_F(Trees, TextKeysStepInOrderWithRanks)
{
    open_tree(tree_ordinals, key_type_text, 0);
    KeyPosition built = key("alpha   ");
    // A text key starts with its length, here 5 for the eight characters given.
    EXPECT_EQ(std::to_integer<int>(built.bytes[0]), 5); // trailing blanks dropped
    // Inserted out of order, so that the order found below is the tree's own.
    for (auto text : {"beta", "alpha", "gamma"})
        ASSERT_EQ(insert(text), 0);
    EXPECT_EQ(insert("beta"), FI_ERR_DUPLICATE);
    EXPECT_EQ(FIGetEntryCount(tree), 3);
    ASSERT_EQ(FISeekStart(tree), 0);
    KeyPosition found;
    for (auto [text, rank] : {std::pair{"alpha", 1u}, {"beta", 2u}, {"gamma", 3u}}) {
        ASSERT_EQ(FINextKey(tree, found), 0);
        EXPECT_EQ(text_of(found), text);
        EXPECT_EQ(found.ordinal, rank);
    }
    EXPECT_EQ(FINextKey(tree, found), FI_ERR_END);
    EXPECT_EQ(FIPrevKey(tree, found), 0); // back from the end: the last key
    EXPECT_EQ(text_of(found), "gamma");
    // Valid ranks run from 1 to 3, so 0 and 4 are just outside.
    EXPECT_EQ(FIGetKeyAtOrdinal(tree, 0, found), FI_ERR_NOT_FOUND);
    EXPECT_EQ(FIGetKeyAtOrdinal(tree, 4, found), FI_ERR_NOT_FOUND);
    KeyPosition missing = key("b");
    // "b" is not in the tree; the search moves on to the next higher key and writes it, with its
    // rank, into the key it was given.
    ASSERT_EQ(FISearchKeyGE(tree, missing), 0);
    EXPECT_EQ(text_of(missing), "beta");
    EXPECT_EQ(missing.ordinal, 2u);
    KeyPosition keys[5];
    KeyPosition start = key("alpha");
    // Reading begins after the start key, so only beta and gamma fill the five places.
    EXPECT_EQ(FIReadKeys(tree, &start, keys), 2);
    EXPECT_EQ(text_of(keys[1]), "gamma");
}

TEST_F(Trees, EqualKeysKeepRecordOrder)
{
    open_tree(tree_equal_keys, key_type_text, 0);
    // The records go in as 7, 3, 5, 9, 4 and must come out as 3, 4, 5, 7, 9.
    for (uint32_t record : {7u, 3u, 5u, 9u, 4u})
        ASSERT_EQ(insert("rossi", record), 0);
    EXPECT_EQ(insert("rossi", 5), 0); // already there: nothing changes
    EXPECT_EQ(FIGetEntryCount(tree), 5);
    KeyPosition found = key("rossi");
    ASSERT_EQ(FISearchKey(tree, found), 0);
    EXPECT_EQ(found.record, 3u);
    for (uint32_t record : {4u, 5u, 7u, 9u}) {
        ASSERT_EQ(FINextKey(tree, found), 0);
        EXPECT_EQ(found.record, record);
    }
    KeyPosition exact = key("rossi", 7);
    ASSERT_EQ(FIFindNextAfter(tree, exact), 0);
    EXPECT_EQ(exact.record, 9u);
    EXPECT_EQ(FIGetKeyAtOrdinal(tree, 1, found), GEN_ERR_BAD_PARAM); // no counts kept
}

TEST_F(Trees, NinthLargestEntrySplitsTheRootInPlace)
{
    // 88 bytes of key and 12 of data make up 100 of the 112 bytes an entry takes in a node. Eight
    // such entries fit, and another key or data length would move the split.
    open_tree(tree_ordinals, 0, 88, 12);
    BlockOffset root = tree.desc.root;
    for (int i = 0; i < 9; ++i)
        ASSERT_EQ(insert(std::string(1, char('a' + i))), 0);
    EXPECT_EQ(tree.desc.levels, 2);
    // The split moves the entries out into new nodes and keeps the root at its offset.
    EXPECT_EQ(tree.desc.root, root);
    std::byte* image = nullptr;
    ASSERT_EQ(load_node(tree, 0, root, &image), 0);
    // One entry is left in the root, the one that parts the two leaves.
    EXPECT_EQ(Node(image).used(), 112);
    EXPECT_EQ(check(), 0);
    KeyPosition skipped;
    ASSERT_EQ(FISeekStart(tree), 0);
    // Nine steps from before the first key end on the ninth, "i".
    ASSERT_EQ(FISkipKeys(tree, skipped, 9), 0);
    EXPECT_EQ(text_of(skipped).front(), 'i');
}

// Byte offset in the file of the first entry's count word of the first leaf.
struct Damage
{
    uint32_t offset;
    std::vector<unsigned char> bytes;
};

// Overwrites bytes in place without changing the file's length, provided the damage lies within
// it.
void patch(const std::filesystem::path& path, const Damage& damage)
{
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(damage.offset);
    file.write(reinterpret_cast<const char*>(damage.bytes.data()), std::streamsize(damage.bytes.size()));
}

TEST_F(Trees, ChecksFindBadCountsAndOffsetsAndRecountMends)
{
    open_tree(tree_ordinals, 0, 88, 12);
    // Twenty entries, "a" to "t", are too many for one node, so there are leaves below the root to
    // damage.
    for (int i = 0; i < 20; ++i)
        ASSERT_EQ(insert(std::string(1, char('a' + i))), 0);
    ASSERT_EQ(check(), 0);
    ASSERT_EQ(FICloseTree(tree, 0), 0);
    std::vector<int32_t> depths;
    // Captures nothing, so that it can serve as a plain callback; the vector travels through the
    // user value instead and must outlive the walk.
    auto record_depth = [](Result, BlockOffset, const std::byte*, int32_t depth, Param user) -> Result {
        reinterpret_cast<std::vector<int32_t>*>(user)->push_back(depth);
        return 0;
    };
    ASSERT_EQ(FIWalkTree(container, 0, 0, record_depth, param_of(&depths)), 0);
    EXPECT_GE(depths.size(), 3u);
    EXPECT_EQ(depths.back(), 0); // children first, the root last
    BlockOffset leaf = 0;
    // Opened only to learn from the root where its leftmost leaf lies, then closed again before
    // the file is patched.
    ASSERT_EQ(FIOpenTree(container, nullptr, &tree, 0, 0), 0);
    std::byte* image = nullptr;
    ASSERT_EQ(load_node(tree, 0, tree.desc.root, &image), 0);
    leaf = Node(image).leftmost();
    ASSERT_EQ(FICloseTree(tree, 0), 0);
    ASSERT_EQ(FICloseContainerFile(container, keep_commit_stamp), 0);

    // The first entry starts 20 bytes into the node, and its byte 11 is the lowest of its count. A
    // leaf entry counts as 1, so a 2 there is wrong while every offset stays good.
    patch(path(), {leaf + 20 + 11, {2}});
    ASSERT_EQ(FIOpenContainerFile(container, place(), container_no_default_tree), 0);
    EXPECT_EQ(FICheckTreeBasic(container, 0, 0, 0, nullptr), tree_bad_count);
    // The recount works out the counts anew from the tree, after which the same check finds
    // nothing.
    EXPECT_EQ(FIRecountTree(container, 0, 0), 0);
    EXPECT_EQ(FICheckTreeBasic(container, 0, 0, 0, nullptr), 0);
    ASSERT_EQ(FICloseContainerFile(container, keep_commit_stamp), 0);

    // The closed handle still knows the root's offset. The number is stored highest byte first:
    // 0x03E8 is 1000.
    patch(path(), {tree.desc.root + 8, {0, 0, 0x03, 0xE8}}); // leftmost child 1000
    ASSERT_EQ(FIOpenContainerFile(container, place(), container_no_default_tree), 0);
    EXPECT_EQ(FICheckTreeBasic(container, 0, 0, 0, nullptr), tree_bad_offset);
    // Walking and opening must refuse the bad offset as well, instead of following it.
    EXPECT_EQ(FIWalkTree(container, 0, 0, nullptr, 0), FI_ERR_BAD_OFFSET);
    EXPECT_EQ(FIOpenTree(container, nullptr, &tree, 0, 0), FI_ERR_BAD_OFFSET);
}

} // namespace
} // namespace velto::testing
