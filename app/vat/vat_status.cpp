/*
 * Works on calendar day, month and year, since a year may have 365 or 366 days.
 */
#include "app/vat/vat_status.h"

namespace velto {

bool closes_vat_year(DayNumber to, const SystemStatus& status)
{
    CalendarDate date = to.date();
    return date.year == status.vat_year && date.month == 12 && date.day == 31;
}

DayNumber one_year_after(DayNumber day)
{
    CalendarDate date = day.date();
    if (std::optional<DayNumber> same = DayNumber::from_date(date.day, date.month, date.year + 1))
        return *same;
    // If this date is refused too, the day comes back unchanged.
    return DayNumber::from_date(28, date.month, date.year + 1).value_or(day);
}

} // namespace velto
