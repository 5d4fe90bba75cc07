#pragma once
// What the business calculations read of the open company, taken from its
// status and fixed codes: decimals, the currency of each year, price steps,
// charges and brackets.

#include "app/shell/company.h"
#include "business/company_settings.h"

namespace velto {

business::CompanySettings company_settings(const CompanyState& state, const ProgramState& program);
// The open company's.
business::CompanySettings company_settings();

} // namespace velto
