#pragma once
// The chart of accounts in code order, as the balances and ledgers read it:
// each record with the type of the master it lies under, since only masters
// carry a type.

#include "app/shell/lookups.h"
#include "database/db.h"
#include "records/ledger_account.h"

#include <string>
#include <string_view>

namespace velto {

// `visit(account, master_type)` sees each record of the chart from the code
// `from` to the code `to` (blank: from the first, to the last; a summary code
// as `to` ends before its own accounts). A failed visit ends the walk and is
// its answer; else the scan's.
template <class Visit>
Result walk_chart(std::string_view from, std::string_view to, Visit&& visit)
{
    // A walk that begins inside a master takes that master's type.
    Result master = from.empty() ? Result{0} : get_mastro_type(from);
    TRY(master);
    auto type = static_cast<LedgerAccount::MasterType>(int32_t{master});
    auto accounts = db::scan<LedgerAccount>(LedgerAccount::by_code.number, db::key_bytes(from));
    for (const LedgerAccount& account : accounts.records()) {
        if (!to.empty() && to < account.code.view())
            break;
        if (account.level == LedgerAccount::Level::master)
            type = account.master_type;
        TRY(visit(account, type));
    }
    return accounts.error();
}

} // namespace velto
