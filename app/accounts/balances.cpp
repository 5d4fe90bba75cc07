/*
 * Works out what is added to a balance and the balance finally shown. worked_year reads the year
 * from the company state, and added_previous_balance consults it before handing out the earlier
 * year's figure. shown_balance takes such a figure as its last term.
 */
#include "app/accounts/balances.h"

#include "app/shell/company.h"
#include "app/shell/company_settings.h"
#include "app/shell/dictionary.h"
#include "business/amounts.h"
#include "records/record_support.h"
#include "resources/accounts/account_messages.h"

namespace velto {

size_t worked_year()
{
    return company_state().previous_year ? 1 : 0;
}

std::optional<Amount> added_previous_balance(const BalanceLine& previous_year_line)
{
    const SystemStatus& status = company_state().status;
    if (!status.flags.has(SystemStatus::Flags::two_years_open) || worked_year() != 0 ||
        status.add_previous_balance == 0)
        return std::nullopt;
    // Debit less credit, so a line in credit comes out negative: 300 less 500 adds -200.
    Amount balance = previous_year_line.debit - previous_year_line.credit;
    business::CompanySettings settings = company_settings();
    return business::is_euro_changeover_year(settings) ? business::convert_amount_to_euro(settings, balance)
                                                       : balance;
}

std::string previous_balance_label()
{
    return dictionary_text(text::previous_balance_label).value_or("");
}

Amount shown_balance(const Amount& debit, const Amount& credit, const Amount& added)
{
    return debit - credit + added;
}

} // namespace velto
