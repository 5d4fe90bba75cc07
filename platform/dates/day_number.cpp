/*
 * Turns dates into a 16-bit count of days from 1 March 1900 and back. The date methods of
 * DayNumber rest on a calendar that treats every fourth year as a leap year; over the stored range
 * that agrees with the real one, as 2000 was a leap year and February 1900 lies before day 0.
 */
#include "platform/dates/day_number.h"

namespace velto {

namespace calendar {

int32_t day_count(int years_since_1900, int month, int day)
{
    // March is the first month of the counting year, so that February's leap
    // day comes last: 153 days in every five months from March.
    int before_march = month < 3 ? 1 : 0;
    // 1 January 2000 is (100, 1, 1): 99 counting years give 36159, January starts 306 days after 1
    // March, and the sum is 36465.
    return (years_since_1900 - before_march) * 1461 / 4 + (before_march * 1836 + 153 * month - 457) / 5 +
           day - 1;
}

CalendarDate date_of_count(uint16_t count)
{
    // The same steps undone: 36465 leaves 306 days into the counting year, month index 10 and day
    // 1, so January of 1900 + 99 + 1.
    int32_t quarter_days = 4 * int32_t{count} + 3;
    int32_t fifths = (quarter_days % 1461 / 4) * 5 + 2;
    int32_t month_index = fifths / 153; // 0 = March
    CalendarDate date;
    date.day = fifths % 153 / 5 + 1;
    date.month = month_index <= 9 ? month_index + 3 : month_index - 9;
    date.year = 1900 + quarter_days / 1461 + (month_index > 9 ? 1 : 0);
    return date;
}

int days_in_month(int month, int year)
{
    static constexpr int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        return 0;
    return month == 2 && year % 4 == 0 ? 29 : days[month - 1];
}

} // namespace calendar

bool date_exists(int day, int month, int year)
{
    if (month < 1 || month > 12 || day < 1)
        return false;
    bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
    int last = month == 2 ? (leap ? 29 : 28) : calendar::days_in_month(month, year);
    return day <= last;
}

std::optional<DayNumber> DayNumber::from_date(int day, int month, int year)
{
    if (!date_exists(day, month, year) || year < 1900 || year > 2079)
        return std::nullopt;
    int32_t count = calendar::day_count(year - 1900, month, day);
    // The year test still lets through January 1900 and late August 2079; they are refused here,
    // before the cast could wrap them.
    if (count < 0 || count > last)
        return std::nullopt;
    return DayNumber(static_cast<uint16_t>(count));
}

CalendarDate DayNumber::date() const
{
    return calendar::date_of_count(count());
}

int DayNumber::weekday() const
{
    return (count() + 4) % 7; // day 0, 1 March 1900, was a Thursday
}

DayNumber DayNumber::month_end() const
{
    CalendarDate d = date();
    int32_t end = calendar::day_count(d.year - 1900, d.month, calendar::days_in_month(d.month, d.year));
    // 31 August 2079 would be 65562; the month end is cut to day 65535.
    return end > last ? DayNumber(last) : DayNumber(static_cast<uint16_t>(end));
}

DayNumber DayNumber::plus_days(int32_t days) const
{
    int32_t result = int32_t{count()} + days;
    if (result < 0 || result > last)
        return DayNumber();
    return DayNumber(static_cast<uint16_t>(result));
}

} // namespace velto
