/*
 * Checks the fixed-width texts that exports are built from, the naming of numbered files, and two
 * small text files read from the Program folder. The format tests need no setup, while the file
 * tests run in a temporary home. Both readers answer -1 when they have read their file and 0 when
 * it is absent.
 */
#include "app/shell/export_writers.h"
#include "platform/dates/dates.h"
#include "platform/files/folders.h"
#include "platform/files/temp_folder.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>

namespace velto {
namespace {

Decimal<24> decimal(const char* text)
{
    Decimal<24> value;
    DNTextToDecimal(24, -1, Rounding::half_up, text, value.data());
    return value;
}

TEST(ExportWriters, FixedFormsOfDatesAndNumbers)
{
    DayNumber day = DTMakeDayNumber(2026, 3, 10);
    EXPECT_EQ(format_date_iso_text(day), "2026-03-10");
    EXPECT_EQ(format_date_yyyymmdd(day), "20260310");
    EXPECT_EQ(format_date_yyyymmdd(DayNumber()), "00000000");
    EXPECT_EQ(format_zero_padded_int(42, 6), "000042");
    // A number too wide for its field keeps its leading digits.
    EXPECT_EQ(format_zero_padded_int(123456, 4), "1234");

    // Five whole digits and three decimals with no separator: 12.5 becomes 00012 and 500. A sign,
    // when asked for, takes one more place in front.
    EXPECT_EQ(format_implied_decimal_field(decimal("12,5"), 5, 3, false), "00012500");
    EXPECT_EQ(format_implied_decimal_field(decimal("12,5"), 5, 3, true), "+00012500");
    EXPECT_EQ(format_implied_decimal_field(decimal("-12,5"), 5, 3, true), "-00012500");
    EXPECT_EQ(format_implied_decimal_field(decimal("7"), 3, 2, false), "00700");
    EXPECT_EQ(format_implied_decimal_field(decimal("1,23456"), 2, 2, false), "0123");
    // Too wide for its field: refused rather than exported as a smaller amount.
    EXPECT_EQ(format_implied_decimal_field(decimal("123456"), 5, 2, false), std::nullopt);
    EXPECT_EQ(format_implied_decimal_field(decimal("12345"), 5, 2, true), "+1234500");
    EXPECT_EQ(format_implied_decimal_field(decimal("-99999,99"), 5, 2, true), "-9999999");
}

TEST(ExportWriters, NumberedFileNamesFitTheirRoom)
{
    EXPECT_EQ(build_numbered_file_name("INVOIC", 42, 128), "INVOIC0000042.txt");
    EXPECT_EQ(build_numbered_file_name("INVOIC", 123456789, 128), "INVOIC1234567.txt");
    // The room must exceed the text by at least one. The full name has 17 characters and loses its
    // extension at 14; at 10 the number goes too; at 6 not even the six letters of INVOIC fit.
    EXPECT_EQ(build_numbered_file_name("INVOIC", 42, 14), "INVOIC0000042");
    EXPECT_EQ(build_numbered_file_name("INVOIC", 42, 10), "INVOIC");
    EXPECT_EQ(build_numbered_file_name("INVOIC", 42, 6), std::nullopt);
}

class ProgramFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(setenv("VELTO_HOME", home.path().c_str(), 1), 0);
        FileSpec program;
        // write() opens files under Program, and an ofstream creates no folders, so that folder
        // must exist once this setup is done.
        ASSERT_EQ(FAGetProgramFileSpec(&program), 0);
    }
    void TearDown() override { unsetenv("VELTO_HOME"); }
    void write(const char* name, const char* text)
    {
        std::ofstream(home.path() + "/Program/" + name) << text;
    }

    testing::TempFolder home;
};

TEST_F(ProgramFolder, PathFileNamesAFolder)
{
    FileSpec folder;
    EXPECT_EQ(read_path_file(&folder, "INVOIC-PATH.TXT"), 0);
    write("INVOIC-PATH.TXT", "/srv/scambi/fatture\r\nignored\r\n");
    ASSERT_EQ(read_path_file(&folder, "INVOIC-PATH.TXT"), -1);
    // Only the first line counts; its carriage return is dropped and a closing slash added.
    EXPECT_EQ(file_spec_path(folder), "/srv/scambi/fatture/");
}

TEST_F(ProgramFolder, HolidaysOfTheRightShapeOnly)
{
    std::vector<DayNumber> holidays;
    EXPECT_EQ(read_holiday_dates(holidays), 0);
    // Dashes, a one-digit day or month, and a day that does not exist are each skipped without
    // ending the read. Text after a complete date is allowed, so 26/12/2024 is kept.
    write("EDIEL-DATE-FESTE.TXT", "25/12/2024\n25-12-2024\n1/1/2024\n31/02/2024\n26/12/2024 Santo Stefano\n");
    ASSERT_EQ(read_holiday_dates(holidays), -1);
    EXPECT_EQ(holidays,
              (std::vector<DayNumber>{DTMakeDayNumber(2024, 12, 25), DTMakeDayNumber(2024, 12, 26)}));
}

} // namespace
} // namespace velto
