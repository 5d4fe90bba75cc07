#pragma once
// The prints of the open items ("Partite Aperte"): the archive listing, and
// the maturity lists of customers and suppliers by account, by date and by
// agent, each instalment still open with what of it is overdue at the date
// limit (today, or the last date asked for when earlier).

#include "business/maturities.h"
#include "business/record_filter.h"
#include "platform/core/error.h"
#include "platform/core/tag.h"
#include "records/open_item.h"
#include "resources/account_reports/open_items.h"

#include <functional>
#include <string>
#include <vector>

namespace velto {

inline constexpr int32_t open_items_member = 69;

enum class OpenItemPrint : uint16_t
{
    archive = 1,
    customer_maturities,
    supplier_maturities,
    customers_by_date,
    suppliers_by_date,
    customer_statements,
    supplier_statements,
    payment_reminders,
    customer_summary,
    supplier_summary,
    both_summary,
    customers_by_agent,
    reminders_by_agent,
    suppliers_by_bank,
    supplier_payments,
    supplier_invoices,
};

enum class MaturityStyle : uint16_t
{
    standard = 1,
    totals_only,
    top_fifty,
};

struct OpenItemOptions
{
    OpenItemPrint kind = OpenItemPrint::customer_maturities;
    MaturityStyle style = MaturityStyle::standard;
    uint32_t elements = 0; // the ELEM boxes, item::open_items::*_bit
    OpenItemRangePageBuffer range{};
    // Narrows the open items, and the customers and suppliers they belong to.
    const business::SelectionFilter* extra = nullptr;
};

// One account's maturities (or one account's under one agent), sorted by due date.
struct AccountMaturities
{
    std::string party;
    std::string agent;
    std::vector<OpenItem> items; // the entries the records point to
    std::vector<business::MaturityRecord> records;
    AmountPair overdue{};
    AmountPair total{};
};

// The open instalments the maturity list of `options` prints, one group an
// account (an account and agent for the lists by agent), in the order printed.
// Records outside the date range are left out; the totals are split at `limit`.
// `progress` hears each item read and answers false to stop (the error is then print_stopped).
using MaturityProgress = std::function<bool(int32_t position)>;
std::vector<AccountMaturities> gather_maturities(const OpenItemOptions& options, DayNumber limit,
                                                 Result* error = nullptr,
                                                 const MaturityProgress& progress = {});
// Today, or the last date asked for when it is earlier.
DayNumber maturity_date_limit(const OpenItemRangePageBuffer& range);

// 0, print_stopped, or why nothing or not all was printed.
Result print_open_items(const OpenItemOptions& options);
// The archive listing, which print_open_items gives for its kind.
Result print_archive_listing(const OpenItemOptions& options);
// The standard maturity list of one customer or supplier, on the screen.
Result print_party_maturities(std::string_view code);
// The open items' command, whose right the customer card's maturities button asks too.
inline constexpr Tag open_items_report{"LIPA"};

void register_open_items_window();

} // namespace velto
