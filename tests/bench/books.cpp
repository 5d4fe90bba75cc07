// The books of a year against Debian's `ledger` on the same entries: ten
// thousand, a hundred thousand and a million sales of three rows (or the
// counts given on the command line) over two hundred revenue accounts and two
// thousand customers, loaded with every rule, then three of the program's
// own reports, each timed from opening the archive as the program does to its
// text file written and closed: the trial balance of sub-accounts from the
// kept totals (the customers come in through their summary account), one
// revenue account's ledger of the year, and the same trial balance worked out
// from the rows up to a date. Each is read back against ledger's answer to the
// same question, so that a fast wrong report cannot pass. Each report and
// ledger's answer take turns, five times, and the median ratio is the figure.
// In the year of a hundred thousand sales and in larger ones, durable entries
// take turns too: in the full archive, in a nearly empty one (its accounts and
// customers alone) and as bare SQLite commits. In the year of a hundred
// thousand sales the new fiscal year and then the definitive closing and
// opening balance of the year left behind take turns with a bare SQLite scan.

#include "app/account_reports/ledgers.h"
#include "app/account_reports/trial_balance.h"
#include "app/print/destination.h"
#include "app/procedures/balance_check.h"
#include "app/procedures/closing_balance.h"
#include "app/procedures/new_fiscal_year.h"
#include "app/procedures/reconciliation.h"
#include "app/shell/company.h"
#include "app/shell/company_settings.h"
#include "app/shell/dictionary.h"
#include "app/shell/messages.h"
#include "app/shell/prompts.h"
#include "bench/bench.h"
#include "business/amounts.h"
#include "database/db.h"
#include "database/new_archive.h"
#include "platform/core/report.h"
#include "records/archive_catalog.h"
#include "records/customer_supplier.h"
#include "records/fixed_codes.h"
#include "records/journal_entry.h"
#include "records/journal_entry_forms.h"
#include "records/journal_row.h"
#include "records/journal_row_forms.h"
#include "records/ledger_account.h"
#include "records/system_status.h"
#include "resources/program_resources.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sqlite3.h>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

using namespace velto;
using velto::bench::report;
using velto::bench::report_at_least;
using velto::bench::report_at_most;
using velto::bench::report_figure;
using velto::bench::report_spread;
using velto::bench::seconds_since;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int accounts = 200, customers = 2000;
// The year being measured has this many sales, spread evenly over its days.
int entries = 100000;
// Loading, a chunk loaded into the full and the nearly empty archive in turns,
// and the new fiscal year are timed in the year of this size.
constexpr int timed_year = 100000;
constexpr std::string_view sales_vat = "05.02.001", customers_account = "02.01.001";
// A revenue account of the 200, with 500 rows.
constexpr std::string_view ledger_account = "08.01.150";
const DayNumber year_start = DayNumber::from_date(1, 1, 2025).value();
const DayNumber year_end = DayNumber::from_date(31, 12, 2025).value();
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
    return year_start.plus_days(int32_t(int64_t(n) * 365 / entries));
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

// Seconds for `count` entries from number `first` on, in one transaction;
// negative when one fails.
double load_entries(int first, int count)
{
    auto start = Clock::now();
    db::Transaction transaction;
    for (int n = first; n < first + count; ++n) {
        auto card = sale(n);
        if (failed(db::add_card(card)))
            return -1;
    }
    return failed(transaction.commit()) ? -1 : seconds_since(start);
}

// Seconds for a chunk of entries loaded into a fresh copy of `archive`, its
// opening and the copy left out; negative when it fails.
double chunk_load(const std::string& archive, const std::string& copy, int first, int count)
{
    std::filesystem::copy_file(archive, copy, std::filesystem::copy_options::overwrite_existing);
    // On the disk before the clock starts, as an archive kept for days is:
    // else writing the copy out falls on the chunk's commit.
    if (int file = ::open(copy.c_str(), O_RDONLY); file >= 0) {
        (void)::fdatasync(file);
        ::close(file);
    }
    Archive copied{copy};
    if (!copied.open())
        return -1;
    double seconds = load_entries(first, count);
    copied.close();
    std::filesystem::remove(copy);
    return seconds;
}

// Milliseconds for one durable entry, over `count` of them from number `first`
// on, in the archive opened as the next day finds it; the first entry reads
// the key entries' log the last closing left, and the closing, with the
// checkpoint of the file's journal, is counted too.
double durable_entry_ms(const Archive& archive, int first, int count)
{
    if (!archive.open())
        return -1;
    auto start = Clock::now();
    for (int n = first; n < first + count; ++n) {
        auto card = sale(n);
        if (failed(db::add_card(card))) {
            archive.close();
            return -1;
        }
    }
    archive.close();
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

// ---- The program's reports ----

// What a report showed or reported in place of printing; any of it fails the bench.
std::vector<Result>& shown_messages()
{
    static std::vector<Result> shown;
    return shown;
}

// The program's layouts and texts, its messages taken, and every print
// answered with a text file, as a person would choose it.
bool prepare_printing()
{
    register_program_resources();
    set_error_reporter([](Result code, Tag, std::string_view, int) {
        shown_messages().push_back(code);
        return code;
    });
    set_numbered_message_box([](Result code) {
        shown_messages().push_back(code);
        return 1;
    });
    prompts().show_message = [](Result code) { shown_messages().push_back(code); };
    return succeeded(open_data_dictionary());
}

// Seconds from opening the archive as the program does to the report's text
// file written and closed; negative when either fails.
template <typename Print>
double timed_report(const FileSpec& archive, const std::string& output, Print print)
{
    FileSpec file;
    if (failed(FAPathToFileSpec(&file, output, true)))
        return -1;
    answer_destination_with_text_file(file);
    auto start = Clock::now();
    if (failed(open_archive(false, &archive)))
        return -1;
    Result printed = print();
    (void)unload_archive();
    db::Server::instance().unload();
    return failed(printed) || !shown_messages().empty() ? -1 : seconds_since(start);
}

Result print_kept_trial_balance()
{
    return print_trial_balance(
        {.kind = TrialBalanceKind::sub_accounts, .basis = BalanceBasis::last_registration});
}

Result print_trial_balance_up_to(DayNumber last)
{
    return print_trial_balance(
        {.kind = TrialBalanceKind::sub_accounts, .basis = BalanceBasis::up_to_date, .to = last});
}

Result print_year_ledger(std::string_view code)
{
    LedgerOptions options;
    options.range.from_code.assign_cut(code);
    options.range.to_code.assign_cut(code);
    options.range.from_date = year_start;
    options.range.to_date = year_end;
    return print_ledgers(options);
}

// What the verification of the balances and the reconciliation of the parties
// find in the archive, opened as the program does; empty when nothing.
std::string found_by_checks(const FileSpec& archive)
{
    if (failed(open_archive(false, &archive)))
        return "cannot be opened";
    std::string found;
    BalanceDifferences balances = find_balance_differences(false);
    if (balances.error)
        found = "cannot be verified: " + std::to_string(balances.error);
    else if (!balances.accounts.empty())
        found = "has a balance that differs from its rows, " + balances.accounts.front().code;
    else if (auto parties = find_reconciliation_differences(); !parties.empty())
        found = "has a party whose open items differ from its account, " + parties.front().code;
    (void)unload_archive();
    db::Server::instance().unload();
    return found.empty() && !shown_messages().empty() ? "showed a message" : found;
}

// ---- The new fiscal year against a bare scan ----

// Seconds from opening a copy of the archive to its new year committed; negative when it fails.
double timed_new_year(const std::string& archive, const std::string& copy)
{
    std::filesystem::copy_file(archive, copy, std::filesystem::copy_options::overwrite_existing);
    FileSpec file;
    if (failed(FAPathToFileSpec(&file, copy, true)))
        return -1;
    auto start = Clock::now();
    if (failed(open_archive(false, &file)))
        return -1;
    Result created = create_new_fiscal_year();
    double seconds = seconds_since(start);
    bool two_years = company_state().status.flags.has(SystemStatus::Flags::two_years_open);
    (void)unload_archive();
    db::Server::instance().unload();
    std::filesystem::remove(copy);
    return failed(created) || !two_years || !shown_messages().empty() ? -1 : seconds;
}

// Seconds that the definitive closing and opening balance takes in a copy of
// the archive taken into its next year, from working out the figures of the
// year left behind to its entries posted, the print left out; negative when
// it fails.
double timed_closing(const std::string& archive, const std::string& copy)
{
    std::filesystem::copy_file(archive, copy, std::filesystem::copy_options::overwrite_existing);
    FileSpec file;
    if (failed(FAPathToFileSpec(&file, copy, true)) || failed(open_archive(false, &file)))
        return -1;
    Result closed = create_new_fiscal_year();
    company_state().previous_year = true;
    if (succeeded(closed))
        closed = business::set_decimal_settings(company_settings());
    ClosingBalanceOptions options{
        .definitive = true, .closing_date = year_end, .opening_date = year_end.plus_days(1)};
    auto start = Clock::now();
    ClosingFigures figures;
    if (succeeded(closed))
        closed = work_out_closing_figures(options, figures);
    if (succeeded(closed))
        closed = generate_closing_entries(options, figures);
    double seconds = seconds_since(start);
    (void)unload_archive();
    db::Server::instance().unload();
    std::filesystem::remove(copy);
    return failed(closed) || !shown_messages().empty() ? -1 : seconds;
}

// Seconds that SQLite alone takes to open the same file and read every
// record of every archive in it once, the journal's entries and rows included.
double timed_bare_scan(const std::string& archive)
{
    auto start = Clock::now();
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(archive.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        return -1;
    std::vector<std::string> tables;
    sqlite3_stmt* names = nullptr;
    sqlite3_prepare_v2(db, "SELECT name FROM sqlite_schema WHERE type = 'table' AND name LIKE 'records_%'",
                       -1, &names, nullptr);
    while (sqlite3_step(names) == SQLITE_ROW)
        tables.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(names, 0)));
    sqlite3_finalize(names);
    int64_t bytes = 0;
    for (const std::string& table : tables) {
        sqlite3_stmt* scan = nullptr;
        sqlite3_prepare_v2(db, ("SELECT rid, data FROM " + table).c_str(), -1, &scan, nullptr);
        while (sqlite3_step(scan) == SQLITE_ROW)
            bytes += sqlite3_column_bytes(scan, 1) + sqlite3_column_int64(scan, 0) % 2;
        sqlite3_finalize(scan);
    }
    sqlite3_close(db);
    return bytes > 0 ? seconds_since(start) : -1;
}

// ---- Our reports against ledger's ----

std::vector<std::string> lines_of(const std::string& file)
{
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line.substr(0, line.find_last_not_of(" \r") + 1));
    return lines;
}

std::string_view trimmed(std::string_view text)
{
    size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::string_view column(std::string_view line, size_t at, size_t width)
{
    return at < line.size() ? trimmed(line.substr(at, width)) : std::string_view();
}

// Cents of an amount as printed: ledger's "-1234.5", ours "1.234,50"; blank is zero.
std::optional<int64_t> cents_of(std::string_view text, char decimal_mark)
{
    bool negative = text.starts_with('-');
    if (negative)
        text.remove_prefix(1);
    int64_t whole = 0, cents = 0;
    int decimals = -1;
    for (char c : text) {
        if (c == decimal_mark && decimals < 0)
            decimals = 0;
        else if (c >= '0' && c <= '9' && decimals < 0)
            whole = whole * 10 + (c - '0');
        else if (c >= '0' && c <= '9' && ++decimals <= 2)
            cents = cents * 10 + (c - '0');
        else if (c != (decimal_mark == ',' ? '.' : ','))
            return std::nullopt;
    }
    int64_t value = whole * 100 + (decimals == 1 ? cents * 10 : cents);
    return negative ? -value : value;
}

// Balances in cents, debit positive, by account, and the total of them all.
struct Balances
{
    std::map<std::string, int64_t, std::less<>> accounts;
    std::optional<int64_t> total;
};

// Ledger's balance: an amount twenty wide, then the account indented by its
// depth; after the rule, the total. Only the top-level accounts are ours (a
// customer is a sub-account of the customers' summary account).
Balances ledger_balances(const std::string& file)
{
    Balances out;
    bool ruled = false;
    for (const std::string& line : lines_of(file)) {
        std::string_view text = trimmed(line);
        if (text.starts_with("---")) {
            ruled = true;
            continue;
        }
        std::string_view amount = text.substr(0, text.find(' '));
        std::optional<int64_t> cents = cents_of(amount, '.');
        if (!cents)
            continue;
        if (ruled)
            out.total = cents;
        else if (std::string_view rest = text.substr(amount.size()); rest.starts_with("  ") && rest[2] != ' ')
            out.accounts.emplace(rest.substr(2), *cents);
    }
    return out;
}

bool is_sub_account_code(std::string_view line)
{
    auto digits = [&](std::initializer_list<size_t> at) {
        return std::all_of(at.begin(), at.end(), [&](size_t i) { return std::isdigit(uint8_t(line[i])); });
    };
    return line.size() > 10 && line[2] == '.' && line[5] == '.' && line[9] == ' ' &&
           digits({0, 1, 3, 4, 6, 7, 8});
}

// Our trial balance: the sub-accounts' lines, their balance on the debit or
// the credit side at columns 87 and 102, and the grand total's debit and
// credit at 57 and 72.
Balances our_balances(const std::string& file)
{
    Balances out;
    auto amount = [](std::string_view line, size_t at) { return cents_of(column(line, at, 14), ','); };
    for (const std::string& line : lines_of(file)) {
        if (is_sub_account_code(line)) {
            auto debit = amount(line, 87), credit = amount(line, 102);
            if (debit && credit)
                out.accounts.emplace(line.substr(0, 9), *debit - *credit);
        } else if (trimmed(line).starts_with("Totale generale")) {
            auto debit = amount(line, 57), credit = amount(line, 72);
            if (debit && credit)
                out.total = *debit - *credit;
        }
    }
    return out;
}

std::string euros(int64_t cents)
{
    return Amount(cents, 2).text();
}

// Where our trial balance and ledger's differ: each of ledger's accounts must
// print with its balance to the cent, no other, and both totals be the same.
std::string trial_balances_differ(const std::string& ours_file, const std::string& ledgers_file)
{
    Balances ours = our_balances(ours_file), ledgers = ledger_balances(ledgers_file);
    if (ledgers.accounts.empty() || !ledgers.total)
        return "cannot be read from ledger's balance";
    for (const auto& [code, cents] : ledgers.accounts) {
        auto found = ours.accounts.find(code);
        if (found == ours.accounts.end())
            return "has no line for " + code;
        if (found->second != cents)
            return "has " + euros(found->second) + " for " + code + ", ledger " + euros(cents);
    }
    if (ours.accounts.size() != ledgers.accounts.size())
        return "has " + std::to_string(ours.accounts.size()) + " sub-accounts, ledger " +
               std::to_string(ledgers.accounts.size());
    if (ours.total != ledgers.total)
        return "has a grand total of " + (ours.total ? euros(*ours.total) : "none") + ", ledger " +
               euros(*ledgers.total);
    return "";
}

bool is_date(std::string_view line)
{
    return line.size() >= 10 && line[2] == '/' && line[5] == '/' && std::isdigit(uint8_t(line[0])) &&
           std::isdigit(uint8_t(line[9]));
}

// Where our account's ledger and ledger's register differ: the same rows, and
// our final balance (at column 103, its side at 118) ledger's last running total.
std::string ledgers_differ(const std::string& ours_file, const std::string& register_file)
{
    int rows = 0;
    std::optional<int64_t> balance;
    for (const std::string& line : lines_of(ours_file))
        if (is_date(line) && column(line, 35, 14) != "Saldo iniziale")
            ++rows;
        else if (column(line, 35, 12) == "Saldo finale")
            if (auto cents = cents_of(column(line, 103, 14), ','))
                balance = column(line, 118, 2) == "A" ? -*cents : *cents;
    std::vector<std::string> lines = lines_of(register_file);
    if (rows != int(lines.size()))
        return "has " + std::to_string(rows) + " rows, ledger's register " + std::to_string(lines.size());
    std::string_view last = lines.empty() ? "" : std::string_view(lines.back());
    std::optional<int64_t> running = cents_of(last.substr(last.find_last_of(' ') + 1), '.');
    if (!running || balance != running)
        return "ends at " + (balance ? euros(*balance) : "no balance") + ", ledger's register at " +
               std::string(last.substr(last.find_last_of(' ') + 1));
    return "";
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

double peak_mb(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return double(usage.ru_maxrss) / 1024;
}

// A report against ledger's answer to the same question, in turns.
struct Comparison
{
    const char* name;
    const char* ours_file;
    const char* ledgers_file;
    std::function<Result()> print;
    std::string ledger_arguments;
};

// One year of `count` sales: made, loaded, and its reports read back against
// ledger's and timed in turns with it. Answers whether every figure met its
// target; a step that fails is said and ends the bench.
std::optional<bool> measure_year(const std::filesystem::path& folder, int count)
{
    entries = count;
    auto path = [&](const char* name) { return (folder / name).string(); };
    auto stopped = [](const char* step) {
        (void)velto::bench::stopped("books", step);
        return std::optional<bool>();
    };
    Archive archive{path("books.vtqm")};
    std::filesystem::remove(archive.file);
    if (failed(db::create_archive(archive.file, {"Prova Srl", "01234567890", 2025, 1, 1})) || !archive.open())
        return stopped("making the archive");
    if (!add_accounts_and_customers())
        return stopped("adding the accounts and customers");

    bool timed = count == timed_year;
    // A durable entry is timed in the year's archive and in a larger one.
    bool durable_timed = count >= timed_year;
    // The nearly empty archive: the accounts and customers alone.
    Archive nearly_empty{path("nearly-empty.vtqm")};
    archive.close();
    std::filesystem::copy_file(archive.file, nearly_empty.file,
                               std::filesystem::copy_options::overwrite_existing);
    if (!archive.open())
        return stopped("opening the archive");
    double load = load_entries(0, entries);
    archive.close();
    if (load < 0)
        return stopped("loading the entries");
    // A chunk of the next entries in turns: into the nearly empty archive and
    // into the full one, each a fresh copy, so that both load the same entries.
    constexpr int chunk = 10000;
    velto::bench::Paired chunks;
    if (timed)
        chunks = velto::bench::interleaved(
            [&] { return chunk_load(archive.file, path("chunk.vtqm"), entries, chunk); },
            [&] { return chunk_load(nearly_empty.file, path("chunk.vtqm"), entries, chunk); });
    if (chunks.failed)
        return stopped("loading a chunk");
    // Durable entries in turns: bare SQLite, the nearly empty archive, and the
    // full one as the next day finds it, its load checkpointed. The key
    // entries' log is merged by the commit that fills it, every hundred and
    // seventy entries or so, the rows' log every six hundred, and both are
    // left as they are at the closing: a turn of a few rows' merges' worth,
    // its closing timed with it, pays them at the rate a day's work does,
    // where a short one would meet a merge or none by chance.
    constexpr int durable = 12500, turns = velto::bench::interleaved_runs, per_turn = durable / turns;
    std::vector<double> bare_ms, empty_ms, full_ms;
    for (int turn = 0; durable_timed && turn < turns; ++turn) {
        bare_ms.push_back(bare_commit_ms(path("bare.sqlite"), per_turn));
        std::filesystem::remove(path("bare.sqlite"));
        std::filesystem::remove(path("bare.sqlite-wal"));
        std::filesystem::remove(path("bare.sqlite-shm"));
        empty_ms.push_back(durable_entry_ms(nearly_empty, entries + durable + turn * per_turn, per_turn));
        full_ms.push_back(durable_entry_ms(archive, entries + turn * per_turn, per_turn));
        if (empty_ms.back() < 0)
            return stopped("a durable entry in the nearly empty archive");
        if (full_ms.back() < 0)
            return stopped("a durable entry in the full archive");
    }
    std::filesystem::remove(nearly_empty.file);
    double archive_mb = double(std::filesystem::file_size(archive.file)) / (1024 * 1024);

    FileSpec archive_spec;
    if (failed(FAPathToFileSpec(&archive_spec, archive.file, true)))
        return stopped("naming the archive");
    std::string journal = path("books.ledger");
    write_journal(journal, entries + (durable_timed ? durable : 0));

    // Ledger's balance gives each account's net total: our trial balances must
    // print each of its top-level accounts (the sub-accounts, and the customers'
    // summary account with its customers' rows) at that balance to the cent, no
    // other, and a grand total that nets to ledger's. Our ledger must have the
    // rows of ledger's register and end at its last running total. The year's
    // dates are asked of ledger as of ours: the durable entries run into the next year.
    const std::array<Comparison, 3> reports{{
        {"trial balance from the kept totals", "balance.txt", "ledger-balance.txt", print_kept_trial_balance,
         "balance"},
        {"one account's ledger", "ledger.txt", "ledger-register.txt",
         [] { return print_year_ledger(ledger_account); },
         "register --end 2026/01/01 '^" + std::string(ledger_account) + "$'"},
        {"trial balance from the rows to a date", "dated.txt", "ledger-dated.txt",
         [] { return print_trial_balance_up_to(up_to); }, "balance --end 2025/07/01"},
    }};
    std::array<velto::bench::Paired, 3> times;
    for (size_t n = 0; n < reports.size(); ++n) {
        const Comparison& report = reports[n];
        times[n] = velto::bench::interleaved(
            [&] { return timed_report(archive_spec, path(report.ours_file), report.print); },
            [&] { return timed_ledger(journal, report.ledger_arguments, path(report.ledgers_file)); });
        if (times[n].failed)
            return stopped(report.name);
        std::string differs = n == 1
                                  ? ledgers_differ(path(report.ours_file), path(report.ledgers_file))
                                  : trial_balances_differ(path(report.ours_file), path(report.ledgers_file));
        if (!differs.empty()) {
            std::printf("books: the %s %s\n", report.name, differs.c_str());
            return std::nullopt;
        }
    }

    // The load ran every rule: the books it left are whole.
    if (std::string found = found_by_checks(archive_spec); !found.empty()) {
        std::printf("books: the loaded archive %s\n", found.c_str());
        return std::nullopt;
    }

    // The trial balances need a fixed start at a small year, gone by a busy one.
    double dated_target = count >= 100000 ? 15 : 5;
    auto named = [&](const char* what) { return "books " + std::to_string(count) + ": " + what; };
    bool ok = true;
    ok &= report_at_least(named("kept trial balance, x ledger"), times[0].times_faster(), 10);
    ok &= report_at_least(named("one account's ledger, x ledger"), times[1].times_faster(),
                          count >= 1000000 ? 200 : 10);
    ok &= report_at_least(named("trial balance to a date, x ledger"), times[2].times_faster(), dated_target);
    report_spread(named("kept trial balance, s"), times[0].our_time());
    report_spread(named("one account's ledger, s"), times[1].our_time());
    report_spread(named("trial balance to a date, s"), times[2].our_time());
    report_spread(named("ledger's trial balance, s"), times[0].their_time());
    report_spread(named("ledger's account register, s"), times[1].their_time());
    report_spread(named("ledger's trial balance to a date, s"), times[2].their_time());
    if (timed) {
        double ledger_read = std::min(
            {times[0].their_time().median, times[1].their_time().median, times[2].their_time().median});
        ok &= report(named("loading with every rule, s"), load, ledger_read * 3);
        report_figure(named("loading, x ledger's read"), load / ledger_read);
        ok &=
            report_at_most(named("a chunk loaded, x the nearly empty archive's"), chunks.times_slower(), 1.2);
        report_spread(named("a chunk loaded into the full archive, s"), chunks.our_time());
        report_spread(named("a chunk loaded into the nearly empty archive, s"), chunks.their_time());
        velto::bench::Paired next_year =
            velto::bench::interleaved([&] { return timed_new_year(archive.file, path("next-year.vtqm")); },
                                      [&] { return timed_bare_scan(archive.file); });
        if (next_year.failed)
            return stopped("the new fiscal year");
        ok &= report_at_most(named("the new fiscal year, s"), next_year.our_time(),
                             next_year.their_time().median * 10);
        report_spread(named("bare SQLite scan of the same rows, s"), next_year.their_time());
        velto::bench::Paired closing =
            velto::bench::interleaved([&] { return timed_closing(archive.file, path("closed-year.vtqm")); },
                                      [&] { return timed_bare_scan(archive.file); }, 3);
        if (closing.failed)
            return stopped("the closing and opening balance");
        report_spread(named("the closing and opening balance, s"), closing.our_time());
    } else {
        report_figure(named("loading with every rule, s"), load);
    }
    if (durable_timed) {
        velto::bench::Paired to_empty{full_ms, empty_ms}, to_bare{full_ms, bare_ms};
        ok &= report_at_most(named("a durable entry, x the nearly empty archive's"), to_empty.times_slower(),
                             1.2);
        ok &= report_at_most(named("a durable entry, x a bare SQLite commit"), to_bare.times_slower(), 4);
        report_spread(named("a durable entry in the full archive, ms"), to_empty.our_time());
        report_spread(named("a durable entry in the nearly empty archive, ms"), to_empty.their_time());
        report_spread(named("a bare SQLite commit, ms"), to_bare.their_time());
    }
    report_figure(named("the archive, MB"), archive_mb);
    std::filesystem::remove(archive.file);
    std::filesystem::remove(journal);
    return ok;
}

} // namespace

// velto-bench-books [ENTRIES...]: the years to measure, by their number of sales.
int main(int argc, char** argv)
{
    if (std::system("command -v ledger > /dev/null 2>&1") != 0) {
        std::puts(
            "books: Debian's ledger is not installed (apt-get install ledger): nothing to compare with");
        return 1;
    }
    std::vector<int> years;
    for (int n = 1; n < argc; ++n)
        if (int count = std::atoi(argv[n]); count > 0)
            years.push_back(count);
    if (years.empty())
        years = {10000, timed_year, 1000000};
    auto folder = velto::bench::scratch_folder("velto-bench-books");
    // The program's settings and logs stay in the run's folder.
    setenv("VELTO_HOME", (folder.string() + "/").c_str(), 1);
    if (!prepare_printing())
        return velto::bench::stopped("books", "opening the program's texts");
    for (const ArchiveLayout* layout : stored_archives())
        if (failed(db::Server::instance().describe(db::stored_archive_desc(*layout))))
            return velto::bench::stopped("books", "describing the archives");
    bool ok = true;
    for (int count : years) {
        std::optional<bool> met = measure_year(folder, count);
        if (!met)
            return 1;
        ok &= *met;
    }
    // Ledger's peak is that of its biggest year, and so is ours.
    ok &= report("books: peak memory, MB", peak_mb(RUSAGE_SELF), peak_mb(RUSAGE_CHILDREN) / 2);
    std::filesystem::remove_all(folder);
    return ok ? 0 : 1;
}
