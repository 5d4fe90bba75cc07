// The books of a busy year against Debian's `ledger` on the same entries: a
// hundred thousand sales of three rows over two hundred revenue accounts and
// two thousand customers, loaded with every rule, then the trial balance, one
// account's ledger and a trial balance up to a date, each from opening the
// archive to its report in a text file.
//
// The reports here are small functions over the stored totals and rows; the
// trial balance and ledger reports take their place once they read the same.

#include "bench/bench.h"
#include "database/db.h"
#include "database/new_archive.h"
#include "records/archive_catalog.h"
#include "records/customer_supplier.h"
#include "records/fixed_codes.h"
#include "records/journal_entry.h"
#include "records/journal_entry_forms.h"
#include "records/journal_row.h"
#include "records/journal_row_forms.h"
#include "records/ledger_account.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sqlite3.h>
#include <string>
#include <sys/resource.h>
#include <unordered_map>

using namespace velto;
using velto::bench::report;
using velto::bench::report_figure;
using velto::bench::seconds_since;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int entries = 100000, accounts = 200, customers = 2000;
constexpr std::string_view sales_vat = "05.02.001", customers_account = "02.01.001";
// A revenue account of the 200, with 500 rows.
constexpr std::string_view ledger_account = "08.01.150";
const DayNumber up_to = DayNumber::from_date(30, 6, 2025).value();

std::string numbered(const char* format, int n)
{
    char out[16];
    std::snprintf(out, sizeof out, format, n);
    return out;
}

std::string customer_code(int n)
{
    return numbered("C%05d", 1 + n % customers);
}

std::string account_code(int n)
{
    return numbered("08.01.%03d", 100 + n * 7 % accounts);
}

DayNumber date_of(int n)
{
    return DayNumber::from_date(1, 1, 2025).value().plus_days(int32_t(int64_t(n) * 365 / entries));
}

int64_t taxable_cents(int n)
{
    return 10000 + n * 37 % 90000;
}

int64_t vat_cents(int n)
{
    return (taxable_cents(n) * 22 + 50) / 100;
}

db::CardOf<VatEntryHeader, VatEntryRow> sale(int n)
{
    db::CardOf<VatEntryHeader, VatEntryRow> card;
    card.variant = 2;
    card.master.kind = 2;
    card.master.registration_date = date_of(n);
    card.master.causal_code.assign_cut("FV");
    card.master.party_code.assign_cut(customer_code(n));
    card.master.document_number.assign_cut(std::to_string(n + 1));
    VatEntryRow row;
    row.counter_account.assign_cut(account_code(n));
    row.taxable = Amount(taxable_cents(n), 2);
    row.vat_code.assign_cut("22");
    row.vat = Amount(vat_cents(n), 2);
    card.rows.push_back(row);
    return card;
}

// ---- The archive ----

struct Archive
{
    std::string file;

    [[nodiscard]] bool open() const
    {
        int32_t client = 0;
        return succeeded(VDXServerLoadCompanyEx(file.c_str(), 0, 0, 0)) &&
               succeeded(VDXInternalLogin(0, 0, 0, &client)) && succeeded(VDXClientSetCurrentAzienda(1));
    }
    void close() const
    {
        (void)VDXLogout();
        db::Server::instance().unload();
    }
};

bool add_accounts_and_customers()
{
    for (int n = 0; n < accounts; ++n) {
        db::CardOf<LedgerAccount> account;
        account.master.code.assign_cut(account_code(n));
        account.master.description.assign_cut("Ricavi " + std::to_string(n));
        account.master.level = LedgerAccount::Level::sub_account;
        if (failed(db::add_card(account)))
            return false;
    }
    for (int n = 0; n < customers; ++n) {
        db::CardOf<CustomerSupplier> party;
        party.master.code.assign_cut(customer_code(n));
        party.master.name.assign_cut("Cliente " + std::to_string(n));
        party.master.summary_account_position = 1;
        if (failed(db::add_card(party)))
            return false;
    }
    return true;
}

// Seconds for every entry, in one transaction; negative when one fails.
double load_entries()
{
    auto start = Clock::now();
    db::Transaction transaction;
    for (int n = 0; n < entries; ++n) {
        auto card = sale(n);
        if (failed(db::add_card(card)))
            return -1;
    }
    return failed(transaction.commit()) ? -1 : seconds_since(start);
}

// Milliseconds for one durable entry, over `count` of them from number `first` on.
double durable_entry_ms(int first, int count)
{
    auto start = Clock::now();
    for (int n = first; n < first + count; ++n) {
        auto card = sale(n);
        if (failed(db::add_card(card)))
            return -1;
    }
    return seconds_since(start) * 1000 / count;
}

// The same number of commits of a record of that size into a bare SQLite file.
double bare_commit_ms(const std::string& path, int count)
{
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_exec(
        db,
        "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; CREATE TABLE t(id INTEGER PRIMARY KEY, data BLOB)",
        nullptr, nullptr, nullptr);
    sqlite3_stmt* put = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO t(data) VALUES(?)", -1, &put, nullptr);
    std::string record(sizeof(JournalEntry) + 3 * sizeof(JournalRow), 'x');
    auto start = Clock::now();
    for (int n = 0; n < count; ++n) {
        sqlite3_bind_blob(put, 1, record.data(), int(record.size()), SQLITE_STATIC);
        sqlite3_step(put);
        sqlite3_reset(put);
    }
    double ms = seconds_since(start) * 1000 / count;
    sqlite3_finalize(put);
    sqlite3_close(db);
    return ms;
}

// ---- Our reports, until the real ones take over ----

struct BalanceRow
{
    std::string code, description;
    Amount debit = Amount(0, 2), credit = Amount(0, 2);
};

void write_balance(const std::string& path, const std::vector<BalanceRow>& rows)
{
    std::ofstream out(path);
    Amount debit(0, 2), credit(0, 2);
    for (const BalanceRow& row : rows) {
        out << row.code << '\t' << row.description << '\t' << row.debit.text() << '\t' << row.credit.text()
            << '\t' << (row.debit - row.credit).text() << '\n';
        debit += row.debit;
        credit += row.credit;
    }
    out << "Totale\t\t" << debit.text() << '\t' << credit.text() << '\n';
}

// The year's running totals that every sub-account and party keeps.
std::vector<BalanceRow> kept_trial_balance()
{
    std::vector<BalanceRow> rows;
    for (const LedgerAccount& account : db::scan<LedgerAccount>(1))
        if (account.level == LedgerAccount::Level::sub_account)
            rows.push_back({account.code.str(), account.description.str(), account.balances[0].debit,
                            account.balances[0].credit});
    for (const CustomerSupplier& party : db::scan<CustomerSupplier>(1))
        rows.push_back(
            {party.code.str(), party.name.str(), party.balances[0].debit, party.balances[0].credit});
    return rows;
}

// The starting balances and the current year's rows up to `last`, in one pass
// over the rows by date; a party's figures go to its summary account too.
std::vector<BalanceRow> trial_balance_up_to(DayNumber last)
{
    std::vector<BalanceRow> rows;
    std::unordered_map<std::string, size_t> at;
    std::vector<std::string> summary_of; // by row: the summary account a party adds to
    auto fixed = db::find_by_id<FixedCodes>(1);
    for (const LedgerAccount& account : db::scan<LedgerAccount>(1))
        if (account.level == LedgerAccount::Level::sub_account) {
            at[account.code.str()] = rows.size();
            rows.push_back({account.code.str(), account.description.str(), account.balances[1].debit,
                            account.balances[1].credit});
            summary_of.emplace_back();
        }
    for (const CustomerSupplier& party : db::scan<CustomerSupplier>(1)) {
        at[party.code.str()] = rows.size();
        rows.push_back(
            {party.code.str(), party.name.str(), party.balances[1].debit, party.balances[1].credit});
        int position = party.summary_account_position;
        summary_of.push_back(
            !fixed                            ? ""
            : position >= 1 && position <= 5  ? fixed->customer_summary_accounts[position - 1].str()
            : position >= 6 && position <= 10 ? fixed->supplier_summary_accounts[position - 6].str()
                                              : "");
    }
    auto add = [&](const auto& code, const Amount& debit, const Amount& credit) {
        auto found = at.find(code.str());
        if (found == at.end())
            return;
        rows[found->second].debit += debit;
        rows[found->second].credit += credit;
        if (const std::string& summary = summary_of[found->second]; !summary.empty())
            if (auto parent = at.find(summary); parent != at.end()) {
                rows[parent->second].debit += debit;
                rows[parent->second].credit += credit;
            }
    };
    for (const JournalRow& row : db::scan<JournalRow>(3)) {
        if (row.registration_date > last)
            break;
        if (row.year_selector != 0)
            continue;
        add(row.debit_account, row.debit_amount, Amount(0, 2));
        add(row.credit_account, Amount(0, 2), row.credit_amount);
    }
    return rows;
}

// The current year's rows of one account in date order, with the running balance.
void write_account_ledger(const std::string& path, std::string_view code)
{
    std::ofstream out(path);
    FixedText<10> account;
    account.assign_cut(code);
    std::string_view key = account.stored();
    int32_t scan = VDXScanOpen(JournalRow::tag, JournalRow::by_account.number);
    if (failed(scan))
        return;
    JournalRow row{};
    db::KeyPosition position;
    Amount balance(0, 2);
    int32_t last_master = 0, last_row = 0;
    for (Result read = VDXScanLocateKey(JournalRow::tag, scan, key.data(), int32_t(key.size()), &row,
                                        sizeof row, &position);
         succeeded(read); read = VDXScanNextKey(JournalRow::tag, scan, &row, sizeof row, &position)) {
        if (std::memcmp(position.key, key.data(), key.size()) != 0 || row.year_selector != 0)
            break;
        // A row with the account on both sides comes twice, its debit first.
        bool again = row.master_id == last_master && row.row_number == last_row;
        bool debit = row.debit_account == code && !again;
        last_master = row.master_id;
        last_row = row.row_number;
        Amount amount = debit ? row.debit_amount : row.credit_amount;
        balance += debit ? amount : -amount;
        CalendarDate date = row.registration_date.date();
        char head[32];
        std::snprintf(head, sizeof head, "%02d/%02d/%04d\t%d\t", date.day, date.month, date.year,
                      row.master_id);
        out << head << row.description.str() << '\t' << (debit ? amount.text() : "") << '\t'
            << (debit ? "" : amount.text()) << '\t' << balance.text() << '\n';
    }
    (void)VDXScanClose(scan);
}

// Seconds from opening the archive to the report written.
template <typename Report>
double timed_report(const Archive& archive, Report&& write)
{
    auto start = Clock::now();
    if (!archive.open())
        return -1;
    write();
    archive.close();
    return seconds_since(start);
}

// ---- Ledger ----

std::string ledger_amount(int64_t cents)
{
    return numbered("%d.", int(cents / 100)) + numbered("%02d", int(cents % 100));
}

// The entries the archive holds, numbers 0 to `count` - 1.
void write_journal(const std::string& path, int count)
{
    std::ofstream out(path);
    for (int n = 0; n < count; ++n) {
        CalendarDate date = date_of(n).date();
        char head[48];
        std::snprintf(head, sizeof head, "%04d/%02d/%02d FV %d\n", date.year, date.month, date.day, n + 1);
        out << head << "    " << customers_account << ':' << customer_code(n) << "    "
            << ledger_amount(taxable_cents(n) + vat_cents(n)) << "\n    " << account_code(n) << "    -"
            << ledger_amount(taxable_cents(n)) << "\n    " << sales_vat << "    -"
            << ledger_amount(vat_cents(n)) << "\n\n";
    }
}

// Seconds that ledger takes over the journal, its report going to `output`.
double timed_ledger(const std::string& journal, const std::string& arguments, const std::string& output)
{
    std::string command =
        "ledger --init-file /dev/null -f '" + journal + "' " + arguments + " > '" + output + "' 2>&1";
    auto start = Clock::now();
    int status = std::system(command.c_str());
    return status == 0 ? seconds_since(start) : -1;
}

int lines_of(const std::string& file)
{
    std::ifstream in(file);
    int count = 0;
    for (std::string line; std::getline(in, line);)
        ++count;
    return count;
}

double peak_mb(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return double(usage.ru_maxrss) / 1024;
}

} // namespace

int main()
{
    if (std::system("command -v ledger > /dev/null 2>&1") != 0) {
        std::puts(
            "books: Debian's ledger is not installed (apt-get install ledger): nothing to compare with");
        return 1;
    }
    auto folder = velto::bench::scratch_folder("velto-bench-books");
    auto path = [&](const char* name) { return (folder / name).string(); };
    Archive archive{path("books.vtqm")};
    for (const ArchiveLayout* layout : stored_archives())
        if (failed(db::Server::instance().describe(db::stored_archive_desc(*layout))))
            return velto::bench::stopped("books", "describing the archives");
    if (failed(db::create_archive(archive.file, {"Prova Srl", "01234567890", 2025, 1, 1})) || !archive.open())
        return velto::bench::stopped("books", "making the archive");
    if (!add_accounts_and_customers())
        return velto::bench::stopped("books", "adding the accounts and customers");

    constexpr int durable = 200;
    double bare_ms = bare_commit_ms(path("bare.sqlite"), durable);
    double empty_ms = durable_entry_ms(entries, durable);
    double load = load_entries();
    archive.close();
    // The full archive as the next day finds it, its load checkpointed.
    double full_ms = archive.open() ? durable_entry_ms(entries + durable, durable) : -1;
    archive.close();
    if (empty_ms < 0)
        return velto::bench::stopped("books", "a durable entry in the new archive");
    if (load < 0)
        return velto::bench::stopped("books", "loading the entries");
    if (full_ms < 0)
        return velto::bench::stopped("books", "a durable entry in the full archive");
    double archive_mb = double(std::filesystem::file_size(archive.file)) / (1024 * 1024);

    double kept = timed_report(archive, [&] { write_balance(path("balance.txt"), kept_trial_balance()); });
    double account = timed_report(archive, [&] { write_account_ledger(path("ledger.txt"), ledger_account); });
    double dated =
        timed_report(archive, [&] { write_balance(path("dated.txt"), trial_balance_up_to(up_to)); });
    double our_peak = peak_mb(RUSAGE_SELF);

    std::string journal = path("books.ledger");
    write_journal(journal, entries + 2 * durable);
    double ledger_balance = timed_ledger(journal, "balance", path("ledger-balance.txt"));
    double ledger_register = timed_ledger(journal, "register '^" + std::string(ledger_account) + "$'",
                                          path("ledger-register.txt"));
    double ledger_dated = timed_ledger(journal, "balance --end 2025/07/01", path("ledger-dated.txt"));
    double ledger_read = std::min({ledger_balance, ledger_register, ledger_dated});
    double ledger_peak = peak_mb(RUSAGE_CHILDREN);
    if (ledger_read < 0)
        return 1;
    if (lines_of(path("ledger.txt")) != lines_of(path("ledger-register.txt"))) {
        std::printf("books: the account's ledger has %d rows, ledger's register %d\n",
                    lines_of(path("ledger.txt")), lines_of(path("ledger-register.txt")));
        return 1;
    }

    bool ok = true;
    ok &= report("books: trial balance from the kept totals, s", kept, ledger_balance / 10);
    ok &= report("books: one account's ledger, s", account, ledger_register / 10);
    ok &= report("books: trial balance from the rows to a date, s", dated, ledger_dated / 5);
    ok &= report("books: loading 100000 entries with every rule, s", load, ledger_read * 5);
    ok &= report("books: one durable entry in the full archive, ms", full_ms,
                 std::min(bare_ms * 5, empty_ms * 1.5));
    ok &= report("books: peak memory, MB", our_peak, ledger_peak / 2);
    report_figure("books: one durable entry in a new archive, ms", empty_ms);
    report_figure("books: one bare SQLite commit, ms", bare_ms);
    report_figure("books: the archive, MB", archive_mb);
    report_figure("books: ledger's trial balance, s", ledger_balance);
    report_figure("books: ledger's account register, s", ledger_register);
    report_figure("books: ledger's trial balance to a date, s", ledger_dated);

    std::filesystem::remove_all(folder);
    return ok ? 0 : 1;
}
