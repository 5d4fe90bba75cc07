/*
 * The node table of a store is tested together with the directories that link its nodes. A node
 * has a slot, which calls use to address it, and a kind and id, which identify it; slot 0 holds
 * the root directory. Directories keep records of their children in order, and path look-ups and
 * child walks read those records. Locks guard the blocks: while a node is locked, calls that would
 * move or replace its block are refused. Freed slots are used again, so a slot number is good only
 * while its node lives.
 */
#include "storage/keystore/directory.h"
#include "storage/keystore/store.h"

#include <gtest/gtest.h>
#include <string>

namespace velto {
namespace {

class KeyStore : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_EQ(SDInitStore(store, 0, 0), 0); }
    void TearDown() override { SDCloseStore(store); }
    SDStore store;
};

TEST_F(KeyStore, FreshStoreHoldsTheRootAndChainsTreatItAsAMiss)
{
    EXPECT_EQ(store.tag, SDStore::open_tag);
    EXPECT_EQ(SDIsStoreOpen(store), 1);
    EXPECT_EQ(SDFindNode(store, "sddr", 1), 0);
    EXPECT_EQ(store.live_count, 1);

    SDStore child;
    ASSERT_EQ(SDInitChildStore(child, 0, 0, &store), 0);
    ASSERT_EQ(SDCreateDataNode(store, "pict", 5, 0, "logo", "abc", 3), 1);
    const SDStore* found = nullptr;
    // The slot returned belongs to the store put in found, here the parent, and means nothing
    // without it.
    EXPECT_EQ(SDFindNodeInChain(child, "pict", 5, &found), 1);
    EXPECT_EQ(found, &store);
    // The child's own root sits in slot 0, which counts as a miss: the parent answers.
    EXPECT_EQ(SDFindNodeInChain(child, "sddr", 1, &found), 0);
    EXPECT_EQ(found, &store);
    EXPECT_EQ(SDFindNodeInChain(child, "pict", 6, &found), GEN_ERR_NOT_FOUND);
    // The child refers to its parent, so it is closed first; TearDown closes the parent.
    SDCloseStore(child);
    EXPECT_EQ(SDIsStoreOpen(child), 0);
}

TEST_F(KeyStore, CreationRefusesDuplicatesSmallBlocksAndMissingParents)
{
    ASSERT_EQ(SDCreateDirectory(store, 2, 0, "Info", 0), 1);
    // Kind and id make the duplicate; the different name does not help.
    EXPECT_EQ(SDCreateDirectory(store, 2, 0, "Other", 0), GEN_ERR_DUPLICATE);
    // A directory uses 62 bytes before its first record, as 85 records of 12 bytes leave 2 of 1084
    // free, so 61 is one too few.
    EXPECT_EQ(SDCreateDirectory(store, 3, 0, "Small", 61), GEN_ERR_BUFFER_TOO_SMALL);
    EXPECT_EQ(SDCreateNode(store, "node", 4, 9, "x", 0), SD_ERR_NO_NODE);
    // The root and "Info" are the only nodes, so the three refused calls left nothing in the
    // table.
    EXPECT_EQ(store.live_count, 2);
    SDChildRecord record;
    EXPECT_EQ(SDFindChildByName(store, 0, "Info", &record), 1);
    // An unknown name gives GEN_ERR_BAD_PARAM, where a search by kind and id in the store gives
    // GEN_ERR_NOT_FOUND.
    EXPECT_EQ(SDFindChildByName(store, 0, "Other", &record), GEN_ERR_BAD_PARAM);
    EXPECT_EQ(SDFindChildById(store, 0, "sddr", 2, &record), 1);
    EXPECT_EQ(record.flags, directory_node_flags | node_flag::padded); // "Info" + NUL is odd
}

TEST_F(KeyStore, TableGrowsBySlotsAndFreeSlotsAreReused)
{
    // Ids 2 to 65 land in slots 1 to 64, each one below its id, which with the root makes 65
    // slots.
    for (int32_t id = 2; id <= 65; ++id)
        ASSERT_EQ(SDCreateNode(store, "node", id, 0, "n", 0), id - 1);
    EXPECT_EQ(store.capacity(), 96);
    EXPECT_EQ(store.slot_count, 65);

    // The last argument 1 removes the node, while 0 merely gives back a lock. Slot 10 holds id 11.
    SDUnlockNode(store, 10, 1);
    EXPECT_EQ(SDFindNode(store, "node", 11), GEN_ERR_NOT_FOUND);
    // The new node fills the gap at slot 10 instead of extending the table to slot 65.
    EXPECT_EQ(SDCreateNode(store, "node", 100, 0, "again", 0), 10);
    SDUnlockNode(store, 64, 1);
    SDUnlockNode(store, 63, 1);
    // Freeing the two last slots shortens the table, whereas the gap at slot 10 had left its
    // length alone.
    EXPECT_EQ(store.slot_count, 63);
    EXPECT_EQ(SDGetNodeLockCount(store, 64), SD_ERR_NO_NODE);
}

TEST_F(KeyStore, PathsResolveCaseSensitivelyWithBoundedElements)
{
    ASSERT_EQ(SDCreateDirectory(store, 2, 0, "Info", 0), 1);
    ASSERT_EQ(SDCreateNode(store, "sdql", 3, 1, "CardDesc", 0), 2);
    // The path look-up goes through the directory's records, so the node is entered under its name
    // here.
    ASSERT_EQ(SDInsertChild(store, 1, -1, "CardDesc", "sdql", 3, key_list_node_flags), 0);
    // 31 characters are the most an element may have; the case with one more is refused below.
    std::string longest(31, 'a');
    ASSERT_EQ(SDCreateDirectory(store, 4, 1, longest, 0), 3);

    SDPathResult result;
    EXPECT_EQ(SDResolvePath(store, "/Info/CardDesc", &result), 1);
    EXPECT_EQ(result.kind, Tag("sdql"));
    EXPECT_EQ(result.id, 3);
    // Inserted children keep only the flags beyond the named and directory bits.
    EXPECT_EQ(result.flags, node_flag::key_list | node_flag::padded);
    // A trailing slash gives 0 and a path without one gives 1, even where the last element is a
    // directory, as with the longest name below.
    EXPECT_EQ(SDResolvePath(store, "/Info/", &result), 0);
    EXPECT_EQ(result.id, 2);
    EXPECT_EQ(SDResolvePath(store, "/Info/" + longest, &result), 1);

    struct Case
    {
        std::string path;
        Result expected;
    };
    // The first three are malformed: no leading slash, an empty element, and 32 characters. The
    // last two go on past CardDesc, which is a key list and not a directory, even if only by a
    // trailing slash.
    for (const Case& c :
         {Case{"Info", GEN_ERR_BAD_PARAM}, Case{"/Info//CardDesc", GEN_ERR_BAD_PARAM},
          Case{"/Info/" + longest + "a", GEN_ERR_BAD_PARAM}, Case{"/info/carddesc", GEN_ERR_NOT_FOUND},
          Case{"/Info/CardDesc/More", SD_ERR_BAD_PATH}, Case{"/Info/CardDesc/", SD_ERR_BAD_PATH}})
        EXPECT_EQ(SDResolvePath(store, c.path, &result), c.expected) << c.path;
}

TEST_F(KeyStore, DirectoryGrowsByWholeStepsAndRefusesWhileLockedElsewhere)
{
    ASSERT_EQ(SDCreateDirectory(store, 2, 0, "D", 0), 1);
    // 85 records of 12 bytes leave 2 bytes free: the next one needs 10 more than there are.
    for (int32_t i = 0; i < 85; ++i)
        ASSERT_EQ(SDInsertChild(store, 1, -1, "a", "data", 100 + i, node_flag::data), 0);
    SDChildRecord record;
    ASSERT_NE(SDLockNode(store, 1), nullptr);
    // The new record does not fit, so the block would have to grow and move while a caller holds a
    // pointer into it.
    EXPECT_EQ(SDInsertChild(store, 1, -1, "b", "data", 1, 0), SD_ERR_NODE_LOCKED);
    SDUnlockNode(store, 1, 0);
    // Position 0 puts the record in front of all others, where -1 appends it.
    ASSERT_EQ(SDInsertChild(store, 1, 0, "b", "data", 1, 0), 0);
    MemHandle handle;
    int32_t size = 0;
    ASSERT_EQ(SDGetNodeHandle(store, 1, &handle, &size), 0);
    // The block grows by a whole step of 1024 bytes although 10 would do.
    EXPECT_EQ(size, 2108);
    EXPECT_EQ(SDFindChildById(store, 1, "data", 1, &record), 1);
    EXPECT_EQ(record.name_view(), "b");
    // Id 184 was appended as the 85th record and has moved up one place because of the insertion
    // at the front.
    EXPECT_EQ(SDFindChildById(store, 1, "data", 184, &record), 86);
}

TEST_F(KeyStore, ChildWalksStopAtBothEnds)
{
    ASSERT_EQ(SDCreateDirectory(store, 2, 0, "D", 0), 1);
    for (int32_t id : {10, 11, 12})
        ASSERT_EQ(SDInsertChild(store, 1, -1, "c" + std::to_string(id), "data", id, 0), 0);
    // The position counts the children that stay in front, so 1 puts id 9 between 10 and 11.
    ASSERT_EQ(SDInsertChild(store, 1, 1, "first-but-one", "data", 9, 0), 0);

    SDChildIterator iterator;
    ASSERT_EQ(SDBeginChildren(store, &iterator, 1, 0), 0);
    std::vector<int32_t> ids;
    while (succeeded(SDNextChild(store, &iterator)))
        ids.push_back(iterator.record.id);
    EXPECT_EQ(ids, (std::vector<int32_t>{10, 9, 11, 12}));
    // The walk rests one place behind the fourth child, from where a step back returns to 4.
    EXPECT_EQ(iterator.position, 5);
    EXPECT_EQ(SDPrevChild(store, &iterator), 4);
    ASSERT_EQ(SDBeginChildren(store, &iterator, 1, 1), 0);
    EXPECT_EQ(SDPrevChild(store, &iterator), 4);
    EXPECT_EQ(iterator.record.id, 12);
    // Moving the position by hand to the first child makes the next step back run off the front,
    // which leaves 0.
    iterator.position = 1;
    EXPECT_EQ(SDPrevChild(store, &iterator), GEN_ERR_BEFORE_START);
    EXPECT_EQ(iterator.position, 0);
    EXPECT_EQ(SDEndChildren(store, &iterator), 0);
    EXPECT_EQ(SDBeginChildren(store, &iterator, 99, 0), SD_ERR_NO_NODE);
    // -1 is the one negative position with a meaning, so -2 is refused.
    EXPECT_EQ(SDInsertChild(store, 1, -2, "x", "data", 1, 0), GEN_ERR_BAD_PARAM);
}

TEST_F(KeyStore, DataNodesCopyReplaceAndGuardTheirBlocks)
{
    Result index = SDCreateDataNode(store, "pict", 7, 0, "p", "12345", 5);
    ASSERT_EQ(index, 1);
    char buffer[8] = {};
    // Three bytes are copied but the full size 5 is returned, so a caller can tell that its buffer
    // was too small.
    EXPECT_EQ(SDGetNodeData(store, index, buffer, 3), 5);
    EXPECT_EQ(std::string(buffer), "123");
    ASSERT_NE(SDLockNode(store, index), nullptr);
    EXPECT_EQ(SDSetNodeData(store, index, "xy", 2), SD_ERR_NODE_LOCKED);
    SDUnlockNode(store, index, 0);
    EXPECT_EQ(SDSetNodeData(store, index, "xy", 2), index);
    MemHandle copy;
    // The caller owns the handle of the copy; OwnedHandle releases it when the test ends.
    EXPECT_EQ(SDGetNodeDataCopy(store, index, &copy), 2);
    OwnedHandle owned(copy);
    EXPECT_EQ(std::string(HandleLock(copy).get<char>(), 2), "xy");
    // A recorded size beyond the block would let later reads run past it.
    EXPECT_EQ(SDAttachNodeHandle(store, index, null_handle, 3), GEN_ERR_BAD_PARAM);
    // With null_handle the node keeps its block and takes the new size. The block has 2 bytes, so
    // 3 was refused above, while 1 is accepted and reported below.
    EXPECT_EQ(SDAttachNodeHandle(store, index, null_handle, 1), index);
    EXPECT_EQ(SDGetNodeData(store, index, nullptr, 0), 1);
    // A data node whose parent is no directory is removed again.
    EXPECT_EQ(SDCreateDataNode(store, "pict", 8, index, "q", "1", 1), SD_ERR_NOT_DIRECTORY);
    EXPECT_EQ(SDFindNode(store, "pict", 8), GEN_ERR_NOT_FOUND);
}

} // namespace
} // namespace velto
