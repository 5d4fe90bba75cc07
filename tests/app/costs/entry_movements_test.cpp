// The cost-centre movement of a journal entry over a real company: written
// once per entry, replaced when the entry is saved again, read back side by
// side, and gone with the entry.
#include "../shell/damaged_record.h"
#include "../shell/shell_fixture.h"
#include "app/costs/entry_movements.h"
#include "app/shell/company.h"
#include "records/cost_centre.h"
#include "records/ledger_account.h"
#include "records/system_status.h"
#include "records/vat_code.h"
#include "storage/layout/record.h"

#include <gtest/gtest.h>

namespace velto::testing {
namespace {

// Reads text with a decimal comma and keeps two decimals, so "600,00" becomes 600.00 and the
// expected amounts are built the same way as the ones written.
Amount euro(const char* text)
{
    return Amount::from_text(text, 2);
}

// One side as the journal card reads it back; the read must not fail.
Allocation side_allocation(int32_t entry, int16_t row, MovementSide side, const Amount& amount, bool reversed)
{
    // Starts empty, so a side with nothing written to it comes back as an empty allocation that a
    // test can check with empty().
    Allocation out;
    // EXPECT and not ASSERT, because ASSERT returns without a value and so works only in a void
    // function. After a failed read the test goes on with whatever is in out.
    EXPECT_EQ(read_side_allocation(entry, row, side, amount, reversed, out), 0);
    return out;
}

// Builds one share of a side. The account code stays cleared, which lets a test see the side's own
// account being filled in when the row is read back.
AllocationRow centre(const char* code, const char* value, const char* share)
{
    AllocationRow row = cleared_allocation_row();
    row.cost_centre_code.assign_cut(code);
    row.value = euro(value);
    row.share = Percent::from_text(share, 2);
    return row;
}

// Opens a company with two centres, a cost account under master 07 and a revenue account under
// master 08. A test writes a movement through write_entry_movement or create_mc_from_pn, then
// finds it again by the number of its journal entry and reads it one row and side at a time.
class EntryMovementsTest : public ShellTest
{
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        for (const ArchiveLayout& layout : {CostCentreMovement::archive, CostCentreMovementRow::archive,
                                            CostCentre::archive, LedgerAccount::archive, VatCode::archive})
            EXPECT_EQ(db::Server::instance().describe(db::archive_desc(layout)), 0);
        // The archives are described before the company is opened, and records are added only
        // after it. A failure here leaves SetUp, and googletest then skips the test body.
        ASSERT_EQ(open(), 0);
        for (const char* code : {"PROD", "COMM"}) {
            CostCentre made = blank_record<CostCentre>();
            RLClearRecord(record_image(made));
            made.code.assign_cut(code);
            // The allocations built by centre() carry only the code, so a description such as
            // "Centro PROD" in a row read back must come from this record.
            made.description.assign_cut(std::string("Centro ") + code);
            add(made);
        }
        // The sub-accounts get a value-initialised master type. Costs or revenues is stated only
        // on the masters 07 and 08 added next, whose codes are the first part of the sub-accounts'
        // codes.
        for (const char* code : {"07.02.004", "08.01.001"})
            add_account(code, LedgerAccount::Level::sub_account, {});
        add_account("07", LedgerAccount::Level::master, LedgerAccount::MasterType::costs);
        add_account("08", LedgerAccount::Level::master, LedgerAccount::MasterType::revenues);
        header = blank_record<CostCentreMovement>();
        RLClearRecord(record_image(header));
        header.journal_entry_number = 12;
        // The arguments are day, month and year, so this is 10 March 2026.
        header.registration_date = DayNumber::from_date(10, 3, 2026).value();
    }

    static void add_account(const char* code, LedgerAccount::Level level, LedgerAccount::MasterType type)
    {
        LedgerAccount account = blank_record<LedgerAccount>();
        RLClearRecord(record_image(account));
        account.code.assign_cut(code);
        account.level = level;
        account.master_type = type;
        add(account);
    }

    // Turns cost centres on in the shared company state, from the given day. Tests going through
    // create_mc_from_pn call it first; those calling write_entry_movement directly do not, and
    // still expect their movement to be written.
    static void start_cost_centres(DayNumber from)
    {
        SystemStatus& status = company_state().status;
        set_member(status, &SystemStatus::use_cost_centres, int16_t{1});
        status.cost_centres_start_date = from;
    }

    // Given to each direct write. Its entry number, 12, is the key under which the movement is
    // looked up afterwards.
    CostCentreMovement header;
};

TEST_F(EntryMovementsTest, SidesComeBackWithTheirOwnSignsAndShares)
{
    // The values add up to the 1000,00 later passed as the side's amount, and the shares 60 and 40
    // to 100.
    Allocation cost{centre("PROD", "600,00", "60"), centre("COMM", "400,00", "40")};
    Allocation revenue{centre("COMM", "50,00", "100")};
    // Both sides belong to row 2 and differ only in side, so the read must keep them apart. Each
    // holds a pointer to its allocation, which therefore has to outlive the write.
    const EntrySideAllocation sides[] = {
        {2, MovementSide::debit, "07.02.004", "Consulenze", true, &cost},
        {2, MovementSide::credit, "08.01.001", "", false, &revenue},
    };
    ASSERT_EQ(write_entry_movement(header, sides), 0);
    // A positive number is a movement found. The other tests rely on 0 meaning none and on
    // failed() recognising an error.
    ASSERT_GT(movement_of_entry(12), 0);

    // Read with the reversed flag set, matching the true given for this side above, so 600,00
    // comes back with the sign it was written with.
    Allocation debit = side_allocation(12, 2, MovementSide::debit, euro("1000,00"), true);
    ASSERT_EQ(debit.size(), 2u);
    EXPECT_EQ(debit[0].cost_centre_code.view(), "PROD");
    EXPECT_EQ(debit[0].cost_centre_description.view(), "Centro PROD");
    EXPECT_EQ(debit[0].account_code.view(), "07.02.004"); // the row's account where the centre names none
    EXPECT_EQ(debit[0].value, euro("600,00"));
    EXPECT_EQ(debit[1].share, Percent::from_text("40", 2));
    Allocation credit = side_allocation(12, 2, MovementSide::credit, euro("50,00"), false);
    ASSERT_EQ(credit.size(), 1u);
    EXPECT_EQ(credit[0].value, euro("50,00"));
    // Row 1 was never written: the read succeeds and gives nothing.
    EXPECT_TRUE(side_allocation(12, 1, MovementSide::debit, euro("1,00"), false).empty());
}

TEST_F(EntryMovementsTest, SavedAgainReplacesItsRowsAndGoesWhenNothingIsLeft)
{
    Allocation cost{centre("PROD", "600,00", "60"), centre("COMM", "400,00", "40")};
    EntrySideAllocation side{1, MovementSide::debit, "07.02.004", "", false, &cost};
    ASSERT_EQ(write_entry_movement(header, std::span(&side, 1)), 0);
    int32_t number = movement_of_entry(12);

    // The side points at cost, so changing the vector is enough for the next write to see one
    // centre where there were two.
    cost = {centre("COMM", "1000,00", "100")};
    ASSERT_EQ(write_entry_movement(header, std::span(&side, 1)), 0);
    EXPECT_EQ(movement_of_entry(12), number); // the same movement, not a second one
    Allocation back = side_allocation(12, 1, MovementSide::debit, euro("1000,00"), false);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].cost_centre_code.view(), "COMM");

    // With the only side left empty, the write still returns 0 but removes the movement, and the
    // lookup goes back to 0.
    cost.clear();
    ASSERT_EQ(write_entry_movement(header, std::span(&side, 1)), 0);
    EXPECT_EQ(movement_of_entry(12), 0);
    EXPECT_TRUE(side_allocation(12, 1, MovementSide::debit, euro("1000,00"), false).empty());
}

// The journal card would take a movement that cannot be read for none, and
// a save would then add a second one; a centre whose name cannot be read
// would come back nameless.
TEST_F(EntryMovementsTest, AMovementOrCentreThatCannotBeReadIsTheFailureNeverNone)
{
    Allocation cost{centre("PROD", "10,00", "100")};
    EntrySideAllocation side{1, MovementSide::debit, "07.02.004", "", false, &cost};
    ASSERT_EQ(write_entry_movement(header, std::span(&side, 1)), 0);
    {
        // Lives only inside this block, so the part about the centre starts once this object is
        // gone.
        DamagedRecord damaged(archive_path, CostCentreMovement::tag);
        // The write above has already used this archive, so its earlier reads are forgotten before
        // the movement is looked up again.
        forget_reads_of(CostCentreMovement::archive);
        EXPECT_TRUE(failed(movement_of_entry(12)));
        EXPECT_TRUE(failed(write_entry_movement(header, std::span(&side, 1))));
    }
    DamagedRecord damaged(archive_path, CostCentre::tag);
    forget_reads_of(CostCentre::archive);
    Allocation back;
    // Called directly, since side_allocation expects the read to succeed.
    EXPECT_TRUE(failed(read_side_allocation(12, 1, MovementSide::debit, euro("10,00"), false, back)));
}

TEST_F(EntryMovementsTest, DeletingTakesTheRowsAndAMissingMovementIsNoError)
{
    Allocation cost{centre("PROD", "10,00", "100")};
    EntrySideAllocation side{1, MovementSide::debit, "07.02.004", "", false, &cost};
    ASSERT_EQ(write_entry_movement(header, std::span(&side, 1)), 0);
    int32_t number = movement_of_entry(12);
    ASSERT_EQ(delete_movement(number), 0);
    EXPECT_EQ(movement_of_entry(12), 0);
    EXPECT_TRUE(side_allocation(12, 1, MovementSide::debit, euro("10,00"), false).empty());
    // The number now names nothing, and deleting it again still answers 0, so a caller need not
    // check first whether the movement exists.
    EXPECT_EQ(delete_movement(number), 0);
}

// An imported row carries its own centres; the cost is kept negative, the revenue as it is.
TEST_F(EntryMovementsTest, AnImportedEntryGivesEachCostAndRevenueTheCentresItCarries)
{
    // The entry is dated 10 March, after this start, so it qualifies for a movement.
    start_cost_centres(DayNumber::from_date(1, 3, 2026).value());
    GeneralEntryHeader entry{};
    set_member(entry.header, &RecordHeader::id, 5);
    entry.registration_date = DayNumber::from_date(10, 3, 2026).value();
    entry.document_date = entry.registration_date;
    GeneralEntryRow row{};
    RLClearRecord(record_image(row));
    row.debit_account.assign_cut("07.02.004");
    row.credit_account.assign_cut("08.01.001");
    // The same 100,00 is a cost on the debit side and a revenue on the credit side, and the one
    // set of preset centres, 70,00 and 30,00, splits both.
    row.debit_amount = row.credit_amount = euro("100,00");
    row.preset_cost_centres[0].cost_centre_code.assign_cut("PROD");
    row.preset_cost_centres[0].amount = euro("70,00");
    row.preset_cost_centres[1].cost_centre_code.assign_cut("COMM");
    row.preset_cost_centres[1].amount = euro("30,00");
    ASSERT_EQ(create_mc_from_pn(entry, std::span(&row, 1), true), 0);

    // Rows are numbered from 1. The cost is stored as -70,00 and reversed turns it back to 70,00;
    // the read below without the flag shows the stored sign.
    Allocation cost = side_allocation(5, 1, MovementSide::debit, euro("100,00"), true);
    ASSERT_EQ(cost.size(), 2u);
    EXPECT_EQ(cost[0].value, euro("70,00"));
    EXPECT_EQ(cost[1].cost_centre_code.view(), "COMM");
    EXPECT_EQ(side_allocation(5, 1, MovementSide::debit, euro("100,00"), false)[0].value, euro("-70,00"));
    Allocation revenue = side_allocation(5, 1, MovementSide::credit, euro("100,00"), false);
    ASSERT_EQ(revenue.size(), 2u);
    EXPECT_EQ(revenue[1].value, euro("30,00"));
}

// A VAT code that cannot be read leaves the cost unknown: the taxable alone
// would leave out the VAT that cannot be deducted, so no movement is made.
TEST_F(EntryMovementsTest, AVatCodeThatCannotBeReadMakesNoMovement)
{
    start_cost_centres(DayNumber::from_date(1, 3, 2026).value());
    VatEntryHeader entry{};
    set_member(entry.header, &RecordHeader::id, 7);
    entry.registration_date = DayNumber::from_date(10, 3, 2026).value();
    VatEntryRow row{};
    RLClearRecord(record_image(row));
    row.counter_account.assign_cut("07.02.004");
    VatCode partly = blank_record<VatCode>();
    partly.code.assign_cut("22P");
    partly.rate = Percent::from_text("22", 2);
    // Half of the 22,00 VAT, 11,00, cannot be deducted, so the real cost would be 111,00 against a
    // taxable of 100,00.
    partly.non_deductible_percentage = Percent::from_text("50", 2);
    add(partly);
    // Taken from the stored record, so the code does exist and the failure below comes from the
    // damage alone.
    row.vat_code = partly.code;
    row.taxable = euro("100,00");
    row.vat = euro("22,00");
    row.preset_cost_centres[0].cost_centre_code.assign_cut("PROD");
    row.preset_cost_centres[0].amount = euro("100,00");
    DamagedRecord damaged(archive_path, VatCode::tag);
    forget_reads_of(VatCode::archive);
    EXPECT_TRUE(failed(create_mc_from_pn(entry, std::span(&row, 1), true)));
    // 0 and not a failure: the lookup works and finds that nothing was written for entry 7.
    EXPECT_EQ(movement_of_entry(7), 0);
}

TEST_F(EntryMovementsTest, AnEntryBeforeTheStartOfCostCentresMakesNoMovement)
{
    // One day after the entry's date of 10 March, the closest start that still excludes it.
    start_cost_centres(DayNumber::from_date(11, 3, 2026).value());
    GeneralEntryHeader entry{};
    set_member(entry.header, &RecordHeader::id, 6);
    entry.registration_date = DayNumber::from_date(10, 3, 2026).value();
    GeneralEntryRow row{};
    RLClearRecord(record_image(row));
    row.debit_account.assign_cut("07.02.004");
    row.debit_amount = euro("100,00");
    row.preset_cost_centres[0].cost_centre_code.assign_cut("PROD");
    row.preset_cost_centres[0].amount = euro("100,00");
    // Being too early is no error: the call succeeds and leaves no movement behind.
    ASSERT_EQ(create_mc_from_pn(entry, std::span(&row, 1), true), 0);
    EXPECT_EQ(movement_of_entry(6), 0);
}

} // namespace
} // namespace velto::testing
