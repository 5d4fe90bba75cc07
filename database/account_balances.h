#pragma once
// An account's balance at a date other than today, worked out from its
// journal rows. Key 2 of the rows lists each row once under its debit account
// and once under its credit account, by fiscal year and date, so one account's
// rows of a period are a single ranged walk of the index.
//
//     db::AccountRows rows;
//     BalanceLine line = account.year_start(0);
//     rows.add_account_balance({.code = account.code.view(), .totals = &line, .to = date});

#include "business/codes.h"
#include "platform/dates/day_number.h"
#include "records/balances.h"
#include "records/journal_row.h"

#include <functional>
#include <memory>
#include <string_view>

namespace velto::db {

enum class RowSide
{
    debit,
    credit,
};

struct BalanceQuery
{
    std::string_view code;         // a sub-account, or a customer's or supplier's code
    BalanceLine* totals = nullptr; // the rows add to what it holds
    DayNumber from{};              // 0: from the year's first row
    DayNumber to{DayNumber::last}; // rows dated after it are left out
    int16_t year = 0;              // 0 the current fiscal year, 1 the previous one
    // A summary account adds the rows of every customer or supplier filed under it.
    const business::SummaryAccounts* summaries = nullptr;
    bool skip_special_rows = false;
    // Called for each party of a summary account; false stops the walk.
    std::function<bool()> party_walked;
    // Called for each row read, so that a long walk can keep its window alive.
    std::function<void()> row_read;
};

// What key 2 carries of a row's entry after the row, for the ledgers; its id
// is 0 when the entry is not there.
using CarriedEntry = JournalRow::carried::by_account;

// One scan of the rows' key 2, positioned afresh for each account; or, for a
// report that wants the balances of every account, one walk of the rows by
// date that adds them all up at once (`gather`).
class AccountRows
{
public:
    AccountRows();
    ~AccountRows();
    AccountRows(const AccountRows&) = delete;
    AccountRows& operator=(const AccountRows&) = delete;

    // A failure to open the scan, or the last read's.
    Result error() const { return error_; }

    // Each row of the account in the year and period, by date, with the side
    // the account stands on there and what the entry carries of its entry (null
    // for an entry listed before the key carried it); `each` answers false to stop.
    using Visit = std::function<bool(const JournalRow&, RowSide, const CarriedEntry*)>;
    Result walk(std::string_view code, int16_t year, DayNumber from, DayNumber to, const Visit& each);

    // Adds the account's rows to the totals; false when the caller stopped it.
    bool add_account_balance(const BalanceQuery& query);

    // Adds up every account's rows of the query's year and period in one walk
    // by date, calling its `row_read` for each; from then on add_account_balance
    // answers a query of that period from these sums. A failed read is kept
    // in error(), and the sums are not used.
    void gather(const BalanceQuery& period);

private:
    struct Gathered;

    bool add_parties(const BalanceQuery& query, int position);
    bool add_gathered(const BalanceQuery& query) const;

    Result scan_ = 0;
    Result error_ = 0;
    std::unique_ptr<Gathered> gathered_;
};

// The row's amount on that side into the totals, dated by the row.
void add_row_to_line(BalanceLine& totals, const JournalRow& row, RowSide side);

} // namespace velto::db
