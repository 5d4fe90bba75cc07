#pragma once
// The cost-centre ledgers ("Partitari Centri di Costo"): for each account that
// reaches the cost centres, its movement rows centre by centre, each centre
// from the balance it brings into the period, with a running balance.

#include "business/record_filter.h"
#include "platform/core/error.h"
#include "platform/dates/day_number.h"

#include <string>

namespace velto {

inline constexpr int32_t centre_ledgers_member = 236;

struct CentreLedgerOptions
{
    // Where the rows of each account begin; with `one_centre`, the only centre printed.
    std::string cost_centre;
    bool one_centre = false;   // "Solo il Centro di Costo"
    bool journal_only = false; // "Solo i movimenti da Prima Nota"
    bool period_only = false;  // "Totali limitati al periodo": nothing is brought forward
    std::string from_account, to_account;
    DayNumber from, to;
    const business::SelectionFilter* extra = nullptr; // on the accounts and the movements
};

// 0, print_stopped, or why nothing or not all was printed.
Result print_centre_ledgers(const CentreLedgerOptions& options);

void register_centre_ledgers_window();

} // namespace velto
