/*
 * Checks a file of typed, numbered resources both through its functions and by reading its raw
 * bytes. The file is a chain of entries, each a 16-byte header followed by data, with a map entry
 * that records where the resources lie. Changes go into the entries at once, while the tests close
 * and reopen the file to see the stored map. Several tests put an old map back or cut the file, to
 * show that the entries themselves decide what is found. The last tests cover copying between
 * files and the making of a preferences file with its defaults.
 */
#include "platform/files/file_access.h"
#include "platform/files/temp_folder.h"
#include "platform/resources/resource_file.h"
#include "platform/resources/stored_field.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace velto {
namespace {

// Reads count 32-bit fields from offset, four bytes apart. The caller must make sure the bytes
// reach offset + 4 * count; the tests check sizes or know the layout first.
std::vector<uint32_t> words_of(const std::string& bytes, size_t offset, size_t count)
{
    std::vector<uint32_t> words;
    for (size_t i = 0; i < count; ++i)
        words.push_back(
            load_field<uint32_t>(reinterpret_cast<const std::byte*>(bytes.data() + offset + 4 * i)));
    return words;
}

// Returns the data as a string, or "<missing>" for any failure, so a read error looks the same as
// an absent resource. The handle belongs to the caller, and OwnedHandle releases it after the copy
// is made.
std::string resource(RFFile& rf, Tag type, int32_t id)
{
    MemHandle handle = null_handle;
    int32_t length = 0;
    if (failed(RFGetResourceHandle(rf, type, id, &handle, &length)))
        return "<missing>";
    OwnedHandle owned(handle);
    return std::string(HandleLock(handle).get<char>(), static_cast<size_t>(length));
}

class ResourceFile : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_EQ(RFCreateFile(spec, "VELT", "TPRF", rf_create_replace), 0); }
    // A failed ASSERT in a helper returns from the helper only; the test goes on with the failure
    // recorded.
    void put(Tag type, int32_t id, std::string_view data)
    {
        ASSERT_EQ(RFPutResource(rf, type, id, data.data(), static_cast<int32_t>(data.size())), 0);
    }
    // Proves that what the test reads next comes from the stored file and map, not from what the
    // open file held in memory.
    void reopen()
    {
        ASSERT_EQ(RFCloseFile(rf), 0);
        ASSERT_EQ(RFOpenFile(rf, spec, 3), 0);
    }
    // The result is dropped because closing a file that is already closed is an error, and many
    // tests close it themselves.
    void TearDown() override { (void)RFCloseFile(rf); }

    // Declared before spec, which is built from it, and destroyed after rf.
    testing::TempFolder folder;
    FileSpec spec = folder.spec("Velto_Sa.tprf");
    RFFile rf;
};

TEST_F(ResourceFile, ANewFileHoldsItsHeaderAndAnEmptyMap)
{
    std::string bytes = folder.read("Velto_Sa.tprf");
    // 16 bytes of file header, 16 of map header and 1024 of map, room for 64 records of 16 bytes.
    ASSERT_EQ(bytes.size(), 1056u);
    // The third word of the file header is the map's offset, 16. In the map's header the third
    // word counts the records, and the last is the map's length.
    EXPECT_EQ(words_of(bytes, 0, 8),
              (std::vector<uint32_t>{'mapl', 0xFFFFFFFF, 16, 0, 'rmap', 0xFFFFFFFF, 0, 1024}));
    EXPECT_EQ(bytes.find_first_not_of('\0', 32), std::string::npos);

    ASSERT_EQ(RFOpenFile(rf, spec, 3), 0);
    put("prla", 101, "layout");
    ASSERT_EQ(RFCloseFile(rf), 0);
    bytes = folder.read("Velto_Sa.tprf");
    // After one put the count is 1, and the first record gives type, id, offset and length: the
    // entry starts at 1056, right after the map.
    EXPECT_EQ(words_of(bytes, 16, 8),
              (std::vector<uint32_t>{'rmap', 0xFFFFFFFF, 1, 1024, 'prla', 101, 1056, 6}));
    EXPECT_EQ(words_of(bytes, 1056, 4), (std::vector<uint32_t>{'prla', 101, 0, 6}));
    EXPECT_EQ(RFCloseFile(rf), GEN_ERR_BAD_PARAM);
}

TEST_F(ResourceFile, ARewrittenResourceIsReadBackAfterReopening)
{
    ASSERT_EQ(RFOpenFile(rf, spec, 3), 0);
    put("pref", 1, "aaaa");
    put("pref", 2, "bbbb");
    put("pref", 1, "cccc"); // same length: in place
    // Two entries of 16 + 4 bytes. The third put has the same length and adds nothing.
    EXPECT_EQ(folder.read("Velto_Sa.tprf").size(), 1056u + 2 * 20);
    put("pref", 1, "a longer text"); // another length: the old entry is deleted, the new one appended
    reopen();
    EXPECT_EQ(resource(rf, "pref", 1), "a longer text");
    EXPECT_EQ(resource(rf, "pref", 2), "bbbb");
    std::string bytes = folder.read("Velto_Sa.tprf");
    // A deleted entry keeps its id and length, takes the type 'rdel', and puts its old type in the
    // third word. Its length must stay, since it leads to the next entry.
    EXPECT_EQ(words_of(bytes, 1056, 4), (std::vector<uint32_t>{'rdel', 1, 'pref', 4}));

    // A resource of exactly the deleted length takes its room, and the stored map says so.
    put("pref", 3, "dddd");
    EXPECT_EQ(folder.read("Velto_Sa.tprf").size(), bytes.size());
    reopen();
    EXPECT_EQ(resource(rf, "pref", 3), "dddd");
    EXPECT_EQ(resource(rf, "pref", 1), "a longer text");
    put("pref", 4, "eeee"); // no deleted room is offered any more: appended
    reopen();
    EXPECT_EQ(resource(rf, "pref", 3), "dddd");
    EXPECT_EQ(resource(rf, "pref", 4), "eeee");
}

TEST_F(ResourceFile, TheSixtyFifthResourceMovesTheMapToTheEnd)
{
    ASSERT_EQ(RFOpenFile(rf, spec, 3), 0);
    for (int32_t id = 1; id <= 65; ++id)
        put("data", id, "x");
    ASSERT_EQ(RFCloseFile(rf), 0);
    std::string bytes = folder.read("Velto_Sa.tprf");
    // The file header's third word is the way to the map, so it must change when the map moves.
    uint32_t map_at = words_of(bytes, 0, 3)[2];
    // Each entry takes 16 + 1 bytes, so 65 of them end at 1056 + 1105 = 2161, and the map goes
    // there.
    EXPECT_EQ(map_at, 1056u + 65 * 17);
    // The old map's place becomes a deleted entry, which keeps the chain from the file header to
    // the first resource whole. The new map has twice the room, 128 records.
    EXPECT_EQ(words_of(bytes, 16, 4), (std::vector<uint32_t>{'rdel', 0xFFFFFFFF, 'rmap', 1024}));
    EXPECT_EQ(words_of(bytes, map_at, 4), (std::vector<uint32_t>{'rmap', 0xFFFFFFFF, 65, 2048}));
    EXPECT_EQ(bytes.size(), map_at + 16 + 2048);
    ASSERT_EQ(RFOpenFile(rf, spec, 1), 0);
    EXPECT_EQ(resource(rf, "data", 65), "x");
}

TEST_F(ResourceFile, FindingFallsBackOnTheFileWhenTheMapIsStaleOrSilent)
{
    ASSERT_EQ(RFOpenFile(rf, spec, 3), 0);
    put("keep", 1, "kept");
    put("gone", 2, "old!");
    ASSERT_EQ(RFCloseFile(rf), 0);
    // The first 1056 bytes are the two headers and the map; the entries start right after.
    std::string saved_map = folder.read("Velto_Sa.tprf").substr(0, 1056);

    // Deleted and replaced by another resource of the same length, then the old map is put back:
    // the map's record for "gone" now points at "newr", which must not be taken for it.
    ASSERT_EQ(RFOpenFile(rf, spec, 3), 0);
    ASSERT_EQ(RFDeleteResource(rf, "gone", 2), 0);
    put("newr", 3, "new!");
    ASSERT_EQ(RFCloseFile(rf), 0);
    std::string bytes = folder.read("Velto_Sa.tprf");
    // Only the front of the file goes back in time; the entries stay as the last close left them.
    folder.write("Velto_Sa.tprf", saved_map + bytes.substr(1056));
    ASSERT_EQ(RFOpenFile(rf, spec, 3), 0);
    EXPECT_EQ(resource(rf, "gone", 2), "<missing>");
    EXPECT_EQ(resource(rf, "newr", 3), "new!"); // not in the map, found by the scan
    // The map's own entry can be deleted, and the lookups that follow still give the right
    // answers.
    EXPECT_EQ(RFDeleteResource(rf, "rmap", -1), 0);
    EXPECT_EQ(RFDeleteResource(rf, "none", 9), GEN_ERR_NOT_FOUND);

    // Finding by type and id fills in the rest of the header, and the update then uses that header
    // to reach the data.
    RFEntryHeader key{"keep", 1};
    ASSERT_EQ(RFFindEntry(rf, &key, rf_find_through_map), 0);
    EXPECT_EQ(key.length, 4);
    ASSERT_EQ(RFUpdateResourceData(rf, &key, "KEPT"), 0);
    EXPECT_EQ(resource(rf, "keep", 1), "KEPT");
    char two[2];
    // A buffer shorter than the resource gets the first bytes and the result is still 0, so the
    // caller is not told of the cut.
    EXPECT_EQ(RFGetResource(rf, "keep", 1, two, 2), 0);
    EXPECT_EQ(std::string(two, 2), "KE");
}

// A map that was not written back (a crash before the close) must not have its places overwritten:
// the file, not the map, says what lies there.
TEST_F(ResourceFile, AStaleMapNeverHasItsPlacesOverwritten)
{
    ASSERT_EQ(RFOpenFile(rf, spec, 3), 0);
    put("gone", 2, "old!");
    ASSERT_EQ(RFCloseFile(rf), 0);
    std::string holding_gone = folder.read("Velto_Sa.tprf").substr(0, 1056);
    ASSERT_EQ(RFOpenFile(rf, spec, 3), 0);
    ASSERT_EQ(RFDeleteResource(rf, "gone", 2), 0);
    ASSERT_EQ(RFCloseFile(rf), 0);
    std::string offering_room = folder.read("Velto_Sa.tprf").substr(0, 1056);
    ASSERT_EQ(RFOpenFile(rf, spec, 3), 0);
    put("newr", 3, "new!"); // takes the deleted room
    ASSERT_EQ(RFCloseFile(rf), 0);
    std::string entries = folder.read("Velto_Sa.tprf").substr(1056);

    // The first map offers the place at 1056 as free, which tempts the put of "more". The second
    // says "gone" lies there with the same length, which tempts an in-place rewrite. Either would
    // destroy "newr". Each round writes the same entries back, so both maps start from the same
    // file.
    for (const std::string& stale : {offering_room, holding_gone}) {
        folder.write("Velto_Sa.tprf", stale + entries);
        ASSERT_EQ(RFOpenFile(rf, spec, 3), 0);
        put("more", 4, "mor!");
        put("gone", 2, "NEW!");
        reopen();
        EXPECT_EQ(resource(rf, "newr", 3), "new!");
        EXPECT_EQ(resource(rf, "more", 4), "mor!");
        EXPECT_EQ(resource(rf, "gone", 2), "NEW!");
        ASSERT_EQ(RFCloseFile(rf), 0);
    }
}

TEST_F(ResourceFile, WalksVisitEveryMatchingEntry)
{
    ASSERT_EQ(RFOpenFile(rf, spec, 3), 0);
    put("pict", 1, "p1");
    put("text", 1, "t1");
    put("pict", 2, "p2");
    std::vector<int32_t> offsets;
    RFEntryVisitor collect = [&](RFFile&, const RFEntryHeader& header, int32_t offset, Param) {
        offsets.push_back(offset);
        return header.id == 99 ? -1 : 0;
    };
    ASSERT_EQ(RFForEachResource(rf, {"pict", any_resource}, collect, 0), 0);
    // The two-byte entries take 18 bytes each, so the second "pict" lies 36 bytes on, past the
    // "text" between them.
    EXPECT_EQ(offsets, (std::vector<int32_t>{1056, 1056 + 36}));
    offsets.clear();
    // This tag matches every type, so the walk also sees the entries that hold the file together.
    ASSERT_EQ(RFForEachResource(rf, {Tag(0xFFFFFFFF), any_resource}, collect, 0), 0);
    EXPECT_EQ(offsets.size(), 5u); // the file header and the map entry too

    RFIterator iterator;
    RFInitIterator(&iterator, "pict", any_resource);
    std::vector<int32_t> ids;
    while (RFNextEntry(rf, &iterator) == 0)
        ids.push_back(iterator.header.id);
    EXPECT_EQ(ids, (std::vector<int32_t>{1, 2}));
    // Position -1 marks an iterator that has reached the end.
    EXPECT_EQ(iterator.position, -1);

    DDSBuffer buffer;
    ASSERT_EQ(DDSInit(&buffer), 0);
    int32_t length = 0;
    ASSERT_EQ(RFGetResourceToBuffer(rf, "pict", 1, &buffer, false, &length), 0);
    // With true the data is added after what the buffer holds, so two resources of two bytes make
    // 4.
    ASSERT_EQ(RFGetResourceToBuffer(rf, "pict", 2, &buffer, true, &length), 0);
    EXPECT_EQ(DDSGetDataLen(&buffer), 4);
    DDSFree(&buffer);
}

TEST_F(ResourceFile, DamagedAndCutFilesGiveErrors)
{
    folder.write("empty", "");
    folder.write("other", std::string(32, 'x'));
    EXPECT_EQ(RFOpenFile(rf, folder.spec("empty"), 3), GEN_ERR_BAD_PARAM);
    // 32 bytes are enough for two headers, so it is the content that is refused here, not the
    // size.
    EXPECT_EQ(RFOpenFile(rf, folder.spec("other"), 3), GEN_ERR_BAD_PARAM);
    EXPECT_EQ(RFPutResource(rf, "data", 1, "x", 1), GEN_ERR_BAD_PARAM);

    ASSERT_EQ(RFOpenFile(rf, spec, 3), 0);
    put("data", 1, std::string(40, 'd'));
    put("data", 2, "tail");
    ASSERT_EQ(RFCloseFile(rf), 0);
    std::string whole = folder.read("Velto_Sa.tprf");
    // Every cut of the file opens with an error or serves what is whole, and never reads past an end.
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        folder.write("cut", whole.substr(0, cut));
        Result opened = RFOpenFile(rf, folder.spec("cut"), 1);
        if (failed(opened))
            continue;
        std::string first = resource(rf, "data", 1);
        EXPECT_TRUE(first == "<missing>" || first == std::string(40, 'd')) << cut;
        EXPECT_NE(resource(rf, "data", 2), "tail") << cut; // its last byte is always cut
        ASSERT_EQ(RFCloseFile(rf), 0);
    }
    // A header whose length runs past the end of the file.
    std::string lying = whole;
    // The length is the fourth word of the header, at byte 12. Added to the data's offset, 1072,
    // this value would pass the largest int32_t, so a check written as a plain 32-bit sum could
    // not catch it.
    store_field(reinterpret_cast<std::byte*>(lying.data() + 1056 + 12), int32_t{0x7FFFFFF0});
    folder.write("lying", lying);
    ASSERT_EQ(RFOpenFile(rf, folder.spec("lying"), 1), 0);
    MemHandle handle = null_handle;
    EXPECT_EQ(RFGetResourceHandle(rf, "data", 1, &handle, nullptr), FA_ERR_EOF);
}

} // namespace
} // namespace velto

namespace velto {
namespace {

TEST_F(ResourceFile, CopyingTakesEveryResourceTheFilterLetsThrough)
{
    ASSERT_EQ(RFOpenFile(rf, spec, 3), 0);
    put("prla", 1, std::string(5000, 'L')); // beyond the first copy buffer
    put("prla", 2, "skipped");
    put("pict", 3, "old");
    put("pict", 3, "a picture"); // leaves a deleted entry, which is not copied
    ASSERT_EQ(RFCloseFile(rf), 0);
    FileSpec copy = folder.spec("copy.tprf");
    EXPECT_NE(RFCopyResources(spec, copy, nullptr), 0); // the destination must exist
    ASSERT_EQ(RFCreateFile(copy, "VELT", "TPRF", 0), 0);
    ASSERT_EQ(RFOpenFile(rf, copy, 3), 0);
    put("mine", 1, "kept");
    ASSERT_EQ(RFCloseFile(rf), 0);

    std::vector<std::pair<int32_t, int32_t>> seen;
    // The filter is called with stage 0 before a resource is copied and with stage 1 after.
    // Answering 1 at stage 0 skips it, so id 2 shows up once in seen and the others twice.
    RFCopyFilter filter = [&](int32_t stage, const RFEntryHeader& header) {
        seen.emplace_back(stage, header.id);
        return header.id == 2 ? 1 : 0;
    };
    ASSERT_EQ(RFCopyResources(spec, copy, filter), 0);
    EXPECT_EQ(seen, (std::vector<std::pair<int32_t, int32_t>>{{0, 1}, {1, 1}, {0, 2}, {0, 3}, {1, 3}}));
    ASSERT_EQ(RFOpenFile(rf, copy, 1), 0);
    EXPECT_EQ(resource(rf, "prla", 1), std::string(5000, 'L'));
    EXPECT_EQ(resource(rf, "prla", 2), "<missing>");
    EXPECT_EQ(resource(rf, "pict", 3), "a picture");
    EXPECT_EQ(resource(rf, "mine", 1), "kept");
    RFIterator deleted;
    RFInitIterator(&deleted, "rdel", any_resource);
    // Result 1 means no entry matched: the copy holds no deleted entries.
    EXPECT_EQ(RFNextEntry(rf, &deleted), 1);
}

class PrefsFile : public ::testing::Test
{
protected:
    // The preferences folder is found through this variable, so it must be set before open() or
    // the test would work outside its own folder.
    void SetUp() override { ASSERT_EQ(setenv("VELTO_HOME", home.path().c_str(), 1), 0); }
    void TearDown() override
    {
        (void)RFClosePrefsFile(rf);
        unsetenv("VELTO_HOME");
    }
    Result open() { return RFOpenPrefsFile(rf, "bek_prefs.tprf", given.spec(), created, "VELT", 7, 0); }

    testing::TempFolder home;
    testing::TempFolder given;
    RFFile rf;
    int calls = 0;
    Result answer = 0;
    // Stands in for the program's writing of defaults. It stores a resource first and then returns
    // answer, so a test can make it fail with the file already partly filled.
    RFPrefsCreated created = [&](int32_t event, RFFile& file, Param user) {
        ++calls;
        EXPECT_EQ(event, 1);
        EXPECT_EQ(user, 7);
        (void)RFPutResource(file, "pref", 1, "default", 7);
        return answer;
    };
};

TEST_F(PrefsFile, AMissingFileIsMadeInThePrefsFolderOnce)
{
    ASSERT_EQ(open(), 0);
    EXPECT_EQ(calls, 1);
    ASSERT_EQ(RFClosePrefsFile(rf), 0);
    EXPECT_TRUE(std::filesystem::exists(home.path() + "/Prefs/bek_prefs.tprf"));
    ASSERT_EQ(open(), 0);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(resource(rf, "pref", 1), "default");
    ASSERT_EQ(RFClosePrefsFile(rf), 0);

    // A file in the given folder comes first.
    ASSERT_EQ(RFCreateFile(given.spec("bek_prefs.tprf"), "VELT", "TPRF", 0), 0);
    // The file just made in the given folder is empty, so the missing resource shows it was chosen
    // over the one in Prefs.
    ASSERT_EQ(open(), 0);
    EXPECT_EQ(resource(rf, "pref", 1), "<missing>");
}

TEST_F(PrefsFile, AFileWhoseDefaultsFailedIsMadeAgain)
{
    answer = GEN_ERR_NO_MEMORY;
    EXPECT_EQ(open(), GEN_ERR_NO_MEMORY);
    // A half-made file left behind would be opened next time as if complete, and its defaults
    // would never be written.
    EXPECT_FALSE(std::filesystem::exists(home.path() + "/Prefs/bek_prefs.tprf"));
    answer = 0;
    ASSERT_EQ(open(), 0);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(resource(rf, "pref", 1), "default");
}

} // namespace
} // namespace velto
