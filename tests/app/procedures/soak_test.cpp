// The soak: a child process posts journal entries of every kind, or carries
// the balances forward, while the test kills it at a random moment; some
// rounds the disk fills up under it. After each kill the archive must open
// in the program, hold every entry whose posting was acknowledged and none in
// part, keep every balance through a carry-forward, and pass the balance
// verification, the reconciliation, the open-item check and the exposure
// check. VELTO_SOAK_ROUNDS sets the rounds (scripts/soak runs 1,000).

#include "app/procedures/balance_check.h"
#include "app/procedures/carry_forward.h"
#include "app/procedures/exposure_check.h"
#include "app/procedures/open_item_check.h"
#include "app/procedures/reconciliation.h"
#include "database/stored_records.h"
#include "procedures_fixture.h"

#include <chrono>
#include <csignal>
#include <map>
#include <set>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace velto {
namespace {

using namespace velto::testing;

int rounds()
{
    const char* set = std::getenv("VELTO_SOAK_ROUNDS");
    return set ? std::max(1, std::atoi(set)) : 12;
}

// Entry n of the run, one of five shapes; its document number, or its
// takings row's description, is n.
Result post_entry(int n)
{
    std::mt19937 random(static_cast<unsigned>(n));
    std::string amount = std::to_string(10 + random() % 2000);
    std::string vat = std::to_string(std::stoi(amount) * 22 / 100);
    std::string number = std::to_string(n);
    DayNumber date = day(1 + n % 28, 3 + n % 2);
    switch (n % 5) {
    case 0: {
        VatCard card = vat_document("FV", "C0000" + std::to_string(1 + n % 3), date, number,
                                    {{sales, amount, "22", vat}});
        return db::add_card(card);
    }
    case 1: {
        VatCard card = vat_document("FA", "F0000" + std::to_string(1 + n % 2), date, number,
                                    {{costs, amount, "22", vat}});
        return db::add_card(card);
    }
    case 2: {
        TakingsCard card = takings(date, {{sales, amount, "22", ""}});
        card.rows[0].description.assign_cut(number);
        return db::add_card(card);
    }
    default: {
        GeneralCard card = general_entry(n % 5 == 3 ? "INC" : "GIRO", date,
                                         {{bank, n % 5 == 3 ? "C00001" : "03.01.001", amount}});
        card.master.document_number.assign_cut(number);
        return db::add_card(card);
    }
    }
}

struct Books
{
    std::set<int> numbers; // of the entries stored, by their numbers in the run
    int in_part = 0;       // entries whose rows are missing or do not balance
    int entries = 0;
    std::map<std::string, std::pair<Amount, Amount>> running;
};

Books read_books()
{
    Books books;
    for (const JournalEntry& entry : testing::stored_records<JournalEntry>(1)) {
        Amount debit, credit;
        int rows = 0;
        for (int n = 1;; ++n) {
            JournalRow row{};
            if (failed(VDXGetNthDetail(JournalRow::tag, entry.header.id, n, &row, sizeof row)))
                break;
            ++rows;
            if (!(row.debit_account == "#"))
                debit = debit + row.debit_amount;
            if (!(row.credit_account == "#"))
                credit = credit + row.credit_amount;
            if (entry.kind == JournalEntry::Kind::takings_by_vat_code)
                books.numbers.insert(std::atoi(row.description.str().c_str()));
        }
        books.in_part += rows == 0 || debit != credit;
        ++books.entries;
        books.numbers.insert(std::atoi(entry.document_number.str().c_str()));
    }
    for (const LedgerAccount& a : testing::stored_records<LedgerAccount>(1))
        books.running[a.code.str()] = {a.year_totals(0).debit, a.year_totals(0).credit};
    for (const CustomerSupplier& p : testing::stored_records<CustomerSupplier>(1))
        books.running[p.code.str()] = {p.year_totals(0).debit, p.year_totals(0).credit};
    return books;
}

class Soak : public ProceduresTest
{
protected:
    // The child posts from entry `first` on, writing each acknowledged number to `acks`.
    [[noreturn]] void post_until_killed(int first, int acks, int64_t size_cap)
    {
        int32_t client = 0;
        if (failed(VDXServerLoadCompanyEx(archive_path.c_str(), 0, 0, 0)) ||
            failed(VDXInternalLogin(0, 0, 0, &client)) || failed(VDXClientSetCurrentAzienda(1)))
            std::_Exit(3);
        if (size_cap > 0)
            (void)db::Server::instance().limit_size(size_cap);
        for (int32_t n = first;; ++n)
            if (succeeded(post_entry(n)) && write(acks, &n, sizeof n) != sizeof n)
                std::_Exit(4);
    }
    [[noreturn]] void carry_forward_until_killed(DayNumber cut_off)
    {
        if (failed(open()))
            std::_Exit(3);
        (void)carry_forward_balances(cut_off);
        std::_Exit(0);
    }

    // Runs the child and kills it after `wait`; answers what it acknowledged.
    std::set<int> run_child(std::function<void(int acks)> work, std::chrono::milliseconds wait)
    {
        (void)unload_archive();
        db::Server::instance().unload();
        int ends[2];
        EXPECT_EQ(pipe(ends), 0);
        pid_t child = fork();
        if (child == 0) {
            close(ends[0]);
            work(ends[1]);
            std::_Exit(0);
        }
        close(ends[1]);
        std::this_thread::sleep_for(wait);
        kill(child, SIGKILL);
        std::set<int> acknowledged;
        int32_t number = 0;
        while (read(ends[0], &number, sizeof number) == sizeof number)
            acknowledged.insert(number);
        close(ends[0]);
        int status = 0;
        waitpid(child, &status, 0);
        return acknowledged;
    }

    // The four checks find nothing; their findings otherwise, one line each.
    static std::vector<std::string> checks()
    {
        std::vector<std::string> found;
        BalanceDifferences balances = find_balance_differences(false);
        if (balances.error || !balances.accounts.empty())
            found.push_back("VERS: " + (balances.accounts.empty() ? std::to_string(balances.error)
                                                                  : balances.accounts.front().code));
        for (const PartyDifference& party : find_reconciliation_differences())
            found.push_back("RICC: " + party.code);
        for (const std::string& missing : find_missing_open_items())
            found.push_back("CKPA: " + missing);
        ExposureCheck exposure = correct_customer_exposure();
        if (exposure.error || exposure.corrected)
            found.push_back("VREC: " + exposure.log);
        return found;
    }
};

TEST_F(Soak, KilledWhilePostingOrCarryingForwardTheBooksStayWhole)
{
    post_a_seeded_year();
    std::mt19937 random(20261229);
    int next = 1000, carried = 0, carried_whole = 0, capped = 0, acknowledged = 0;
    for (int round = 1; round <= rounds(); ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        bool carry = round % 4 == 0;
        Books before = read_books();
        std::set<int> acks;
        auto wait = std::chrono::milliseconds(5 + random() % 120);
        if (carry) {
            ++carried;
            DayNumber cut_off = day(1 + random() % 28, 1 + random() % 3);
            acks = run_child([&](int) { carry_forward_until_killed(cut_off); }, wait);
        } else {
            int64_t cap = 0;
            if (random() % 4 == 0) {
                cap =
                    static_cast<int64_t>(std::filesystem::file_size(archive_path) / 4096 + 1 + random() % 6);
                ++capped;
            }
            acks = run_child([&](int pipe) { post_until_killed(next, pipe, cap); }, wait);
        }
        ASSERT_EQ(open(), 0) << "the archive opens after the kill";
        Books after = read_books();
        EXPECT_EQ(after.in_part, 0) << "entries stored in part";
        for (int n : acks)
            EXPECT_TRUE(after.numbers.count(n)) << "acknowledged entry " << n << " is missing";
        if (carry) {
            EXPECT_EQ(after.running, before.running) << "a carry-forward keeps every balance";
            carried_whole += after.entries < before.entries;
        }
        EXPECT_EQ(checks(), std::vector<std::string>{});
        if (HasFailure())
            break;
        acknowledged += static_cast<int>(acks.size());
        next = (acks.empty() ? next : *acks.rbegin()) + 1000; // past what a killed child may have left
    }
    std::printf(
        "soak: %d rounds, %d carrying forward (%d of them whole before the kill), %d on a filling disk, "
        "%d entries acknowledged\n",
        rounds(), carried, carried_whole, capped, acknowledged);
}

} // namespace
} // namespace velto
