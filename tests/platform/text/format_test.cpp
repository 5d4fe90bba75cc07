#include "platform/text/format.h"
#include "platform/text/intl.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>

namespace velto {
namespace {

TEST(Format, WritesAtMostTheLimitAndANul)
{
    // One byte more than the limit of 8: the limit counts characters and the NUL comes on top.
    char buffer[9];
    std::memset(buffer, 'z', sizeof buffer);
    EXPECT_EQ(UTFormat(buffer, 8, "%s", "abcdefghijklmnopqrst"), 8);
    EXPECT_STREQ(buffer, "abcdefgh");
    EXPECT_EQ(UTFormat(buffer, 0, "x"), GEN_ERR_BAD_PARAM);
    EXPECT_EQ(UTFormatCore(nullptr, param_of(buffer), -1, "x", {}), GEN_ERR_BAD_PARAM);
}

TEST(Format, SinkEndsTheOutput)
{
    std::string seen;
    auto sink = [](char c, Param context) {
        auto* text = reinterpret_cast<std::string*>(context);
        text->push_back(c);
        // A nonzero return stops the formatter. The third character has already been stored by
        // then but is not counted, hence the result 2 beside the text "123".
        return text->size() == 3 ? 1 : 0;
    };
    const FormatArg args[] = {123456};
    EXPECT_EQ(UTFormatCore(sink, param_of(&seen), -1, "%d", args), 2);
    EXPECT_EQ(seen, "123");
}

struct Case
{
    std::string expected;
    std::string text;
};

TEST(Format, Integers)
{
    // These are filled while the table below is being built, so they can be checked only after it.
    int32_t count = 0;
    int16_t short_count = 0;
    // The h size keeps 16 bits: 70000 - 65536 = 4464. A precision switches zero padding off, so
    // "%04.3d" gives three digits and a blank. The prefix counts in the width, as in "0x00ff" for
    // 6. A negative '*' width aligns to the left.
    const Case cases[] = {
        {"42", format_text("%d", 42)},
        {"-0042", format_text("%05d", -42)},
        {"  -42", format_text("%5d", -42)},
        {"-42  |", format_text("%-5d|", -42)},
        {"+7  7", format_text("%+d % d", 7, 7)},
        {" 007", format_text("%04.3d", 7)},
        {"4464", format_text("%hd", 70000)},
        {"65535", format_text("%hu", -1)},
        {"4294967295", format_text("%u", -1)},
        {"0x00ff 0XFF", format_text("%#06x %#X", 255, 255)},
        {"017 0", format_text("%#o %#o", 15, 0)},
        {"   ab", format_text("%*x", 5, 0xab)},
        {"ab   |", format_text("%*x|", -5, 0xab)},
        {"0x00000000", format_text("%p", static_cast<const void*>(nullptr))},
        {"A%", format_text("%c%%", 'A')},
        {"abc", format_text("abc%n", &count)},
        {"ab", format_text("ab%hn", &short_count)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.text, c.expected);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(short_count, 2);
}

TEST(Format, Floating)
{
    const double inf = std::numeric_limits<double>::infinity();
    // Exact halves round up here: 2.5 gives 3 and 9.5 gives 10. "%g" turns to an exponent below
    // 1e-4 and from 1e+06 on, and '#' keeps its trailing zeros. Minus infinity is written without
    // a sign.
    const Case cases[] = {
        {" 3.14", format_text("%5.2f", 3.14159)},
        {"3", format_text("%.0f", 2.5)},
        {"0.000000e+00", format_text("%e", 0.0)},
        {"100000", format_text("%g", 100000.0)},
        {"1e+06", format_text("%g", 1000000.0)},
        {"1.50000", format_text("%#g", 1.5)},
        {"-0001.50", format_text("%08.2f", -1.5)},
        {"0.1", format_text("%g", 0.1)},
        {"0.0001", format_text("%g", 0.0001)},
        {"1e-05", format_text("%g", 0.00001)},
        {"1.234568E+03", format_text("%E", 1234.5678)},
        {"1.", format_text("%#.0f", 1.0)},
        {"10", format_text("%.0f", 9.5)},
        {"0.00", format_text("%.2f", 0.004)},
        {"Inf NaN", format_text("%f %e", -inf, std::nan(""))},
        {"0", format_text("%g", 0.0)},
        {"123456789012345", format_text("%.0f", 123456789012345.0)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.text, c.expected);
}

TEST(Format, TextAndFrameworkValues)
{
    // The first byte is the length; '#' makes "%s" read it instead of looking for a NUL.
    const char pascal[] = "\x05Velto";
    // Times are milliseconds since midnight: 37815000 is 10 hours, 30 minutes and 15 seconds. '+'
    // adds the seconds and '#' drops the separators. For "%t" the argument is the repeat count and
    // the width names the character, so "%65t" with 2 gives "AA".
    const Case cases[] = {
        {"ab   |", format_text("%-5s|", "ab")},
        {"   ab", format_text("%5s", std::string_view("ab"))},
        {"Vel", format_text("%.3s", "Velto")},
        {"Velto Ve", format_text("%#s %#.2s", pascal, pascal)},
        {"AB  ", format_text("%R", Tag(0x41420000))},
        {"AB..", format_text("%#R", Tag(0x41420000))},
        {"01/03/00", format_text("%D", DayNumber(0))},
        {"010300", format_text("%#D", DayNumber(0))},
        {"103015 10:30 10:30:15", format_text("%#+T %T %+T", 37815000, 37815000, 37815000)},
        {"\t\t", format_text("%t", 2)},
        {"   ", format_text("%#t", 3)},
        {"AA", format_text("%65t", 2)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.text, c.expected);
    ASSERT_EQ(UTSetIntlSetting("sepd", '.'), 0);
    // Day 0 is 1 March 1900. 1 March 2026 is day 46021, and 287 days more give 13 December.
    EXPECT_EQ(format_text("%D", DayNumber(46308)), "13.12.26");
    UTResetIntlSettings();
}

TEST(Format, DecimalsAndLongIntegers)
{
    // 1234567.89: scale 2, magnitude 123456789 little-endian.
    const uint8_t amount[8] = {0x02, 0x15, 0xCD, 0x5B, 0x07, 0, 0, 0};
    // The top bit of the first byte is the sign and the rest the scale: 0x82 is negative with
    // scale 2, and 0x0003E8 is 1000.
    const uint8_t negative[4] = {0x82, 0xE8, 0x03, 0}; // -10.00
    // A long integer has no scale byte: these four bytes are 0x3B9ACA00, low byte first.
    const uint8_t big[4] = {0x00, 0xCA, 0x9A, 0x3B};   // 1,000,000,000
    const uint8_t minus_one[2] = {0xFF, 0xFF};
    // Takes the array by reference so that sizeof gives its full size, which tells the formatter
    // how wide the value is.
    auto bytes = [](const auto& value) { return FormatArg::bytes(value, sizeof value); };
    EXPECT_EQ(format_text("%F", bytes(amount)), "1.234.567,89");
    EXPECT_EQ(format_text("%#F", bytes(amount)), "1234567,89");
    // Zero padding to 12 goes between the sign and the digits and gets no thousands separators.
    EXPECT_EQ(format_text("%012F|%-8F|%+F", bytes(negative), bytes(negative), bytes(amount)),
              "-00000010,00|-10,00  |+1.234.567,89");
    EXPECT_EQ(format_text("%B %#B %B", bytes(big), bytes(big), bytes(minus_one)),
              "1.000.000.000 1000000000 -1");
    ASSERT_EQ(UTSetIntlSetting("decp", '.'), 0);
    ASSERT_EQ(UTSetIntlSetting("sepm", '\''), 0);
    EXPECT_EQ(format_text("%F", bytes(amount)), "1'234'567.89");
    UTResetIntlSettings();
    EXPECT_EQ(format_text("%F", FormatArg::bytes(amount, 40)), "%F"); // not a decimal's size
    EXPECT_EQ(format_text("%F", 5), "%F");
}

TEST(Format, InvalidDirectivesEndTheOutputAsText)
{
    // From the first directive that cannot be used, the rest of the format is copied unchanged,
    // even a later valid "%d". What was formatted before it stays, as "1.000000 " shows.
    const Case cases[] = {
        {"a %Q and %d", format_text("a %Q and %d", 5)},
        {"1.000000 %Ld", format_text("%Lf %Ld", 1.0, 1)},
        {"x %hs", format_text("x %hs", "a")},
        {"%.2c", format_text("%.2c", 'a')},
        {"%510d", format_text("%510d", 1)},
        {"%510t", format_text("%510t", 510)},
        {"%.600f", format_text("%.600f", 1.0)},
        {"%.300f", format_text("%.300f", 1e300)},
        {"1 %d", format_text("%d %d", 1)}, // no second argument
        {"%s", format_text("%s", 5)},      // an argument of another kind
        {"%d", format_text("%d", "text")},
        {"%*d", format_text("%*d")},
        {"50%", format_text("50%")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.text, c.expected);
    // 509 is the widest field taken; 510 in the table above is already refused.
    EXPECT_EQ(format_text("%509d", 1).size(), 509u);
}

} // namespace
} // namespace velto
