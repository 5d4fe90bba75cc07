#pragma once
// The trial balance ("Bilancio di Verifica"): the debit and credit totals of
// every sub-account with the subtotals of its account and master, or of every
// customer or supplier, at a chosen point; then a page of totals by grouping
// and, for the chart of accounts, by kind of master.

#include "database/account_balances.h"
#include "platform/core/error.h"
#include "platform/dates/day_number.h"
#include "records/balances.h"

#include <functional>
#include <optional>
#include <string_view>

namespace velto {

inline constexpr int32_t trial_balance_member = 67;

enum class TrialBalanceKind : uint16_t
{
    sub_accounts = 1, // sub-accounts, accounts and masters
    accounts = 2,     // accounts and masters
    masters = 3,
    customers = 4,
    suppliers = 5,
};

// Where the balances come from.
enum class BalanceBasis : uint16_t
{
    last_registration = 1,  // the totals as the archive keeps them
    up_to_date = 2,         // the starting balance and the rows up to a date
    last_carry_forward = 3, // the starting balance as carried forward
    between_dates = 4,      // only the rows of a period
};

struct TrialBalanceOptions
{
    TrialBalanceKind kind = TrialBalanceKind::sub_accounts;
    BalanceBasis basis = BalanceBasis::last_registration;
    bool unmoved = false; // "Stampa anche i Sottoconti non movimentati"
    DayNumber from, to;
};

// An account's or party's debit and credit totals by the basis, from its
// four balance lines and, for the bases that need them, its rows. A summary
// account adds those of its customers or suppliers.
class BalanceSource
{
public:
    explicit BalanceSource(const TrialBalanceOptions& options);
    // False when `party_walked` stopped the walk of a summary account's parties.
    bool totals(const BalanceLine* lines, std::string_view code, BalanceLine& out);
    // A read of the rows that failed; its totals are not to be printed.
    Result error() const { return rows_ ? rows_->error() : Result{0}; }
    // Called for each party of a summary account; false stops.
    std::function<bool()> party_walked;
    // Called for each row read.
    std::function<void()> row_read;

private:
    TrialBalanceOptions options_;
    int16_t year_;
    business::SummaryAccounts summaries_;
    std::optional<db::AccountRows> rows_;
    bool gathered_ = false;
};

// 0, print_stopped, or why nothing or not all was printed.
Result print_trial_balance(const TrialBalanceOptions& options);

void register_trial_balance_window();

} // namespace velto
