#pragma once
// The ledgers ("Partitari"): for each sub-account, then each customer and
// supplier of a range, the balance brought forward into the period, the
// journal rows that touch it with their counter-accounts and a running
// balance, and the period's totals. An account without rows in the period
// prints nothing.

#include "business/record_filter.h"
#include "platform/core/error.h"
#include "platform/core/tag.h"
#include "resources/account_reports/print_options.h"

namespace velto {

inline constexpr int32_t ledgers_member = 66;

struct LedgerOptions
{
    bool final_print = false; // "Definitiva"
    bool continuous = false;  // "Senza salto pagina": no page break between accounts
    bool with_empty = false;  // an account without rows in the period prints its balance too
    LedgerRangePageBuffer range{};
    // Narrows the accounts, customers and suppliers, and the entries whose rows print.
    const business::SelectionFilter* extra = nullptr;
};

// 0, print_stopped, or why nothing or not all was printed.
Result print_ledgers(const LedgerOptions& options);
// The year's ledger of one sub-account, customer or supplier, on the screen.
Result print_account_ledger(std::string_view code);
// The ledgers' command, whose right the cards' ledger buttons ask too.
inline constexpr Tag ledgers_report{"PART"};

void register_ledgers_window();

} // namespace velto
