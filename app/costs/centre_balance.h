#pragma once
// The cost-centre balance ("Bilancio per Centro di Costo"): the centres'
// movement rows totalled by account, for every centre together, for one centre
// or for the centres of an aggregation; or totalled by centre or by aggregation.

#include "platform/core/error.h"
#include "platform/dates/day_number.h"

#include <string>

namespace velto {

inline constexpr int32_t centre_balance_member = 230;

enum class CentreBalanceScope : uint16_t
{
    by_centre = 1,           // a line a centre
    all_centres = 2,         // by account, every centre together
    one_centre = 3,          // by account, one centre
    by_aggregation = 4,      // a line an aggregation
    aggregation_summary = 5, // a line a centre of one aggregation
    aggregation = 6,         // by account, the centres of one aggregation
};

enum class CentreBalanceKind : uint16_t
{
    sub_accounts = 1, // sub-accounts, accounts and masters
    accounts = 2,     // accounts and masters
    masters = 3,
    sections = 4, // costs and revenues apart, with the result
};

enum class CentreDateBasis : uint16_t
{
    last_registration = 1, // every row
    up_to_date = 2,
    between_dates = 3,
};

struct CentreBalanceOptions
{
    CentreBalanceScope scope = CentreBalanceScope::by_centre;
    CentreBalanceKind kind = CentreBalanceKind::sub_accounts;
    CentreDateBasis basis = CentreDateBasis::last_registration;
    bool unmoved = false;      // "Stampa anche i Sottoconti non movimentati"
    bool journal_only = false; // "Solo i movimenti da Prima Nota"
    // A centre, or an aggregation in its first 10 characters; and the last one of a range.
    std::string code, to_code;
    DayNumber from, to;
};

// 0, print_stopped, or why nothing or not all was printed.
Result print_centre_balance(const CentreBalanceOptions& options);

void register_centre_balance_window();

} // namespace velto
