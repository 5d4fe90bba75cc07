/*
 * Builds the company line and the year that register headings share, reading the open company and
 * the settings anew at each call.
 */
#include "app/print/register_heading.h"

#include "app/shell/company.h"
#include "app/shell/settings.h"

#include <string>

namespace velto {

FixedText<46> register_company_line()
{
    const Company& company = company_state().company;
    std::string line(company.name.view());
    if (!company.province.empty())
        line += " - " + company.province.str();
    FixedText<46> out;
    // Cut only after the province is added, so a long name can push the province off the end.
    out.assign_cut(line);
    return out;
}

int16_t register_year()
{
    const CompanyState& state = company_state();
    DayNumber start =
        state.previous_year ? state.company.previous_year_start : state.company.current_year_start;
    return start.is_null() ? int16_t{0} : static_cast<int16_t>(start.date().year);
}

bool prints_register_headings()
{
    using Options = ProgramConfig::FiscalPrintOptions;
    return program_config().fiscal_print_options.has(Options::fiscal_print_heading);
}

} // namespace velto
