/*
 * Reverses records, stored descriptor lists, key tables and key values held in byte arrays, and
 * compares them with results worked out by hand. Where a test flips there and back, the second
 * call has to restore the bytes. The last test puts in process-wide handlers for errors and fatal
 * exits and takes them out at its end.
 */
#include "platform/core/report.h"
#include "storage/layout/record_flip.h"

#include <array>
#include <gtest/gtest.h>
#include <numeric>
#include <string>

namespace velto {
namespace {

using Bytes = std::array<uint8_t, 30>;

Bytes counting()
{
    Bytes bytes;
    std::iota(bytes.begin(), bytes.end(), 0);
    return bytes;
}

TEST(RecordFlip, GroupsDecimalsAndTexts)
{
    // Three repetitions of 10 bytes, each with a 2-byte integer at 4 and a 3-byte decimal at 6.
    const FieldDesc fields[] = {
        {Tag("ROWS"), field_group_mark | 2, 10, 0, 3}, {Tag("NUMB"), 3, 2, 4, 1}, {Tag("AMNT"), 11, 3, 6, 1}};
    Bytes data = counting();
    RecordImage record{fields, 30, data.data()};
    EXPECT_EQ(FlipFieldList(record, nullptr, flip_numbers), 0);
    Bytes expected = counting();
    // Members carry the offsets of the first repetition, and each further one adds 10. Byte 6, the
    // decimal's sign and scale, stays where it is, so only the magnitude bytes 7 and 8 trade
    // places.
    for (size_t r = 0; r < 3; ++r) {
        std::swap(expected[10 * r + 4], expected[10 * r + 5]);
        std::swap(expected[10 * r + 7], expected[10 * r + 8]);
    }
    EXPECT_EQ(data, expected);
    (void)FlipFieldList(record, nullptr, flip_numbers);
    EXPECT_EQ(data, counting());
    (void)FlipFieldList(record, nullptr, flip_mac_to_win);
    EXPECT_EQ(data, counting()); // numbers stay, and there are no texts

    const FieldDesc text[] = {{Tag("NAME"), 0, 4, 0, 1}};
    std::array<uint8_t, 4> name = {'a', 0x8E, 'z', 0x88}; // Mac é and à
    RecordImage named{text, 4, name.data()};
    (void)FlipFieldList(named, nullptr, flip_numbers_mac_to_win);
    EXPECT_EQ(name, (std::array<uint8_t, 4>{'a', 0xE9, 'z', 0xE0}));
    (void)FlipFieldList(named, nullptr, flip_win_to_mac);
    EXPECT_EQ(name, (std::array<uint8_t, 4>{'a', 0x8E, 'z', 0x88}));
}

TEST(RecordFlip, StoredDescriptorListsAndKeys)
{
    std::array<uint8_t, 12 + 24> list{};
    list[0] = 2; // two descriptors
    FieldDesc desc{Tag("CODE"), 3, 4, 0x0102, 1};
    write_field_desc(desc, list.data() + 12);
    write_field_desc(desc, list.data() + 24);
    // The flag decides whether the count is read before or after it is turned; both directions
    // must see 2 descriptors.
    EXPECT_EQ(FlipFieldDescList(list, true), 2);
    EXPECT_EQ(list[1], 2);
    EXPECT_EQ(list[12 + 8], 0x01); // the offset now most significant byte first
    EXPECT_EQ(FlipFieldDescList(list, false), 2);
    EXPECT_EQ(read_field_desc(list.data() + 24), desc);

    // One key entry with one segment.
    std::array<uint8_t, 4 + 12 + 6> keys{1,   0,   0,   0, 1, 0,  0xFF, 0xFF, 3, 0,  'Y',
                                         'E', 'K', '1', 8, 0, 26, 0,    8,    0, 11, 0};
    const auto original = keys;
    // The 16-bit count now has its 1 at byte 1, the four-byte tag is turned as a whole from YEK1
    // to 1KEY, and the last segment's type 11 ends up at byte 21.
    EXPECT_EQ(FlipKeys(keys, true), 1);
    EXPECT_EQ(keys[1], 1);
    EXPECT_EQ(keys[10], '1');
    EXPECT_EQ(keys[21], 11);
    EXPECT_EQ(FlipKeys(keys, false), 1);
    EXPECT_EQ(keys, original);

    std::array<uint8_t, 7> key = {'A', 'B', 0x82, 1, 2, 0x34, 0x12};
    // A segment gives offset, size and type: the text is left alone, the decimal keeps 0x82 and
    // turns the two bytes after it, and the integer turns whole.
    const KeySegment segments[] = {{0, 2, 0}, {2, 3, 11}, {5, 2, 3}};
    FlipKeyData(key.data(), segments);
    EXPECT_EQ(key, (std::array<uint8_t, 7>{'A', 'B', 0x82, 2, 1, 0x12, 0x34}));
}

TEST(RecordFlip, NullIsFatal)
{
    // Static, so that the reporter below can reach it without a capture.
    static std::string reported;
    set_error_reporter([](Result code, Tag, std::string_view text, int flags) -> Result {
        reported = std::to_string(code) + " " + std::string(text) + " " + std::to_string(flags);
        return 0;
    });
    // Throwing from the exit handler brings control back to the test instead of ending the
    // process.
    set_fatal_exit([](int) { throw 1; });
    EXPECT_THROW((void)FlipFieldList(RecordImage{}, nullptr, 0), int);
    EXPECT_EQ(reported, "-666 Flip Card 1");
    EXPECT_THROW((void)FlipFieldDescList({}, true), int);
    EXPECT_EQ(reported, "-666 Flip Image 1");
    EXPECT_THROW(FlipKeyData(nullptr, {}), int);
    EXPECT_EQ(reported, "-666 FlipKeyData 1");
    set_error_reporter(nullptr);
    set_fatal_exit(nullptr);
}

} // namespace
} // namespace velto
