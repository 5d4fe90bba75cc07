#pragma once
// The heading of a bound register's pages, which the general journal and the
// fiscal registers share: the company with its province, the register's title
// and the fiscal year the pages belong to, printed over the page number.

#include "platform/text/fixed_text.h"

#include <cstdint>
#include <string_view>

namespace velto {

// "Rossi S.r.l. - MI": the company's name and, when it has one, its province.
FixedText<46> register_company_line();
// The calendar year in which the fiscal year worked in begins; 0 when the company has no date for it.
int16_t register_year();

// The settings ask the fiscal prints for the bound register's own heading,
// with pages numbered on from its last one printed.
bool prints_register_headings();

// Fills the company line, the title and the year of any heading record that has them.
template <class Heading>
void fill_register_heading(Heading& heading, std::string_view title)
{
    heading.company_line = register_company_line();
    heading.title.assign_cut(title);
    heading.year = register_year();
}

} // namespace velto
