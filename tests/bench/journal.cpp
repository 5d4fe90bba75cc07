// Journal entries posted in one transaction, as a year's load of them comes in:
// the cost of an entry must not grow with the entries before it.

#include "bench/archive.h"
#include "bench/bench.h"
#include "database/db.h"
#include "database/new_archive.h"
#include "records/archive_catalog.h"
#include "records/customer_supplier.h"
#include "records/journal_entry_forms.h"
#include "records/journal_row_forms.h"

#include <filesystem>
#include <string>

using namespace velto;
using velto::bench::report;
using velto::bench::report_figure;
using velto::bench::seconds_since;
using Clock = std::chrono::steady_clock;

namespace {

// Fills a new archive with fifty customers, then posts 25,000 sales in three transactions of
// 5,000, 15,000 and 5,000. Only the first and last are reported: their times per sale are each
// held to 1,000 microseconds, and their ratio shows how the cost moves as the archive grows. The
// customers go in before the sales that name them. A failed batch gives a negative time, which
// skips the batches after it and ends the run.
constexpr int customers = 50;

std::string customer_code(int n)
{
    char code[8];
    std::snprintf(code, sizeof code, "C%05d", n);
    return code;
}

db::CardOf<VatEntryHeader, VatEntryRow> sale(int n)
{
    db::CardOf<VatEntryHeader, VatEntryRow> card;
    card.variant = 2;
    card.master.kind = 2;
    // The day stays within 1 to 28, so the date exists in every month. Sale 5000 gets day 1 + 16
    // and month 1 + 2, which is 17 March 2025.
    card.master.registration_date = DayNumber::from_date(1 + n % 28, 1 + n / 2000 % 12, 2025).value();
    card.master.causal_code.assign_cut("FV");
    card.master.party_code.assign_cut(customer_code(1 + n % customers));
    card.master.document_number.assign_cut(std::to_string(n));
    for (const char* code : {"22", "10"}) {
        VatEntryRow row;
        row.counter_account.assign_cut("08.01.001");
        row.taxable = Amount(100000 + n % 1000, 2);
        row.vat_code.assign_cut(code);
        // Whole-number arithmetic in the smallest unit: for n = 500 the 22 row takes 100500 * 22 /
        // 100 = 22110, and the 10 row takes 10050.
        row.vat = Amount((100000 + n % 1000) * (code[0] == '2' ? 22 : 10) / 100, 2);
        card.rows.push_back(row);
    }
    return card;
}

// Seconds for `count` entries from number `first` on, in one transaction; negative when one fails.
double post_sales(int first, int count)
{
    auto start = Clock::now();
    db::Transaction transaction;
    for (int n = first; n < first + count; ++n) {
        auto card = sale(n);
        if (failed(db::add_card(card)))
            return -1;
    }
    // The commit falls inside the timed span, so its cost is shared among the entries of the
    // batch.
    return failed(transaction.commit()) ? -1 : seconds_since(start);
}

} // namespace

int main()
{
    auto folder = velto::bench::scratch_folder("velto-bench-journal");
    std::string file = (folder / "bench.vtqm").string();
    if (!velto::bench::open_new_archive(file, {"Prova Srl", "01234567890", 2025, 1, 1}))
        return 1;
    for (int n = 1; n <= customers; ++n) {
        db::CardOf<CustomerSupplier> party;
        party.master.code.assign_cut(customer_code(n));
        party.master.summary_account_position = 1;
        (void)db::add_card(party);
    }

    constexpr int batch = 5000;
    double first = post_sales(0, batch);
    double middle = first < 0 ? -1 : post_sales(batch, 3 * batch);
    // Starts at 20,000 because the two earlier batches used numbers 0 to 19,999.
    double last = middle < 0 ? -1 : post_sales(4 * batch, batch);
    if (last < 0)
        return velto::bench::stopped("journal", "posting the sales");
    bool ok = true;
    ok &= report("a sale of two rows, first 5000, us", first / batch * 1e6, 1000);
    ok &= report("a sale of two rows, after 20000, us", last / batch * 1e6, 1000);
    report_figure("growth of the cost of an entry, ratio", last / first);

    (void)VDXLogout();
    db::Server::instance().unload();
    std::filesystem::remove_all(folder);
    return ok ? 0 : 1;
}
