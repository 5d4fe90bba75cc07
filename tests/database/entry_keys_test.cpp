/*
 * Checks that index entries, compared as plain bytes, sort by archive, company, key number, key
 * and id, and that range bounds enclose exactly the entries meant. It also checks the rule this
 * order rests on: the listings of one key must have equal stored width. Both sides are compared
 * through the same encoding functions, so a change to the layout has to keep order, decoding and
 * bounds in step.
 */
#include "database/entry_keys.h"
#include "database/server_detail.h"
#include "records/archive_catalog.h"

#include <algorithm>
#include <climits>
#include <gtest/gtest.h>

namespace velto::db {
namespace {

ArchiveDesc two_byte_codes()
{
    ArchiveDesc desc{Tag("DBKB"), 40, true};
    desc.keys = {{{KeySegment{26, 2, SegmentKind::code}}}, {{KeySegment{28, 2, SegmentKind::code}}}};
    return desc;
}

TEST(EntryKeys, StoredEntriesSortByKeyThenIdWhateverTheBytesAndSigns)
{
    ArchiveDesc desc = two_byte_codes();
    EntryList list(desc, 7, 1);
    std::vector<Entry> entries;
    // These values catch wrong encodings: signed bytes would put 80 00 before 00 00, and ids
    // stored low byte first would put 256 (00 01) before 255 (FF 00). The keys hold zero bytes,
    // hence the explicit length of 2 when each is built.
    for (const char* key : {"\x00\x00", "\x00\x01", "\x7F\xFF", "\x80\x00", "\xFF\xFE", "\xFF\xFF"})
        for (int32_t id : {INT32_MIN, -1, 0, 1, 255, 256, INT32_MAX})
            entries.push_back({Bytes(key, 2), id});
    std::vector<Bytes> stored;
    for (const Entry& entry : entries)
        stored.push_back(list.entry(entry));
    // One side sorts by raw bytes, the other by Entry's own comparison; matching position by
    // position proves the two orders agree.
    std::sort(stored.begin(), stored.end());
    std::sort(entries.begin(), entries.end());
    for (size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entry_of(stored[i]), entries[i]) << i;
        EXPECT_EQ(stored_entry_id(stored[i]), entries[i].id) << i;
        EXPECT_TRUE(list.begin() < stored[i] && stored[i] < list.end()) << i;
    }
    EXPECT_LE(list.end(), EntryList(desc, 7, 2).begin()) << "a list ends where the next one begins";
    EXPECT_LE(EntryList(desc, 7, 2).end(), EntryList(desc, 8, 1).begin());

    // A search prefix stands for every key it begins, whatever the id.
    Bytes short_bound = list.bound({"\xFF", INT32_MAX});
    EXPECT_LT(list.entry({"\x80\x00", INT32_MAX}), short_bound);
    // The bound was built with INT32_MAX, yet it still precedes FF FE with the lowest id: with a
    // partial key the id has no say.
    EXPECT_LT(short_bound, list.entry({"\xFF\xFE", INT32_MIN}));
    EXPECT_LT(list.entry({"\xFF\xFF", INT32_MAX}), list.past("\xFF"));
    EXPECT_EQ(list.past("\xFF\xFF"), list.end()) << "the carry stays within the list's own bound";
    EXPECT_EQ(list.bound({}), list.begin());
}

TEST(EntryKeys, AnArchivesRangeHoldsTheListsOfEverySetAndNoOtherArchives)
{
    ArchiveDesc desc = two_byte_codes();
    for (Tag tag : {Tag("DBKB"), Tag("DBKC"), Tag("9999")}) { // codes odd, even and the last
        // EntryList takes its tag from the description, so this must change together with the
        // range being tested.
        desc.tag = tag;
        auto [first, end] = archive_entries(tag);
        for (int64_t company : {int64_t{0}, int64_t{1}, company_limit - 1}) {
            auto [set_first, set_end] = set_entries(tag, company);
            EntryList list(desc, company, 2);
            EXPECT_TRUE(first <= set_first && set_first <= list.begin() && list.end() <= set_end &&
                        set_end <= end)
                << tag.text() << ' ' << company;
        }
    }
    EXPECT_LE(archive_entries(Tag("DBKB")).second, archive_entries(Tag("DBKC")).first);
}

TEST(EntryKeys, AKeyWhoseListingsDifferInLengthIsRefused)
{
    ArchiveDesc desc = two_byte_codes();
    // The first listing is 2 bytes wide, this one 2 + 2 = 4, so the key is uneven and describe
    // rejects the archive.
    desc.keys[0].other_listings = {
        {KeySegment{28, 2, SegmentKind::code}, KeySegment{1, 2, SegmentKind::constant}}};
    EXPECT_FALSE(even_keys(desc));
    EXPECT_EQ(Server::instance().describe(desc), bad_argument);

    // What counts is the stored width: a decimal of any size is stored in 17 bytes, a constant in 2.
    desc.keys[0].segments = {{26, 8, SegmentKind::decimal}, {2, 2, SegmentKind::constant}};
    // 17 + 2 = 19 matches the 19-byte code, though the declared lengths 8 + 2 do not.
    desc.keys[0].other_listings = {{KeySegment{20, 19, SegmentKind::code}}};
    EXPECT_TRUE(even_keys(desc));
    // One more than 255, the highest value a byte holds.
    desc.keys.resize(256);
    EXPECT_FALSE(even_keys(desc)) << "the key number takes one byte";
}

TEST(EntryKeys, EveryDeclaredArchivesKeysAreEven)
{
    // A newly declared archive with uneven listings fails here, under its tag.
    for (const ArchiveLayout* layout : stored_archives())
        EXPECT_TRUE(even_keys(stored_archive_desc(*layout))) << layout->tag.text();
}

} // namespace
} // namespace velto::db
