#pragma once
// The balances a customer's or an account's card shows: of the four balance
// lines the record keeps, the two of the year being worked in, and the
// previous year's balance added to the shown one where the company asks for it.

#include "platform/numbers/decimal_value.h"
#include "records/balances.h"
#include "records/record_support.h"

#include <optional>
#include <string>

namespace velto {

// 1 while the previous year is worked in, else 0: the year slot and, twice it, the first balance line shown.
size_t worked_year();

// The previous year's balance at its last registration, added to the shown
// balance while both years are open and the current one is worked in; nothing
// when the company does not ask for it.
std::optional<Amount> added_previous_balance(const BalanceLine& previous_year_line);
// The label of the line that shows it.
std::string previous_balance_label();

// Debit less credit plus what is added, as the cards show a line's balance.
Amount shown_balance(const Amount& debit, const Amount& credit, const Amount& added);

// The running and the carried line of the year worked in, onto a card page that shows both.
template <class Page, class Record>
void show_year_lines(Page& page, const Record& record)
{
    size_t year = worked_year();
    const BalanceLine& current = record.year_totals(year);
    const BalanceLine& carried = record.year_start(year);
    page.current_debit = current.debit;
    page.current_credit = current.credit;
    page.current_date = current.last_date;
    page.carried_debit = carried.debit;
    page.carried_credit = carried.credit;
    page.carried_date = carried.last_date;
}

} // namespace velto
