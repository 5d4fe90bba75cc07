// The administrator's two long tools on a busy year's archive (a hundred
// thousand sales of one row each, over two hundred revenue accounts and two
// thousand customers): the JSON export of every table against a bare SQLite
// scan of the same rows, and the restore of a backup copy against a plain copy
// of the archive's file made as durable. The two sides of each figure run in
// turns, five times, and the medians are compared; the spread says how far
// the runs of each side lay apart.

#include "bench/bench.h"
#include "database/backup.h"
#include "database/db.h"
#include "database/new_archive.h"
#include "database/table_export.h"
#include "platform/core/text.h"
#include "records/archive_catalog.h"
#include "records/customer_supplier.h"
#include "records/journal_entry_forms.h"
#include "records/journal_row_forms.h"
#include "records/ledger_account.h"

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <sqlite3.h>
#include <string>
#include <vector>

using namespace velto;
using namespace velto::literals;
using velto::bench::report;
using velto::bench::report_figure;
using velto::bench::seconds_since;
using Clock = std::chrono::steady_clock;

namespace {

// Builds one archive of accounts, customers and sales, writes a backup of it, then times two pairs
// of jobs on the result: JSON export against a bare SQLite scan, and restore against a synced file
// copy. Each job returns its seconds, or a negative number on failure; interleaved() collects them
// into a Runs for each side and stops at the first failure. The limits are multiples of the bare
// side's median, so they move with the speed of the machine. The export's record count is checked
// before any figure is reported.
constexpr int entries = 100000, accounts = 200, customers = 2000, rounds = 5;
const DayNumber year_start = DayNumber::from_date(1, 1, 2025).value();

std::string numbered(const char* format, int n)
{
    // The longest text made here is nine characters, such as 08.01.299, so it fits with its
    // terminator; snprintf would cut anything longer than fifteen.
    char out[16];
    std::snprintf(out, sizeof out, format, n);
    return out;
}

db::CardOf<VatEntryHeader, VatEntryRow> sale(int n)
{
    db::CardOf<VatEntryHeader, VatEntryRow> card;
    card.variant = 2;
    card.master.kind = 2;
    // Spreads the sales evenly over the year in rising date order. Sale 50,000 falls 50000 * 365 /
    // 100000 = 182 days after 1 January, on 2 July, and the last one 364 days after, on 31
    // December.
    card.master.registration_date = year_start.plus_days(int32_t(int64_t(n) * 365 / entries));
    card.master.causal_code.assign_cut("FV");
    card.master.party_code.assign_cut(numbered("C%05d", 1 + n % customers));
    card.master.document_number.assign_cut(std::to_string(n + 1));
    VatEntryRow row;
    // 7 and 200 share no factor, so any 200 sales in a row use each account once. Sale 30 gives
    // 210 % 200 = 10 and so account 08.01.110.
    row.counter_account.assign_cut(numbered("08.01.%03d", 100 + n * 7 % accounts));
    row.taxable = Amount(10000 + n % 9000, 2);
    row.vat_code.assign_cut("22");
    // The division drops the remainder: for n = 5, 10005 * 22 / 100 gives 2201.
    row.vat = Amount((10000 + n % 9000) * 22 / 100, 2);
    card.rows.push_back(row);
    return card;
}

// Accounts and customers are added first, because the sales name them by code. The sales then
// share one transaction, and a failure among them returns before commit() is reached.
bool fill_archive()
{
    for (int n = 0; n < accounts; ++n) {
        db::CardOf<LedgerAccount> account;
        // The same formula as in sale(), so the 200 codes made here are exactly the ones the sales
        // use.
        account.master.code.assign_cut(numbered("08.01.%03d", 100 + n * 7 % accounts));
        account.master.description.assign_cut("Ricavi " + std::to_string(n));
        account.master.level = LedgerAccount::Level::sub_account;
        if (failed(db::add_card(account)))
            return false;
    }
    for (int n = 0; n < customers; ++n) {
        db::CardOf<CustomerSupplier> party;
        party.master.code.assign_cut(numbered("C%05d", 1 + n));
        party.master.name.assign_cut(std::string("Cliente Società "_w) + std::to_string(n));
        party.master.summary_account_position = 1;
        if (failed(db::add_card(party)))
            return false;
    }
    db::Transaction transaction;
    for (int n = 0; n < entries; ++n) {
        auto card = sale(n);
        if (failed(db::add_card(card)))
            return false;
    }
    return succeeded(transaction.commit());
}

// Every row of every archive's table read straight from SQLite, each blob touched.
double bare_scan(const std::string& archive, int64_t& rows)
{
    // The clock starts before the file is opened, so opening it and listing its tables count
    // towards the scan.
    auto start = Clock::now();
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(archive.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        return -1;
    std::vector<std::string> tables;
    // The callback receives the vector through its untyped first argument. It returns 0 because
    // any other value would make sqlite3_exec stop.
    sqlite3_exec(
        db, "SELECT name FROM sqlite_master WHERE type='table' AND name LIKE 'records_%'",
        [](void* out, int, char** values, char**) {
            static_cast<std::vector<std::string>*>(out)->push_back(values[0]);
            return 0;
        },
        &tables, nullptr);
    rows = 0;
    int64_t bytes = 0;
    for (const std::string& table : tables) {
        sqlite3_stmt* scan = nullptr;
        // A table name cannot be bound as a statement parameter, so it is joined into the text;
        // the names come from the query above.
        sqlite3_prepare_v2(db, ("SELECT rowid, company, data FROM " + table).c_str(), -1, &scan, nullptr);
        while (sqlite3_step(scan) == SQLITE_ROW) {
            bytes += sqlite3_column_bytes(scan, 2) + sqlite3_column_int64(scan, 1);
            ++rows;
        }
        sqlite3_finalize(scan);
    }
    sqlite3_close(db);
    // The total also tells whether anything was read: a scan that finds no rows ends with 0 bytes
    // and returns -1, which interleaved() takes as a failure.
    return bytes > 0 ? seconds_since(start) : -1;
}

double json_export(const std::string& folder, int64_t& records)
{
    auto start = Clock::now();
    std::vector<db::ExportedTable> written;
    if (failed(db::export_all_tables(folder, db::TableExport::standard, &written)))
        return -1;
    // The time is taken before the records are added up, so the counting is left out of it.
    double seconds = seconds_since(start);
    records = 0;
    for (const db::ExportedTable& table : written)
        records += table.records;
    return seconds;
}

double restore(const std::string& backup, const std::string& target)
{
    auto start = Clock::now();
    return succeeded(db::restore_backup_file(backup, target, true)) ? seconds_since(start) : -1;
}

// The archive's file copied and synced, as a restore leaves its file.
double plain_copy(const std::string& archive, const std::string& target)
{
    auto start = Clock::now();
    std::error_code error;
    // Every round copies onto the same target, so overwriting must be allowed; without it the
    // second round would report an error.
    std::filesystem::copy_file(archive, target, std::filesystem::copy_options::overwrite_existing, error);
    int file = ::open(target.c_str(), O_RDWR);
    // fsync acts on the file, not on the descriptor that wrote it, so opening the copy again is
    // enough to have its data written out.
    bool synced = file >= 0 && ::fsync(file) == 0;
    if (file >= 0)
        ::close(file);
    return !error && synced ? seconds_since(start) : -1;
}

// The times of one side, in the order they were run. Both methods need at least one time, which
// main() ensures by reading them only after interleaved() has succeeded.
struct Runs
{
    std::vector<double> seconds;

    double median() const
    {
        // Sorts a copy, which keeps the method const and the runs in their own order.
        std::vector<double> sorted = seconds;
        std::sort(sorted.begin(), sorted.end());
        // With five rounds this is index 2, the middle value; an even number of rounds would give
        // the upper of the two middle ones.
        return sorted[sorted.size() / 2];
    }
    // From the fastest run to the slowest, as a share of the median.
    double spread_percent() const
    {
        auto [low, high] = std::minmax_element(seconds.begin(), seconds.end());
        // For runs of 0.9, 1.0, 1.0, 1.1 and 1.2 s the median is 1.0 and the spread 0.3 / 1.0, or
        // 30 percent.
        return (*high - *low) / median() * 100;
    }
};

// Both sides in turns, so that a slow moment of the machine falls on both.
bool interleaved(const std::function<double()>& ours, const std::function<double()>& theirs, Runs& our_runs,
                 Runs& their_runs)
{
    for (int round = 0; round < rounds; ++round) {
        // The two initializers run in the order written, so our side has finished before the other
        // starts. If either time is negative, neither is kept and the two lists stay equal in
        // length.
        double a = ours(), b = theirs();
        if (a < 0 || b < 0)
            return false;
        our_runs.seconds.push_back(a);
        their_runs.seconds.push_back(b);
    }
    return true;
}

} // namespace

int main()
{
    auto folder = velto::bench::scratch_folder("velto-bench-maintenance");
    auto path = [&](const char* name) { return (folder / name).string(); };
    setenv("VELTO_HOME", (folder.string() + "/").c_str(), 1);
    std::string archive = path("year.vtqm");
    for (const ArchiveLayout* layout : stored_archives())
        if (failed(db::Server::instance().describe(db::stored_archive_desc(*layout))))
            return velto::bench::stopped("maintenance", "describing the archives");
    int32_t client = 0;
    // The calls depend on one another and run from left to right: the file is created, loaded,
    // logged into, and company 1 chosen. The first failure skips the rest.
    if (failed(db::create_archive(archive, {"Prova Srl", "01234567890", 2025, 1, 1})) ||
        failed(VDXServerLoadCompanyEx(archive.c_str(), 0, 0, 0)) ||
        failed(VDXInternalLogin(0, 0, 0, &client)) || failed(VDXClientSetCurrentAzienda(1)))
        return velto::bench::stopped("maintenance", "making the archive");
    if (!fill_archive())
        return velto::bench::stopped("maintenance", "filling the archive");
    // Made once and outside the timing, so every round restores the same copy.
    std::string backup = path("year.bkp");
    if (failed(db::write_backup(archive, backup)))
        return velto::bench::stopped("maintenance", "the backup copy");

    Runs exports, scans, restores, copies;
    // Each round overwrites these counts, so the check below sees those of the last round.
    int64_t exported = 0, scanned = 0;
    if (!interleaved([&] { return json_export(path("json"), exported); },
                     [&] { return bare_scan(archive, scanned); }, exports, scans))
        return velto::bench::stopped("maintenance", "the JSON export or the bare scan");
    // Each sale is a header and its rows: fewer records than that is an export that left some out.
    if (exported < 2 * int64_t{entries} || exported > scanned) {
        // The lower bound is 200,000, from 100,000 headers with one row each. The upper bound is
        // the number of rows the bare scan found in the same archive.
        std::printf("maintenance: the export wrote %lld records of the %lld rows the archive holds\n",
                    static_cast<long long>(exported), static_cast<long long>(scanned));
        return 1;
    }
    if (!interleaved([&] { return restore(backup, path("restored.vtqm")); },
                     [&] { return plain_copy(archive, path("copied.vtqm")); }, restores, copies))
        return velto::bench::stopped("maintenance", "the restore or the plain copy");
    (void)VDXLogout();
    db::Server::instance().unload();

    bool ok = true;
    // A scan with a median of 0.2 s allows the export 2 s. The &= evaluates both reports, so a
    // missed first limit does not hide the second figure.
    ok &= report("maintenance: JSON export of every table, s", exports.median(), scans.median() * 10);
    ok &= report("maintenance: restore of the backup copy, s", restores.median(), copies.median() * 3);
    report_figure("maintenance: records exported", double(exported));
    report_figure("maintenance: rows scanned", double(scanned));
    report_figure("maintenance: bare SQLite scan of the rows, s", scans.median());
    report_figure("maintenance: plain durable copy of the file, s", copies.median());
    report_figure("maintenance: archive, MB", double(std::filesystem::file_size(archive)) / (1024 * 1024));
    uintmax_t json_bytes = 0;
    // The iterator does not enter subfolders; it adds up the files lying directly in the export
    // folder after the last round.
    for (const auto& file : std::filesystem::directory_iterator(path("json")))
        json_bytes += file.file_size();
    report_figure("maintenance: JSON written, MB", double(json_bytes) / (1024 * 1024));
    report_figure("maintenance: export spread, %", exports.spread_percent());
    report_figure("maintenance: scan spread, %", scans.spread_percent());
    report_figure("maintenance: restore spread, %", restores.spread_percent());
    report_figure("maintenance: copy spread, %", copies.spread_percent());

    // Comes last because the size figures above still read the archive and the JSON files.
    std::filesystem::remove_all(folder);
    return ok ? 0 : 1;
}
