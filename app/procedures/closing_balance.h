#pragma once
// BILC, the closing and opening balance: the balance sheet and the income
// statement of the year worked in, four pages of sub-accounts with their
// accounts' and masters' totals and the year's result; and, when definitive,
// the closing of the year in the journal. The economic accounts close into
// profit and loss, the result goes to the profit or the loss account, the
// patrimonial accounts close into the closing balance account, and each of
// these closings is mirrored by an opening entry in the new year. The
// generation is whole or nothing: one transaction, any failure undoes it.

#include "app/procedures/record_writes.h"
#include "platform/dates/day_number.h"
#include "platform/numbers/decimal_value.h"

#include <string>
#include <vector>

namespace velto {

struct ClosingBalanceOptions
{
    bool definitive = false;
    bool up_to_date = false; // the balances up to `up_to`, else as the archive keeps them
    DayNumber up_to;
    bool each_party = false; // a summary account's customers or suppliers one by one
    DayNumber closing_date, opening_date;
};

// A sub-account, account or master of the chart in key order, with its
// balance in the year worked in (debit minus credit) and its master's type.
struct ClosingLine
{
    std::string code, description;
    int level = 0;
    int master_type = 0;
    Amount balance;
    int summary_position = 0; // 1 to 10 for a summary account
};

struct PartyBalance
{
    std::string code, name;
    int summary_position = 0;
    Amount balance;
};

struct ClosingFigures
{
    std::vector<ClosingLine> chart;
    std::vector<PartyBalance> parties;
    Amount patrimonial; // assets less liabilities
    Amount economic;    // revenues less costs: the result as the income statement shows it
};

// 0, msg::must_balance_unbalanced or a failed read.
[[nodiscard]] Result work_out_closing_figures(const ClosingBalanceOptions& options, ClosingFigures& out);

// The definitive closing of the year worked in from its figures: 0 or the
// failure that undid all of it (not shown). The accounts' history and the
// parties' turnover move in one rewrite of each archive.
[[nodiscard]] Result generate_closing_entries(const ClosingBalanceOptions& options,
                                              const ClosingFigures& figures,
                                              const RecordRewrite& rewrite = stored_rewrite);

// BILC from its window: the checks, the print and, when definitive, the generation.
Result close_open_balance(const ClosingBalanceOptions& options,
                          const RecordRewrite& rewrite = stored_rewrite);

} // namespace velto
