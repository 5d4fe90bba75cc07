/*
 * Converts between calendar fields, 16-bit day numbers, milliseconds since midnight and short
 * digit texts. A calendar record kept per thread is the working area: the clock calls refill all
 * of it, the set, parse and DTMakeDayNumberEx calls write parts of it, and the getters compute
 * from whatever it holds. So a parse changes what a later DTGetDayNumber on the same thread
 * answers.
 */
#include "platform/dates/dates.h"

#include "platform/text/intl.h"

namespace velto {

namespace {

thread_local CalendarTime date_record;

constexpr int32_t seconds_per_day = 86400;
constexpr uint32_t file_time_first_day = 1401; // 1 January 1904

// The year field as years since 1900 under the two-digit rule: 100-199 stand
// for 2000-2099; otherwise the year modulo 100, moved past 1999 by the window.
int two_digit_form(int year, bool window)
{
    if (year >= 100 && year <= 199)
        return year;
    int short_year = year % 100;
    // With the window 2024 gives 24 and then 124, while 1999 gives 99; without it 24 stays 24 and
    // means 1924.
    return window && short_year < 32 ? short_year + 100 : short_year;
}

// A full year is taken as it is, so that 2032 and later stay in their century.
int years_since_1900(int year, bool window)
{
    return year >= 1900 ? year - 1900 : two_digit_form(year, window);
}

DayNumber day_number_of(int32_t count)
{
    // A date before 1 March 1900 counts below zero and lands near the top of the range: 1 January
    // 1900 is -59 and becomes 65477.
    return DayNumber(static_cast<uint16_t>(count)); // stored dates wrap at 16 bits
}

DayNumber record_day_number(bool window, int (*form)(int, bool))
{
    const CalendarTime& r = date_record;
    // Zeros must be caught before the count, which would turn them into an ordinary day: with the
    // window they give 36433, 30 November 1999.
    if (r.year == 0 && r.month == 0 && r.day == 0)
        return DayNumber();
    return day_number_of(calendar::day_count(form(r.year, window), r.month, r.day));
}

int digit_value(std::string_view digits)
{
    int value = 0;
    // The low four bits of an ASCII digit are its value. Nothing is refused here, so a space
    // counts as 0; DTParseTime checks its characters before it calls.
    for (char c : digits)
        value = value * 10 + (c & 0x0F);
    return value;
}

char* put_two_digits(char* out, int value)
{
    // Callers pass full years and unchecked fields, so the value is folded into 0-99: 2024 prints
    // as 24 and -5 as 95.
    value = (value % 100 + 100) % 100;
    out[0] = static_cast<char>('0' + value / 10);
    out[1] = static_cast<char>('0' + value % 10);
    return out + 2;
}

// Writes two-digit groups with an optional separator between them.
int put_groups(char* out, std::initializer_list<int> groups, char separator, bool terminated)
{
    char* at = out;
    for (int group : groups) {
        if (at != out && separator)
            *at++ = separator;
        at = put_two_digits(at, group);
    }
    if (terminated)
        *at = '\0';
    return static_cast<int>(at - out);
}

void set_record_date(int day, int month, int year)
{
    date_record.day = static_cast<int16_t>(day);
    date_record.month = static_cast<int16_t>(month);
    date_record.year = static_cast<int16_t>(year);
}

} // namespace

CalendarTime& current_date_record()
{
    return date_record;
}

DayNumber DTGetToday()
{
    date_record = read_local_clock();
    return DTGetDayNumberEx(1);
}

void DTGetNow(DateTime* now)
{
    // One reading supplies both halves; with two, midnight could fall between them and pair the
    // old day with the new time. A null `now` still refreshes the record.
    date_record = read_local_clock();
    if (now)
        *now = DateTime{DTGetDayNumberEx(1), TimeOfDay(DTGetTimeOfDay())};
}

DayNumber DTGetDayNumber()
{
    return DTGetDayNumberEx(1);
}

DayNumber DTGetDayNumberEx(int window)
{
    return record_day_number(window != 0, years_since_1900);
}

uint32_t DTGetTimeOfDay()
{
    return DTMakeTimeOfDay(date_record.hour, date_record.minute, date_record.second);
}

void DTSetDayNumber(DayNumber day)
{
    CalendarDate date = day.date();
    // The null date is written as 1 March 1900, not as zeros, and still reads back as 0. The time
    // fields keep their values.
    set_record_date(date.day, date.month, date.year);
    date_record.weekday = static_cast<int16_t>(day.weekday());
}

void DTSetTimeOfDay(uint32_t milliseconds)
{
    TimeOfDay time(milliseconds);
    date_record.hour = static_cast<int16_t>(time.hours());
    date_record.minute = static_cast<int16_t>(time.minutes());
    date_record.second = static_cast<int16_t>(time.seconds());
}

DayNumber DTMakeDayNumber(int year, int month, int day)
{
    if (year == 0 && month == 0 && day == 0)
        return DayNumber();
    return day_number_of(calendar::day_count(years_since_1900(year, true), month, day));
}

DayNumber DTMakeDayNumberEx(int day, int month, int year, int window)
{
    // The window is settled before the year is stored, so the final call must not apply it again:
    // 24 without the window is stored as 24, and a second pass would make 1924 into 2024.
    int stored = year >= 1900 ? year : two_digit_form(year % 100, window != 0);
    set_record_date(day, month, stored);
    return DTGetDayNumberEx(0);
}

uint32_t DTMakeTimeOfDay(int hours, int minutes, int seconds)
{
    return static_cast<uint32_t>(hours * 3600000 + minutes * 60000 + seconds * 1000);
}

Result DTFromSystemTime(const CalendarTime& time, DateTime* out)
{
    // Goes past the current date record, which stays as it was; the milliseconds of `time` are
    // dropped.
    out->day = DTMakeDayNumber(time.year, time.month, time.day);
    out->time = TimeOfDay(DTMakeTimeOfDay(time.hour, time.minute, time.second));
    return 0;
}

Result DTToSeconds(const DateTime& when, uint32_t* seconds)
{
    // 32-bit arithmetic on purpose: file times wrap as they always have.
    *seconds = (when.day.count() - file_time_first_day) * uint32_t{seconds_per_day} +
               when.time.milliseconds() / 1000;
    return 0;
}

Result DTFromSeconds(uint32_t seconds, DateTime* out)
{
    // The largest quotient is 49710, so the day is at most 51111 and fits 16 bits.
    out->day = DayNumber(static_cast<uint16_t>(seconds / seconds_per_day + file_time_first_day));
    out->time = TimeOfDay(seconds % seconds_per_day * 1000);
    return 0;
}

int64_t DTDiffSeconds(const DateTime& a, const DateTime& b)
{
    // 65535 days are 5662224000 seconds, more than 32 bits hold, so the product is made in 64
    // bits.
    return int64_t{a.day.days_since(b.day)} * seconds_per_day + a.time.milliseconds() / 1000 -
           int64_t{b.time.milliseconds() / 1000};
}

int DTGetDaysInMonth(int month, int year)
{
    return calendar::days_in_month(month, year);
}

DayNumber DTGetMonthEnd(DayNumber day)
{
    return day.month_end();
}

int DTGetShortYear(DayNumber day)
{
    int year = day.date().year;
    return year <= 2000 ? year - 1900 : year - 2000;
}

int DTGetWeekday(DayNumber day)
{
    return day.weekday();
}

int DTFormatDate(DayNumber day, char* out, int flags)
{
    CalendarDate date = day.date();
    char separator = flags & date_with_separators ? date_separator() : '\0';
    bool terminated = flags & date_terminated;
    if (flags & date_four_digit_year) {
        int written = put_groups(out, {date.day, date.month}, separator, false);
        // put_groups sets no separator before its first group, so the one before the year is
        // written by hand. The year goes out as two groups without a separator: 2024 as 20 and 24.
        if (separator)
            out[written++] = separator;
        return written + put_groups(out + written, {date.year / 100, date.year}, '\0', terminated);
    }
    return put_groups(out, {date.day, date.month, date.year}, separator, terminated);
}

int DTFormatTime(uint32_t milliseconds, char* out, int flags)
{
    TimeOfDay time(milliseconds);
    char separator = flags & time_with_separators ? time_separator() : '\0';
    int hours = static_cast<int>(time.hours() % 100);
    int minutes = static_cast<int>(time.minutes());
    if (flags & time_with_seconds)
        return put_groups(out, {hours, minutes, static_cast<int>(time.seconds())}, separator,
                          flags & time_terminated);
    return put_groups(out, {hours, minutes}, separator, flags & time_terminated);
}

void DTFormatDateDigits(char* out)
{
    put_groups(out, {date_record.day, date_record.month, date_record.year}, '\0', false);
}

int DTSetDateDigits(std::string_view six_digits)
{
    if (six_digits.size() < 6)
        return GEN_ERR_BAD_PARAM;
    int day = digit_value(six_digits.substr(0, 2));
    int month = digit_value(six_digits.substr(2, 2));
    set_record_date(day, month, two_digit_form(digit_value(six_digits.substr(4, 2)), true));
    return day;
}

Result DTParseDate(std::string_view text, int window, DayNumber* out)
{
    if (text.size() < 6 || text.size() > 8)
        return GEN_ERR_BAD_PARAM;
    int year = digit_value(text.substr(4));
    // Each length has its own year form, brought here to years since 1900: "24" with the window
    // gives 124, "999" gives 99 and "2024" gives 124. A refused text leaves the record unchanged.
    if (text.size() == 6)
        year = two_digit_form(year, window != 0);
    else if (text.size() == 7 && year >= 900)
        year -= 900;
    else if (text.size() == 8 && year >= 1900)
        year -= 1900;
    else if (text.size() != 6)
        return GEN_ERR_BAD_PARAM;
    set_record_date(digit_value(text.substr(0, 2)), digit_value(text.substr(2, 2)), year);
    // The year is already resolved, so no window here: 1924 arrives as 24 and must not move to
    // 2024.
    DayNumber day = record_day_number(false, two_digit_form);
    if (out)
        *out = day;
    return 0;
}

Result DTParseTime(std::string_view text, uint32_t* milliseconds)
{
    if (text.size() != 4 && text.size() != 6)
        return GEN_ERR_BAD_PARAM;
    for (char c : text)
        if (c < '0' || c > '9')
            return GEN_ERR_BAD_PARAM;
    int seconds = text.size() == 6 ? digit_value(text.substr(4, 2)) : 0;
    uint32_t value = DTMakeTimeOfDay(digit_value(text.substr(0, 2)), digit_value(text.substr(2, 2)), seconds);
    if (milliseconds)
        *milliseconds = value;
    return 0;
}

} // namespace velto
