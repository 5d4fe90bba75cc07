/*
 * Checks byte reversal, from single words up to structures described by size lists, and the fatal
 * report for a null pointer. Most cases start from bytes that hold their own index, so a misplaced
 * byte shows where it came from.
 */
#include "platform/core/flip.h"
#include "platform/core/report.h"

#include <array>
#include <gtest/gtest.h>
#include <numeric>

namespace velto {
namespace {

using Bytes = std::array<unsigned char, 16>;

Bytes counting()
{
    Bytes bytes;
    std::iota(bytes.begin(), bytes.end(), 0);
    return bytes;
}

TEST(Flip, WordsRunsAndDecimals)
{
    static_assert(FlipDWValue(0x01020304) == 0x04030201 && FlipWValue(0x0102) == 0x0201);
    unsigned char run[3] = {1, 2, 3};
    FlipCard(run, 3);
    EXPECT_EQ(run[0], 3);
    EXPECT_EQ(run[2], 1);
    FlipCard(run, 1);
    EXPECT_EQ(run[0], 3);
    // The first byte of a decimal stays in place and only the rest is reversed: 82 1 2 3 becomes
    // 82 3 2 1.
    unsigned char decimal[4] = {0x82, 1, 2, 3};
    FlipDecimal(decimal, 4);
    EXPECT_EQ(decimal[0], 0x82);
    EXPECT_EQ(decimal[1], 3);
    EXPECT_EQ(decimal[3], 1);

    Bytes words = counting();
    // Two words from offset 1 cover bytes 1 to 8, so byte 9 must stay untouched.
    FlipDWArray(2, words.data() + 1); // unaligned on purpose
    EXPECT_EQ(words[1], 4);
    EXPECT_EQ(words[5], 8);
    EXPECT_EQ(words[9], 9);
}

TEST(Flip, StructuresByTheirSizeLists)
{
    Bytes bytes = counting();
    // A positive size reverses that many bytes, a negative one skips them, and a 0 may end the
    // list. The result is the bytes walked: 4 + 4 + 6 + 2 = 16.
    EXPECT_EQ(FlipStruct(bytes.data(), {4, 4, -6, 2, 0}), 16u);
    const Bytes expected = {3, 2, 1, 0, 7, 6, 5, 4, 8, 9, 10, 11, 12, 13, 15, 14};
    EXPECT_EQ(bytes, expected);
    EXPECT_EQ(FlipStruct(bytes.data(), {4, 4, -6, 2}), 16u);
    EXPECT_EQ(bytes, counting()); // flipping twice gives the bytes back

    FlipStructArray(4, bytes.data(), {1, 3});
    const Bytes each = {0, 3, 2, 1, 4, 7, 6, 5, 8, 11, 10, 9, 12, 15, 14, 13};
    EXPECT_EQ(bytes, each);
}

TEST(Flip, NullPointerIsFatal)
{
    // Static because the reporter is a plain function pointer and its lambda cannot capture.
    static std::string reported;
    set_error_reporter([](Result code, Tag, std::string_view text, int flags) -> Result {
        reported = std::to_string(code) + " " + std::string(text) + " " + std::to_string(flags);
        return 0;
    });
    // Throwing keeps the process alive and stops the flip before it touches the null pointer.
    set_fatal_exit([](int) { throw 1; });
    EXPECT_THROW(FlipW(nullptr), int);
    EXPECT_EQ(reported, "-666 Flip W 1");
    EXPECT_THROW(FlipCard(nullptr, 3), int);
    EXPECT_EQ(reported, "-666 Flip Card 1");
    // The walks report the null start too, rather than flipping bytes just past it.
    for (auto flip : {+[] { FlipDecimal(nullptr, 8); },
                      +[] {
                          (void)FlipStruct(nullptr, {1, 2});
                      },
                      +[] {
                          // The leading skip would move a null start to address 4, so testing only
                          // the address being flipped would miss it.
                          FlipStructArray(2, nullptr, {-4, 4});
                      }}) {
        reported.clear();
        EXPECT_THROW(flip(), int);
        EXPECT_EQ(reported, "-666 Flip Card 1");
    }
    // Both hooks outlive the test unless put back.
    set_error_reporter(nullptr);
    set_fatal_exit(nullptr);
}

} // namespace
} // namespace velto
