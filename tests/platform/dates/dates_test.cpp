/*
 * Checks day numbers, 16-bit counts of days from 1 March 1900, and the calls that build, parse and
 * format them. Several calls share one current date record: one call fills it and a later one
 * reads it, so order matters within those tests. The clock and the date separator are shared
 * settings too, and the tests that change them put them back.
 */
#include "platform/dates/dates.h"
#include "platform/text/intl.h"

#include <gtest/gtest.h>
#include <string>

namespace velto {
namespace {

CalendarDate date_of(uint16_t count)
{
    return DayNumber(count).date();
}

TEST(DayNumbers, KnownDaysAndWeekdays)
{
    EXPECT_EQ(date_of(0), (CalendarDate{1, 3, 1900}));
    // Weekdays count from Sunday as 0, so a weekday is (count + 4) % 7: for 46308 that is 46312 %
    // 7 = 0.
    EXPECT_EQ(DayNumber(0).weekday(), 4); // a Thursday
    EXPECT_EQ(date_of(1401), (CalendarDate{1, 1, 1904}));
    // A hundred years of 365 days plus the 24 leap days from 1904 to 1996 make 36524, which lands
    // on the leap day of 2000.
    EXPECT_EQ(date_of(36524), (CalendarDate{29, 2, 2000}));
    EXPECT_EQ(date_of(46308), (CalendarDate{13, 12, 2026}));
    EXPECT_EQ(date_of(65535), (CalendarDate{4, 8, 2079}));
    EXPECT_EQ(DTGetWeekday(DayNumber(46308)), 0); // 13 December 2026 is a Sunday
}

TEST(DayNumbers, EveryDayComesBackFromItsDate)
{
    // The counter is wider than the 16-bit count, so stepping past the top cannot wrap back to 0.
    for (uint32_t count = 0; count <= DayNumber::last; ++count) {
        CalendarDate date = date_of(static_cast<uint16_t>(count));
        ASSERT_TRUE(date_exists(date.day, date.month, date.year)) << count;
        std::optional<DayNumber> back = DayNumber::from_date(date.day, date.month, date.year);
        ASSERT_TRUE(back && back->count() == count) << count;
        ASSERT_EQ(DTMakeDayNumber(date.year, date.month, date.day).count(), count);
    }
}

TEST(DayNumbers, RefuseDatesThatDoNotExistOrDoNotFit)
{
    EXPECT_FALSE(date_exists(31, 2, 2026));
    EXPECT_FALSE(date_exists(29, 2, 2023));
    EXPECT_TRUE(date_exists(29, 2, 2024));
    EXPECT_TRUE(date_exists(29, 2, 2000));
    EXPECT_FALSE(date_exists(29, 2, 1900));
    EXPECT_FALSE(date_exists(0, 5, 2026));
    EXPECT_FALSE(date_exists(1, 13, 2026));
    // This day exists but comes just before day 0, as 5 August 2079 comes just after the last one;
    // neither may wrap.
    EXPECT_FALSE(DayNumber::from_date(28, 2, 1900));
    EXPECT_FALSE(DayNumber::from_date(5, 8, 2079));
    EXPECT_EQ(DayNumber::from_date(4, 8, 2079), DayNumber(65535));
}

TEST(DayNumbers, ArithmeticAndComparison)
{
    DayNumber day(46308);
    EXPECT_EQ(day.plus_days(19).date(), (CalendarDate{1, 1, 2027}));
    EXPECT_EQ(day.plus_days(-46308), DayNumber(0));
    // A step outside the range gives the null day rather than a wrapped count.
    EXPECT_TRUE(day.plus_days(-46309).is_null());
    EXPECT_TRUE(DayNumber(65535).plus_days(1).is_null());
    EXPECT_LT(DayNumber(5), day);
    EXPECT_EQ(day.plus_days(30).days_since(day), 30);
    EXPECT_EQ(DTGetMonthEnd(*DayNumber::from_date(3, 2, 2028)).date(), (CalendarDate{29, 2, 2028}));
    EXPECT_EQ(DTGetMonthEnd(day).date(), (CalendarDate{31, 12, 2026}));
}

TEST(DateRecord, FullYearsStayInTheirCentury)
{
    DayNumber day = *DayNumber::from_date(15, 6, 2040);
    DTSetDayNumber(day);
    EXPECT_EQ(current_date_record().year, 2040);
    EXPECT_EQ(DTGetDayNumber(), day);
    EXPECT_EQ(DTGetDayNumberEx(0), day);
    EXPECT_EQ(DTMakeDayNumber(2040, 6, 15), day);
    // The Ex form takes day, month, year, while the plain one takes year, month, day. A four-digit
    // year is kept as it is, even with the window off.
    EXPECT_EQ(DTMakeDayNumberEx(15, 6, 2040, 0), day);
}

// With the window, years up to 31 fall in the 2000s and those from 32 in the 1900s. With it off,
// 26 means 1926.
TEST(DateRecord, TwoDigitYearsUseTheWindow)
{
    EXPECT_EQ(DTMakeDayNumber(31, 1, 1).date().year, 2031);
    EXPECT_EQ(DTMakeDayNumber(32, 1, 1).date().year, 1932);
    EXPECT_EQ(DTMakeDayNumberEx(1, 1, 26, 1).date().year, 2026);
    EXPECT_EQ(DTMakeDayNumberEx(1, 1, 26, 0).date().year, 1926);
    // The record keeps the year as given, 26; the century is chosen on reading, which is why the
    // next call takes the window again.
    EXPECT_EQ(current_date_record().year, 26);
    EXPECT_EQ(DTGetDayNumberEx(1).date().year, 2026);
    EXPECT_TRUE(DTMakeDayNumber(0, 0, 0).is_null());
    current_date_record() = {};
    EXPECT_TRUE(DTGetDayNumber().is_null());
}

TEST(DateRecord, ClockCanBeReplaced)
{
    set_local_clock([] { return CalendarTime{2035, 3, 0, 10, 14, 5, 9, 500}; });
    DateTime now;
    DTGetNow(&now);
    EXPECT_EQ(now.day.date(), (CalendarDate{10, 3, 2035}));
    EXPECT_EQ(now.time.milliseconds(), DTMakeTimeOfDay(14, 5, 9)); // the clock's milliseconds are dropped
    EXPECT_EQ(DTGetToday(), now.day);
    // Restores the real clock, or later tests would still be in 2035. The true date varies, so
    // only a lower bound is checked.
    set_local_clock(nullptr);
    EXPECT_GE(DTGetToday(), *DayNumber::from_date(1, 1, 2026));
}

struct ParseCase
{
    const char* text;
    int window;
    Result result;
    CalendarDate date;
};

// Six digits are ddmmyy and follow the window; eight carry the full year. With seven, the three
// year digits get 1000 added: 926 is 1926, while 899 is 1899, before the first day. A 29 February
// in a common year rolls over to 1 March.
TEST(DateText, ParseDigitsOfSixSevenOrEight)
{
    const ParseCase cases[] = {
        {"131226", 1, 0, {13, 12, 2026}},  {"131226", 0, 0, {13, 12, 1926}},
        {"010132", 1, 0, {1, 1, 1932}},    {"1312926", 0, 0, {13, 12, 1926}},
        {"1312899", 1, GEN_ERR_BAD_PARAM}, {"13122026", 0, 0, {13, 12, 2026}},
        {"29021999", 0, 0, {1, 3, 1999}},  {"01011899", 0, GEN_ERR_BAD_PARAM},
        {"13122", 1, GEN_ERR_BAD_PARAM},   {"131220260", 1, GEN_ERR_BAD_PARAM},
    };
    for (const ParseCase& c : cases) {
        DayNumber day;
        EXPECT_EQ(DTParseDate(c.text, c.window, &day), c.result) << c.text;
        // Refused texts list no date, so there is nothing to compare.
        if (c.result == 0) {
            EXPECT_EQ(day.date(), c.date) << c.text;
        }
    }
    DayNumber day;
    ASSERT_EQ(DTParseDate("131226", 1, &day), 0);
    EXPECT_EQ(day, DayNumber(46308));
}

TEST(DateText, FormatDatesAndTimes)
{
    char out[date_text_room];
    // The length returned does not count the terminator: 01/03/1900 is 10.
    EXPECT_EQ(DTFormatDate(DayNumber(0), out, date_with_separators | date_four_digit_year | date_terminated),
              10);
    EXPECT_STREQ(out, "01/03/1900");
    EXPECT_EQ(DTFormatDate(DayNumber(46308), out, date_terminated), 6);
    EXPECT_STREQ(out, "131226");
    EXPECT_EQ(DTFormatDate(DayNumber(46308), out, date_four_digit_year | date_terminated), 8);
    EXPECT_STREQ(out, "13122026");
    // 37815000 ms is 10 * 3600 + 30 * 60 + 15 = 37815 seconds.
    EXPECT_EQ(DTFormatTime(37815000, out, time_with_seconds | time_with_separators | time_terminated), 8);
    EXPECT_STREQ(out, "10:30:15");
    EXPECT_EQ(DTFormatTime(37815000, out, time_terminated), 4);
    EXPECT_STREQ(out, "1030");
    ASSERT_EQ(UTSetIntlSetting("sepd", '-'), 0);
    DTFormatDate(DayNumber(46308), out, date_with_separators | date_terminated);
    EXPECT_STREQ(out, "13-12-26");
    // Without this the dash would stay the separator for later formatting.
    UTResetIntlSettings();
}

TEST(DateText, DigitsOfTheRecordAndTimes)
{
    EXPECT_EQ(DTSetDateDigits("050331"), 5);
    EXPECT_EQ(DTGetDayNumber().date(), (CalendarDate{5, 3, 2031}));
    char out[6];
    DTFormatDateDigits(out);
    // Exactly six characters are written into a buffer of six, with no terminator, so the length
    // must be given.
    EXPECT_EQ(std::string(out, 6), "050331");
    EXPECT_EQ(DTSetDateDigits("0503"), GEN_ERR_BAD_PARAM);

    uint32_t ms = 0;
    EXPECT_EQ(DTParseTime("103015", &ms), 0);
    EXPECT_EQ(ms, 37815000u);
    // Hours and minutes are taken at face value, without a range check: 99 hours and 99 minutes
    // give 362340 seconds. Only four or six digits are accepted.
    EXPECT_EQ(DTParseTime("9999", &ms), 0);
    EXPECT_EQ(ms, (99u * 3600 + 99 * 60) * 1000);
    EXPECT_EQ(DTParseTime("10:3", &ms), GEN_ERR_BAD_PARAM);
    EXPECT_EQ(DTParseTime("10301", &ms), GEN_ERR_BAD_PARAM);
}

TEST(DateCalls, ShortYearsMonthsAndSeconds)
{
    // The year 2000 gives 100, not 0, while 2001 starts again at 1.
    EXPECT_EQ(DTGetShortYear(*DayNumber::from_date(1, 6, 2000)), 100);
    EXPECT_EQ(DTGetShortYear(*DayNumber::from_date(1, 6, 2001)), 1);
    EXPECT_EQ(DTGetShortYear(*DayNumber::from_date(1, 6, 1999)), 99);
    // This answers 29 although date_exists refuses 29 February 1900, so a month's length here does
    // not prove that a day exists.
    EXPECT_EQ(DTGetDaysInMonth(2, 1900), 29);
    EXPECT_EQ(DTGetDaysInMonth(4, 2026), 30);
    EXPECT_EQ(DTGetDaysInMonth(13, 2026), 0);
    // The moments are one millisecond apart yet the answer is 1, as when each time is first cut to
    // whole seconds: 86400 - 86399.
    EXPECT_EQ(DTDiffSeconds({DayNumber(1), TimeOfDay(0)}, {DayNumber(0), TimeOfDay(86399999)}), 1);
    // The full span is 5662224000 seconds, more than 32 bits hold.
    EXPECT_EQ(DTDiffSeconds({DayNumber(65535), TimeOfDay(0)}, {DayNumber(0), TimeOfDay(0)}), 65535LL * 86400);

    DateTime when{DayNumber(46308), TimeOfDay(37815000)};
    uint32_t seconds = 0;
    ASSERT_EQ(DTToSeconds(when, &seconds), 0);
    // Seconds count from 1 January 1904, day 1401, and 1401 * 86400 = 121046400. The result,
    // 3880002615, fits an unsigned 32-bit value but not a signed one.
    EXPECT_EQ(seconds, 46308u * 86400 + 37815 - 121046400);
    DateTime back;
    ASSERT_EQ(DTFromSeconds(seconds, &back), 0);
    EXPECT_EQ(back, when);
    ASSERT_EQ(DTFromSeconds(0, &back), 0);
    EXPECT_EQ(back.day, DayNumber(1401));
}

} // namespace
} // namespace velto
