#pragma once
// What the maturity lists of the open items share: the instalments gathered
// for a run, and the lines of an account, an instalment and a total. The
// lists by account, by date and by agent print with the options window; the
// payment reminders, the ageing summaries and the suppliers by company bank
// print beside them.

#include "app/account_reports/open_items_common.h"
#include "app/account_reports/open_items_print.h"
#include "app/print/print_run.h"
#include "app/shell/lookups.h"

#include <string_view>
#include <vector>

namespace velto::open_items {

int32_t open_item_count();

// A print of the options window in the layout `layout`.
PrintRequest maturities_request(int32_t layout);

// The list's maturities, the scan stepping the print's progress and heeding
// its stop; a failed read is reported.
std::vector<AccountMaturities> gather_for(PrintRun& run, const OpenItemOptions& options, DayNumber limit,
                                          Result& result);

// The run of `request` over the maturities of `options` at `limit`: `body(run, groups)` prints
// them once gathered. Failed reads have been told where they failed.
template <class Body>
Result print_gathered(const PrintRequest& request, const OpenItemOptions& options, DayNumber limit,
                      Body&& body)
{
    PrintRun run(request);
    if (!run)
        return run.result();
    Result gathered = 0;
    std::vector<AccountMaturities> groups = gather_for(run, options, limit, gathered);
    if (failed(gathered))
        return gathered;
    return run.finish_after(body(run, groups));
}

FixedText<30> limit_of(DayNumber limit);

// The account heading: its name and town, its agent, and the bank it pays through. A read that
// failed stays in `reads`, which the caller reads before it prints: an agent that cannot be read
// is not "no agent".
OpenItemAccount account_line(const AccountMaturities& group, Reads& reads);

MaturityTotals totals_line(std::string_view label, const AmountPair& overdue, const AmountPair& total);

struct OverdueTotals
{
    AmountPair overdue{};
    AmountPair total{};

    void add(const AmountPair& more_overdue, const AmountPair& more_total)
    {
        overdue = plus(overdue, more_overdue);
        total = plus(total, more_total);
    }
};

// An instalment's document, its number and its amounts, as every maturity line prints them.
template <class Line>
void fill_instalment_amounts(Line& line, const OpenItem& item, const business::MaturityRecord& record)
{
    line.document_number = item.document_number;
    line.document_date = item.document_date;
    line.number = static_cast<int16_t>(record.number);
    line.scheduled = shown(record.scheduled);
    line.open = shown(record.open);
}

// An instalment's line of the lists by date and by bank: its item, party and amounts.
template <class Line>
void fill_instalment(Line& line, const OpenItem& item, const business::MaturityRecord& record,
                     PartyCache& parties)
{
    line.party_code = item.party_code;
    if (const CustomerSupplier* party = parties.find(item.party_code))
        line.name = party->name;
    fill_instalment_amounts(line, item, record);
}

} // namespace velto::open_items

namespace velto {

// Kinds payment_reminders and reminders_by_agent.
Result print_payment_reminders(const OpenItemOptions& options);
// Kinds customer_summary, supplier_summary and both_summary.
Result print_ageing_summary(const OpenItemOptions& options);
// Kind suppliers_by_bank.
Result print_maturities_by_bank(const OpenItemOptions& options);

} // namespace velto
