/*
 * Key lists are exercised as ordered lists of key and value pairs inside one node of a store.
 * Callers address a list by its slot in the store and a pair by its position, counted from 1. Each
 * list fixes one encoding for its keys and one for its values, which decides how lengths are
 * given, stored and reported. Pairs fill the block from its end while their offsets take space as
 * well, so some tests rely on exact block sizes. Changing a block needs its lock, and an open walk
 * holds that lock until it is ended.
 */
#include "storage/keystore/key_list.h"

#include <climits>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace velto {
namespace {

class KeyLists : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_EQ(SDInitStore(store, 0, 0), 0); }
    void TearDown() override { SDCloseStore(store); }

    // Returns the new list's slot or a negative code. A fresh id per call lets one test make
    // several lists without the store refusing a duplicate.
    Result make_list(uint8_t key_format, uint8_t value_format, int32_t size = 0)
    {
        int32_t id = next_id++;
        return SDCreateKeyList(store, id, 0, "L" + std::to_string(id), size, key_format, value_format, 0x68,
                               0x64);
    }

    SDStore store;
    int32_t next_id = 2;
};

TEST_F(KeyLists, TextKeysMatchExactlyAndTheFirstOfTwinsIsFound)
{
    Result list = make_list(value_format::text, value_format::text);
    // Slot 0 is taken by the store's root, so the first list gets slot 1.
    ASSERT_EQ(list, 1);
    // Text items end at their NUL, so the lengths passed as 0 play no part.
    ASSERT_EQ(SDAddKeyValue(store, list, "DBBA.BACD", 0, "Codice Banca", 0), 0);
    ASSERT_EQ(SDAddKeyValue(store, list, "DBBA.BADE", 0, "Descrizione", 0), 0);
    ASSERT_EQ(SDAddKeyValue(store, list, "DBBA.BACD", 0, "Doppio", 0), 0);

    int32_t value_length = 0;
    EXPECT_EQ(SDFindKey(store, list, "DBBA.BADE", 0, &value_length), 2);
    EXPECT_EQ(value_length, 12); // the text and its NUL
    EXPECT_EQ(SDFindKey(store, list, "DBBA.BACD", 0, &value_length), 1);
    // 12 characters and the NUL belong to "Codice Banca"; the twin "Doppio" would have given 7.
    EXPECT_EQ(value_length, 13);
    EXPECT_EQ(SDFindKey(store, list, "dbba.bacd", 0, &value_length), GEN_ERR_NOT_FOUND);
    SDKeyValueRequest request;
    // A failed search leaves no current pair, even though earlier searches succeeded.
    EXPECT_EQ(SDGetCurrentKeyValue(store, list, &request), GEN_ERR_NOT_FOUND);

    ASSERT_EQ(SDFindKey(store, list, "DBBA.BACD", 0, nullptr), 1);
    char key[4] = {};
    char value[32] = {};
    // The key buffer takes 3 bytes, while -1 copies the value whole, so the value buffer must be
    // large enough. The call then puts the full key length in key_size: 9 characters and the NUL
    // make 10.
    request = SDKeyValueRequest{3, key, -1, value};
    EXPECT_EQ(SDGetCurrentKeyValue(store, list, &request), 1);
    EXPECT_EQ(std::string(key, 3), "DBB");
    EXPECT_EQ(request.key_size, 10);
    EXPECT_EQ(std::string(value), "Codice Banca");
    // The argument after the position picks the half of the pair: 1 for the value, 0 for the key.
    EXPECT_EQ(SDGetKeyValueAt(store, list, 3, 1, value, -1), 7);
    EXPECT_EQ(std::string(value), "Doppio");
    EXPECT_EQ(SDGetKeyValueAt(store, list, 4, 0, nullptr, 0), GEN_ERR_OUT_OF_RANGE);
    // Slot 0 is the root directory, a valid node of the wrong kind.
    EXPECT_EQ(SDGetKeyValueAt(store, 0, 1, 0, nullptr, 0), SD_ERR_NOT_KEY_LIST);
}

TEST_F(KeyLists, EachEncodingStoresReportsAndComparesItsLength)
{
    struct Case
    {
        // A small plain number is a fixed item size in bytes, so format 4 stores four bytes; the
        // other formats are named constants.
        uint8_t format;
        std::string item;
        // The length handed to the calls, which some encodings ignore because the item itself
        // tells its size.
        int32_t given;
        int32_t reported;
    };
    const std::vector<Case> cases = {
        {4, "ABCDxx", 99, 4},                     // fixed: the given length is ignored
        {value_format::prefix32, "abcdef", 6, 6}, // prefixes are not counted
        {value_format::prefix16, "ab", 2, 2},
        {value_format::prefix8, "abc", 3, 3},
        {value_format::own_length16, std::string("\0\3xyz", 5), 0, 5}, // its own length bytes count
        {value_format::own_length8, "\2hi", 0, 3},
    };
    for (const Case& c : cases) {
        Result list = make_list(c.format, c.format);
        ASSERT_GE(list, 0);
        const std::string filler(8, '\0'); // an empty or zero item in every one of these encodings
        // The filler comes first so that the search must step over a pair of minimal size and
        // answer 2. Fixed items read 4 bytes whatever length is given, hence a filler longer than
        // 1.
        ASSERT_EQ(SDAddKeyValue(store, list, filler.data(), 1, filler.data(), 1), 0) << int(c.format);
        ASSERT_EQ(SDAddKeyValue(store, list, c.item.data(), c.given, c.item.data(), c.given), 0)
            << int(c.format);
        int32_t value_length = 0;
        EXPECT_EQ(SDFindKey(store, list, c.item.data(), c.given, &value_length), 2) << int(c.format);
        EXPECT_EQ(value_length, c.reported) << int(c.format);
        // The question marks make any byte the call fails to write visible in the comparison.
        std::string read(static_cast<size_t>(c.reported), '?');
        EXPECT_EQ(SDGetKeyValueAt(store, list, 2, 0, read.data(), -1), c.reported);
        // The fixed case reads back "ABCD" without "xx", while items with their own length come
        // back with those length bytes in front.
        EXPECT_EQ(read, c.item.substr(0, static_cast<size_t>(c.reported))) << int(c.format);
    }
}

TEST_F(KeyLists, PrefixLimitsAreRefusedAndLeaveTheListAlone)
{
    Result small = make_list(value_format::prefix8, value_format::prefix8);
    Result wide = make_list(value_format::prefix16, value_format::text);
    std::string big(65536, 'x');
    // One byte of prefix counts to 255 and two bytes count to 65535, so 256 and 65536 are the
    // first lengths refused.
    EXPECT_EQ(SDAddKeyValue(store, small, big.data(), 256, "v", 1), GEN_ERR_TOO_LONG);
    EXPECT_EQ(SDAddKeyValue(store, wide, big.data(), 65536, "v", 0), GEN_ERR_TOO_LONG);
    // Position 1 is out of range because the refused add left no pair behind.
    EXPECT_EQ(SDGetKeyValueAt(store, small, 1, 0, nullptr, 0), GEN_ERR_OUT_OF_RANGE);
    // The largest length a 16-bit prefix can express must still work, although the block has to
    // grow far past its first size.
    EXPECT_EQ(SDAddKeyValue(store, wide, big.data(), 65535, "v", 0), 0);
    int32_t value_length = 0;
    EXPECT_EQ(SDFindKey(store, wide, big.data(), 65535, &value_length), 1);
    EXPECT_EQ(value_length, 2);

    // A length no block can hold, and a missing item, are refused before any byte is read.
    Result huge = make_list(value_format::prefix32, value_format::prefix32);
    // Adding the 4-byte prefix to this key length already overflows 32 bits. In the next call the
    // value fits with its prefix, at INT32_MAX - 4, and overflows only when the key's 5 bytes are
    // added, so the sum needs checking as well.
    EXPECT_EQ(SDAddKeyValue(store, huge, "k", INT32_MAX - 2, "v", 1), GEN_ERR_TOO_LONG);
    EXPECT_EQ(SDAddKeyValue(store, huge, "k", 1, "v", INT32_MAX - 8), GEN_ERR_TOO_LONG);
    Result text = make_list(value_format::text, value_format::text);
    EXPECT_EQ(SDAddKeyValue(store, text, "k", 0, nullptr, 0), GEN_ERR_BAD_PARAM);
    EXPECT_EQ(SDFindKey(store, text, nullptr, 0, nullptr), GEN_ERR_BAD_PARAM);
    // Text values need a pointer even when the given length is 0, since the length comes from the
    // bytes.
    EXPECT_EQ(SDAddKeyValue(store, wide, "k", 1, nullptr, 0), GEN_ERR_BAD_PARAM);
    EXPECT_EQ(SDAddKeyValue(store, huge, nullptr, 0, nullptr, 0), 0); // empty items need no bytes
    EXPECT_EQ(SDGetKeyValueAt(store, huge, 1, 0, nullptr, -1), 0);
}

TEST_F(KeyLists, AFullListGrowsAndMovesItsPairsToTheNewEnd)
{
    // Keys are text and values are fixed at 8 bytes, so "key1000" takes 8 with its NUL and
    // "VALUE123" takes 8 without one.
    Result list = make_list(value_format::text, 8);
    int32_t added = 0;
    // Each pair takes 8 (key) + 8 (value) + 4 (offset) bytes: 50 fill 1082 of 1084.
    for (; added < 50; ++added)
        ASSERT_EQ(
            SDAddKeyValue(store, list, ("key" + std::to_string(1000 + added)).c_str(), 0, "VALUE123", 0), 0);
    MemHandle handle;
    int32_t size = 0;
    ASSERT_EQ(SDGetNodeHandle(store, list, &handle, &size), 0);
    EXPECT_EQ(size, 1084);

    SDKeyIterator walk;
    ASSERT_EQ(SDBeginKeyValues(store, &walk, list, 0), 0);
    // This pair needs 20 bytes and 2 are free, so the block would have to grow. The open walk
    // holds it locked and the add is refused.
    EXPECT_EQ(SDAddKeyValue(store, list, "key2000", 0, "VALUE123", 0), SD_ERR_NODE_LOCKED);
    ASSERT_EQ(SDEndKeyValues(store, &walk), 0);
    ASSERT_EQ(SDAddKeyValue(store, list, "key2000", 0, "VALUE123", 0), 0);
    ASSERT_EQ(SDGetNodeHandle(store, list, &handle, &size), 0);
    // One step of 1024 bytes was added to 1084, enough for the 1102 needed.
    EXPECT_EQ(size, 2108);
    char key[16] = {};
    // First, middle and last of the old pairs: position 25 must still read key1024, which fails if
    // the offsets did not follow the moved bytes.
    for (int32_t position : {1, 25, 50}) {
        ASSERT_EQ(SDGetKeyValueAt(store, list, position, 0, key, -1), 8);
        EXPECT_EQ(std::string(key), "key" + std::to_string(999 + position));
    }
    EXPECT_EQ(SDFindKey(store, list, "key2000", 0, nullptr), 51);
    EXPECT_EQ(SDFindKey(store, list, "key1049", 0, nullptr), 50);
}

TEST_F(KeyLists, WalksGoBothWaysAndNeedABegin)
{
    Result list = make_list(value_format::text, value_format::text);
    for (const char* key : {"a", "b", "c"})
        ASSERT_EQ(SDAddKeyValue(store, list, key, 0, key, 0), 0);
    SDKeyIterator walk;
    // A walk that was never begun holds no lock on a node, and the call says so.
    EXPECT_EQ(SDNextKeyValue(store, &walk), SD_ERR_NOT_LOCKED);
    EXPECT_EQ(SDBeginKeyValues(store, &walk, 0, 0), SD_ERR_NOT_KEY_LIST);

    ASSERT_EQ(SDBeginKeyValues(store, &walk, list, 0), 0);
    std::string seen;
    // A step returns the position it reached, and the first failure ends the loop. walk.value
    // points to the pair's bytes, so it is read before the walk ends.
    for (Result at; succeeded(at = SDNextKeyValue(store, &walk));)
        seen += std::to_string(at) + reinterpret_cast<const char*>(walk.value);
    EXPECT_EQ(seen, "1a2b3c");
    // After the last of three pairs the walk rests one place beyond it.
    EXPECT_EQ(walk.position, 4);
    ASSERT_EQ(SDEndKeyValues(store, &walk), 0);
    EXPECT_EQ(SDGetNodeLockCount(store, list), 0);

    // The last argument 1 starts the walk behind the last pair, so the first step back gives
    // position 3.
    ASSERT_EQ(SDBeginKeyValues(store, &walk, list, 1), 0);
    seen.clear();
    for (Result at; succeeded(at = SDPrevKeyValue(store, &walk));)
        seen += std::to_string(at);
    EXPECT_EQ(seen, "321");
    // Stepping back before the first pair also reports GEN_ERR_PAST_END here; the walk over a
    // directory's children uses GEN_ERR_BEFORE_START for that case.
    EXPECT_EQ(SDPrevKeyValue(store, &walk), GEN_ERR_PAST_END);
    EXPECT_EQ(walk.position, 0);
    ASSERT_EQ(SDEndKeyValues(store, &walk), 0);
}

TEST_F(KeyLists, TheIndexFollowsBytesChangedThroughTheNode)
{
    Result list = make_list(value_format::text, value_format::text);
    ASSERT_EQ(SDAddKeyValue(store, list, "old", 0, "1", 0), 0);
    // This search runs before the change on purpose, so anything remembered about the old key is
    // out of date afterwards.
    ASSERT_EQ(SDFindKey(store, list, "old", 0, nullptr), 1);
    // A caller rewrites the key in place: the look-up must see the new text.
    std::byte* block = SDLockNode(store, list);
    ASSERT_NE(block, nullptr);
    // The single pair sits at the end of the 1084-byte block: "old" with its NUL and "1" with its
    // NUL are 6 bytes, key first. Writing 3 bytes leaves the key's NUL in place.
    std::memcpy(block + 1084 - 6, "new", 3);
    SDUnlockNode(store, list, 0);
    EXPECT_EQ(SDFindKey(store, list, "new", 0, nullptr), 1);
    EXPECT_EQ(SDFindKey(store, list, "old", 0, nullptr), GEN_ERR_NOT_FOUND);
    // Bytes that are no key list at all give an error, never a read past the block.
    EXPECT_EQ(SDSetNodeData(store, list, "short", 5), list);
    EXPECT_EQ(SDFindKey(store, list, "new", 0, nullptr), GEN_ERR_DAMAGED);
}

} // namespace
} // namespace velto

namespace velto {
namespace {

// Bytes a caller changed through the node must not steer a new pair outside the block.
TEST_F(KeyLists, AListWhoseCountsDisagreeTakesNoPair)
{
    Result list = make_list(value_format::text, value_format::text);
    ASSERT_EQ(SDAddKeyValue(store, list, "a", 0, "1", 0), 0);
    // Each case is a byte offset in the block and the 32-bit value written there. One field is
    // spoiled at a time and restored before the next.
    for (auto [at, value] : {std::pair{74, 5000}, {74, -8}, {60, 1 << 28}, {52, 4000}}) {
        std::byte* block = SDLockNode(store, list);
        int32_t saved = 0;
        std::memcpy(&saved, block + at, 4);
        std::memcpy(block + at, &value, 4);
        SDUnlockNode(store, list, 0);
        EXPECT_EQ(SDAddKeyValue(store, list, "b", 0, "2", 0), GEN_ERR_DAMAGED) << at;
        // The block is locked again to get a fresh pointer, as the earlier one was good only until
        // its unlock.
        block = SDLockNode(store, list);
        std::memcpy(block + at, &saved, 4);
        SDUnlockNode(store, list, 0);
    }
    // With every field restored the add works and takes position 2, so the refused attempts left
    // no trace in the list.
    EXPECT_EQ(SDAddKeyValue(store, list, "b", 0, "2", 0), 0);
    EXPECT_EQ(SDFindKey(store, list, "b", 0, nullptr), 2);
}

} // namespace
} // namespace velto
