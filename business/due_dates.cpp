/*
 * Turns a start date and a number of days into a due date, and offers small date tests beside it.
 * compute_due_date passes one date through three steps in a fixed order: add the days, apply the
 * day-of-month rule, leave the skipped months. Dates put together from year, month and day go
 * through on_day, which fits the day to the month.
 */
#include "business/due_dates.h"

#include "platform/dates/dates.h"
#include "resources/shell/messages.h"

#include <algorithm>
#include <cstdio>

namespace velto::business {

namespace {

DayNumber on_day(int year, int month, int day)
{
    // Day 31 in April becomes 30 and day 0 becomes 1, so callers may pass a day the month lacks.
    day = std::clamp(day, 1, DTGetDaysInMonth(month, year));
    return DayNumber::from_date(day, month, year).value_or(DayNumber{});
}

DayNumber first_of_next_month(const CalendarDate& d)
{
    return d.month == 12 ? on_day(d.year + 1, 1, 1) : on_day(d.year, d.month + 1, 1);
}

} // namespace

int next_month(int month)
{
    return month >= 12 ? 1 : month + 1;
}

DayNumber add_months(DayNumber date, int months)
{
    CalendarDate d = date.date();
    // Months are counted from zero so that the division carries the year: November 2025 plus 3
    // gives 24313, which is year 2026, remainder 1, February.
    int index = d.year * 12 + d.month - 1 + months;
    return on_day(index / 12, index % 12 + 1, d.day);
}

DayNumber apply_due_day_rule(DueDay rule, int fixed_day, DayNumber date)
{
    CalendarDate d = date.date();
    switch (rule) {
    case DueDay::fixed_day: {
        int day = std::max(fixed_day, 1);
        // A fixed day already past moves to the next month: day 10 from 20 March gives 10 April.
        if (day < d.day)
            d = first_of_next_month(d).date();
        return on_day(d.year, d.month, day);
    }
    case DueDay::month_end:
        return date.month_end();
    case DueDay::mid_or_month_end:
        return d.day < 16 ? on_day(d.year, d.month, 15) : date.month_end();
    default:
        return date;
    }
}

DayNumber skip_excluded_months(int month1, int month2, DayNumber date, int day)
{
    auto skipped = [&](int month) { return month == month1 || month == month2; };
    CalendarDate d = date.date();
    if (!skipped(d.month))
        return date;
    // Two steps are enough for two skipped months: with 8 and 9 skipped and day 10, 20 August
    // becomes 10 October.
    d = first_of_next_month(d).date();
    if (skipped(d.month))
        d = first_of_next_month(d).date();
    return on_day(d.year, d.month, std::max(day, 1));
}

DayNumber compute_due_date(DayNumber start, int days, const DueDateRule& rule)
{
    DayNumber date = start;
    // 60 days from 31 December end on the last day of February, while 45 are counted one by one.
    if (days != 0)
        date = days % 30 == 0 ? add_months(start, days / 30) : start.plus_days(days);
    date = apply_due_day_rule(rule.due_day, rule.fixed_day, date);
    return skip_excluded_months(rule.skipped_months[0], rule.skipped_months[1], date, rule.day_after_skip);
}

std::string format_date_iso(DayNumber date)
{
    CalendarDate d = date.is_null() ? CalendarDate{} : date.date();
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", d.year, d.month, d.day);
    return text;
}

bool is_date_from_start(DayNumber start, DayNumber date)
{
    return !start.is_null() && date >= start;
}

int compare_with_today(DayNumber date)
{
    DayNumber today = DTGetToday();
    return date < today ? -1 : date == today ? 0 : 1;
}

Result check_date_in_working_year(DayNumber date, const FiscalYear& working_year)
{
    if (date < working_year.start || date > working_year.end)
        return msg::date_outside_working_year;
    return 0;
}

} // namespace velto::business
