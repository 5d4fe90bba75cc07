#pragma once
// The date calls. Most of them go through the current date record of this
// thread: they fill it from a value and read its fields, or set its fields and
// compute a value from them. A full year in the record is taken as it is; a
// two-digit year is read with the window (00-31 = 2000-2031) when asked.

#include "platform/core/error.h"
#include "platform/dates/clock.h"
#include "platform/dates/day_number.h"

#include <cstdint>
#include <string_view>

namespace velto {

enum DateFormatFlags : int
{
    date_with_separators = 4,
    date_terminated = 8, // a NUL follows, not counted
    date_four_digit_year = 0x10,
};

enum TimeFormatFlags : int
{
    time_with_seconds = 1,
    time_with_separators = 4,
    time_terminated = 8,
};

// Room for the longest text of DTFormatDate or DTFormatTime and its NUL.
inline constexpr size_t date_text_room = 11;

// The current date record of this thread, zeroed at the start.
CalendarTime& current_date_record();

DayNumber DTGetToday();
void DTGetNow(DateTime* now);
DayNumber DTGetDayNumber();
DayNumber DTGetDayNumberEx(int window);
uint32_t DTGetTimeOfDay();
void DTSetDayNumber(DayNumber day);
void DTSetTimeOfDay(uint32_t milliseconds);

DayNumber DTMakeDayNumber(int year, int month, int day);
DayNumber DTMakeDayNumberEx(int day, int month, int year, int window);
uint32_t DTMakeTimeOfDay(int hours, int minutes, int seconds);
Result DTFromSystemTime(const CalendarTime& time, DateTime* out);

// File times: seconds since 1 January 1904 (day 1401), in 32 bits.
Result DTToSeconds(const DateTime& when, uint32_t* seconds);
Result DTFromSeconds(uint32_t seconds, DateTime* out);
// a minus b, each time of day cut to whole seconds first.
int64_t DTDiffSeconds(const DateTime& a, const DateTime& b);

// 0 for a month outside 1-12.
int DTGetDaysInMonth(int month, int year);
DayNumber DTGetMonthEnd(DayNumber day);
// Years up to 2000 as year - 1900 (2000 is 100), later ones as year - 2000.
int DTGetShortYear(DayNumber day);
int DTGetWeekday(DayNumber day);

// `out` holds date_text_room bytes; the answer is the count of characters.
int DTFormatDate(DayNumber day, char* out, int flags);
int DTFormatTime(uint32_t milliseconds, char* out, int flags);
// DDMMYY of the current date record: six characters, no terminator.
void DTFormatDateDigits(char* out);
// Reads DDMMYY into the current date record; answers the day of the month
// (GEN_ERR_BAD_PARAM for fewer than six characters).
int DTSetDateDigits(std::string_view six_digits);

// DDMMYY, DDMMYYY (900-999 for 1900-1999) or DDMMYYYY; no range check of the
// fields. Leaves the date in the current date record.
[[nodiscard]] Result DTParseDate(std::string_view text, int window, DayNumber* out);
// HHMM or HHMMSS, digits only; no range check of the fields.
[[nodiscard]] Result DTParseTime(std::string_view text, uint32_t* milliseconds);

} // namespace velto
