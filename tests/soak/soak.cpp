// velto-soak [ROUNDS [SEED]]: a child posts journal entries of every kind into
// one archive while the parent kills it at a random moment, some rounds with
// the disk filling up under it. After each kill the archive must open, hold
// every entry whose posting was acknowledged, hold no entry in part, and keep
// its books: the kept totals of the accounts balance, as the rows do.

#include "database/cards.h"
#include "database/db.h"
#include "database/new_archive.h"
#include "database/server.h"
#include "database/vdx.h"
#include "records/archive_catalog.h"
#include "records/customer_supplier.h"
#include "records/journal_entry.h"
#include "records/journal_entry_forms.h"
#include "records/journal_row.h"
#include "records/journal_row_forms.h"
#include "records/ledger_account.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace velto;

namespace {

constexpr int parties = 20;
constexpr const char* bank = "03.02.001";
constexpr const char* cash = "03.01.001";

// Spreads the entries over 2025 with dates that exist in every month: the day stays within 1 to 28
// and the month moves on every 28 entries. Entry 30 falls on 3 February, and entry 336 is back on
// 1 January.
DayNumber day_of(int n)
{
    return DayNumber::from_date(1 + n % 28, 1 + n / 28 % 12, 2025).value();
}

// Cycles through the twenty parties that make_archive stores: 0 gives C00001, 19 gives C00020 and
// 20 gives C00001 again. Changing the cycle here alone would make entries name parties that do not
// exist.
std::string party(char kind, int n)
{
    char code[8];
    std::snprintf(code, sizeof code, "%c%05d", kind, 1 + n % parties);
    return code;
}

Amount euros(int64_t cents)
{
    return Amount(cents, 2);
}

// Writes the kind twice, as the card's variant and in its header, so that the two cannot differ.
template <typename Card>
void head(Card& card, uint16_t kind, const char* causal, int n)
{
    card.variant = static_cast<int16_t>(kind);
    card.master.kind = kind;
    card.master.registration_date = day_of(n);
    card.master.causal_code.assign_cut(causal);
}

// Entry n of the run, of one of five shapes; its document number, or its
// takings row's description, is n.
Result post(int n)
{
    // Seeded with the entry's own number, so entry n has the same amounts whichever child posts it
    // and whatever seed the run was given.
    std::mt19937 random(static_cast<unsigned>(n));
    // From 10.00 to 2009.99 euros.
    int64_t cents = 1000 + random() % 200000;
    switch (n % 5) {
    case 0:
    case 1: {
        db::CardOf<VatEntryHeader, VatEntryRow> card;
        bool sale = n % 5 == 0;
        head(card, 2, sale ? "FV" : "FA", n);
        card.master.party_code.assign_cut(party(sale ? 'C' : 'F', n));
        card.master.document_number.assign_cut(std::to_string(n));
        // One to three rows, each a cent above the one before, so that entries with several rows
        // are there to be cut short by a kill.
        for (int row = 0; row < 1 + n % 3; ++row) {
            VatEntryRow line;
            line.counter_account.assign_cut(sale ? "08.01.001" : "07.01.001");
            line.taxable = euros(cents + row);
            line.vat_code.assign_cut("22");
            // Whole cents, with the fraction dropped: 1003 cents give 220, not 220.66.
            line.vat = euros((cents + row) * 22 / 100);
            card.rows.push_back(line);
        }
        return db::add_card(card);
    }
    case 2: {
        db::CardOf<TakingsEntryHeader, TakingsEntryRow> card;
        head(card, 4, "COR", n);
        TakingsEntryRow line;
        line.counter_account.assign_cut("08.01.003");
        line.takings = euros(cents);
        line.vat_code.assign_cut("22");
        line.description.assign_cut(std::to_string(n)); // takings carry no document number
        card.rows.push_back(line);
        return db::add_card(card);
    }
    default: {
        db::CardOf<GeneralEntryHeader, GeneralEntryRow> card;
        bool receipt = n % 5 == 3;
        head(card, 1, receipt ? "INC" : "GIRO", n);
        card.master.document_number.assign_cut(std::to_string(n));
        GeneralEntryRow line;
        line.debit_account.assign_cut(bank);
        line.credit_account.assign_cut(receipt ? party('C', n) : cash);
        // One amount serves both sides, so a general entry balances within its single row.
        line.debit_amount = line.credit_amount = euros(cents);
        card.rows.push_back(line);
        return db::add_card(card);
    }
    }
}

// The archive is loaded first, then comes the login, then the choice of company 1; the first step
// that fails ends the chain.
bool open_archive(const std::string& path)
{
    int32_t client = 0;
    return succeeded(VDXServerLoadCompanyEx(path.c_str(), 0, 0, 0)) &&
           succeeded(VDXInternalLogin(0, 0, 0, &client)) && succeeded(VDXClientSetCurrentAzienda(1));
}

void close_archive()
{
    (void)VDXLogout();
    db::Server::instance().unload();
}

// Replaces any earlier archive with a new one holding twenty customers and twenty suppliers. It is
// closed again at the end, because each child opens the file for itself after the fork.
bool make_archive(const std::string& path)
{
    std::filesystem::remove(path);
    if (failed(db::create_archive(path, {"Prova Srl", "01234567890", 2025, 1, 1})) || !open_archive(path))
        return false;
    for (char kind : {'C', 'F'})
        for (int n = 0; n < parties; ++n) {
            db::CardOf<CustomerSupplier> card;
            card.master.code.assign_cut(party(kind, n));
            card.master.summary_account_position = 1;
            if (failed(db::add_card(card)))
                return false;
        }
    close_archive();
    return true;
}

// The child: posts from entry `first` on and writes each acknowledged number to `acks`.
[[noreturn]] void post_until_killed(const std::string& path, int first, int acks, int64_t size_cap)
{
    // _Exit ends the child without running the exit handlers or flushing the output buffers it
    // inherited from the parent.
    if (!open_archive(path))
        std::_Exit(3);
    if (size_cap > 0)
        (void)db::Server::instance().limit_size(size_cap);
    // A refused posting is passed over and the next number tried, so on a full disk the child goes
    // on trying until it is killed.
    for (int n = first;; ++n)
        if (succeeded(post(n))) {
            int32_t number = n;
            // The number goes out only after the posting has succeeded. A kill between the two
            // leaves an entry that the parent never hears of, which is why extra entries are no
            // fault while missing ones are. Four bytes enter a pipe whole, so no number arrives in
            // part.
            if (write(acks, &number, sizeof number) != sizeof number)
                std::_Exit(4);
        }
}

struct Round
{
    std::set<int> acknowledged;
    // One past the last acknowledged number, or the round's first number when nothing was
    // acknowledged.
    int next = 0;
};

// Kills the child after `wait` and reads what it acknowledged before.
Round run_child(const std::string& path, int first, std::chrono::milliseconds wait, int64_t size_cap)
{
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0)
        std::exit(2);
    pid_t child = fork();
    if (child == 0) {
        close(pipe_ends[0]);
        post_until_killed(path, first, pipe_ends[1], size_cap);
    }
    // The parent must give up its writing end, or the reads below would wait for ever instead of
    // meeting the end of the pipe once the child is dead.
    close(pipe_ends[1]);
    std::this_thread::sleep_for(wait);
    // SIGKILL cannot be caught, so the child gets no chance to finish a write or close the
    // archive.
    kill(child, SIGKILL);
    Round round{{}, first};
    int32_t number = 0;
    // What the child wrote stays in the pipe after its death and is read here until the pipe is
    // empty.
    while (read(pipe_ends[0], &number, sizeof number) == sizeof number) {
        round.acknowledged.insert(number);
        round.next = number + 1;
    }
    close(pipe_ends[0]);
    int status = 0;
    // Waits until the child is really gone, so that main does not open the archive beside it.
    waitpid(child, &status, 0);
    return round;
}

struct Books
{
    std::set<int> entries; // by their numbers in the run
    int entries_in_part = 0;
    bool totals_balance = false;
};

// Reads the open archive twice over: entry by entry with the rows of each, then through the
// balances kept in the accounts. The two are independent, so rows can be whole while the totals
// are not.
Books read_books()
{
    Books books;
    for (const JournalEntry& entry : db::scan<JournalEntry>(1)) {
        Amount debit, credit;
        int rows = 0;
        // Rows are asked for by position from 1, and the first failure is taken as the end of the
        // entry.
        for (int n = 1;; ++n) {
            JournalRow row{};
            if (failed(VDXGetNthDetail(JournalRow::tag, entry.header.id, n, &row, sizeof row)))
                break;
            ++rows;
            // A side whose account is "#" does not count towards the sum.
            if (!(row.debit_account == "#"))
                debit = debit + row.debit_amount;
            if (!(row.credit_account == "#"))
                credit = credit + row.credit_amount;
            if (entry.kind == JournalEntry::Kind::takings_by_vat_code && !row.description.str().empty())
                books.entries.insert(std::atoi(row.description.str().c_str()));
        }
        // Adds one for an entry without rows or with unequal sides, and nothing for a whole one.
        books.entries_in_part += rows == 0 || debit != credit;
        if (!entry.document_number.str().empty())
            books.entries.insert(std::atoi(entry.document_number.str().c_str()));
    }
    Amount debit, credit;
    for (const LedgerAccount& account : db::scan<LedgerAccount>(1))
        if (account.level == LedgerAccount::Level::sub_account) {
            debit = debit + account.balances[0].debit;
            credit = credit + account.balances[0].credit;
        }
    // A posting of 10.00 that reached only the debit balance of one account would make these sums
    // differ by 10.00.
    books.totals_balance = debit == credit;
    return books;
}

} // namespace

int main(int argc, char** argv)
{
    int rounds = argc > 1 ? std::atoi(argv[1]) : 1000;
    unsigned seed = argc > 2 ? static_cast<unsigned>(std::atoi(argv[2])) : 20250101u;
    // The process number keeps runs at the same time out of each other's folder.
    auto folder = std::filesystem::temp_directory_path() / ("velto-soak-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    std::string path = (folder / "soak.vtqm").string();
    // The server has to know the archive layouts before the first archive is made; the children
    // inherit them through the fork.
    for (const ArchiveLayout* layout : stored_archives())
        db::Server::instance().describe(db::stored_archive_desc(*layout));
    // The seed fixes the waits and the choice of rounds with a full disk, but not the instruction
    // at which a kill lands.
    std::mt19937 random(seed);
    int failures = 0, next = 1, posted = 0, full_rounds = 0;
    for (int round = 1; round <= rounds && failures == 0; ++round) {
        // Rounds 1, 201, 401 and so on start anew, and the numbering goes back to 1 with the empty
        // archive.
        if (round % 200 == 1) { // a fresh archive now and then keeps the rounds short
            if (!make_archive(path)) {
                std::fprintf(stderr, "velto-soak: the archive could not be made\n");
                return 2;
            }
            next = 1;
        }
        bool fill_disk = random() % 4 == 0;
        int64_t cap = 0;
        if (fill_disk) {
            // Counted in units of 4096 bytes, one to eight above the present size: a file of 40960
            // bytes gets a cap between 11 and 18. The cap is thus never 0, which stands for no
            // limit.
            cap = static_cast<int64_t>(std::filesystem::file_size(path) / 4096 + 1 + random() % 8);
            ++full_rounds;
        }
        Round run = run_child(path, next, std::chrono::milliseconds(10 + random() % 150), cap);
        if (!open_archive(path)) {
            std::fprintf(stderr, "round %d: the archive did not open after the kill\n", round);
            ++failures;
            break;
        }
        Books books = read_books();
        close_archive();
        // Checked in one direction only; entries found beyond the acknowledged ones are accepted.
        for (int n : run.acknowledged)
            if (!books.entries.count(n)) {
                std::fprintf(stderr, "round %d: acknowledged entry %d is missing\n", round, n);
                ++failures;
            }
        if (books.entries_in_part) {
            std::fprintf(stderr, "round %d: %d entries stored in part\n", round, books.entries_in_part);
            ++failures;
        }
        if (!books.totals_balance) {
            std::fprintf(stderr, "round %d: the accounts' kept totals do not balance\n", round);
            ++failures;
        }
        posted += static_cast<int>(run.acknowledged.size());
        // Leaves out one number that may have been stored without its acknowledgement. If 57 was
        // the last one heard of, run.next is 58 and the next child starts at 59.
        next = std::max(next, run.next) + 1;
    }
    std::printf("velto-soak: %d rounds (%d with the disk filling up), %d entries acknowledged, %d faults\n",
                rounds, full_rounds, posted, failures);
    std::filesystem::remove_all(folder);
    // 1 means that the archive failed a check, while 2 is kept for a run that could not be set up.
    return failures == 0 ? 0 : 1;
}
