// A payment run over 5,000 suppliers' open items and a bank-receipt file of
// 5,000 bills: each one pass over its archive, compared with a bare SQLite
// scan of as many records of the same size.

#include "app/payments/bank_files.h"
#include "app/procedures/payment_orders.h"
#include "app/shell/company.h"
#include "bench/archive.h"
#include "bench/bench.h"
#include "database/db.h"
#include "database/new_archive.h"
#include "platform/core/report.h"
#include "platform/files/file_spec.h"
#include "records/archive_catalog.h"
#include "records/bank.h"
#include "records/bill.h"
#include "records/company_bank.h"
#include "records/customer_supplier.h"

#include <filesystem>
#include <sqlite3.h>
#include <string>
#include <vector>

using namespace velto;
using Clock = std::chrono::steady_clock;

namespace {

// Fills an archive with 5,000 open items and 5,000 bills, then times a payment run over the items
// and a receipts file written from the bills. Each is paired with a BareScan, a plain SQLite table
// of as many blobs of the same record size, and may take at most twenty times as long. The jobs
// leave their counts in variables of main(), and these are checked after the timing so that a fast
// but incomplete run does not pass. Parties and banks go in before the records that name them.
constexpr int items = 5000, parties = 200, runs = 5;

std::string code_of(char kind, int n)
{
    char code[8];
    std::snprintf(code, sizeof code, "%c%05d", kind, n);
    return code;
}

DayNumber day_of(int n)
{
    // Days stop at 28, so every date is valid. With 5,000 numbers the month runs from January to
    // October: n = 1234 gives day 1 + 2 and month 1 + 2, which is 3 March.
    return DayNumber::from_date(1 + n % 28, 1 + n / 500 % 12, 2025).value();
}

bool fill()
{
    // One transaction covers the whole filling, and every failure returns before the commit at the
    // end.
    db::Transaction transaction;
    Bank bank{};
    bank.code.assign_cut("B00001");
    bank.abi.assign_cut("03069");
    bank.cab.assign_cut("09606");
    bank.iban_country.assign_cut("IT");
    CompanyBank own{};
    own.code.assign_cut("01");
    own.bank_code.assign_cut("B00001");
    own.bank_account.assign_cut("000000123456");
    own.sia_code.assign_cut("A1B2C");
    own.cin.assign_cut("X");
    own.iban_check_digits.assign_cut("60");
    // A put or an added card must give a number above zero here; zero counts as a failure too.
    if (db::put(bank, 0) <= 0 || db::put(own, 0) <= 0)
        return false;
    for (int n = 1; n <= parties; ++n)
        for (char kind : {'C', 'F'}) {
            db::CardOf<CustomerSupplier> party;
            party.master.code.assign_cut(code_of(kind, n));
            party.master.name.assign_cut("Ditta " + code_of(kind, n));
            party.master.summary_account_position = kind == 'C' ? 1 : 6;
            party.master.bank_code.assign_cut("B00001");
            party.master.bank_account.assign_cut("000000654321");
            if (db::add_card(party) <= 0)
                return false;
        }
    for (int n = 0; n < items; ++n) {
        OpenItem item{};
        // 5,000 items over 200 suppliers make 25 each: supplier F00001 gets items 0, 200, 400 and
        // so on. The bills are shared among the customers in the same way.
        item.party_code.assign_cut(code_of('F', 1 + n % parties));
        item.document_year.assign_cut("25");
        item.document_number.assign_cut(std::to_string(n));
        item.document_date = day_of(n);
        item.payment_terms_code.assign_cut("BB");
        item.total = item.balance = item.taxable = {Amount(100000, 2), Amount(1000 + n % 100, 2)};
        item.payment_state = OpenItem::PaymentState::normal;
        item.due_date_kind = OpenItem::DueDateKind::computed;
        Bill bill{};
        bill.due_date = day_of(n);
        bill.customer_code.assign_cut(code_of('C', 1 + n % parties));
        bill.bank_code.assign_cut("B00001");
        bill.amount = {Amount(100000, 2), Amount(1000 + n % 100, 2)};
        if (db::put(item, 0) <= 0 || db::put(bill, 0) <= 0)
            return false;
    }
    return succeeded(transaction.commit());
}

// The same count of records of the same size, read back in key order.
class BareScan
{
public:
    // Builds the table once, outside the timed work, with the insertions in one transaction so
    // that SQLite does not commit each row by itself. size is the length of every blob.
    BareScan(const std::string& path, size_t size)
    {
        sqlite3_open(path.c_str(), &db_);
        sqlite3_exec(db_, "CREATE TABLE items(party TEXT, id INTEGER, data BLOB, PRIMARY KEY(party, id))",
                     nullptr, nullptr, nullptr);
        sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db_, "INSERT INTO items VALUES(?, ?, ?)", -1, &insert, nullptr);
        std::vector<unsigned char> data(size, 'x');
        for (int n = 0; n < items; ++n) {
            std::string party = code_of('F', 1 + n % parties);
            // party ends with each pass while the statement keeps its bindings, so SQLite is told
            // to copy the text. data outlives the statement, so its blob is bound without a copy.
            sqlite3_bind_text(insert, 1, party.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int(insert, 2, n);
            sqlite3_bind_blob(insert, 3, data.data(), int(data.size()), SQLITE_STATIC);
            sqlite3_step(insert);
            // A statement that has been stepped must be reset before new values can be bound to
            // it.
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    }
    ~BareScan() { sqlite3_close(db_); }

    // Reads in the order of the primary key, so SQLite can follow that key's index instead of
    // sorting. The byte total lets main() tell that rows really came back.
    size_t scan()
    {
        size_t bytes = 0;
        sqlite3_stmt* select = nullptr;
        sqlite3_prepare_v2(db_, "SELECT data FROM items ORDER BY party, id", -1, &select, nullptr);
        while (sqlite3_step(select) == SQLITE_ROW)
            bytes += size_t(sqlite3_column_bytes(select, 0));
        sqlite3_finalize(select);
        return bytes;
    }

private:
    // Opened by the constructor and held until the destructor closes it, so repeated scans do not
    // pay for opening the file.
    sqlite3* db_ = nullptr;
};

// The work's return value is ignored; the callers pass their results out through captured
// variables.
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
    auto folder = velto::bench::scratch_folder("velto-bench-payments");
    std::string file = (folder / "bench.vtqm").string();
    if (!velto::bench::open_new_archive(file, {"Prova Srl", "01234567890", 2025, 1, 1}))
        return bench::stopped("payments", "creating the archive");
    set_error_reporter([](Result code, Tag, std::string_view, int) { return code; });
    if (!fill())
        return bench::stopped("payments", "filling the archive");

    PaymentOrderRun run;
    run.selection.kind_filter = business::KindFilter::any;
    size_t taken = 0, orders = 0;
    auto payment_run = [&] {
        return seconds_of([&] {
            // A new vector for each run, so taken and orders describe one run and not a running
            // total. Its release is part of the time, as it happens before the work returns.
            std::vector<business::OrderRow> rows;
            for (const PayableInstalment& p : payable_instalments(run))
                rows.push_back(order_row_of(p));
            taken = rows.size();
            orders = business::gather_payment_orders(rows).size();
        });
    };

    FileSpec spec;
    if (failed(FAPathToFileSpec(&spec, (folder / "riba.txt").string(), false)))
        return bench::stopped("payments", "naming the file");
    int written = 0;
    auto riba_file = [&] {
        return seconds_of([&] {
            // Cleared first, so a run that gives up early leaves 0 and fails the check at the end,
            // instead of keeping the count of the run before.
            written = 0;
            auto writer = CollectionWriter::create(spec, business::CollectionKind::receipts, "01", true);
            if (!writer)
                return;
            bool added = true;
            // The assignment is also the callback's return value, so added keeps the outcome of
            // the latest bill after the pass is over.
            Result read = db::each<Bill>(1, [&](const Bill& bill) { return added = writer->add(bill); });
            if (!added || failed(read))
                return writer->abandon();
            // The count is taken only when finish() succeeds; otherwise the file counts as holding
            // no bills.
            written = writer->finish() ? writer->bills() : 0;
        });
    };

    // Each table gets blobs of its own record's size, so a job is compared with a scan of the same
    // amount of record data.
    BareScan bare_items((folder / "items.sqlite").string(), sizeof(OpenItem));
    BareScan bare_bills((folder / "bills.sqlite").string(), sizeof(Bill));
    size_t bytes = 0;
    bench::Paired payment =
        bench::interleaved(payment_run, [&] { return seconds_of([&] { bytes += bare_items.scan(); }); });
    bench::Paired riba =
        bench::interleaved(riba_file, [&] { return seconds_of([&] { bytes += bare_bills.scan(); }); });

    bench::report_figure("payment run of 5,000 items, median s", payment.our_time().median);
    bench::report_figure("RiBa file of 5,000 bills, median s", riba.our_time().median);
    bool ok = bench::report_at_most("payment run / bare SQLite scan", payment.times_slower(), 20);
    ok &= bench::report_at_most("RiBa file / bare SQLite scan", riba.times_slower(), 20);
    // The figure is a yes or no: 0 when all 5,000 items were taken and at least one order came
    // out, 1 otherwise, against a limit of 0.
    ok &= bench::report("instalments or orders missing", taken == items && orders > 0 ? 0 : 1, 0);
    ok &= bench::report("bills missing from the file", written == items ? 0 : 1, 0);

    (void)VDXLogout();
    db::Server::instance().unload();
    std::filesystem::remove_all(folder);
    // bytes has grown over all the bare scans; zero would mean that they read nothing and the
    // ratios had no basis.
    return ok && bytes > 0 ? 0 : 1;
}
