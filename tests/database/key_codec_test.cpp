/*
 * Checks the key codec on key descriptions and records small enough to work out by hand. A segment
 * is an offset, a length and a kind; for a constant the offset is the value itself. The tests turn
 * records into stored keys, compare these as byte strings, and convert between stored keys and
 * searches. They hold the codec to two rules: keys sort as their values do, and a search gives the
 * start of the keys it should find.
 */
#include "database/key_codec.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace velto::db {
namespace {

// The length comes from the view, so text with zero bytes inside must be passed with its size, or
// it would end at the first zero.
std::span<const unsigned char> bytes(std::string_view text)
{
    return {reinterpret_cast<const unsigned char*>(text.data()), text.size()};
}

std::vector<Bytes> stored_keys(const KeyDesc& key, std::span<const unsigned char> record)
{
    StoredKeys keys;
    db::stored_keys(key, record, keys);
    std::vector<Bytes> out;
    for (size_t n = 0; n < keys.size(); ++n)
        out.emplace_back(keys[n]);
    return out;
}

// A key listed twice: by bytes 0-1 with side 0 and by bytes 2-3 with side 1.
KeyDesc by_either_side()
{
    KeyDesc key;
    key.segments = {{0, 2, SegmentKind::code}, {0, 2, SegmentKind::constant}};
    key.other_listings = {{{2, 2, SegmentKind::code}, {1, 2, SegmentKind::constant}}};
    return key;
}

// Record ABCD is listed as AB with side 0, then as CD with side 1. The raw form of a constant has
// its low byte first, so side 1 reads as the bytes 1, 0.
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

    // A later listing that sorts first goes before the earlier ones, and a repeat is dropped.
    key.other_listings = {
        {{2, 2, SegmentKind::code}}, {{0, 2, SegmentKind::code}}, {{1, 2, SegmentKind::code}}};
    // From CBAA the main listing reads AA, and the others read AA again, CB and BA. Sorted and
    // without the repeat, that leaves AA, BA, CB.
    key.segments = {{2, 2, SegmentKind::code}};
    EXPECT_EQ(stored_keys(key, bytes("CBAA")), (std::vector<Bytes>{"AA", "BA", "CB"}));
}

TEST(KeyCodec, AStoredKeyReadsBackAsTheSearchThatFindsIt)
{
    KeyDesc key;
    key.segments = {{0, 2, SegmentKind::integer},
                    {2, 2, SegmentKind::day},
                    {4, 2, SegmentKind::text},
                    {0, 2, SegmentKind::constant}};
    key.other_listings = {{{0, 2, SegmentKind::integer},
                           {2, 2, SegmentKind::day},
                           {6, 2, SegmentKind::code},
                           {1, 2, SegmentKind::constant}}};
    // The literal is split because a hex escape takes in every hex digit after it, and would
    // swallow the a and b.
    std::string record("\xFE\xFF\x10\x27"
                       "abCD",
                       8); // -2, day 10000
    for (const Bytes& entry : stored_keys(key, bytes(record))) {
        Bytes raw;
        ASSERT_TRUE(search_form(key, entry, raw));
        EXPECT_EQ(search_prefix(key, bytes(raw), Match::exact), entry);
        // CD marks the listing by code. The other one is by text, where the lower case of ab is
        // lost in the stored key.
        if (raw.substr(4, 2) == "CD")
            EXPECT_EQ(raw, raw_key(key, bytes(record), entry)) << "numbers and codes come back as they were";
        else
            EXPECT_EQ(raw, std::string("\xFE\xFF\x10\x27"
                                       "AB\0\0",
                                       8))
                << "text comes back folded";
    }

    Bytes raw;
    EXPECT_FALSE(search_form(key, "short", raw));
    key.segments = {{0, 4, SegmentKind::decimal}};
    // The entry has just the length the segments call for, so the refusal comes from the decimal
    // kind and not from the size.
    EXPECT_FALSE(search_form(key, Bytes(stored_length(key.segments), '\1'), raw))
        << "a decimal's scale is not stored";
}

TEST(KeyCodec, ASearchCutShortIsAPrefixOfTheKeysItMatches)
{
    KeyDesc key;
    key.segments = {{0, 2, SegmentKind::integer}, {2, 3, SegmentKind::text}, {5, 2, SegmentKind::code}};
    std::string record("\x01\x02"
                       "abcxy",
                       7);
    std::string stored = stored_key(key, bytes(record));
    struct Case
    {
        size_t length;
        Match match;
        std::string prefix;
    };
    // Six of the seven raw bytes reach into the code, which an exact search pads with a blank.
    // Three reach one letter into the text: exact pads it to A and two blanks, locate keeps the
    // bare A, and neither adds the code. One byte is half an integer and lacks the high byte that
    // the stored key begins with, so the prefix is empty.
    for (const auto& [length, match, prefix] :
         {Case{7, Match::exact, stored}, Case{6, Match::exact, stored.substr(0, 5) + "x "},
          Case{3, Match::exact, stored.substr(0, 2) + "A  "}, Case{3, Match::locate, stored.substr(0, 3)},
          Case{1, Match::exact, ""}, Case{0, Match::locate, ""}})
        EXPECT_EQ(search_prefix(key, bytes(std::string_view(record).substr(0, length)), match), prefix)
            << length;
}

TEST(KeyCodec, RecordsAreListedAlikeWhenEveryListingReadsTheSameBytes)
{
    KeyDesc key = by_either_side(); // its constants' offsets are their values, not places
    struct Case
    {
        std::string_view after;
        bool same;
    };
    // The listings read bytes 0 to 3, so a change in the last two does not matter, while one in
    // byte 1 or 3 does. ABC ends before byte 3 and counts as different.
    for (auto [after, same] : {Case{"ABCDxy", true}, Case{"ABCDzz", true}, Case{"AXCDxy", false},
                               Case{"ABCXxy", false}, Case{"ABC", false}})
        EXPECT_EQ(same_key_bytes(key, bytes("ABCDxy"), bytes(after)), same) << after;
}

// A decimal field as records hold it: sign and scale, then the magnitude from its low byte.
std::string decimal(uint64_t magnitude, int scale, bool negative = false)
{
    // For example, 12500 at scale 4, which is 1.25, gives the bytes 04 D4 30 and then zeros. The
    // magnitude has seven bytes, so it must stay below 2 to the power of 56.
    std::string field(8, '\0');
    field[0] = static_cast<char>((negative ? 0x80 : 0) | scale);
    for (size_t i = 1; i < field.size(); ++i, magnitude >>= 8)
        field[i] = static_cast<char>(magnitude & 0xFF);
    return field;
}

std::string integer(int16_t value)
{
    return std::string(reinterpret_cast<const char*>(&value), sizeof value);
}

// Keys compare as their fields' values, whatever the scale of a decimal or the sign of an integer.
TEST(KeyCodec, NumbersAreListedInTheOrderOfTheirValues)
{
    KeyDesc by_amount;
    by_amount.segments = {{0, 8, SegmentKind::decimal}};
    // The values are -2, -1.25, 0, 0.001, 1.25, 1.5, 999999999 and 1000000000. 125 at scale 2 must
    // sort before 15 at scale 1, though its magnitude is larger.
    std::vector<std::string> ascending = {decimal(2, 0, true),   decimal(125, 2, true), decimal(0, 3),
                                          decimal(1, 3),         decimal(125, 2),       decimal(15, 1),
                                          decimal(999999999, 0), decimal(1000000000, 0)};
    for (size_t i = 1; i < ascending.size(); ++i)
        EXPECT_LT(stored_key(by_amount, bytes(ascending[i - 1])), stored_key(by_amount, bytes(ascending[i])))
            << i;
    EXPECT_EQ(stored_key(by_amount, bytes(decimal(125, 2))), stored_key(by_amount, bytes(decimal(12500, 4))));
    EXPECT_EQ(stored_key(by_amount, bytes(decimal(0, 2, true))), stored_key(by_amount, bytes(decimal(0, 5))))
        << "no negative zero";
    EXPECT_EQ(stored_key(by_amount, bytes(decimal(1, 15))).size(), 17u);

    KeyDesc by_number;
    by_number.segments = {{0, 2, SegmentKind::integer}};
    KeyDesc by_day = by_number;
    by_day.segments[0].kind = SegmentKind::day;
    // The steps from -1 to 0 and from 255 to 256 are the telling ones: with the low byte first,
    // 255 is FF 00 and would sort after 256, which is 00 01.
    std::vector<int16_t> numbers = {-300, -1, 0, 1, 255, 256, 300};
    for (size_t i = 1; i < numbers.size(); ++i)
        EXPECT_LT(stored_key(by_number, bytes(integer(numbers[i - 1]))),
                  stored_key(by_number, bytes(integer(numbers[i]))))
            << numbers[i];
    EXPECT_LT(stored_key(by_day, bytes(integer(255))), stored_key(by_day, bytes(integer(256))));
}

// Wide numbers and long text are written a word at a time: each byte must come
// out as a byte-by-byte reading would give it.
TEST(KeyCodec, WideNumbersAndLongTextAreWrittenAsByteByByte)
{
    // A stored integer has its high byte first with the top bit flipped: -1 becomes 7F FF and 0
    // becomes 80 00, so negatives sort first. Days are only reversed.
    auto reversed = [](std::string_view raw, bool is_signed) {
        std::string out(raw.rbegin(), raw.rend());
        if (is_signed)
            out[0] = static_cast<char>(out[0] ^ 0x80);
        return out;
    };
    std::string all_bytes(256, '\0');
    for (size_t i = 0; i < all_bytes.size(); ++i)
        all_bytes[i] = static_cast<char>(i);
    for (uint16_t length : {1, 2, 3, 4, 8}) {
        // Steps of 37 give seven starts for each length, from 0 to 222, and high bytes on both
        // sides of 80 hex, so integers of both signs occur.
        for (size_t at = 0; at + length <= all_bytes.size(); at += 37) {
            std::string_view raw = std::string_view(all_bytes).substr(at, length);
            for (SegmentKind kind : {SegmentKind::integer, SegmentKind::day}) {
                KeyDesc key;
                key.segments = {{0, length, kind}};
                EXPECT_EQ(stored_key(key, bytes(raw)), reversed(raw, kind == SegmentKind::integer))
                    << length << " bytes from " << at;
            }
        }
    }
    // Around each end of a-z, and bytes with the high bit whose low bits are a letter.
    std::string text = "`abyz{@AZ[\xE0\xE1\xFA\xFB\x80\x61\xC1mixedCase 12";
    std::string folded;
    // A byte above 7F fails one of the two comparisons whether char is signed or not, so it stays
    // as it is.
    for (char c : text)
        folded += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    // The lengths run from 1 to 29, so the text ends at every position within a word.
    for (size_t length = 1; length <= text.size(); ++length) {
        KeyDesc key;
        key.segments = {{0, static_cast<uint16_t>(length), SegmentKind::text}};
        EXPECT_EQ(stored_key(key, bytes(text)), folded.substr(0, length)) << length;
    }
}

TEST(KeyCodec, TextIsFoldedAndALinkKeyLeavesOutAnEmptyCode)
{
    KeyDesc by_name;
    by_name.segments = {{0, 3, SegmentKind::text}, {3, 2, SegmentKind::code}};
    EXPECT_EQ(stored_key(by_name, bytes("rOsxy")), "ROSxy") << "a code keeps its case";

    by_name.omit_empty = true;
    struct Case
    {
        std::string_view record;
        size_t entries;
    };
    // Blanks throughout or zero bytes throughout give no entry. One letter, or zeros in the text
    // with blanks in the code, is enough to list the record.
    for (auto [record, entries] : {Case{"     ", 0}, Case{std::string_view("\0\0\0\0\0", 5), 0},
                                   Case{"    A", 1}, Case{std::string_view("\0\0\0  ", 5), 1}})
        EXPECT_EQ(stored_keys(by_name, bytes(record)).size(), entries) << record;
    by_name.segments.push_back({7, 2, SegmentKind::constant});
    EXPECT_EQ(stored_keys(by_name, bytes("     ")).size(), 1u) << "a constant of 7 is no blank";
}

} // namespace
} // namespace velto::db
