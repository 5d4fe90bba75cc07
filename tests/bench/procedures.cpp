// The balance verification, the reconciliation, the maturity list and the
// choice of closed open items over a year of sales and payments: each reads
// every row once, so four times the entries must cost about four times as
// much, not sixteen.

#include "app/account_reports/open_items_print.h"
#include "app/procedures/balance_check.h"
#include "app/procedures/closed_items.h"
#include "app/procedures/reconciliation.h"
#include "bench/archive.h"
#include "bench/bench.h"
#include "database/db.h"
#include "database/new_archive.h"
#include "platform/core/report.h"
#include "records/archive_catalog.h"
#include "records/customer_supplier.h"
#include "records/journal_entry_forms.h"
#include "records/journal_row_forms.h"

#include <filesystem>
#include <string>

using namespace velto;
using Clock = std::chrono::steady_clock;

namespace {

// Codes run from C00001 to C00200: main() adds exactly these, and sell() and collect() pick among
// them with 1 + n % customers.
constexpr int customers = 200;

// The letter C and at least five digits: 7 gives C00007. With its terminator the code takes seven
// of the eight bytes.
std::string customer_code(int n)
{
    char code[8];
    std::snprintf(code, sizeof code, "C%05d", n);
    return code;
}

// The day cycles through 1 to 28, so the date exists in whatever month it falls, and the month
// moves on every 1000 numbers. For n = 2500 the day is 1 + 8 and the month 1 + 2, which is 9 March
// 2025.
DayNumber day_of(int n)
{
    return DayNumber::from_date(1 + n % 28, 1 + n / 1000 % 12, 2025).value();
}

// Adds VAT document n with a single row. The taxable amount varies with n, and the tax is 22
// percent of it in whole units, the remainder dropped: for n = 7, 100007 gives 22001.
void sell(int n)
{
    db::CardOf<VatEntryHeader, VatEntryRow> card;
    card.variant = 2;
    card.master.kind = 2;
    card.master.registration_date = day_of(n);
    card.master.causal_code.assign_cut("FV");
    card.master.party_code.assign_cut(customer_code(1 + n % customers));
    card.master.document_number.assign_cut(std::to_string(n));
    VatEntryRow row;
    row.counter_account.assign_cut("08.01.001");
    row.taxable = Amount(100000 + n % 1000, 2);
    row.vat_code.assign_cut("22");
    row.vat = Amount((100000 + n % 1000) * 22 / 100, 2);
    card.rows.push_back(row);
    (void)db::add_card(card);
}

// Adds the payment that goes with sell(n): same day, same customer. It pays 50000 against a
// document of about 122000, so the item stays open, which maturities_gathered() and
// no_closed_items() both rely on.
void collect(int n)
{
    db::CardOf<GeneralEntryHeader, GeneralEntryRow> card;
    card.variant = 1;
    card.master.kind = 1;
    card.master.registration_date = day_of(n);
    card.master.causal_code.assign_cut("INC");
    GeneralEntryRow row;
    row.debit_account.assign_cut("03.02.001");
    row.credit_account.assign_cut(customer_code(1 + n % customers));
    row.debit_amount = row.credit_amount = Amount(50000, 2);
    // The reference ends in n, the number sell(n) gave its document, so each payment has a
    // reference of its own.
    row.open_item_reference.assign_cut("25" + std::to_string(n));
    card.rows.push_back(row);
    (void)db::add_card(card);
}

// Posts count pairs of a sale and its payment, numbered from first, in one transaction. A count of
// 2500 therefore means 5000 entries.
void post(int first, int count)
{
    db::Transaction transaction;
    for (int n = first; n < first + count; ++n) {
        sell(n);
        collect(n);
    }
    (void)transaction.commit();
}

// Every customer's open instalments, as the maturity list gathers them.
bool maturities_gathered()
{
    OpenItemOptions options;
    options.kind = OpenItemPrint::customer_maturities;
    Result error = 0;
    // An empty list counts as a failure, since a gathering that found nothing would be quick and
    // would make the timing meaningless. The call comes first in the condition, so error is
    // already filled when it is tested.
    return !gather_maturities(options, DayNumber::from_date(31, 12, 2025).value(), &error).empty() &&
           succeeded(error);
}

// No item of a sound year is closed: all of them are read to find none.
bool no_closed_items()
{
    // The search must both succeed and leave this list empty; an error is not taken for an absence
    // of closed items.
    std::vector<OpenItem> found;
    return succeeded(find_closed_items({.up_to = DayNumber::from_date(31, 12, 2025).value()}, found)) &&
           found.empty();
}

// Elapsed seconds of one call. The work's own outcome is not returned, so the callers below record
// it through a captured flag.
template <class Work>
double seconds_of(Work work)
{
    auto start = Clock::now();
    work();
    return bench::seconds_since(start);
}

} // namespace

int main()
{
    auto folder = velto::bench::scratch_folder("velto-bench-procedures");
    std::string file = (folder / "bench.vtqm").string();
    if (!velto::bench::open_new_archive(file, {"Prova Srl", "01234567890", 2025, 1, 1}))
        return 1;
    set_error_reporter([](Result code, Tag, std::string_view, int) { return code; });
    // The customers go in before post() writes entries that name them.
    for (int n = 1; n <= customers; ++n) {
        db::CardOf<CustomerSupplier> party;
        party.master.code.assign_cut(customer_code(n));
        party.master.summary_account_position = 1;
        (void)db::add_card(party);
    }

    constexpr int batch = 2500;
    post(0, batch);
    // Gathers the outcome of all eight timed checks. With &= one failure keeps it false, and the
    // right side still runs, so no timing is skipped.
    bool clean = true;
    double small = seconds_of([&] { clean &= find_balance_differences(true).accounts.empty(); });
    double small_items = seconds_of([&] { clean &= find_reconciliation_differences().empty(); });
    double small_maturities = seconds_of([&] { clean &= maturities_gathered(); });
    double small_closed = seconds_of([&] { clean &= no_closed_items(); });
    // Numbering goes on from where the first batch ended, so no document number repeats. The
    // archive now holds pairs 0 to 9999, four times the first 2500, and day_of(9999) still falls
    // in October 2025, before the date the checks run up to.
    post(batch, 3 * batch);
    double large = seconds_of([&] { clean &= find_balance_differences(true).accounts.empty(); });
    double large_items = seconds_of([&] { clean &= find_reconciliation_differences().empty(); });
    double large_maturities = seconds_of([&] { clean &= maturities_gathered(); });
    double large_closed = seconds_of([&] { clean &= no_closed_items(); });
    bench::report_figure("verification of 5,000 entries s", small);
    bench::report_figure("verification of 20,000 entries s", large);
    // Linear work gives a ratio near 4, so the limit of 6 allows half as much again for noise.
    bool ok = bench::report("verification, 4 times the entries, ratio", large / small, 6.0);
    ok &= bench::report("reconciliation, 4 times the items, ratio", large_items / small_items, 6.0);
    bench::report_figure("maturity list of 10,000 items s", large_maturities);
    ok &= bench::report("maturity list, 4 times the items, ratio", large_maturities / small_maturities, 6.0);
    ok &= bench::report("closed items, 4 times the items, ratio", large_closed / small_closed, 6.0);
    // The flag becomes 0 or 1 against a limit of 0, so a single failed check among the eight fails
    // the program.
    ok &= bench::report("differences found in a sound archive", clean ? 0 : 1, 0);

    (void)VDXLogout();
    // The server is unloaded before the folder holding its archive is deleted.
    db::Server::instance().unload();
    std::filesystem::remove_all(folder);
    return ok ? 0 : 1;
}
