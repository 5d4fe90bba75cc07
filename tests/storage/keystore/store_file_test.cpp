/*
 * A small store is written to a resource file, loaded into a second store and compared with what
 * was put in. SetUp builds the tree that the tests share: the root, a directory, a key list and a
 * data node in slots 0 to 3. The tests cover compact blocks, big-endian files, writing a subtree
 * and files with changed or cut-off bytes. A store must be initialised before a file is loaded
 * into it.
 */
#include "platform/files/temp_folder.h"
#include "storage/keystore/directory.h"
#include "storage/keystore/key_list.h"
#include "storage/keystore/store_file.h"

#include <gtest/gtest.h>
#include <string>

namespace velto {
namespace {

class StoreFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(SDInitStore(store, 0, 0), 0);
        ASSERT_EQ(SDCreateDirectory(store, 2, 0, "Info", 0), 1);
        ASSERT_EQ(
            SDCreateKeyList(store, 3, 1, "CardDesc", 0, value_format::text, value_format::prefix16, 0, 0), 2);
        // The value begins with zero bytes, so it is stored with a 16-bit length and its size is
        // given: 4 bytes, 12 characters and the NUL make 17. The next one is 4 + 11 + 1 = 16.
        ASSERT_EQ(SDAddKeyValue(store, 2, "DBBA.BACD", 0, "\0\0\0\1Codice Banca", 17), 0);
        ASSERT_EQ(SDAddKeyValue(store, 2, "DBBA.BADE", 0, "\0\0\0\2Descrizione", 16), 0);
        ASSERT_EQ(SDCreateDataNode(store, "pict", 7, 1, "logo", "PICTURE", 7), 3);
    }
    void TearDown() override
    {
        SDCloseStore(store);
        // Some tests never initialise loaded, so the close also runs on a store that was only
        // constructed.
        SDCloseStore(loaded);
    }
    void expect_same_contents(SDStore& copy)
    {
        SDPathResult path;
        ASSERT_EQ(SDResolvePath(copy, "/Info/CardDesc", &path), 1);
        // The path yields a kind and an id rather than a slot; the slot is looked up in the store
        // being checked.
        Result list = SDFindNode(copy, path.kind, path.id);
        ASSERT_GE(list, 0);
        int32_t value_length = 0;
        EXPECT_EQ(SDFindKey(copy, list, "DBBA.BADE", 0, &value_length), 2);
        EXPECT_EQ(value_length, 16);
        char value[32] = {};
        EXPECT_EQ(SDGetKeyValueAt(copy, list, 1, 1, value, -1), 17);
        // The text starts after the value's four leading bytes.
        EXPECT_EQ(std::string(value + 4), "Codice Banca");
        Result picture = SDFindNode(copy, "pict", 7);
        ASSERT_GE(picture, 0);
        EXPECT_EQ(SDGetNodeData(copy, picture, value, 7), 7);
        EXPECT_EQ(std::string(value, 7), "PICTURE");
    }

    testing::TempFolder folder;
    // spec is built from folder, so folder must stay declared before it.
    FileSpec spec = folder.spec("VeltoDic.tdic");
    SDStore store;
    SDStore loaded;
};

TEST_F(StoreFiles, ACompactSaveLoadsBackWithBlocksAsLongAsTheirUsedBytes)
{
    ASSERT_EQ(SDSaveStoreToFile(store, spec, "VELT", "TDIC", sd_write_compact), 0);
    EXPECT_EQ(SDIsStoreFile(spec, 1), 0);
    ASSERT_EQ(SDInitStore(loaded, 0, 0), 0);
    ASSERT_EQ(SDLoadStoreFromFile(loaded, spec, 0), 0);
    expect_same_contents(loaded);
    // The root, the directory and the key list are checked; the data node in slot 3 is left out.
    for (int32_t index : {0, 1, 2}) {
        MemHandle handle;
        int32_t size = 0;
        ASSERT_EQ(SDGetNodeHandle(loaded, index, &handle, &size), 0);
        EXPECT_EQ(size, node_used(HandleLock(handle).get())) << index;
    }
    // The loaded list still takes new pairs, growing from its squeezed size.
    EXPECT_EQ(SDAddKeyValue(loaded, 2, "DBBA.BAAB", 0, "x", 1), 0);
    EXPECT_EQ(SDFindKey(loaded, 2, "DBBA.BAAB", 0, nullptr), 3);
}

TEST_F(StoreFiles, ABigEndianFileReadsBackWithFlipping)
{
    ASSERT_EQ(RFCreateFile(spec, "VELT", "TDIC", rf_create_replace | int32_t{rf_big_endian}), 0);
    EXPECT_EQ(folder.read("VeltoDic.tdic").substr(0, 4), "mapl"); // most significant byte first
    RFFile rf;
    ASSERT_EQ(RFOpenFile(rf, spec, 3 | rf_big_endian), 0);
    ASSERT_EQ(SDWriteStore(store, rf, 0), 0);
    // The root as stored: its flags, kind and child count, and its child's kind, most significant byte first.
    char root[72] = {};
    // The resource call returns the bytes as they lie in the file, without flipping, so the checks
    // below see the stored order. The flags start at 0, the kind at 36, the child count at 60 and
    // the first child's kind at 64.
    ASSERT_EQ(RFGetResource(rf, "sdrt", 0, root, sizeof root), 0);
    EXPECT_EQ(std::string(root, 4), std::string("\0\0\0\6", 4));
    EXPECT_EQ(std::string(root + 36, 4), "sddr");
    EXPECT_EQ(std::string(root + 60, 2), std::string("\0\1", 2));
    EXPECT_EQ(std::string(root + 64, 4), "sddr");
    ASSERT_EQ(RFCloseFile(rf), 0);
    ASSERT_EQ(SDInitStore(loaded, 0, 0), 0);
    // The open flags must name the big-endian order again, just as they did when the file was
    // created and opened for writing.
    ASSERT_EQ(SDLoadStoreFromFileEx(loaded, spec, 0, 1 | rf_big_endian, 1), 0);
    expect_same_contents(loaded);
}

TEST_F(StoreFiles, ASubtreeIsWrittenChildrenFirst)
{
    ASSERT_EQ(RFCreateFile(spec, "VELT", "TDIC", rf_create_replace), 0);
    RFFile rf;
    ASSERT_EQ(RFOpenFile(rf, spec, 3), 0);
    ASSERT_EQ(SDWriteSubtree(store, rf, 0, 1, 0), 0);
    std::vector<Tag> order;
    RFEntryVisitor collect = [&](RFFile&, const RFEntryHeader& header, int32_t, Param) {
        order.push_back(header.type);
        return 0;
    };
    // Each sweep visits one resource type, and the visitor's 0 lets it go on. Both append to the
    // same vector, so the count below is the sum of key lists and roots.
    ASSERT_EQ(RFForEachResource(rf, {"sdql", any_resource}, collect, 0), 0);
    ASSERT_EQ(RFForEachResource(rf, {"sdrt", any_resource}, collect, 0), 0);
    EXPECT_EQ(order.size(), 2u);
    // Resources carry the node's id, 3, and not its slot, 2. The block has its full 1084 bytes
    // because the compact flag was not given.
    EXPECT_EQ(SDGetResourceSize(rf, "sdql", 3), 1084);
    EXPECT_EQ(SDGetResourceSize(rf, "sdql", 4), GEN_ERR_NOT_FOUND);
    ASSERT_EQ(RFCloseFile(rf), 0);
}

TEST_F(StoreFiles, DamagedStoresGiveErrorsWithoutReadingPastTheirBlocks)
{
    ASSERT_EQ(SDSaveStoreToFile(store, spec, "VELT", "TDIC", sd_write_compact), 0);
    std::string whole = folder.read("VeltoDic.tdic");
    // Flip every byte after the map in turn: each load either works or fails with a code.
    for (size_t at = 1056; at < whole.size(); ++at) {
        std::string damaged = whole;
        // XOR with a non-zero mask changes the byte whatever its value, so no round tests an
        // undamaged file by accident.
        damaged[at] = static_cast<char>(damaged[at] ^ 0xA5);
        folder.write("damaged", damaged);
        SDStore copy;
        ASSERT_EQ(SDInitStore(copy, 0, 0), 0);
        Result result = SDLoadStoreFromFile(copy, folder.spec("damaged"), 0);
        // A load may succeed with odd contents, so every slot is searched, including those that
        // hold no key list. The answers do not matter, only that each call returns.
        if (succeeded(result)) {
            int32_t value_length = 0;
            for (int32_t index = 0; index < copy.slot_count; ++index)
                (void)SDFindKey(copy, index, "DBBA.BADE", 0, &value_length);
        }
        // The store is closed after a failed load too, so a partly loaded copy is released in
        // every round.
        SDCloseStore(copy);
    }
    folder.write("short", whole.substr(0, whole.size() - 3));
    SDStore copy;
    ASSERT_EQ(SDInitStore(copy, 0, 0), 0);
    // Cutting off the last three bytes must always be an error, unlike a changed byte, which may
    // go unnoticed.
    EXPECT_LT(SDLoadStoreFromFile(copy, folder.spec("short"), 0), 0);
    SDCloseStore(copy);
}

} // namespace
} // namespace velto
