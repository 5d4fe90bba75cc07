/*
 * Checks the DN decimal routines, first with readable examples and then against the byte-serial
 * model. In the examples decimal() parses a text with a decimal comma, the routine changes the
 * bytes in place, and text_of() prints them for comparison. The random tests skip the text and
 * compare whole byte strings, so that scale, sign and magnitude must all agree. Arithmetic calls
 * take the source before the destination and leave their result in the destination.
 */
#include "platform/numbers/byte_model.h"
#include "platform/numbers/decimal.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>

namespace velto {
namespace {

using model::Bytes;

// With scale -1 the number keeps the decimals it was written with, so "1,25" gets scale 2. A given
// scale makes the rounding matter.
Bytes decimal(std::string_view text, int size = 8, int scale = -1, Rounding rounding = Rounding::toward_zero)
{
    Bytes d(size);
    DNTextToDecimal(size, scale, rounding, text, d.data());
    return d;
}

// The string is built from the returned length, so a wrong length shows up as wrong text.
std::string text_of(const Bytes& d)
{
    char out[80];
    int length = DNDecimalToText(static_cast<int>(d.size()), d.data(), out, sizeof out);
    return std::string(out, length);
}

// The random test casts a number from 0 to 3 to this type, so the values must stay consecutive
// from zero.
enum class Op
{
    add,
    subtract,
    multiply,
    divide
};

// The destination is the left operand: subtract is dst - src and divide is dst / src. Both have 8
// bytes, a header and seven bytes of magnitude.
std::string apply(Op op, std::string_view dst_text, std::string_view src_text, int mode, Rounding rounding)
{
    Bytes dst = decimal(dst_text), src = decimal(src_text);
    switch (op) {
    case Op::add:
        DNAddDecimal(8, mode, rounding, src.data(), dst.data());
        break;
    case Op::subtract:
        DNSubtractDecimal(8, mode, rounding, src.data(), dst.data());
        break;
    case Op::multiply:
        DNMultiplyDecimal(8, mode, rounding, src.data(), dst.data());
        break;
    case Op::divide:
        DNDivideDecimal(8, mode, rounding, src.data(), dst.data());
        break;
    }
    return text_of(dst);
}

TEST(Decimals, ArithmeticScalesAndRounds)
{
    struct Case
    {
        Op op;
        const char *dst, *src;
        int mode;
        Rounding rounding;
        const char* expected;
    };
    // Here half_up moves only positive results: 1,375 becomes 1,38, but -1,375 becomes -1,37.
    // Division first truncates at its working scale and rounds what is left. For 2 / 3 without
    // decimals that is already 0, with no digit left to round.
    const Case cases[] = {
        {Op::add, "1,25", "0,125", larger_scale, Rounding::toward_zero, "1,375"},
        {Op::add, "1,25", "0,125", 2, Rounding::half_up, "1,38"},
        {Op::add, "-1,25", "-0,125", 2, Rounding::half_up, "-1,37"},
        {Op::subtract, "1,251", "0", 2, Rounding::away_from_zero, "1,26"},
        // Away from zero on both sides, as rescaling does.
        {Op::subtract, "-1,251", "0", 2, Rounding::away_from_zero, "-1,26"},
        {Op::subtract, "-1,250", "0", 2, Rounding::away_from_zero, "-1,25"},
        {Op::subtract, "-0,001", "0", 2, Rounding::away_from_zero, "-0,01"},
        {Op::subtract, "-0,001", "0", 2, Rounding::toward_zero, "0,00"},
        {Op::multiply, "2,50", "1,5", 2, Rounding::toward_zero, "3,75"},
        {Op::multiply, "-2,50", "1,5", scale_of_source, Rounding::half_up, "-3,7"},
        {Op::divide, "10", "3", 2, Rounding::half_up, "3,33"},
        {Op::divide, "10", "4", larger_scale, Rounding::half_up, "2"},
        {Op::divide, "2", "3", scale_of_destination, Rounding::half_up, "0"},
        {Op::divide, "-7,00", "2", smaller_scale, Rounding::toward_zero, "-3"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(apply(c.op, c.dst, c.src, c.mode, c.rounding), c.expected) << c.dst << " " << c.src;
}

TEST(Decimals, RescalingRoundsTheMagnitude)
{
    struct Case
    {
        const char* text;
        int scale;
        Rounding rounding;
        const char* expected;
    };
    // DNSetScale rounds without regard to the sign, so -1,375 becomes -1,38 where the arithmetic
    // above gives -1,37. Raising the scale only appends zeros.
    const Case cases[] = {
        {"-1,375", 2, Rounding::half_up, "-1,38"},     {"-1,371", 2, Rounding::away_from_zero, "-1,38"},
        {"-1,379", 2, Rounding::toward_zero, "-1,37"}, {"1,5", 4, Rounding::toward_zero, "1,5000"},
        {"-0,004", 2, Rounding::half_up, "0,00"},
    };
    for (const Case& c : cases) {
        Bytes d = decimal(c.text);
        DNSetScale(8, c.scale, c.rounding, d.data());
        EXPECT_EQ(text_of(d), c.expected) << c.text;
    }
    // Dropping every digit of a small negative value leaves a signed zero.
    Bytes d = decimal("-0,004");
    DNSetScale(8, 2, Rounding::toward_zero, d.data());
    // The sign test reads the sign bit and answers -1, while the comparison looks at the value and
    // finds it equal to 0.
    EXPECT_EQ(DNSignDecimal(8, d.data()), -1);
    EXPECT_EQ(DNCompareDecimal(8, d.data(), decimal("0").data()), 0);
}

TEST(Decimals, RoundToMultiple)
{
    struct Case
    {
        const char* value;
        Rounding rounding;
        const char* expected;
    };
    // The results are multiples of 0,50 and keep the scale of the value: 7,30 gives 7,50, but 7,3
    // gives 7,5. Exactly half a step, as in 7,25, goes up, and negative values round by magnitude.
    const Case cases[] = {
        {"7,30", Rounding::toward_zero, "7,30"},    {"7,30", Rounding::half_up, "7,50"},
        {"7,30", Rounding::away_from_zero, "7,50"}, {"7,20", Rounding::half_up, "7,00"},
        {"7,25", Rounding::half_up, "7,50"},        {"7,25", Rounding::unchanged, "7,25"},
        {"-7,30", Rounding::half_up, "-7,50"},      {"-0,20", Rounding::toward_zero, "0,00"},
        {"7,3", Rounding::half_up, "7,5"},
    };
    Bytes step = decimal("0,50");
    for (const Case& c : cases) {
        Bytes d = decimal(c.value);
        DNRoundToMultiple(8, c.rounding, d.data(), step.data());
        // Mode 0 goes down to a multiple: 7,30 becomes 7,00.
        std::string expected =
            c.rounding == Rounding::toward_zero && std::string(c.value) == "7,30" ? "7,00" : c.expected;
        EXPECT_EQ(text_of(d), expected) << c.value;
    }
    Bytes d = decimal("7,30");
    // A step of zero leaves the value unchanged.
    DNRoundToMultiple(8, Rounding::half_up, d.data(), decimal("0").data());
    EXPECT_EQ(text_of(d), "7,30");

    // An odd step: the nearest multiple, not the one above.
    for (auto [value, expected] : {std::pair{"12,32", "12,30"}, {"12,33", "12,35"}, {"12,325", "12,350"}}) {
        // With a step of 5 hundredths, 1232 is 2 above 1230 and goes down, while 1233 is 3 above
        // it and goes up to 1235. For 12,325 the step counts as 50 thousandths; the rest of 25 is
        // exactly half, so the result is 12,350.
        Bytes v = decimal(value);
        DNRoundToMultiple(8, Rounding::half_up, v.data(), decimal("0,05").data());
        EXPECT_EQ(text_of(v), expected) << value;
    }
}

TEST(Decimals, TextBothWays)
{
    EXPECT_EQ(text_of(decimal("12,345", 8, 2, Rounding::half_up)), "12,35");
    EXPECT_EQ(text_of(decimal("12,345", 8, 2, Rounding::toward_zero)), "12,34");
    // Text is rounded by magnitude, as in DNSetScale.
    EXPECT_EQ(text_of(decimal("-12,345", 8, 2, Rounding::half_up)), "-12,35");
    // Before a comma the point only groups digits. Alone, as in the next line, it is the decimal
    // separator, so "1.234" is a little over one.
    EXPECT_EQ(text_of(decimal("1.234,56")), "1234,56");
    EXPECT_EQ(text_of(decimal("1.234")), "1,234");
    EXPECT_EQ(text_of(decimal("0,05")), "0,05");
    EXPECT_EQ(text_of(decimal("0", 8, 2)), "0,00");
    // The scale has four bits, so at most 15 decimals are kept; the last two of the seventeen are
    // cut.
    EXPECT_EQ(text_of(decimal("1,12345678901234567", 16)), "1,123456789012345");
    Bytes negative_zero = decimal("-0,00");
    // 0x80 for the sign and 2 for the scale. The printed text hides the sign of a zero, but the
    // sign test still reads it.
    EXPECT_EQ(negative_zero[0], 0x82);
    EXPECT_EQ(text_of(negative_zero), "0,00");
    EXPECT_EQ(DNSignDecimal(8, negative_zero.data()), -1);

    Bytes half = decimal("-0,5");
    char out[10];
    EXPECT_EQ(DNDecimalToText(8, half.data(), out, 10), 4);
    EXPECT_STREQ(out, "-0,5");
    // Four characters and the terminating zero do not fit in 3 bytes. The sign stays, a star
    // replaces the figures, and the result is the length that was needed. With room for one
    // character only the star is left, and with none the result is -1.
    EXPECT_EQ(DNDecimalToText(8, half.data(), out, 3), 4);
    EXPECT_STREQ(out, "-*");
    EXPECT_EQ(DNDecimalToText(8, half.data(), out, 1), 1);
    EXPECT_EQ(out[0], '*');
    EXPECT_EQ(DNDecimalToText(8, half.data(), out, 0), -1);
}

// The point text that files for other programs take says what the settings' text says.
TEST(Decimals, PointTextAgreesWithTheSettingsText)
{
    // The rows vary size and scale, with a negative zero, 15 decimals and 36028797018963967, which
    // is 2^55 - 1 and leaves the top bit of a seven-byte magnitude clear.
    struct Case
    {
        std::string_view text;
        int size, scale;
    } cases[] = {{"0,05", 8, -1},       {"-0,00", 8, -1},
                 {"1234,56", 8, -1},    {"-7", 4, 0},
                 {"7,25", 4, -1},       {"0", 6, 3},
                 {"-999999,999", 6, 3}, {"36028797018963967", 8, 0},
                 {"12,5", 9, 6},        {"-1,123456789012345", 16, -1}};
    for (const Case& c : cases) {
        Bytes d = decimal(c.text, c.size, c.scale);
        std::string expected = text_of(d);
        // The two forms may differ in the separator alone.
        std::replace(expected.begin(), expected.end(), ',', '.');
        char out[80];
        int length = DNDecimalToPointText(c.size, d.data(), out, sizeof out);
        EXPECT_EQ(std::string(out, static_cast<size_t>(length)), expected) << c.text;
    }
    Bytes half = decimal("-0,5");
    char out[3];
    EXPECT_EQ(DNDecimalToPointText(8, half.data(), out, 3), 4) << "the room it needed";
}

TEST(Decimals, SignsLimitsAndConversions)
{
    Bytes d(8);
    // The integer is raised to the scale asked for: -1234 is stored as 123400 with scale 2, and
    // the header 0x82 holds the sign and that scale.
    DNFromInt(2, -1234, d.data(), 8);
    EXPECT_EQ(text_of(d), "-1234,00");
    EXPECT_EQ(d[0], 0x82);

    Bytes zero(8, 0);
    // Negating zero must not set the sign bit.
    EXPECT_EQ(DNNegateDecimal(8, zero.data()), 0);
    EXPECT_EQ(zero[0], 0);

    // The top magnitude bit reads as negative to the sign test only.
    Bytes max(8);
    DNSetMaxDecimal(8, max.data());
    EXPECT_EQ(DNSignDecimal(8, max.data()), -1);
    EXPECT_EQ(DNCompareDecimal(8, max.data(), decimal("1").data()), 1);

    // A sum beyond the destination keeps its low seven magnitude bytes.
    Bytes big = decimal("72057594037927935"), one = decimal("1");
    // 72057594037927935 is 2^56 - 1, the largest value of seven bytes. Adding 1 carries out of
    // them and leaves zero, with no sign in the header.
    DNAddDecimal(8, scale_of_destination, Rounding::toward_zero, one.data(), big.data());
    EXPECT_EQ(text_of(big), "0");
    EXPECT_EQ(big[0], 0);

    Bytes integer(4);
    // The fraction is cut off, not rounded: -12,99 becomes -12.
    EXPECT_EQ(DNDecimalToInt(decimal("-12,99").data(), 8, integer.data(), 4), 2);
    EXPECT_EQ(model::from_int(-12, 4), integer);

    // The four bytes of a two's complement integer become a header and three bytes of magnitude in
    // the same place. The result is 0x80, a sign with scale 0.
    Bytes in_place = model::from_int(-300, 4);
    EXPECT_EQ(DNFromBigInPlace(4, in_place.data()), 0x80);
    EXPECT_EQ(text_of(in_place), "-300");

    // Values are compared, not bytes: 15 at scale 1 equals 150 at scale 2.
    EXPECT_EQ(DNCompareDecimal(8, decimal("1,5").data(), decimal("1,50").data()), 0);
    EXPECT_EQ(DNCompareDecimal(8, decimal("-2").data(), decimal("1,99").data()), -1);
}

// Every operation against the byte-serial model, on random operands of every size.
TEST(Decimals, AgreeWithTheByteModel)
{
    // The fixed seed makes a failure repeatable, and the message prints both operands with every
    // parameter.
    std::mt19937_64 random(20260310);
    const int sizes[] = {2, 3, 4, 5, 6, 7, 8, 16, 24};
    for (int i = 0; i < 20000; ++i) {
        int size = sizes[random() % std::size(sizes)];
        Bytes dst = model::random_decimal(random, size), src = model::random_decimal(random, size);
        // Runs from -4 to 15: the four modes that choose a scale from the operands, and each fixed
        // scale.
        int mode = static_cast<int>(random() % 20) - 4;
        // Kept as a number for the model and cast to Rounding for the library, so both get the
        // same choice.
        int rounding = static_cast<int>(random() % 4);
        Op op = static_cast<Op>(random() % 4);
        Bytes expected;
        // The library overwrites its destination, while the model needs dst unchanged.
        Bytes got = dst;
        auto r = static_cast<Rounding>(rounding);
        switch (op) {
        case Op::add:
            expected = model::add(dst, src, mode, rounding, false);
            DNAddDecimal(size, mode, r, src.data(), got.data());
            break;
        case Op::subtract:
            expected = model::add(dst, src, mode, rounding, true);
            DNSubtractDecimal(size, mode, r, src.data(), got.data());
            break;
        case Op::multiply:
            expected = model::multiply(dst, src, mode, rounding);
            DNMultiplyDecimal(size, mode, r, src.data(), got.data());
            break;
        case Op::divide:
            expected = model::divide(dst, src, mode, rounding);
            DNDivideDecimal(size, mode, r, src.data(), got.data());
            break;
        }
        ASSERT_EQ(got, expected) << "dst " << ::testing::PrintToString(dst) << " src "
                                 << ::testing::PrintToString(src) << " op " << static_cast<int>(op)
                                 << " size " << size << " mode " << mode << " rounding " << rounding;
    }
}

// Rescaling keeps the sign bit even of a zero; comparing looks at the values.
// The model's working values are signed, so a 24-byte magnitude raised by many
// digits overflows it where the arithmetic does not: that size is left out.
TEST(Decimals, RescalingAndComparingAgreeWithTheByteModel)
{
    std::mt19937_64 random(20261229);
    const int sizes[] = {2, 3, 4, 5, 6, 7, 8, 16};
    for (int i = 0; i < 20000; ++i) {
        int size = sizes[random() % std::size(sizes)];
        Bytes a = model::random_decimal(random, size), b = model::random_decimal(random, size);
        int scale = static_cast<int>(random() % 16);
        int rounding = static_cast<int>(random() % 4);
        // The model is given the magnitude without its sign, so that half_up rounds as DNSetScale
        // does.
        Bytes expected = model::store(
            model::rescale(model::magnitude(a), model::scale_of(a), scale, rounding), a.size(), scale);
        // store() sees a positive number and writes no sign, so the operand's own is put back,
        // even over a zero.
        expected[0] |= a[0] & 0x80;
        Bytes got = a;
        DNSetScale(size, scale, static_cast<Rounding>(rounding), got.data());
        ASSERT_EQ(got, expected) << ::testing::PrintToString(a) << " to " << scale << " rounding "
                                 << rounding;

        int working = std::max(model::scale_of(a), model::scale_of(b));
        // Both values are brought to the larger scale, where no digit is lost, and the sign of
        // their difference is the expected answer.
        Bytes difference = model::working_value(a, working);
        model::add_into(difference, model::negated(model::working_value(b, working)));
        int sign = model::is_zero(difference) ? 0 : model::negative(difference) ? -1 : 1;
        ASSERT_EQ(DNCompareDecimal(size, a.data(), b.data()), sign)
            << ::testing::PrintToString(a) << " against " << ::testing::PrintToString(b);
        bool magnitude_zero = std::all_of(a.begin() + 1, a.end(), [](uint8_t byte) { return byte == 0; });
        // Either the header's sign bit or the top magnitude bit makes the sign test answer -1,
        // even when the decimal itself is positive.
        int sign_read = (a[0] & 0x80) || (a.back() & 0x80) ? -1 : magnitude_zero ? 0 : 1;
        ASSERT_EQ(DNSignDecimal(size, a.data()), sign_read) << ::testing::PrintToString(a);

        Bytes integer = model::from_int(static_cast<int64_t>(random()), 8);
        // Cutting to the low 1, 2, 4 or 8 bytes may change the value and its sign; the model
        // extends the sign from whatever is left.
        integer.resize(size_t(1) << random() % 4); // 1 to 8 bytes, cut
        Bytes from_integer(size);
        // An integer starts at scale 0, so the scale can only rise and no rounding takes place.
        DNFromBig(scale, integer.data(), static_cast<int>(integer.size()), from_integer.data(), size);
        ASSERT_EQ(
            from_integer,
            model::store(model::rescale(model::extend(integer, model::working_bytes, true), 0, scale, 0),
                         from_integer.size(), scale))
            << ::testing::PrintToString(integer) << " at " << scale;
    }
}

TEST(Decimals, SameScaleAmountsAgreeWithTheModel)
{
    std::mt19937_64 random(7);
    for (int i = 0; i < 20000; ++i) {
        Bytes dst = model::random_decimal(random, 8), src = model::random_decimal(random, 8);
        // The source takes over the destination's scale but keeps its own sign. No digits are
        // added or dropped, so half_up has nothing to act on and the sums are compared exactly.
        src[0] = static_cast<uint8_t>((src[0] & 0x80) | (dst[0] & 0x0F));
        Bytes got = dst;
        bool subtract = random() % 2;
        if (subtract)
            DNSubtractDecimal(8, larger_scale, Rounding::half_up, src.data(), got.data());
        else
            DNAddDecimal(8, larger_scale, Rounding::half_up, src.data(), got.data());
        // The model gets the same scale mode, and the 1 is its number for rounding half up.
        ASSERT_EQ(got, model::add(dst, src, larger_scale, 1, subtract)) << i;
    }
}

} // namespace
} // namespace velto
