/*
 * Checks how a payment's due date is worked out and the small date helpers around it. A due date
 * starts from a date and a number of days, is then moved by the rule for the day of the month, and
 * is moved again if it lands in a month to skip. The rest covers month arithmetic, unset dates and
 * the limits of the working year.
 */
#include "business/due_dates.h"
#include "business/fixtures.h"
#include "resources/shell/messages.h"

#include <gtest/gtest.h>

namespace velto::business {
namespace {

using namespace testing;

TEST(DueDates, DaysDayRulesAndSkippedMonths)
{
    struct Case
    {
        DayNumber start;
        int days;
        DueDateRule rule;
        DayNumber due;
    };
    DueDateRule none{};
    // August and September are skipped, and a date that falls in either moves to day 10 of the
    // next allowed month. A 0 among the skipped months leaves that place unused.
    DueDateRule summer{DueDay::as_computed, 0, {8, 9}, 10};
    // Multiples of 30 count as whole months, cut to the month's last day; 45 is counted in days. A
    // fixed day already past moves to the next month, so 15 March with day 10 gives 10 April,
    // while 10 March stays. Day 0 acts as day 1. Skipping comes last: 15 November plus 30 days
    // goes to 31 December by the month-end rule, then to 1 January because December is skipped.
    for (const Case& c : {
             Case{day(31, 1, 2026), 60, none, day(31, 3, 2026)}, // two months; March has a 31st
             Case{day(31, 1, 2026), 30, none, day(28, 2, 2026)},
             Case{day(31, 1, 2024), 30, none, day(29, 2, 2024)},
             Case{day(31, 1, 2026), 45, none, day(17, 3, 2026)}, // plain days
             Case{day(15, 3, 2026), 0, {DueDay::fixed_day, 10}, day(10, 4, 2026)},
             Case{day(10, 3, 2026), 0, {DueDay::fixed_day, 10}, day(10, 3, 2026)},
             Case{day(5, 4, 2026), 0, {DueDay::fixed_day, 31}, day(30, 4, 2026)},
             Case{day(15, 12, 2026), 0, {DueDay::fixed_day, 10}, day(10, 1, 2027)},
             Case{day(15, 12, 2026), 0, {DueDay::fixed_day, 0}, day(1, 1, 2027)},
             Case{day(20, 2, 2026), 0, {DueDay::month_end}, day(28, 2, 2026)},
             Case{day(15, 5, 2026), 0, {DueDay::mid_or_month_end}, day(15, 5, 2026)},
             Case{day(16, 5, 2026), 0, {DueDay::mid_or_month_end}, day(31, 5, 2026)},
             Case{day(31, 7, 2026), 30, summer, day(10, 10, 2026)}, // 31 August, September skipped too
             Case{day(15, 7, 2026), 30, summer, day(10, 10, 2026)},
             Case{day(15, 6, 2026), 30, summer, day(15, 7, 2026)},
             Case{day(15, 11, 2026), 30, {DueDay::month_end, 0, {12, 0}, 0}, day(1, 1, 2027)},
             Case{day(31, 3, 2026), 30, {DueDay::as_computed, 0, {4, 0}, 31}, day(31, 5, 2026)},
         }) {
        SCOPED_TRACE(format_date_iso(c.start) + " + " + std::to_string(c.days));
        // Compared as text so that a failure shows readable dates.
        EXPECT_EQ(format_date_iso(compute_due_date(c.start, c.days, c.rule)), format_date_iso(c.due));
    }
}

TEST(DueDates, SmallDateRoutines)
{
    EXPECT_EQ(format_date_iso(day(15, 1, 2026)), "2026-01-15");
    EXPECT_EQ(format_date_iso(DayNumber{}), "0000-00-00");
    EXPECT_EQ(next_month(12), 1);
    EXPECT_EQ(next_month(1), 2);
    // The day is cut to the length of the target month, here across a year's end.
    EXPECT_EQ(add_months(day(31, 12, 2025), 2), day(28, 2, 2026));
    // An unset date does not count as on or after the start.
    EXPECT_FALSE(is_date_from_start(DayNumber{}, day(1, 1, 2026)));
    EXPECT_FALSE(is_date_from_start(day(2, 1, 2026), day(1, 1, 2026)));
    EXPECT_TRUE(is_date_from_start(day(1, 1, 2026), day(1, 1, 2026)));
    // The first day belongs to the year; the days just before and just after it are refused.
    FiscalYear year{day(1, 1, 2026), day(31, 12, 2026)};
    EXPECT_EQ(check_date_in_working_year(day(31, 12, 2025), year), msg::date_outside_working_year);
    EXPECT_EQ(check_date_in_working_year(day(1, 1, 2027), year), msg::date_outside_working_year);
    EXPECT_EQ(check_date_in_working_year(day(1, 1, 2026), year), 0);
}

} // namespace
} // namespace velto::business
