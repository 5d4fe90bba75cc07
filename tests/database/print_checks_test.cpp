// What the final prints check first: a register's protocols in sequence, and
// a journal whose debits equal its credits.
#include "database/print_checks.h"
#include "journal_fixture.h"

namespace velto::testing {
namespace {

// Adds to the journal fixture the one customer that the sales below are made out to, stored after
// the base SetUp has prepared the archive.
class PrintChecks : public JournalTest
{
protected:
    void SetUp() override
    {
        JournalTest::SetUp();
        add_party("C00001", 1);
    }

    // Date and protocol are given separately, so a test can leave a number out of the sequence.
    // The protocol also serves as the document's number.
    int32_t sale(DayNumber date, int32_t protocol)
    {
        VatCard card =
            vat_document("FV", "C00001", date, std::to_string(protocol), {{"08.01.001", "100", "22", "22"}});
        card.master.vat_protocol = protocol;
        return post(card);
    }

    // The callback always answers true, so the check runs through the whole of January.
    static db::NumberingCheck numbering(std::string_view register_code)
    {
        return db::check_register_numbering(register_code, jan(1), jan(31), [] { return true; });
    }
};

TEST_F(PrintChecks, AMissingProtocolIsAGapAndARepeatedOneIsOutOfOrder)
{
    sale(jan(10), 1);
    sale(jan(11), 2);
    int32_t fourth = sale(jan(12), 4);
    // The test never chooses the register, so its code is read back from a stored entry.
    std::string register_code = stored(fourth).master.vat_register_code.str();
    db::NumberingCheck gap = numbering(register_code);
    EXPECT_EQ(gap.verdict, db::Numbering::gap);
    EXPECT_EQ(gap.checked, 3);

    // The entry is overwritten in place: protocols 1, 2, 2 are a repeat, and with 3 the sequence
    // is whole again.
    JournalEntry repeated = stored(fourth).master;
    repeated.vat_protocol = 2;
    ASSERT_GE(VDXPutRecordFromRecID(JournalEntry::tag, fourth, &repeated, sizeof repeated), 0);
    EXPECT_EQ(numbering(register_code).verdict, db::Numbering::repeated);

    repeated.vat_protocol = 3;
    ASSERT_GE(VDXPutRecordFromRecID(JournalEntry::tag, fourth, &repeated, sizeof repeated), 0);
    db::NumberingCheck in_order = numbering(register_code);
    EXPECT_EQ(in_order.verdict, db::Numbering::in_order);
    EXPECT_EQ(in_order.checked, 3);
    EXPECT_EQ(db::check_register_numbering(register_code, jan(11), jan(11), [] { return true; }).checked, 1)
        << "only the period's entries";
    EXPECT_EQ(numbering("99").checked, 0);
}

// Both entries give 1000 + 600 = 1600 on each side. A period ending on the 19th leaves out the
// entry of the 20th, and a callback that answers false marks the totals as stopped.
TEST_F(PrintChecks, TheJournalTotalsAddTheRowsOfThePeriod)
{
    post(general_entry("GIRO", jan(5), {{"03.01.001", "08.01.001", "1000"}}));
    post(general_entry("GIRO", jan(20), {{"07.01.001", "03.01.001", "600"}}));
    db::JournalTotals all = db::journal_totals(jan(1), jan(31), [] { return true; });
    EXPECT_EQ(Totals(all.debit, all.credit), Totals("1600", "1600"));
    db::JournalTotals early = db::journal_totals(jan(1), jan(19), [] { return true; });
    EXPECT_EQ(Totals(early.debit, early.credit), Totals("1000", "1000"));
    EXPECT_TRUE(db::journal_totals(jan(1), jan(31), [] { return false; }).stopped);
}

} // namespace
} // namespace velto::testing
