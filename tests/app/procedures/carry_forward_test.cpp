// The carry-forward folds the rows up to its date into the starting balances
// and removes their entries, leaving every running balance as it was; when a
// write fails on the way, it leaves everything as it was.
#include "app/print/journal_listings.h"
#include "app/procedures/balance_check.h"
#include "app/procedures/carry_forward.h"
#include "database/stored_records.h"
#include "procedures_fixture.h"
#include "records/company.h"
#include "records/cost_centre_movement.h"
#include "records/cost_centre_movement_row.h"
#include "resources/procedures/procedures.h"

#include <map>

namespace velto {
namespace {

using namespace velto::testing;

using CarryForward = ProceduresTest;

// Every account's and party's stored figures, by code.
std::map<std::string, std::string> figures()
{
    std::map<std::string, std::string> out;
    // The stored balances are taken as raw bytes, so a change in any line of them shows, not just
    // in the running totals. Accounts and parties go into one map by code.
    for (const LedgerAccount& a : testing::stored_records<LedgerAccount>(1))
        out[a.code.str()] = std::string(reinterpret_cast<const char*>(&a.balances), sizeof a.balances);
    for (const CustomerSupplier& p : testing::stored_records<CustomerSupplier>(1))
        out[p.code.str()] = std::string(reinterpret_cast<const char*>(&p.balances), sizeof p.balances) +
                            std::string(reinterpret_cast<const char*>(&p.vat_totals), sizeof p.vat_totals);
    return out;
}

// The running lines alone, by value.
std::map<std::string, std::pair<Amount, Amount>> running()
{
    std::map<std::string, std::pair<Amount, Amount>> out;
    // Compared by value because a successful carry-forward does change the stored bytes: amounts
    // move into the starting lines, while these totals must stay equal.
    for (const LedgerAccount& a : testing::stored_records<LedgerAccount>(1))
        out[a.code.str()] = {a.year_totals(0).debit, a.year_totals(0).credit};
    for (const CustomerSupplier& p : testing::stored_records<CustomerSupplier>(1))
        out[p.code.str()] = {p.year_totals(0).debit, p.year_totals(0).credit};
    return out;
}

// The codes whose figures differ between two readings.
std::vector<std::string> changed(const std::map<std::string, std::string>& before,
                                 const std::map<std::string, std::string>& after)
{
    std::vector<std::string> out;
    // A code that appears only in the second reading counts as changed too.
    for (const auto& [code, bytes] : after)
        if (auto was = before.find(code); was == before.end() || was->second != bytes)
            out.push_back(code);
    return out;
}

int32_t entries()
{
    int32_t n = 0;
    for (const JournalEntry& entry : testing::stored_records<JournalEntry>(1))
        n += entry.header.id > 0;
    return n;
}

// What the rows up to the date give the account: debit, credit.
std::pair<Amount, Amount> rows_up_to(std::string_view code, DayNumber date)
{
    std::pair<Amount, Amount> out;
    for (const JournalRow& row : testing::stored_records<JournalRow>(1)) {
        // The date itself is included, in line with the carry-forward.
        if (row.registration_date > date)
            continue;
        if (row.debit_account == code)
            out.first += row.debit_amount;
        // Tested apart from the debit side, not as an alternative to it, since one row can name
        // the same account on both.
        if (row.credit_account == code)
            out.second += row.credit_amount;
    }
    return out;
}

int32_t entries_up_to(DayNumber date)
{
    int32_t n = 0;
    for (const JournalEntry& entry : testing::stored_records<JournalEntry>(1))
        n += entry.registration_date <= date;
    return n;
}

TEST_F(CarryForward, RowsUpToTheDateBecomeStartingBalancesAndTheirEntriesGo)
{
    post_a_seeded_year();
    DayNumber cut_off = day(31, 1);
    // One entry on the last day carried and one on the first day kept fix the limit from both
    // sides. The first also has the same customer in debit and credit.
    int32_t on_the_day = post(general_entry("GIRO", cut_off, {{"C00001", "C00001", "100"}}));
    int32_t day_after = post(general_entry("GIRO", day(1, 2), {{bank, "C00002", "10"}}));
    // The expected amounts are summed before the run, because the rows they come from are removed
    // with their entries.
    std::pair<Amount, Amount> carried = rows_up_to("C00001", cut_off);
    auto before = running();
    int32_t later = entries() - entries_up_to(cut_off);
    // Without entries on each side of the date, the checks on what goes and what stays would prove
    // nothing.
    ASSERT_GT(entries_up_to(cut_off), 0);
    ASSERT_GT(later, 0);

    ASSERT_EQ(carry_forward_balances(cut_off), 0);
    EXPECT_EQ(entries_up_to(cut_off), 0);
    EXPECT_EQ(entries(), later) << "entries after the date stay";
    EXPECT_EQ(running(), before) << "every balance as it was";
    // The starting balance takes up what the removed rows held, which is how the running balances
    // can stay equal.
    EXPECT_GT(record<LedgerAccount>(sales).year_start(0).credit, Amount{})
        << "January's sales now start the year";
    EXPECT_EQ(status().balance_carry_forward_date, cut_off);
    EXPECT_FALSE(db::find_by_id<JournalEntry>(on_the_day)) << "a row on the day itself is carried";
    EXPECT_TRUE(db::find_by_id<JournalEntry>(day_after));
    // A row on one customer's both sides carries to both its totals.
    BalanceLine start = record<CustomerSupplier>("C00001").year_start(0);
    // The start must equal the sums of the rows in full on each side; the 100 on both sides must
    // not cancel out.
    EXPECT_EQ(start.debit, carried.first);
    EXPECT_EQ(start.credit, carried.second);
    BalanceDifferences found = find_balance_differences(true);
    EXPECT_TRUE(found.accounts.empty()) << found.accounts.front().code;
    EXPECT_EQ(messages(), std::vector<Result>{});
}

// A write that fails after others have gone through, or the removal of an
// entry, undoes the whole run.
TEST_F(CarryForward, AFailedWriteLeavesEveryEntryAndBalanceAsItWas)
{
    post_a_seeded_year();
    DayNumber cut_off = day(31, 1);
    auto before = figures();
    int32_t count = entries();
    // The counters live in the test and are captured by reference, so they go on counting even
    // though the loop below works on copies of the two hooks.
    int writes = 0;
    CarryForwardWrites failing_put{[&](Tag tag, int32_t id, void* record, int32_t size) {
                                       // The first three writes really reach the archive and the
                                       // fourth fails, so there is something to undo.
                                       return ++writes == 4 ? Result(-2014)
                                                            : VDXPutRecordFromRecID(tag, id, record, size);
                                   },
                                   nullptr};
    int kills = 0;
    // Two removals go through before the third fails, so removed entries have to come back as
    // well.
    CarryForwardWrites failing_kill{nullptr, [&](Tag tag, int32_t id) {
                                        return ++kills == 3 ? Result(-2014) : VDXKillArchFromRecID(tag, id);
                                    }};
    // The second run starts from what the first left behind, and so also relies on its undoing
    // being complete.
    for (const CarryForwardWrites& writes_that_fail : {failing_put, failing_kill}) {
        EXPECT_EQ(carry_forward_balances(cut_off, writes_that_fail), -2014);
        // Compared as bytes: an undo that only brought back equal running totals would not be
        // enough.
        EXPECT_EQ(changed(before, figures()), std::vector<std::string>{});
        EXPECT_EQ(entries(), count);
        // The date must not be kept, or the archive would claim a carry-forward that was undone.
        EXPECT_TRUE(status().balance_carry_forward_date.is_null());
    }
    // The counts stop at the call that failed, so the run made no further write or removal through
    // these hooks after the error.
    EXPECT_EQ(writes, 4);
    EXPECT_EQ(kills, 3);
    EXPECT_TRUE(find_balance_differences(true).accounts.empty());
}

TEST_F(CarryForward, ARowOnAnAccountOfAnotherKindStopsTheRunBeforeAnyChange)
{
    int32_t entry = post(general_entry("GIRO", day(10, 1), {{bank, "C00001", "100"}}));
    JournalRow row{};
    ASSERT_EQ(VDXGetNthDetail(JournalRow::tag, entry, 1, &row, sizeof row), 0);
    // Read before the row is damaged; the damage touches a row and no balance, so this is also the
    // state expected after the run.
    auto before = figures();
    // A master account on a row: no posting makes one, only a damaged archive.
    JournalRow damaged = row;
    damaged.credit_account.assign_cut("08");
    // The row's own first bytes serve as the key that finds its record id.
    Result id = VDXKey2RecID(JournalRow::tag, 1, &row, 6);
    ASSERT_GT(id, 0);
    // Written straight to the archive, past the posting, which would not make such a row. Success
    // here is a positive result, not 0.
    ASSERT_GT(VDXPutRecordFromRecID(JournalRow::tag, id, &damaged, sizeof damaged), 0);
    // The bad account is met before anything is written, so this run leaves the balances and the
    // entry alone with nothing to undo.
    EXPECT_EQ(carry_forward_balances(day(31, 1)), msg::account_code_not_an_account);
    EXPECT_EQ(changed(before, figures()), std::vector<std::string>{});
    EXPECT_EQ(entries(), 1);
    EXPECT_TRUE(reported(Tag("RIPS")));
    // The activity journal is printed so that its text can be searched for the error code.
    ASSERT_EQ(show_activity_journal(), 0);
    EXPECT_NE(printed().find("-111"), std::string::npos) << "the closing line says why";
}

} // namespace
} // namespace velto

namespace velto {
namespace {

using namespace velto::testing;

// With cost centres kept, the movement of a removed entry stays, detached.
TEST_F(CarryForward, TheCostCentreMovementOfARemovedEntryStaysDetached)
{
    // Cost centres have to be switched on before the entry is posted and carried.
    change(company_state().status, [](SystemStatus& s) { s.use_cost_centres = 1; });
    int32_t entry = post(general_entry("GIRO", day(10, 1), {{costs, bank, "100"}}));
    CostCentreMovement movement{};
    // The entry is referred to from two records: the movement names it by number, and its row
    // names both the entry and the entry's row. All three numbers must be cleared.
    movement.journal_entry_number = entry;
    Result id = db::put(movement, 0);
    ASSERT_GT(id, 0);
    CostCentreMovementRow row{};
    // The row hangs on the movement by the id just given to it, so the movement has to be stored
    // first.
    row.master_id = id;
    row.row_number = 1;
    row.journal_entry_number = entry;
    row.journal_row_number = 1;
    ASSERT_GT(db::put(row, 0), 0);

    ASSERT_EQ(carry_forward_balances(day(31, 1)), 0);
    EXPECT_EQ(entries(), 0);
    auto kept = db::find_by_id<CostCentreMovement>(id);
    ASSERT_TRUE(kept);
    // Zero means no entry. A number left here would point to an entry that is gone.
    EXPECT_EQ(int32_t{kept->journal_entry_number}, 0);
    CostCentreMovementRow kept_row{};
    ASSERT_EQ(VDXGetNthDetail(CostCentreMovementRow::tag, id, 1, &kept_row, sizeof kept_row), 0);
    EXPECT_EQ(kept_row.journal_entry_number, 0);
    EXPECT_EQ(kept_row.journal_row_number, 0);
}

} // namespace
} // namespace velto

namespace velto {
namespace {

using namespace velto::testing;

// With two years open, a carry-forward of the current year leaves the
// previous year's rows and entries alone, though they fall before its date.
TEST_F(CarryForward, ThePreviousYearsEntriesAreNeitherCarriedNorRemoved)
{
    // Both years have to be open before the posting, so that an entry of the previous year can be
    // made at all.
    change(company_state().status, [](SystemStatus& s) { s.flags.set(SystemStatus::Flags::two_years_open); });
    Company company = *db::find_by_id<Company>(company_state().company_index + 1);
    change(company, [](Company& c) { c.previous_year_start = day(1, 1, 2025); });
    GeneralCard previous = general_entry("GIRO", day(10, 12, 2025), {{bank, "C00001", "70"}});
    previous.master.flags = 0x1;
    int32_t old_entry = post(previous);
    // The same accounts as the older entry with another amount, so the balances show which of the
    // two was carried.
    int32_t new_entry = post(general_entry("GIRO", day(10, 1), {{bank, "C00001", "30"}}));
    ASSERT_GT(old_entry, 0);

    ASSERT_EQ(carry_forward_balances(day(31, 1)), 0);
    EXPECT_TRUE(db::find_by_id<JournalEntry>(old_entry));
    EXPECT_FALSE(db::find_by_id<JournalEntry>(new_entry));
    BalanceLines lines{};
    std::copy_n(record<CustomerSupplier>("C00001").balances.begin(), 4, lines.begin());
    // Had the older entry been carried too, this would be 100 and not 30.
    EXPECT_EQ(lines[1].credit, eur("30")) << "this year's start";
    EXPECT_EQ(lines[3].credit, Amount{}) << "the previous year's start is untouched";
    // The previous year's running total still holds the 70, and its entry is still there to
    // account for it.
    EXPECT_EQ(lines[2].credit, eur("70"));
    EXPECT_TRUE(find_balance_differences(true).accounts.empty());
}

} // namespace
} // namespace velto
