#pragma once
// Companies the business tests work in, and short ways to write figures.

#include "business/company_settings.h"
#include "platform/dates/day_number.h"

#include <string_view>

namespace velto::business::testing {

inline Amount money(std::string_view text)
{
    return Amount::from_text(text);
}

inline Percent pct(std::string_view text)
{
    return Percent::from_text(text);
}

inline Quantity qty(std::string_view text)
{
    return Quantity::from_text(text);
}

inline AmountPair pair(std::string_view lire, std::string_view euro)
{
    return {money(lire), money(euro)};
}

inline DayNumber day(int d, int m, int y)
{
    return *DayNumber::from_date(d, m, y);
}

// A company in euro since before the previous year.
inline CompanySettings euro_company()
{
    return {};
}

// A company still keeping its books in lire.
inline CompanySettings lire_company()
{
    CompanySettings company;
    company.current_year = Currency::lire;
    company.previous_year = Currency::lire;
    return company;
}

} // namespace velto::business::testing
