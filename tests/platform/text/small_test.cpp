/*
 * Checks small helpers: number formatting in a radix, bit arrays, line-end translation, digit
 * grouping, field fitting, integer widening and time parsing. The tests call them directly on
 * local buffers and compare both the returned count and the bytes. The fill character for fitted
 * text is shared state that stays until it is set again.
 */
#include "platform/dates/dates.h"
#include "platform/text/small.h"

#include <gtest/gtest.h>
#include <string>

namespace velto {
namespace {

TEST(Radix, SignedAndUnsignedDigits)
{
    // Base 2 needs the most room: 32 digits and the NUL.
    char out[34];
    EXPECT_EQ(UTFormatIntegerRadix(out, 255, 16, 0), 2u);
    EXPECT_STREQ(out, "ff");
    // A negative radix means signed output; with a positive one -1 gives 32 ones in base 2. The
    // minimum length includes the sign, so "-005" is four characters.
    UTFormatIntegerRadix(out, -5, -10, radix_min_2);
    EXPECT_STREQ(out, "-5");
    UTFormatIntegerRadix(out, -5, -10, radix_min_4);
    EXPECT_STREQ(out, "-005");
    UTFormatIntegerRadix(out, 0, 10, 0);
    EXPECT_STREQ(out, "0");
    UTFormatIntegerRadix(out, -1, 2, 0);
    EXPECT_EQ(std::string(out), std::string(32, '1'));
    UTFormatIntegerRadix(out, 5, 2, radix_min_8);
    EXPECT_STREQ(out, "00000101");
}

TEST(Bits, SetFindAndLowest)
{
    uint8_t bits[3] = {};
    UTSetBit(bits, 19);
    // The second argument is how many bits to look at: 20 takes in bit 19, while 19 stops just
    // before it.
    EXPECT_EQ(UTFindBit(bits, 20, 1), 19);
    EXPECT_EQ(UTFindBit(bits, 19, 1), -1);
    EXPECT_EQ(UTFindBit(bits, 20, 0), 0);
    UTClearBit(bits, 19);
    EXPECT_EQ(UTTestBit(bits, 19), 0);
    uint32_t mask = 0;
    // 0x50 is 0101 0000, so the lowest set bit is 4 and its mask 0x10.
    EXPECT_EQ(UTLowestSetBit(0x50, &mask), 4);
    EXPECT_EQ(mask, 0x10u);
    EXPECT_EQ(UTLowestClearBit(0xFFFFFFFF, &mask), -1);
    EXPECT_EQ(UTLowestClearBit(0x7, &mask), 3);
}

TEST(LineEnds, TranslateBetweenConventions)
{
    char out[16];
    // The source convention is in the low byte and the target in the next. The terminating NUL is
    // counted, making 4.
    EXPECT_EQ(UTTranslateText(out, "a\r\nb", line_ends_crlf | line_ends_lf << 8 | line_ends_terminate), 4u);
    EXPECT_EQ(std::string(out, 4), std::string("a\nb\0", 4));
    // Without an output buffer the call only measures.
    EXPECT_EQ(UTTranslateText(nullptr, "a\rb\r\n", line_ends_crlf | line_ends_lf << 8),
              3u); // a lone CR is dropped
    EXPECT_EQ(UTTranslateText(out, "a\nb\r", line_ends_lf | line_ends_crlf << 8), 4u);
    EXPECT_EQ(std::string(out, 4), "a\r\nb");
    EXPECT_EQ(UTTranslateText(out, "\x88\r", line_ends_cr | line_ends_crlf << 8), 3u);
    EXPECT_EQ(std::string(out, 3), "\xE0\r\n"); // and from the Macintosh character set
    EXPECT_EQ(UTTranslateText(out, "ab", line_ends_lf), 0u);
    char text[8] = "x\ny";
    // In-place translation that grows the text needs spare room in the buffer: 3 characters become
    // 4.
    EXPECT_EQ(UTTranslateText(text, text, line_ends_lf | line_ends_crlf << 8), 4u);
    EXPECT_EQ(std::string(text, 4), "x\r\ny");
}

TEST(FieldValues, SeparatorsGroupTheIntegerDigits)
{
    std::string three = "123", four = "1234", amount = "-1234567,89";
    EXPECT_EQ(UTInsertSeparators(three, 0, 0, 3, '.'), 3u);
    EXPECT_EQ(UTInsertSeparators(four, 0, 0, 3, '.'), 5u);
    EXPECT_EQ(four, "1.234");
    // The 1 skips the sign and the 3 skips ",89", so only the seven integer digits are grouped and
    // two separators take 11 characters to 13.
    EXPECT_EQ(UTInsertSeparators(amount, 1, 3, 3, '.'), 13u);
    EXPECT_EQ(amount, "-1.234.567,89");
}

TEST(FieldValues, FitCopyAndTimes)
{
    char out[5];
    RLSetFillChar('0');
    RLFitText("12", out, 5, true);
    EXPECT_EQ(std::string(out, 5), "00012");
    // Back to blanks, or the next fit would still use '0'.
    RLSetFillChar(' ');
    RLFitText("123456", out, 5, false);
    EXPECT_EQ(std::string(out, 5), "12345");

    // -2 as a low-byte-first 16-bit number. Signed widening fills with 0xFF, unsigned with zero.
    const uint8_t minus_two[2] = {0xFE, 0xFF};
    uint8_t wide[4];
    DNCopySigned(minus_two, 2, wide, 4);
    EXPECT_EQ(wide[3], 0xFF);
    DNCopyUnsigned(minus_two, 2, wide, 4);
    EXPECT_EQ(wide[3], 0x00);

    uint32_t ms = 0;
    EXPECT_EQ(DTParseTimeText("12:30:45", &ms), 0);
    EXPECT_EQ(ms, 45045000u);
    // Both separators must be the same.
    EXPECT_EQ(DTParseTimeText("12:30.45", &ms), GEN_ERR_BAD_PARAM);
    EXPECT_EQ(DTParseTimeText("12.30", &ms), 0);
    EXPECT_EQ(ms, 45000000u);
    EXPECT_EQ(DTParseTimeText("123", &ms), GEN_ERR_BAD_PARAM);
    char two[2];
    // Only the last two digits are written, without a NUL; the result points just past them.
    EXPECT_EQ(UTPutTwoDigits(2026, two), two + 2);
    EXPECT_EQ(std::string(two, 2), "26");
}

} // namespace
} // namespace velto
