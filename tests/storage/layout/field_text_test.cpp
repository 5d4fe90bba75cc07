/*
 * Checks both ways between a stored field and its text: showing fills a fixed number of columns,
 * and typing reads the text, stores the value and writes its normal form back into the same
 * buffer. One packed format word steers both, with the width in the low byte, flags above it and
 * decimals or options from bit 16 up. The typed tests share a fixture that registers a date check
 * first, and one of them also installs a hook and takes it out again.
 */
#include "platform/dates/dates.h"
#include "platform/text/intl.h"
#include "storage/check/check.h"
#include "storage/layout/field_text.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace velto {
namespace {

constexpr uint16_t text_type = 0, integer_type = 3, date_type = 5, time_type = 7, decimal_type = 11;
constexpr uint32_t right = 0x100;

std::string shown(const void* field, uint16_t type, size_t size, uint32_t format)
{
    // The low byte of the format is the width. Filling with '?' first makes a column that was
    // never written stand out in the comparison.
    std::string text(format & 0xFF, '?');
    (void)RLFieldToText(static_cast<const uint8_t*>(field), type, size, text.data(), FieldFormat{format});
    return text;
}

std::string int_shown(int32_t value, uint32_t format)
{
    return shown(&value, integer_type, sizeof value, format);
}

TEST(FieldText, IntegersWithSignsSeparatorsAndZeros)
{
    EXPECT_EQ(int_shown(0, 5), "     ");
    EXPECT_EQ(int_shown(0, 5 | format_zero_fill), "00000");
    EXPECT_EQ(int_shown(0, 5 | format_show_zero | right), "    0");
    EXPECT_EQ(int_shown(-1234, 8 | format_separators | format_sign_column | right), "-  1.234");
    EXPECT_EQ(int_shown(-1234, 8 | format_separators | right), "  -1.234");
    EXPECT_EQ(int_shown(1234567, 5), "*****");
    // With sign letters the first column is D for 250 and A for -250, and the digits are set
    // against the right edge.
    EXPECT_EQ(int_shown(250, 6 | format_sign_letters), "D  250");
    EXPECT_EQ(int_shown(-250, 6 | format_sign_letters), "A  250");
    // The sign's column is not a digit's: -12345 must not read as -2345.
    EXPECT_EQ(int_shown(-12345, 5 | format_sign_column), "*****");
    EXPECT_EQ(int_shown(42, 5 | format_zero_fill | right), "00042");
    EXPECT_EQ(int_shown(42, 5), "42   "); // the zero fill did not stay behind
}

std::string decimal_shown(int64_t units, int scale, uint32_t format)
{
    // Byte 0 is the scale and the other seven bytes are the magnitude, low byte first, so units
    // must be non-negative and fit in 56 bits. 12345 with scale 3 means 12,345.
    uint8_t d[8] = {static_cast<uint8_t>(scale)};
    std::memcpy(d + 1, &units, 7);
    return shown(d, decimal_type, sizeof d, format);
}

TEST(FieldText, DecimalsRescaledCutOrStarred)
{
    constexpr uint32_t two = 2u << 16;
    // When showing, the decimals in the format count only together with format_rescale_shown:
    // 12,345 is then cut to 12,34, or becomes 12,35 with half up. Without the flag the three
    // decimals stay.
    EXPECT_EQ(decimal_shown(12345, 3, 8 | two | format_rescale_shown), "12,34   ");
    EXPECT_EQ(decimal_shown(12345, 3, 8 | two | format_rescale_shown | format_half_up), "12,35   ");
    EXPECT_EQ(decimal_shown(12345, 3, 8 | two), "12,345  ");
    // 1234567,00 has seven digits before the comma, too many for five columns, so stars appear;
    // 1234,56 loses nothing but decimals.
    EXPECT_EQ(decimal_shown(123456700, 2, 5), "*****");
    EXPECT_EQ(decimal_shown(123456, 2, 5), "1234,"); // only decimals are cut
    EXPECT_EQ(decimal_shown(123456789, 2, 14 | format_separators | right), "  1.234.567,89");
    EXPECT_EQ(decimal_shown(0, 2, 4), "    ");
}

TEST(FieldText, DatesAndTimes)
{
    // Day 0 is no date and shows as blanks. 0xFFFF stands for the current day, so the expected
    // text has to be worked out at run time.
    uint16_t none = 0, today = 0xFFFF;
    EXPECT_EQ(shown(&none, date_type, 2, 8), "        ");
    char expected[date_text_room];
    DTFormatDate(DTGetToday(), expected, date_with_separators | date_four_digit_year);
    EXPECT_EQ(shown(&today, date_type, 2, 10 | format_separators | format_four_digit_year),
              std::string(expected, 10));
    // Times are milliseconds since midnight: 13:05:09 is 47109000. No time needs a value of its
    // own, 0xFFFFFFFF, because 0 is midnight.
    uint32_t no_time = 0xFFFFFFFF, afternoon = (13 * 3600 + 5 * 60 + 9) * 1000;
    EXPECT_EQ(shown(&no_time, time_type, 4, 6), "      ");
    EXPECT_EQ(shown(&afternoon, time_type, 4, 6 | format_with_seconds), "130509");
    uint16_t day = DayNumber::from_date(2, 3, 2026)->count();
    std::string plain(10, '?');
    (void)RLFieldToPlainText(reinterpret_cast<uint8_t*>(&day), date_type, 2, plain.data(),
                             FieldFormat{10 | right | format_separators | format_four_digit_year});
    EXPECT_EQ(plain, "02032026  ");
}

// The application's own date check, as it registers it for kind 5: it refuses
// a date that does not exist.
Result application_date_check(std::string_view text, int32_t field_type)
{
    return CKCheckDateText(text, field_type) == 0 ? 0 : -5;
}

class TypedText : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(CKInit(), 0);
        ASSERT_EQ(CKSetSyntaxCheck(5, SyntaxCheckEntry::of_procedure(application_date_check, -5), nullptr),
                  0);
    }
    void TearDown() override { (void)CKInit(); }

    Result type(void* field, uint16_t field_type, size_t size, std::string& text, uint32_t format)
    {
        // The text is read and rewritten in place over the full width, so the string must have
        // that many characters before its data is handed over.
        text.resize(format & 0xFF, ' ');
        return RLTextToField(static_cast<uint8_t*>(field), field_type, size, text.data(),
                             FieldFormat{format});
    }
};

TEST_F(TypedText, AmountComesBackInItsNormalForm)
{
    uint8_t amount[8] = {};
    std::string text = "1234,5";
    // 1234,5 takes on the two decimals of the format: it is stored as 123450 with scale 2 and
    // comes back as 1.234,50.
    ASSERT_EQ(type(amount, decimal_type, 8, text, 12 | right | format_separators | 2u << 16), 0);
    EXPECT_EQ(text, "    1.234,50");
    EXPECT_EQ(amount[0], 2);
}

TEST_F(TypedText, ADateThatDoesNotExistIsRefused)
{
    uint16_t day = 77;
    std::string text = "310226";
    // A refusal leaves both the stored day and the typed text as they were.
    EXPECT_EQ(type(&day, date_type, 2, text, 8), -5);
    EXPECT_EQ(day, 77);
    EXPECT_EQ(text, "310226  ");
    text = "280226";
    ASSERT_EQ(type(&day, date_type, 2, text, 8 | format_separators), 0);
    EXPECT_EQ(day, DayNumber::from_date(28, 2, 2026)->count());
    EXPECT_EQ(text, "28/02/26");
    text = "";
    ASSERT_EQ(type(&day, date_type, 2, text, 8), 0);
    EXPECT_EQ(day, 0);
}

// The application refuses dates before 2020 through its own field handling.
Result no_old_dates(int32_t operation, const char* text, int32_t length, uint16_t options)
{
    // The hook receives the format's bits from 16 up as options and the length without the
    // trailing blanks, 6 of the 8 columns. -7 tells a call with other arguments apart from the
    // refusal itself, -9.
    if (operation != field_hook_date || options != 0x12 || length != 6)
        return -7;
    return std::string_view(text + 4, 2) < "20" ? -9 : 0;
}

TEST_F(TypedText, TheApplicationMayRefuseATypedDate)
{
    ASSERT_EQ(RLSetHookProc(no_old_dates), nullptr);
    uint16_t day = 77;
    std::string text = "310119";
    EXPECT_EQ(type(&day, date_type, 2, text, 8 | 0x12u << 16), -9);
    EXPECT_EQ(day, 77);
    EXPECT_EQ(text, "310119  ");
    text = "310121";
    EXPECT_EQ(type(&day, date_type, 2, text, 8 | 0x12u << 16), 0);
    EXPECT_EQ(day, DayNumber::from_date(31, 1, 2021)->count());
    // Setting a hook returns the one it replaces. The fixture does not remove it, so the test has
    // to, and the date refused above is then accepted.
    EXPECT_EQ(RLSetHookProc(nullptr), no_old_dates);
    text = "310119";
    EXPECT_EQ(type(&day, date_type, 2, text, 8), 0);
}

TEST_F(TypedText, NumbersTooLargeForTheirFieldAreRefused)
{
    int16_t small = 5;
    std::string text = "99999";
    EXPECT_EQ(type(&small, integer_type, 2, text, 6), CK_ERR_TOO_LARGE);
    EXPECT_EQ(small, 5);
    text = "32767";
    EXPECT_EQ(type(&small, integer_type, 2, text, 6), 0);
    EXPECT_EQ(small, 32767);
    text = "12a";
    EXPECT_NE(type(&small, integer_type, 2, text, 6), 0);

    uint8_t rate[4] = {};
    // Three bytes hold at most 16777215, while this amount is 9999999999 units at two decimals.
    text = "99999999,99"; // does not fit three magnitude bytes
    EXPECT_EQ(type(rate, decimal_type, 4, text, 12 | 2u << 16), CK_ERR_TOO_LARGE);
    EXPECT_EQ(rate[1], 0);
    text = "-1,5";
    // With the typed scale, one typed decimal stays one: the text is not widened to -1,50.
    EXPECT_EQ(type(rate, decimal_type, 4, text, 12 | format_typed_scale), 0);
    EXPECT_EQ(text, "-1,5        ");
}

TEST_F(TypedText, TimesAndTexts)
{
    uint32_t time = 0;
    std::string text = "";
    ASSERT_EQ(type(&time, time_type, 4, text, 5), 0);
    EXPECT_EQ(time, 0xFFFFFFFFu);
    text = "12.30";
    ASSERT_EQ(type(&time, time_type, 4, text, 5 | format_separators), 0);
    EXPECT_EQ(text, "12:30");
    char name[4];
    text = "  ab  ";
    ASSERT_EQ(type(name, text_type, 4, text, 6), 0);
    EXPECT_EQ(std::string(name, 4), "ab  ");
}

// A text that an older writer left zeroed, or ended with a NUL, shows up to the NUL, never the NULs.
TEST(FieldText, ATextEndsAtItsFirstNul)
{
    const char zeroed[6]{}, ended[6] = {'A', 'B', '\0', 'X', 'Y', 'Z'};
    EXPECT_EQ(shown(zeroed, text_type, sizeof zeroed, 6), "      ");
    EXPECT_EQ(shown(ended, text_type, sizeof ended, 6), "AB    ");
}

TEST(FieldText, SamplesShowTheFieldsShape)
{
    std::string text(9, '?');
    // Each kind takes its own stretch of the sample: the 9 for digits, 06041970 for the date and
    // 123456 for the time. Nine columns with separators hold seven nines and two dots.
    const std::string_view sample = "a906041970123456";
    EXPECT_EQ(RLSampleText(sample, integer_type, text.data(), FieldFormat{9 | format_separators | right}), 9);
    EXPECT_EQ(text, "9.999.999");
    text.assign(8, '?');
    (void)RLSampleText(sample, date_type, text.data(), FieldFormat{8 | format_separators});
    EXPECT_EQ(text, "06/04/70");
    text.assign(8, '?');
    (void)RLSampleText(sample, time_type, text.data(),
                       FieldFormat{8 | format_separators | format_with_seconds});
    EXPECT_EQ(text, "12:34:56");
    text.assign(4, '?');
    (void)RLSampleText(sample, integer_type, text.data(), FieldFormat{4 | format_sign_letters});
    EXPECT_EQ(text, "D999");
}

TEST(FieldText, PackedFieldsIntoColumns)
{
    // Offset 99 plays no part: the fields are taken one after another by size, three bytes for
    // CODE and then two for QTY.
    const FieldDesc fields[] = {{Tag("CODE"), text_type, 3, 99, 1}, {Tag("QTY "), integer_type, 2, 99, 1}};
    const FieldFormat formats[] = {{4}, {3 | right}};
    const uint8_t data[] = {'A', 'B', 'C', 7, 0};
    std::string text(7, '?');
    RLFieldsToText(fields, data, text.data(), formats);
    EXPECT_EQ(text, "ABC   7");
    RLBlankColumns(formats, text.data());
    EXPECT_EQ(text, "       ");
    // The upper 16 bits are read as a signed number, so 0xFFFE gives -2.
    EXPECT_EQ(RLGetFormatOptions(FieldFormat{0xFFFE0000}), -2);
}

} // namespace
} // namespace velto
