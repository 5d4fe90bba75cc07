#include "database/key_codec.h"

#include <gtest/gtest.h>

namespace velto::db {
namespace {

std::span<const unsigned char> bytes(std::string_view text)
{
    return {reinterpret_cast<const unsigned char*>(text.data()), text.size()};
}

// A key listed twice: by bytes 0-1 with side 0 and by bytes 2-3 with side 1.
KeyDesc by_either_side()
{
    KeyDesc key;
    key.segments = {{0, 2, SegmentKind::code}, {0, 2, SegmentKind::constant}};
    key.other_listings = {{{2, 2, SegmentKind::code}, {1, 2, SegmentKind::constant}}};
    return key;
}

TEST(KeyCodec, EachListingGivesItsOwnEntryAndSearchesNameTheSide)
{
    KeyDesc key = by_either_side();
    auto entries = stored_keys(key, bytes("ABCD"));
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(raw_key(key, bytes("ABCD"), entries[1]), std::string("CD\1\0", 4));
    EXPECT_EQ(raw_key(key, bytes("ABCD"), entries[0]), std::string("AB\0\0", 4));
    EXPECT_EQ(search_prefix(key, bytes(std::string_view("CD\1\0", 4)), Match::exact), entries[1])
        << "the side in a search is the caller's";

    key.other_listings[0][1].offset = 0; // both listings the same side
    EXPECT_EQ(stored_keys(key, bytes("ABAB")).size(), 1u) << "equal listings list the record once";
}

TEST(KeyCodec, RecordsAreListedAlikeWhenEveryListingReadsTheSameBytes)
{
    KeyDesc key = by_either_side(); // its constants' offsets are their values, not places
    struct Case
    {
        std::string_view after;
        bool same;
    };
    for (auto [after, same] : {Case{"ABCDxy", true}, Case{"ABCDzz", true}, Case{"AXCDxy", false},
                               Case{"ABCXxy", false}, Case{"ABC", false}})
        EXPECT_EQ(same_key_bytes(key, bytes("ABCDxy"), bytes(after)), same) << after;
}

} // namespace
} // namespace velto::db
