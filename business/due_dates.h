#pragma once
// Due dates of payment terms: days after a document date, moved to a day of
// the month and out of the months in which nothing falls due; and the small
// date tests that documents and registrations share.

#include "platform/core/error.h"
#include "platform/dates/day_number.h"

#include <string>

namespace velto::business {

enum class DueDay : int
{
    as_computed = 0,
    fixed_day = 2,
    month_end = 3,
    mid_or_month_end = 4, // the 15th, or the end of the month after it
};

struct DueDateRule
{
    DueDay due_day = DueDay::as_computed;
    int fixed_day = 0;       // 0 counts as 1
    int skipped_months[2]{}; // 1-12, 0 none
    int day_after_skip = 0;  // the company's; 0 counts as 1
};

// The month after, 1 after 12.
int next_month(int month);
// The same day months later, cut to the last day of a shorter month.
DayNumber add_months(DayNumber date, int months);
DayNumber apply_due_day_rule(DueDay rule, int fixed_day, DayNumber date);
DayNumber skip_excluded_months(int month1, int month2, DayNumber date, int day);
// Days in multiples of 30 count as months.
DayNumber compute_due_date(DayNumber start, int days, const DueDateRule& rule);

// "2026-01-15"; "0000-00-00" for no date.
std::string format_date_iso(DayNumber date);
// A start is set and the date is on or after it.
bool is_date_from_start(DayNumber start, DayNumber date);
// -1 before today, 0 today, 1 after.
int compare_with_today(DayNumber date);

struct FiscalYear
{
    DayNumber start;
    DayNumber end;
};
// msg::date_outside_working_year when the date lies outside the year being worked in.
[[nodiscard]] Result check_date_in_working_year(DayNumber date, const FiscalYear& working_year);

} // namespace velto::business
