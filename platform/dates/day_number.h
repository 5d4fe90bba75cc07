#pragma once
// Dates are stored as day numbers: an unsigned 16-bit count of days from
// 1 March 1900 (day 0) to 4 August 2079 (day 65535); 0 also stands for no date.
// Times of day are milliseconds since midnight. The types below are exactly
// their stored bytes, little-endian and unaligned, so that packed records can
// hold them as members.

#include <compare>
#include <cstdint>
#include <optional>
#include <type_traits>

namespace velto {

struct CalendarDate
{
    int day = 0;
    int month = 0;
    int year = 0; // full year
    constexpr bool operator==(const CalendarDate&) const = default;
};

// Whether the day, month and full year name a real date (31 February does not).
bool date_exists(int day, int month, int year);

// A two-digit year as a full one: 00-31 are 2000-2031, 32-99 are 1932-1999.
constexpr int full_year_of_short(int year)
{
    return year < 32 ? 2000 + year : 1900 + year;
}

class DayNumber
{
public:
    static constexpr uint16_t last = 65535;

    constexpr DayNumber() = default;
    constexpr explicit DayNumber(uint16_t count)
        : bytes_{static_cast<unsigned char>(count), static_cast<unsigned char>(count >> 8)}
    {}
    // The day number of a real date between 1 March 1900 and 4 August 2079.
    static std::optional<DayNumber> from_date(int day, int month, int year);

    constexpr uint16_t count() const { return static_cast<uint16_t>(bytes_[0] | bytes_[1] << 8); }
    constexpr bool is_null() const { return count() == 0; }

    CalendarDate date() const;
    int weekday() const; // 0 = Sunday
    DayNumber month_end() const;
    // The day `days` later (earlier when negative); the null date when that
    // falls outside the range of day numbers.
    DayNumber plus_days(int32_t days) const;
    int32_t days_since(DayNumber earlier) const { return int32_t{count()} - earlier.count(); }

    friend constexpr bool operator==(DayNumber a, DayNumber b) { return a.count() == b.count(); }
    friend constexpr auto operator<=>(DayNumber a, DayNumber b) { return a.count() <=> b.count(); }

private:
    unsigned char bytes_[2]{};
};

class TimeOfDay
{
public:
    constexpr TimeOfDay() = default;
    constexpr explicit TimeOfDay(uint32_t milliseconds)
        : bytes_{static_cast<unsigned char>(milliseconds), static_cast<unsigned char>(milliseconds >> 8),
                 static_cast<unsigned char>(milliseconds >> 16),
                 static_cast<unsigned char>(milliseconds >> 24)}
    {}
    static constexpr TimeOfDay from_clock(uint32_t hours, uint32_t minutes, uint32_t seconds)
    {
        return TimeOfDay((hours * 3600 + minutes * 60 + seconds) * 1000);
    }

    constexpr uint32_t milliseconds() const
    {
        return uint32_t{bytes_[0]} | uint32_t{bytes_[1]} << 8 | uint32_t{bytes_[2]} << 16 |
               uint32_t{bytes_[3]} << 24;
    }
    constexpr uint32_t hours() const { return milliseconds() / 3600000; }
    constexpr uint32_t minutes() const { return milliseconds() / 60000 % 60; }
    constexpr uint32_t seconds() const { return milliseconds() / 1000 % 60; }

    friend constexpr bool operator==(TimeOfDay a, TimeOfDay b)
    {
        return a.milliseconds() == b.milliseconds();
    }
    friend constexpr auto operator<=>(TimeOfDay a, TimeOfDay b)
    {
        return a.milliseconds() <=> b.milliseconds();
    }

private:
    unsigned char bytes_[4]{};
};

// A day number followed by a time of day, six bytes without a gap.
struct DateTime
{
    DayNumber day;
    TimeOfDay time;
    friend constexpr bool operator==(const DateTime&, const DateTime&) = default;
    friend constexpr auto operator<=>(const DateTime&, const DateTime&) = default;
};

static_assert(sizeof(DayNumber) == 2 && alignof(DayNumber) == 1);
static_assert(sizeof(TimeOfDay) == 4 && alignof(TimeOfDay) == 1);
static_assert(sizeof(DateTime) == 6 && std::is_trivially_copyable_v<DateTime>);

namespace calendar {

// The count of days of a date whose year is given as years since 1900; no
// range check, as stored dates have always been computed.
int32_t day_count(int years_since_1900, int month, int day);
// The date of a day count, with the full year.
CalendarDate date_of_count(uint16_t count);
// Days in a month, with the stored dates' rule that every fourth year is a leap year.
int days_in_month(int month, int year);

} // namespace calendar

} // namespace velto
