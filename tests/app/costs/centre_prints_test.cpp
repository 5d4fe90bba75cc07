// The cost-centre ledgers and the movement list over the starter company:
// consultancy costs given to PROD on 1 February and 10 March, and to COMM on
// 10 March from the journal and on 15 March by hand.
#include "../print/archive_print_fixture.h"
#include "../shell/damaged_record.h"
#include "app/costs/centre_ledgers.h"
#include "app/costs/centre_lists.h"
#include "app/print/print_run.h"
#include "database/db.h"
#include "records/cost_centre.h"
#include "records/cost_centre_movement.h"
#include "records/cost_centre_movement_row.h"

#include <gtest/gtest.h>

namespace velto::testing {
namespace {

// Every date falls in 2026, so the cases differ only by day and month.
DayNumber day(int d, int m)
{
    return DayNumber::from_date(d, m, 2026).value();
}

// Each test starts from four movements on one account: PROD has -100 and -600, COMM has -400 and
// -50, -1,150 in all. The totals expected below are sums of these, so a change here changes nearly
// every case.
class CentrePrints : public ArchivePrintTest
{
protected:
    void SetUp() override
    {
        for (const ArchiveLayout& layout :
             {CostCentre::archive, CostCentreMovement::archive, CostCentreMovementRow::archive})
            EXPECT_EQ(db::Server::instance().describe(db::archive_desc(layout)), 0);
        ArchivePrintTest::SetUp();
        for (const char* code : {"PROD", "COMM"}) {
            CostCentre centre = blank_record<CostCentre>();
            centre.code.assign_cut(code);
            centre.description.assign_cut(std::string("Reparto ") + code);
            add(centre);
        }
        move(day(1, 2), "GIRO", 5, "PROD", -100);
        move(day(10, 3), "GIRO", 6, "PROD", -600);
        move(day(10, 3), "GIRO", 6, "COMM", -400);
        move(day(15, 3), "AMM", 0, "COMM", -50);
    }

    // Entry 0 stands for a movement made by hand: its row gets row number 0 as well, and the
    // journal_only case leaves it out. A failed ASSERT ends only this function, not the test that
    // relies on it.
    static void move(DayNumber date, const char* causal, int32_t entry, const char* centre, int64_t euros)
    {
        db::CardOf<CostCentreMovement, CostCentreMovementRow> card{blank_record<CostCentreMovement>()};
        card.master.registration_date = date;
        card.master.causal_code.assign_cut(causal);
        card.master.journal_entry_number = entry;
        CostCentreMovementRow row = blank_record<CostCentreMovementRow>();
        row.cost_centre_code.assign_cut(centre);
        row.account_code.assign_cut("07.02.004");
        row.amount = Amount(euros * 100, 2);
        row.journal_entry_number = entry;
        row.journal_row_number = entry == 0 ? 0 : 1;
        row.side = CostCentreMovementRow::Side::debit;
        row.out_of_budget = YesNo::no;
        row.repeatable = YesNo::no;
        card.rows.push_back(row);
        ASSERT_GT(db::add_card(card), 0) << centre;
    }

    // The amount a line of the print ends with, after the text that starts it.
    std::string ending(std::string_view text) const
    {
        // Reads the first line that holds the text and gives an empty string when there is none,
        // which is also how a case expects a total to be absent.
        std::string all = printed();
        size_t at = all.find(text);
        if (at == std::string::npos)
            return "";
        std::string line = all.substr(at, all.find('\n', at) - at);
        // Trailing blanks and the carriage return go first, or the last word would come out empty:
        // a line ending in "-1.150,00  " gives "-1.150,00".
        line = line.substr(0, line.find_last_not_of(" \r") + 1);
        return line.substr(line.find_last_of(' ') + 1);
    }
};

TEST_F(CentrePrints, EachCentreStartsFromWhatItBringsIntoThePeriod)
{
    struct Case
    {
        const char* what;
        CentreLedgerOptions options;
        const char* prod_carried; // "" when PROD prints no line of its own
        const char* prod_total;
        const char* comm_total;
        const char* account_total;
    };
    // Totals include what is carried: from March PROD opens at -100 and ends at -700, while the
    // period alone gives -600. Taking journal rows only drops COMM's -50 of 15 March, and so does
    // an end on 10 March, a day that itself still counts.
    const Case cases[] = {
        {"every row", {}, "0,00", "-700,00", "-450,00", "-1.150,00"},
        {"from March: February is brought forward",
         {.from = day(1, 3)},
         "-100,00",
         "-700,00",
         "-450,00",
         "-1.150,00"},
        {"the period alone: nothing brought forward",
         {.period_only = true, .from = day(1, 3)},
         "0,00",
         "-600,00",
         "-450,00",
         "-1.050,00"},
        {"rows made from the journal only",
         {.journal_only = true},
         "0,00",
         "-700,00",
         "-400,00",
         "-1.100,00"},
        {"up to 10 March", {.to = day(10, 3)}, "0,00", "-700,00", "-400,00", "-1.100,00"},
        {"PROD alone", {.cost_centre = "PROD", .one_centre = true}, "", "-700,00", "", "-700,00"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(print_centre_ledgers(c.options), 0) << c.what;
        std::string all = printed();
        // COMM comes first, and the document's first centre is named by the heading.
        if (*c.prod_carried)
            EXPECT_EQ(ending("Centro di costo: PROD"), c.prod_carried) << c.what << "\n" << all;
        else
            EXPECT_EQ(all.find("COMM"), std::string::npos) << c.what << "\n" << all;
        EXPECT_EQ(ending("Totale conto"), c.account_total) << c.what << "\n" << all;
        // This is COMM's total, or PROD's when PROD is printed alone.
        std::string first = ending("Totale centro");
        EXPECT_EQ(first, *c.comm_total ? c.comm_total : c.prod_total) << c.what << "\n" << all;
        if (*c.comm_total) {
            // PROD's total is sought from its own heading on. Without that heading the inner
            // search gives npos, the outer one then finds nothing either, and the assertion
            // catches it.
            size_t second = all.find("Totale centro", all.find("Centro di costo: PROD"));
            ASSERT_NE(second, std::string::npos) << c.what << "\n" << all;
            std::string line = all.substr(second, all.find('\n', second) - second);
            EXPECT_NE(line.find(c.prod_total), std::string::npos) << c.what << "\n" << all;
        }
    }
}

// From 16 March COMM has only rows before the period: what it brings stays
// its own and does not open PROD's balance.
TEST_F(CentrePrints, ACentreWithoutRowsInThePeriodLendsNothingToTheNext)
{
    // PROD brings -100 and -600 and adds -30, which makes -730. COMM's -450 must show neither in
    // PROD's opening balance nor in the account total.
    move(day(20, 3), "GIRO", 7, "PROD", -30);
    ASSERT_EQ(print_centre_ledgers({.from = day(16, 3)}), 0);
    std::string all = printed();
    // PROD is the first centre printed here, so it is looked for as the heading words it, not as
    // "Centro di costo".
    EXPECT_EQ(ending("Centro: PROD"), "-700,00") << all;
    EXPECT_EQ(ending("Totale centro"), "-730,00") << all;
    EXPECT_EQ(ending("Totale conto"), "-730,00") << all;
}

TEST_F(CentrePrints, AnAccountWithRowsOnlyBeforeThePeriodPrintsNothing)
{
    // All four movements are earlier than 1 April; the print still succeeds and says that there is
    // nothing.
    ASSERT_EQ(print_centre_ledgers({.from = day(1, 4)}), 0);
    EXPECT_EQ(printed().find("07.02.004"), std::string::npos) << printed();
    EXPECT_NE(printed().find("Nessun movimento dei centri di costo"), std::string::npos) << printed();
}

// A movement that cannot be read is not one whose rows are orphans: they
// would be missing from the totals, so the ledger is refused.
TEST_F(CentrePrints, AMovementThatCannotBeReadRefusesTheLedger)
{
    DamagedRecord damaged(archive_path, CostCentreMovement::tag);
    forget_reads_of(CostCentreMovement::archive);
    // Cleared before the print, so that a report found afterwards comes from it.
    reports().clear();
    EXPECT_TRUE(failed(print_centre_ledgers({})));
    EXPECT_FALSE(reports().empty());
    reports().clear();
}

TEST_F(CentrePrints, TheMovementListTakesTheCausalsThatBeginWithTheFilter)
{
    struct Case
    {
        const char* causal;
        int movements;
        const char* total;
    };
    // Movements are counted by card: both of entry 6 count, so GI finds three. AMMX is longer than
    // AMM and finds none; the print still succeeds but has no general total, and ending() gives an
    // empty string.
    for (const Case& c : {Case{"", 4, "-1.150,00"}, Case{"GI", 3, "-1.100,00"}, Case{"AMM", 1, "-50,00"},
                          Case{"AMMX", 0, ""}}) {
        ASSERT_EQ(print_centre_movement_list({.causal = c.causal}), 0) << c.causal;
        std::string all = printed();
        EXPECT_EQ(count_of(all, "Totale movimento"), c.movements) << c.causal << "\n" << all;
        EXPECT_EQ(ending("Totale generale"), c.total) << c.causal << "\n" << all;
    }
}

} // namespace
} // namespace velto::testing
