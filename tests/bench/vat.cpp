// The monthly VAT settlement and a VAT register's print over a year of 20,000
// VAT documents: each reads the entries of its month once, whatever the
// count of registers, so each must cost no more than a few times a bare
// SQLite walk of the same entries and rows. The three are run in turn, five
// times, and their medians compared; the spread says how steady they were.

#include "app/print/destination.h"
#include "app/shell/company.h"
#include "app/shell/dictionary.h"
#include "app/shell/messages.h"
#include "app/shell/prompts.h"
#include "app/vat/register_print.h"
#include "app/vat/settlement.h"
#include "bench/bench.h"
#include "database/db.h"
#include "database/new_archive.h"
#include "platform/core/report.h"
#include "platform/files/file_access.h"
#include "records/archive_catalog.h"
#include "records/customer_supplier.h"
#include "records/journal_entry_forms.h"
#include "records/journal_row_forms.h"
#include "resources/program_resources.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sqlite3.h>
#include <string>
#include <vector>

using namespace velto;
using Clock = std::chrono::steady_clock;

namespace {

// Must be a multiple of 2000, the size of the transactions in post_year(), or the last one would
// post documents beyond this count.
constexpr int documents = 20'000;
// This many customers and as many suppliers are added. Even documents are sales and odd ones
// purchases, both choosing 1 + n % parties, so sales use the odd customer numbers and purchases
// the even supplier numbers.
constexpr int parties = 200;

// The kind letter and at least five digits: C and 12 give C00012.
std::string party_code(char kind, int n)
{
    char code[8];
    std::snprintf(code, sizeof code, "%c%05d", kind, n);
    return code;
}

// Evenly over the year, sales and purchases taking turns.
DayNumber day_of(int n)
{
    // The year is taken as 360 days, twelve months of 30. Document 10000 falls on day 180, which
    // gives 1 July.
    int day_of_year = n * 360 / documents;
    // Days 0 to 29 of a month are squeezed into 1 to 28, so the date is valid even in February:
    // day 29 gives 1 + 29 * 28 / 30 = 28.
    return DayNumber::from_date(1 + day_of_year % 30 * 28 / 30, 1 + day_of_year / 30, 2026).value();
}

// Adds document n with one row and tells whether it was accepted. Only the causal code, the party
// and the counter account differ between a sale and a purchase; the amounts follow the same rule
// for both.
bool post_document(int n)
{
    bool sale = n % 2 == 0;
    db::CardOf<VatEntryHeader, VatEntryRow> card;
    card.variant = 2;
    card.master.kind = 2;
    card.master.registration_date = day_of(n);
    card.master.causal_code.assign_cut(sale ? "FV" : "FA");
    card.master.party_code.assign_cut(party_code(sale ? 'C' : 'F', 1 + n % parties));
    card.master.document_number.assign_cut(std::to_string(n));
    card.master.document_date = day_of(n);
    VatEntryRow row;
    row.counter_account.assign_cut(sale ? "08.01.001" : "07.01.001");
    row.taxable = Amount(100000 + n % 1000, 2);
    row.vat_code.assign_cut("22");
    // The tax is worked out in whole units and cut, not rounded: for n = 1999 the taxable amount
    // 100999 gives 2221978 / 100 = 22219.
    row.vat = Amount((100000 + n % 1000) * 22 / 100, 2);
    card.rows.push_back(row);
    return succeeded(db::add_card(card));
}

// Posts the documents 2000 to a transaction, so that neither one huge transaction nor 20,000
// single commits is needed. It stops at the first refused document or failed commit.
bool post_year()
{
    for (int first = 0; first < documents; first += 2000) {
        db::Transaction transaction;
        for (int n = first; n < first + 2000; ++n)
            if (!post_document(n))
                return false;
        if (failed(transaction.commit()))
            return false;
    }
    return true;
}

// The same entries and rows of the month in a bare SQLite file, walked as the
// settlement walks them: by register and date, each entry's rows after it.
class BareScan
{
public:
    // Makes the two tables in a new file. The results of the SQLite calls are not looked at here;
    // main() requires that the walks read more than zero bytes.
    explicit BareScan(const std::string& path)
    {
        sqlite3_open(path.c_str(), &db_);
        sqlite3_exec(db_,
                     "CREATE TABLE entries(register TEXT, day INTEGER, id INTEGER, data BLOB);"
                     "CREATE INDEX by_register ON entries(register, day, id);"
                     "CREATE TABLE rows(entry INTEGER, n INTEGER, data BLOB, PRIMARY KEY(entry, n));",
                     nullptr, nullptr, nullptr);
    }
    ~BareScan() { sqlite3_close(db_); }

    // Writes the given number of entries with three rows each. One transaction surrounds all the
    // inserts, since SQLite would otherwise commit each one separately.
    void fill(int entries)
    {
        sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* entry = nullptr;
        sqlite3_stmt* row = nullptr;
        sqlite3_prepare_v2(db_, "INSERT INTO entries VALUES(?, ?, ?, ?)", -1, &entry, nullptr);
        sqlite3_prepare_v2(db_, "INSERT INTO rows VALUES(?, ?, ?)", -1, &row, nullptr);
        // The blobs have the sizes of the real records, so the walk moves a comparable volume;
        // their content is filler. Both vectors outlive the statements, which lets them be bound
        // as SQLITE_STATIC without a copy.
        std::vector<unsigned char> header(sizeof(JournalEntry), 'x'), body(sizeof(JournalRow), 'y');
        for (int n = 0; n < entries; ++n) {
            // Even entries go to register 01 and odd ones to 02. Registers 03 to 05 stay empty, so
            // a walk over them costs one search each.
            sqlite3_bind_text(entry, 1, n % 2 ? "02" : "01", 2, SQLITE_STATIC);
            // Sixty entries to a day, so 1666 entries cover days 0 to 27.
            sqlite3_bind_int(entry, 2, n / 60);
            sqlite3_bind_int(entry, 3, n);
            sqlite3_bind_blob(entry, 4, header.data(), int(header.size()), SQLITE_STATIC);
            sqlite3_step(entry);
            // A statement must be reset before it can be bound and stepped again.
            sqlite3_reset(entry);
            for (int r = 1; r <= 3; ++r) {
                sqlite3_bind_int(row, 1, n);
                sqlite3_bind_int(row, 2, r);
                sqlite3_bind_blob(row, 3, body.data(), int(body.size()), SQLITE_STATIC);
                sqlite3_step(row);
                sqlite3_reset(row);
            }
        }
        sqlite3_finalize(entry);
        sqlite3_finalize(row);
        sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    }

    // Bytes read, so that nothing is optimised away.
    int64_t walk(std::initializer_list<const char*> registers)
    {
        int64_t bytes = 0;
        sqlite3_stmt* entries = nullptr;
        sqlite3_stmt* rows = nullptr;
        // The index on register, day and id serves both the condition and the order, so SQLite has
        // no sorting to do.
        sqlite3_prepare_v2(db_, "SELECT id, data FROM entries WHERE register = ? ORDER BY day, id", -1,
                           &entries, nullptr);
        sqlite3_prepare_v2(db_, "SELECT data FROM rows WHERE entry = ? ORDER BY n", -1, &rows, nullptr);
        for (const char* code : registers) {
            sqlite3_bind_text(entries, 1, code, 2, SQLITE_STATIC);
            while (sqlite3_step(entries) == SQLITE_ROW) {
                bytes += sqlite3_column_bytes(entries, 1);
                // The entry just read supplies the key for its rows, so the inner query runs once
                // for each entry, nested within the outer one.
                sqlite3_bind_int(rows, 1, sqlite3_column_int(entries, 0));
                while (sqlite3_step(rows) == SQLITE_ROW)
                    bytes += sqlite3_column_bytes(rows, 0);
                // Resetting the inner statement allows the next entry's number to be bound; the
                // outer one keeps its place meanwhile.
                sqlite3_reset(rows);
            }
            sqlite3_reset(entries);
        }
        sqlite3_finalize(entries);
        sqlite3_finalize(rows);
        return bytes;
    }

private:
    sqlite3* db_ = nullptr;
};

// The times of one operation over the rounds. Both methods need at least one run, as they read an
// element without testing for an empty list.
struct Figure
{
    std::vector<double> runs;
    double median() const
    {
        // A copy is sorted, so the runs keep the order in which they were made. With five runs the
        // median is the element at index 2.
        std::vector<double> sorted = runs;
        std::sort(sorted.begin(), sorted.end());
        return sorted[sorted.size() / 2];
    }
    double spread() const
    {
        auto [low, high] = std::minmax_element(runs.begin(), runs.end());
        return *high - *low;
    }
};

template <class Work>
double seconds_of(Work work)
{
    auto start = Clock::now();
    work();
    return bench::seconds_since(start);
}

// The folder of the running executable, found through /proc/self/exe, so the result does not
// depend on the current directory.
std::filesystem::path program_folder()
{
    return std::filesystem::read_symlink("/proc/self/exe").parent_path();
}

} // namespace

int main()
{
    auto folder = bench::scratch_folder("velto-bench-vat");
    setenv("VELTO_HOME", (folder.string() + "/").c_str(), 1);
    register_program_resources();
    set_error_reporter([](Result code, Tag, std::string_view, int) { return code; });
    // Numbered messages are answered with 1 straight away, so none waits for a user during the
    // timings.
    set_numbered_message_box([](Result) { return 1; });
    FileSpec dictionary, printed;
    // The dictionary is looked for under share, beside the folder that holds the program.
    std::string dictionary_path = (program_folder().parent_path() / "share/velto/VeltoDic.tdic").string();
    if (failed(FAPathToFileSpec(&dictionary, dictionary_path, true)) ||
        failed(open_data_dictionary_at(dictionary)))
        return bench::stopped("vat", "the data dictionary");
    if (failed(FAPathToFileSpec(&printed, (folder / "stampa.txt").string(), true)))
        return bench::stopped("vat", "the print file");
    answer_destination_with_text_file(printed);

    std::string file = (folder / "bench.vtqm").string();
    // The layouts are all described to the server before the archive is created and opened.
    for (const ArchiveLayout* layout : stored_archives())
        if (failed(db::Server::instance().describe(db::stored_archive_desc(*layout))))
            return bench::stopped("vat", "describing the archives");
    FileSpec spec;
    if (failed(db::create_archive(file, {"Prova Srl", "01234567890", 2026, 1, 1})) ||
        failed(FAPathToFileSpec(&spec, file, true)) || failed(open_archive(false, &spec)))
        return bench::stopped("vat", "opening the archive");
    // Customers and suppliers exist before post_year() writes documents that name them.
    for (int n = 1; n <= parties; ++n)
        for (char kind : {'C', 'F'}) {
            db::CardOf<CustomerSupplier> party;
            party.master.code.assign_cut(party_code(kind, n));
            party.master.name.assign_cut("Ditta " + party_code(kind, n));
            party.master.summary_account_position = kind == 'C' ? 1 : 6;
            if (failed(db::add_card(party)))
                return bench::stopped("vat", "adding the parties");
        }
    if (!post_year())
        return bench::stopped("vat", "posting the year");

    // June: a twelfth of the year, with the year's entries on either side.
    SettlementOptions settlement{.to = DayNumber::from_date(30, 6, 2026).value()};
    // Together with the closing date of 30 June, a last settlement on 31 May leaves June as the
    // period to settle.
    settlement.last_settlement = DayNumber::from_date(31, 5, 2026).value();
    settlement.credit_used = Amount(0, 2);
    RegisterPrintOptions register_print{.register_number = 1,
                                        .from = DayNumber::from_date(1, 6, 2026).value(),
                                        .to = DayNumber::from_date(30, 6, 2026).value()};
    // The print and, below, the settlement are each run once with their results checked, because
    // the timed rounds discard them. These first runs also keep start-up costs out of the medians.
    if (failed(print_vat_register(register_print)))
        return bench::stopped("vat", "the register print");
    SettlementResult worked;
    if (failed(work_out_settlement(settlement, worked)))
        return bench::stopped("vat", "the settlement");
    // The bare file is filled with as many entries as the settlement says it read, so the two
    // sides of the comparison handle equal counts.
    int month_entries = worked.period.entries_read;

    BareScan bare((folder / "bare.sqlite").string());
    bare.fill(month_entries);
    Figure settle, print, scan, scan_one, worked_out;
    int64_t bytes = 0;
    for (int round = 0; round < 5; ++round) {
        settle.runs.push_back(seconds_of([&] { (void)run_vat_settlement(settlement); }));
        // The settlement is matched with a walk over five registers, and the print of register 1
        // with a walk over that one alone.
        scan.runs.push_back(seconds_of([&] { bytes += bare.walk({"01", "02", "03", "04", "05"}); }));
        print.runs.push_back(seconds_of([&] { (void)print_vat_register(register_print); }));
        scan_one.runs.push_back(seconds_of([&] { bytes += bare.walk({"01"}); }));
        worked_out.runs.push_back(seconds_of([&] {
            SettlementResult again;
            (void)work_out_settlement(settlement, again);
        }));
    }
    // June's documents are counted again from day_of(), independently of the settlement. They are
    // numbers 8334 to 9999, 1666 in all.
    int june = 0;
    for (int n = 0; n < documents; ++n)
        june += day_of(n).date().month == 6;
    bool ok = bytes > 0;
    bench::report_figure("vat: documents of the month", june);
    // The limit is 0, so reading even one entry more than June holds fails the benchmark.
    ok &= bench::report("vat: entries read by the settlement beyond the month's", month_entries - june, 0);
    bench::report_figure("vat: bare SQLite walk of the month, ms", scan.median() * 1000);
    bench::report_figure("vat: bare walk spread, ms", scan.spread() * 1000);
    bench::report_figure("vat: bare walk of one register, ms", scan_one.median() * 1000);
    bench::report_figure("vat: monthly settlement, ms", settle.median() * 1000);
    bench::report_figure("vat: settlement spread, ms", settle.spread() * 1000);
    bench::report_figure("vat: settlement worked out without its print, ms", worked_out.median() * 1000);
    bench::report_figure("vat: register print of the month, ms", print.median() * 1000);
    bench::report_figure("vat: register print spread, ms", print.spread() * 1000);
    // Each ratio divides two medians from the same rounds, so a single slow run does not decide
    // the outcome.
    ok &= bench::report("vat: settlement / bare walk", settle.median() / scan.median(), 20.0);
    ok &= bench::report("vat: register print / bare walk", print.median() / scan_one.median(), 20.0);

    (void)unload_archive();
    db::Server::instance().unload();
    close_data_dictionary();
    std::filesystem::remove_all(folder);
    return ok ? 0 : 1;
}
