/*
 * Scans the open items in party order and prints either each wanted item with its rows or, when
 * the control box is ticked, one line for each item whose two residuals disagree.
 * print_archive_listing opens the run and fills the heading, and ArchiveListing::run then drives
 * the scan. The printing steps return false to stop, while read errors of the scan and of the
 * party cache are looked at once the scan is over.
 */
#include "app/account_reports/open_items_common.h"
#include "app/account_reports/open_items_print.h"
#include "app/payments/open_items.h"
#include "app/print/print_run.h"
#include "app/shell/counters.h"
#include "app/shell/lookups.h"
#include "app/shell/messages.h"
#include "business/amounts.h"
#include "business/record_filter.h"
#include "database/db.h"
#include "records/customer_supplier.h"
#include "records/open_item_row.h"

#include <optional>

// The archive listing of the open items: each item with its payments and
// preset instalments, or only the items whose lire and euro residuals disagree.

namespace velto {

namespace {

namespace oitem = item::open_items;
using namespace open_items;

// An item whose lire residual, turned into euro, is not its euro residual.
std::optional<Amount> lire_euro_difference(const OpenItem& item)
{
    // The lire half is the reference: it is converted by the company settings and compared exactly
    // with the stored euro. If the lire give 100.00 and the item holds 100.01, the result is 0.01;
    // it is negative when the item holds less.
    Amount converted = business::set_amount_pair(company_settings(), item.balance.lire).euro;
    if (converted == item.balance.euro)
        return std::nullopt;
    return item.balance.euro - converted;
}

// Keeps references to the run and the options, so both must outlive it.
class ArchiveListing
{
public:
    ArchiveListing(PrintRun& run, const OpenItemOptions& options) : run_(run), options_(options) {}
    Result run();

private:
    bool wanted(const OpenItem& item);
    bool print_item(const OpenItem& item);
    bool print_difference(const OpenItem& item);
    bool print_rows(const OpenItem& item);

    using Layout = OpenItemArchive;
    PrintRun& run_;
    const OpenItemOptions& options_;
    // Shared by the selection and the item line, so a party read to test an item is still at hand
    // when its name is printed.
    PartyCache parties_;
    // Set by either kind of line; while it is false at the end of the scan, the notice for an
    // empty listing is printed.
    bool printed_any_ = false;
};

// The document date is tested first, because in_selection may have to read the party.
bool ArchiveListing::wanted(const OpenItem& item)
{
    return within_dates(item.document_date, options_.range) &&
           in_selection(item, options_.range, options_.extra, parties_);
}

bool ArchiveListing::print_difference(const OpenItem& item)
{
    std::optional<Amount> difference = lire_euro_difference(item);
    // An item without a difference prints nothing and returns true, since false would end the
    // whole listing.
    if (!difference)
        return true;
    OpenItemArchiveDifference line{};
    line.party_code = item.party_code;
    line.document_number = item.document_number;
    line.document_date = item.document_date;
    line.balance = shown(item.balance);
    line.difference = *difference;
    run_.put(Layout::sections::difference, line);
    printed_any_ = true;
    return run_.print(Layout::sections::difference);
}

// The payments and charges, beside the preset instalments when the item has them.
bool ArchiveListing::print_rows(const OpenItem& item)
{
    const bool preset = item.due_date_kind == OpenItem::DueDateKind::preset;
    // next_preset advances this across calls, so the rows and the loop after them together use
    // each instalment once.
    size_t instalment = 0;
    auto next_preset = [&](OpenItemArchiveRows& line) {
        // Instalments without a due date are passed over. When none is left, or the item has no
        // preset dates, the line is untouched and the answer is false.
        for (; preset && instalment < item.installments.size(); ++instalment)
            if (!item.installments[instalment].due_date.is_null()) {
                line.due_date = item.installments[instalment].due_date;
                line.due_amount = shown(item.installments[instalment].amount);
                ++instalment;
                return true;
            }
        return false;
    };
    bool printing = true;
    // Payments and instalments are paired by position alone, not by date or amount. With two rows
    // and three dated instalments, the first two lines carry both and the third, printed by the
    // loop below, only the instalment.
    Result read = db::for_each_detail<OpenItemRow>(item.header.id, [&](const OpenItemRow& row) -> Result {
        OpenItemArchiveRows line{};
        line.date = row.date;
        line.causal_code = row.causal_code;
        line.description = row.description;
        ItemRowSign causal = item_row_sign(row.causal_code.view());
        TRY(causal.error);
        // The causal decides the sign: a negative one turns both the lire and the euro half.
        line.amount = shown(causal.sign < 0 ? business::negate_amount_pair(row.amount) : row.amount);
        (void)next_preset(line);
        printing = run_.print(Layout::sections::rows, line);
        return printing ? Result{0} : print_stopped;
    });
    // The line is blanked after each pass so that nothing carries over to the next instalment.
    for (OpenItemArchiveRows line{}; printing && next_preset(line); line = {}) {
        printing = run_.print(Layout::sections::rows, line);
    }
    // The caller gets only a bool, so a real read error is reported here. A stopped print is not
    // an error to show.
    if (failed(read) && read != print_stopped)
        report_generic_error(read);
    return printing && succeeded(read);
}

bool ArchiveListing::print_item(const OpenItem& item)
{
    OpenItemArchiveItems line{};
    line.party_code = item.party_code;
    // A party that is not found leaves the name blank and the item still prints.
    if (const CustomerSupplier* party = parties_.find(item.party_code))
        line.name = party->name;
    line.document_year.assign_cut(item.document_year.view());
    line.document_number = item.document_number;
    line.document_date = item.document_date;
    line.causal_code = item.causal_code;
    line.payment_terms = item.payment_terms_code;
    line.total = shown(item.total);
    line.balance = shown(item.balance);
    run_.put(Layout::sections::items, line);
    printed_any_ = true;
    return run_.print(Layout::sections::items) && print_rows(item);
}

Result ArchiveListing::run()
{
    const bool differences_only = (options_.elements & oitem::ctrl_bit) != 0;
    const OpenItemRangePageBuffer& range = options_.range;
    // With a first party the scan starts at its key instead of the start of the index.
    auto items = range.from_party.empty()
                     ? db::scan<OpenItem>(OpenItem::by_party_code_document_year_document_number.number)
                     : db::scan<OpenItem>(OpenItem::by_party_code_document_year_document_number.number,
                                          db::key_bytes(range.from_party.stored()));
    int32_t position = 0;
    for (const OpenItem& item : items.records()) {
        if (!run_.next_row(position))
            return print_stopped;
        // The index is in party order, so the first code past the last party ends the scan. A
        // blank last party never does.
        if (past(item.party_code, range.to_party))
            break;
        if (!wanted(item))
            continue;
        if (!(differences_only ? print_difference(item) : print_item(item)))
            return print_stopped;
    }
    // An error of the scan is reported ahead of one from the party cache, and the same one is
    // returned.
    if (failed(items.error()) || failed(parties_.error())) {
        report_generic_error(failed(items.error()) ? items.error() : parties_.error());
        return failed(items.error()) ? items.error() : parties_.error();
    }
    if (!printed_any_ && !run_.print(Layout::sections::empty))
        return print_stopped;
    return 0;
}

} // namespace

Result print_archive_listing(const OpenItemOptions& options)
{
    PrintRun run({.busy = open_items_report,
                  .report = open_items_report,
                  .layout = OpenItemArchive::id,
                  .count = get_record_count(OpenItem::tag)});
    if (!run)
        return run.result();
    (void)run.heading(OpenItemArchive::sections::heading);
    run.edit<OpenItemArchiveHeading>(
        OpenItemArchive::sections::heading,
        [&](OpenItemArchiveHeading& heading) { heading.period = documents_period_of(options.range); });
    ArchiveListing listing(run, options);
    // A failure other than a stop was already reported by the listing and is returned as it is. A
    // stopped print goes on to finish, like a complete one.
    if (Result printed = listing.run(); failed(printed) && printed != print_stopped)
        return printed;
    return run.finish();
}

} // namespace velto
