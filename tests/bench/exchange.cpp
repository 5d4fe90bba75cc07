// The exchange files beside bare SQLite in the same run: 100,000 customers
// exported to a flat file and imported into an empty company, each against an
// insert of the same records in one transaction of a bare table.

#include "app/areas.h"
#include "app/exchange/import_engine.h"
#include "app/shell/company.h"
#include "app/shell/prompts.h"
#include "bench.h"
#include "business/exchange/exchange_maps.h"
#include "database/db.h"
#include "database/new_archive.h"
#include "platform/core/report.h"
#include "platform/files/file_spec.h"
#include "records/archive_catalog.h"
#include "records/customer_supplier.h"
#include "storage/exchange/exchange_text.h"

#include <cstdio>
#include <fstream>
#include <sqlite3.h>
#include <string>
#include <vector>

using namespace velto;
using velto::bench::seconds_since;
using Clock = std::chrono::steady_clock;

namespace {

// The first argument of the command line can replace this count.
int customers = 100000;
// Read from the archive once the customers are in. Both the export and the import must reach
// exactly this number to count as good.
int stored = 0; // with the starter's own customers

std::string customer_code(int n)
{
    // "C" and five figures of base 36: room for every customer of the run.
    std::string code = "C00000";
    // Fills the digits from the right and stops at index 1, so the "C" is never overwritten: 35
    // gives "C0000Z", 36 gives "C00010" and 99999 gives "C0255R". Five digits hold 60,466,176
    // codes; beyond that the leading digits would be lost.
    for (size_t at = code.size() - 1; at > 0 && n > 0; --at, n /= 36)
        code[at] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"[n % 36];
    return code;
}

// The record is cleared first, so the fields not set here hold their cleared values. The same n
// gives the same customer for the archive and for the bare table.
CustomerSupplier customer(int n)
{
    CustomerSupplier c = cleared_record<CustomerSupplier>();
    c.code.assign_cut(customer_code(n));
    c.name.assign_cut("Cliente " + customer_code(n) + " Srl");
    c.town.assign_cut(n % 2 ? "Verona" : "Padova");
    c.summary_account_position = 1;
    return c;
}

// Seconds for the bare table to take every customer in one transaction.
double bare_seconds(sqlite3* db)
{
    // Each round starts from an empty table, and the emptying is not timed.
    sqlite3_exec(db, "DELETE FROM t", nullptr, nullptr, nullptr);
    auto start = Clock::now();
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* put = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO t(data) VALUES(?)", -1, &put, nullptr);
    for (int n = 0; n < customers; ++n) {
        CustomerSupplier c = customer(n);
        // SQLite copies the bytes while binding, so the statement does not depend on the local
        // record's lifetime. Making the record is part of the time.
        sqlite3_bind_blob(put, 1, &c, sizeof c, SQLITE_TRANSIENT);
        sqlite3_step(put);
        sqlite3_reset(put);
    }
    sqlite3_finalize(put);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    return seconds_since(start);
}

// Seconds to write every stored customer to the file with the archive's map.
double export_seconds(const std::string& path)
{
    // The time includes loading the map, which the import's time leaves out.
    auto start = Clock::now();
    ExchangeMap map;
    if (failed(exchange::load_archive_exchange_map(CustomerSupplier::tag, map)))
        return -1;
    // Binary mode writes the lines exactly as the map made them, with no change to line ends.
    // Opening the file empties it, so each round replaces the last.
    std::ofstream out(path, std::ios::binary);
    std::string line;
    int written = 0;
    Result read = db::each<CustomerSupplier>(1, [&](const CustomerSupplier& c) {
        CustomerSupplier copy = c;
        // A record that cannot be turned into text is not counted, so the comparison with `stored`
        // below fails the round.
        if (failed(RLExchangeRecordText(map, record_image(copy), nullptr, exchange_default_list, 0, 0, line)))
            return false;
        out << line;
        ++written;
        return true;
    });
    RLFreeExchangeMap(map);
    // The time counts only if the reading succeeded, every stored customer was written and the
    // stream is still good; otherwise -1 marks the round as failed.
    return succeeded(read) && written == stored && out ? seconds_since(start) : -1;
}

// The number goes into the file name, Ditta0, Ditta1 and so on, so every call makes a new archive.
// It fills `spec` and leaves that company open; the first step to fail returns its error at once.
Result open_empty(const std::string& folder, int n, FileSpec& spec)
{
    std::string path = folder + "/Ditta" + std::to_string(n) + ".vtqm";
    TRY(FAPathToFileSpec(&spec, path.c_str(), false));
    TRY(db::create_archive(path, {"Prova Srl", "01234567890", 2026, 1, 2}));
    return open_archive(false, &spec);
}

} // namespace

int main(int argc, char** argv)
{
    // Text that is not a number reads as 0 and is raised to 1, so there is always at least one
    // customer.
    if (argc > 1)
        customers = std::max(1, std::atoi(argv[1]));
    std::filesystem::path folder = velto::bench::scratch_folder("exchange");
    // Points the program's home at the scratch folder before any archive is made, replacing a
    // value already set.
    setenv("VELTO_HOME", folder.c_str(), 1);
    // The server has to know every archive's layout before a company is created and opened.
    for (const ArchiveLayout* layout : stored_archives())
        if (failed(db::Server::instance().describe(db::stored_archive_desc(*layout))))
            return 1;
    set_error_reporter([](Result code, Tag, std::string_view, int) { return code; });
    prompts().ask_text = [](std::string_view, Tag) { return 0; };
    register_program_areas();
    FileSpec spec;
    if (failed(open_empty(folder.string(), 0, spec)))
        return velto::bench::stopped("exchange", "making the archive");
    {
        // All customers go in under one transaction, and the braces end its life before the
        // counting and the timing begin.
        db::Transaction transaction;
        for (int n = 0; n < customers; ++n) {
            db::CardOf<CustomerSupplier> card{customer(n)};
            // Names the customer and the code, since stopped() tells only which step failed.
            if (Result added = db::add_card(card); failed(added)) {
                std::printf("customer %d: %d\n", n, int32_t(added));
                return velto::bench::stopped("exchange", "adding the customers");
            }
        }
        if (failed(transaction.commit()))
            return velto::bench::stopped("exchange", "adding the customers");
    }
    DBStatus status;
    if (failed(VDXGetDBStatus(CustomerSupplier::tag, 0, &status)))
        return velto::bench::stopped("exchange", "counting the customers");
    // Taken from the archive rather than from `customers`, because a new company already holds
    // some of its own.
    stored = status.records;
    sqlite3* bare = nullptr;
    sqlite3_open((folder / "bare.sqlite").string().c_str(), &bare);
    sqlite3_exec(
        bare,
        "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; CREATE TABLE t(id INTEGER PRIMARY KEY, data BLOB)",
        nullptr, nullptr, nullptr);
    std::string file = (folder / "clienti.txt").string();
    // Three rounds in turn with the bare inserts. The file left by the last export is the one
    // every import reads.
    velto::bench::Paired exported = velto::bench::interleaved([&] { return export_seconds(file); },
                                                              [&] { return bare_seconds(bare); }, 3);
    // Each import goes into a company of its own, empty as the first was.
    int next = 1;
    // Company 0 supplied the export, so the imports use 1 and up. Importing twice into one company
    // would meet customers already there.
    velto::bench::Paired imported = velto::bench::interleaved(
        [&]() -> double {
            if (failed(unload_archive()) || failed(open_empty(folder.string(), next++, spec)))
                return -1;
            // Looked up after the new company is open, and again in each round.
            ArchiveDesc* desc = get_archive_desc(CustomerSupplier::tag);
            ExchangeMap map;
            if (!desc || failed(exchange::load_archive_exchange_map(CustomerSupplier::tag, map)))
                return -1;
            FileSpec input;
            if (failed(FAPathToFileSpec(&input, file.c_str(), false)))
                return -1;
            // The clock starts only now, so making and opening the company and loading the map are
            // not counted.
            auto start = Clock::now();
            ImportCounts counts = import_exchange_file(input, *desc, &map, {true, false, true});
            double seconds = seconds_since(start);
            RLFreeExchangeMap(map);
            // The file holds all stored customers, so a smaller count means that some were
            // refused, and the round fails.
            return counts.imported == stored ? seconds : -1;
        },
        [&] { return bare_seconds(bare); }, 3);
    sqlite3_close(bare);
    // Both are checked before the first figure is printed, so a failed run reports no ratios.
    if (exported.failed || imported.failed)
        return velto::bench::stopped("exchange", "the timed export or import");
    bool ok = true;
    std::string count = std::to_string(customers);
    velto::bench::report_spread("bare sqlite: " + count + " records in one transaction, s",
                                exported.their_time());
    velto::bench::report_spread("export of " + count + " customers, s", exported.our_time());
    // Export and import have the same limit, five times the bare insert, and both are reported
    // even if the first goes over it.
    ok &= velto::bench::report_at_most("export, x bare", exported.times_slower(), 5);
    velto::bench::report_spread("import of " + count + " customers into an empty company, s",
                                imported.our_time());
    ok &= velto::bench::report_at_most("import, x bare", imported.times_slower(), 5);
    (void)unload_archive();
    // The server lets go of its files before the folder that holds them is removed.
    db::Server::instance().unload();
    std::filesystem::remove_all(folder);
    return ok ? 0 : 1;
}
