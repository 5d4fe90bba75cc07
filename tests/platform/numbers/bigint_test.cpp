/*
 * Checks the DN long-integer routines, which work on little-endian two's complement byte strings
 * of a given length. Fixed examples pin down signs, zero divisors, short buffers and oversized
 * shifts; the last test then compares random operands with the slow model in byte_model.h. The
 * arithmetic calls write their result over an operand, so the tests work on copies and check both
 * the returned value and the bytes left behind.
 */
#include "platform/numbers/bigint.h"
#include "platform/numbers/byte_model.h"

#include <gtest/gtest.h>
#include <string>

namespace velto {
namespace {

using model::Bytes;

// Low byte first: big(-1234, 4) is 2E FB FF FF.
Bytes big(int64_t value, int n)
{
    return model::from_int(value, n);
}

TEST(LongIntegers, DivisionTruncatesTowardsZero)
{
    Bytes x = big(-1234, 4);
    // The returned digit carries the sign of the dividend, unlike the remainder of DNDivideBig
    // below.
    EXPECT_EQ(DNDivide10Big(4, x.data()), -4);
    EXPECT_EQ(x, big(-123, 4));
    x = big(1234, 4);
    EXPECT_EQ(DNDivide10Big(4, x.data()), 4);
    EXPECT_EQ(x, big(123, 4));

    struct Case
    {
        int64_t dividend, divisor, quotient, remainder;
    };
    // The remainder belongs to the magnitudes, so -7 / 2 gives -3 and 1. Dividing by zero does not
    // trap: 7 / 0 gives a quotient with every bit set, which is -1, and the sign of -7 turns that
    // into 1. The remainder is the dividend's magnitude, 7.
    for (Case c :
         {Case{-7, 2, -3, 1}, Case{7, -2, -3, 1}, Case{-7, -2, 3, 1}, Case{7, 0, -1, 7}, Case{-7, 0, 1, 7}}) {
        Bytes dividend = big(c.dividend, 8), divisor = big(c.divisor, 8), remainder(8);
        // The divisor comes first; the dividend's bytes become the quotient.
        EXPECT_EQ(DNDivideBig(8, divisor.data(), dividend.data(), remainder.data()), c.remainder);
        EXPECT_EQ(dividend, big(c.quotient, 8)) << c.dividend << "/" << c.divisor;
        EXPECT_EQ(remainder, big(c.remainder, 8));
    }
}

TEST(LongIntegers, TextBothWays)
{
    char out[16];
    Bytes minus_one = big(-1, 3);
    // Room for 3 is just enough for two characters and the terminating zero.
    EXPECT_EQ(DNBigToText(3, minus_one.data(), out, 3), 2);
    EXPECT_STREQ(out, "-1");
    Bytes value = big(12345, 4);
    // Five digits and the zero need 6 bytes. With 5 the text becomes stars up to the zero, so a
    // cut number cannot be taken for a smaller one.
    EXPECT_EQ(DNBigToText(4, value.data(), out, 5), 5);
    EXPECT_STREQ(out, "****");
    EXPECT_EQ(DNBigToText(3, minus_one.data(), out, 1), 1);
    EXPECT_EQ(out[0], '*');
    EXPECT_EQ(DNBigToText(3, minus_one.data(), out, 0), -1);

    Bytes parsed(4);
    DNTextToBig(4, "-0", parsed.data());
    EXPECT_EQ(parsed, big(0, 4));
    // The letter is not refused: 'A' is 0x41, its low four bits are 1, and 1 * 10 + 1 is 11.
    DNTextToBig(4, "1A", parsed.data());
    EXPECT_EQ(parsed, big(11, 4));
    DNTextToBig(4, "", parsed.data());
    EXPECT_EQ(parsed, big(0, 4));

    // The lowest 24-byte value, -2^191, whose magnitude has no positive counterpart in 24 bytes.
    // It takes 58 digits and a sign.
    Bytes lowest(24, 0);
    lowest[23] = 0x80;
    char long_text[64];
    EXPECT_EQ(DNBigToText(24, lowest.data(), long_text, sizeof long_text), 59);
    EXPECT_STREQ(long_text, "-3138550867693340381917894711603833208051177722232017256448");
    Bytes back(24);
    DNTextToBig(24, long_text, back.data());
    EXPECT_EQ(back, lowest);
}

TEST(LongIntegers, SignsSizesAndComparison)
{
    struct Case
    {
        int64_t value;
        int bytes;
    };
    // The count covers the bytes needed to keep value and sign. 32768 needs a third byte because
    // bit 15 would read as a sign; 0 and -1 are nothing but sign and need none.
    for (Case c : {Case{32767, 2}, Case{32768, 3}, Case{-128, 1}, Case{-129, 2}, Case{0, 0}, Case{-1, 0}}) {
        Bytes x = big(c.value, 12);
        EXPECT_EQ(DNSignificantBytes(12, x.data()), c.bytes) << c.value;
    }
    Bytes a = big(100, 1), b = big(-100, 1);
    // Compared as values, even where the difference would wrap.
    EXPECT_EQ(DNCompareBig(1, a.data(), b.data()), 1);
    EXPECT_EQ(DNCompareBig(1, b.data(), a.data()), -1);
    // The magnitude replaces the number, and the result tells the sign it had.
    EXPECT_EQ(DNAbsBig(1, b.data()), -1);
    EXPECT_EQ(b, a);
    EXPECT_EQ(DNBigToInt(2, big(-2, 2).data()), -2);
    Bytes c(8);
    DNIntToBig(8, INT32_MIN, c.data());
    EXPECT_EQ(c, big(INT32_MIN, 8));
}

TEST(LongIntegers, ShiftsOfBigEndianStrings)
{
    Bytes x = {0x12, 0x34, 0x56};
    // These strings have the most significant byte first. The low four bits of the fill enter on
    // the right, and the 1 pushed out on the left is returned.
    EXPECT_EQ(DNShiftLeftBitsBE(3, x.data(), 4, 0xFF), 0x01);
    EXPECT_EQ(x, (Bytes{0x23, 0x45, 0x6F}));
    // Twelve bits, 0x56F, drop out of 23 45 6F; the result is the upper eight of them.
    EXPECT_EQ(DNShiftRightBitsBE(3, x.data(), 12, 0x00), 0x56);
    EXPECT_EQ(x, (Bytes{0x00, 0x02, 0x34}));
    x = {0x12, 0x34, 0x56};
    // Beyond the width of 24 bits the string becomes zero; the left shift returns the fill and the
    // right shift 0. At exactly 24 bits the left shift puts the fill into each byte and returns
    // the last byte pushed out.
    EXPECT_EQ(DNShiftLeftBitsBE(3, x.data(), 32, 0xAA), 0xAA);
    EXPECT_EQ(x, (Bytes{0, 0, 0}));
    x = {0x12, 0x34, 0x56};
    EXPECT_EQ(DNShiftRightBitsBE(3, x.data(), 40, 0xAA), 0);
    EXPECT_EQ(x, (Bytes{0, 0, 0}));
    x = {0x12, 0x34, 0x56};
    EXPECT_EQ(DNShiftLeftBitsBE(3, x.data(), 24, 0xAA), 0x56);
    EXPECT_EQ(x, (Bytes{0xAA, 0xAA, 0xAA}));

    Bytes y = big(0x81, 2);
    EXPECT_EQ(DNShiftRight1Big(2, y.data()), 1);
    EXPECT_EQ(y, big(0x40, 2));
    EXPECT_EQ(DNShiftLeft4Big(2, y.data(), 0xC), 0);
    EXPECT_EQ(y, big(0x40C, 2));
    EXPECT_EQ(DNShiftLeft8Big(2, y.data(), 0x77), 0x04);
    EXPECT_EQ(y, big(0x0C77, 2));
}

// Add, subtract, multiply and divide against the byte-serial model, for every n.
TEST(LongIntegers, AgreeWithTheByteModel)
{
    // A fixed seed gives the same operands on every run, so a failing i can be repeated.
    std::mt19937_64 random(42);
    for (int i = 0; i < 20000; ++i) {
        int n = 1 + static_cast<int>(random() % max_big_bytes);
        Bytes a(n), b(n);
        for (int k = 0; k < n; ++k) {
            a[k] = static_cast<uint8_t>(random());
            // Bytes in the upper half are zero about one time in four, which gives shorter
            // divisors and longer quotients. A one-byte b is often zero, so division by zero is
            // compared as well.
            b[k] = static_cast<uint8_t>(k < n / 2 || random() % 4 ? random() : 0);
        }
        Bytes sum = a, expected_sum = a;
        int carry = model::add_into(expected_sum, b);
        ASSERT_EQ(DNAddBig(n, b.data(), sum.data()), carry);
        ASSERT_EQ(sum, expected_sum);

        Bytes difference = a;
        // -1 reports a borrow, which happens exactly when a is below b as unsigned numbers.
        ASSERT_EQ(DNSubBig(n, b.data(), difference.data()), model::compare_unsigned(a, b) < 0 ? -1 : 0);
        Bytes expected_difference = a;
        model::add_into(expected_difference, model::negated(b));
        ASSERT_EQ(difference, expected_difference);

        // The low half of the unsigned product replaces b, and the high half goes to its own
        // buffer.
        Bytes product = b, high(n);
        DNMultiplyBig(n, a.data(), product.data(), high.data());
        Bytes full = model::multiply_full(a, b);
        ASSERT_EQ(product, Bytes(full.begin(), full.begin() + n));
        ASSERT_EQ(high, Bytes(full.begin() + n, full.end()));

        Bytes quotient = a, remainder(n);
        DNDivideBig(n, b.data(), quotient.data(), remainder.data());
        model::Division expected = model::divide_signed(a, b);
        ASSERT_EQ(quotient, expected.quotient) << i;
        ASSERT_EQ(remainder, expected.remainder) << i;

        char text[64];
        DNBigToText(n, a.data(), text, sizeof text);
        Bytes back(n);
        DNTextToBig(n, text, back.data());
        ASSERT_EQ(back, a) << text;
    }
}

} // namespace
} // namespace velto
