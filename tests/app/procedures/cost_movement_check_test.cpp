// The check of cost-centre movements finds each side of a journal row given
// to cost centres that has no movement, and never says that nothing is
// missing when it could not read everything.
#include "app/procedures/cost_movement_check.h"
#include "procedures_fixture.h"
#include "records/cost_centre.h"
#include "records/cost_centre_movement.h"
#include "records/cost_centre_movement_row.h"
#include "records/ledger_account.h"

namespace velto {
namespace {

using namespace velto::testing;

constexpr std::string_view all_ok = "Nessun movimento Centro di costo mancante - tutto OK";

class CostMovementCheck : public ProceduresTest
{
protected:
    void SetUp() override
    {
        ProceduresTest::SetUp();
        CostCentre centre = blank_record<CostCentre>();
        centre.code.assign_cut("COMM");
        centre.description.assign_cut("Commerciale");
        ASSERT_GT(add(centre), 0);
    }

    void given_to_cost_centres(std::string_view account)
    {
        damage<LedgerAccount>(account, [](LedgerAccount& stored) { stored.uses_cost_centres = YesNo::yes; });
    }

    static void movement(int32_t entry, int16_t row_number, CostCentreMovementRow::Side side)
    {
        db::CardOf<CostCentreMovement, CostCentreMovementRow> card{blank_record<CostCentreMovement>()};
        card.master.registration_date = day(5, 2);
        card.master.causal_code.assign_cut("GIRO");
        card.master.journal_entry_number = entry;
        CostCentreMovementRow row = blank_record<CostCentreMovementRow>();
        row.cost_centre_code.assign_cut("COMM");
        row.account_code.assign_cut(costs);
        row.amount = Amount(10000, 2);
        row.journal_entry_number = entry;
        row.journal_row_number = row_number;
        row.side = side;
        row.out_of_budget = YesNo::no;
        row.repeatable = YesNo::no;
        card.rows.push_back(row);
        ASSERT_GT(db::add_card(card), 0);
    }

    static std::string missing(int32_t entry, int row, std::string_view side)
    {
        return "Movimento Centro di costo non trovato PN num. " + std::to_string(entry) + " riga " +
               std::to_string(row) + " (" + std::string(side) + ")";
    }
};

TEST_F(CostMovementCheck, ASideWithoutItsMovementIsListedAndOnlyThatSide)
{
    given_to_cost_centres(costs);
    given_to_cost_centres(sales);
    // Both sides under cost centres, the debit one moved: only the credit is missing.
    int32_t both = post(general_entry("GIRO", day(5, 2), {{costs, sales, "100"}}));
    movement(both, 1, CostCentreMovementRow::Side::debit);
    // A customer is never looked up.
    post(general_entry("GIRO", day(6, 2), {{"C00001", bank, "50"}}));
    // A side kept by cost centres without any movement.
    int32_t bare = post(general_entry("GIRO", day(7, 2), {{bank, costs, "30"}}));

    Result error = -1;
    EXPECT_EQ(find_missing_cost_movements(&error),
              (std::vector<std::string>{missing(both, 1, "avere"), missing(bare, 1, "avere")}));
    EXPECT_EQ(error, 0);
    ASSERT_EQ(check_missing_cost_movements(), 0);
    std::string text = printed();
    EXPECT_NE(text.find(missing(both, 1, "avere")), std::string::npos) << text;
    EXPECT_EQ(text.find("(dare)"), std::string::npos) << text;
    EXPECT_EQ(text.find(all_ok), std::string::npos) << text;
}

TEST_F(CostMovementCheck, WithEverySideMovedAllIsOk)
{
    given_to_cost_centres(costs);
    int32_t entry = post(general_entry("GIRO", day(5, 2), {{costs, bank, "100"}}));
    movement(entry, 1, CostCentreMovementRow::Side::debit);
    EXPECT_EQ(find_missing_cost_movements(), std::vector<std::string>{});
    ASSERT_EQ(check_missing_cost_movements(), 0);
    EXPECT_NE(printed().find(all_ok), std::string::npos) << printed();
}

// The movements cannot be read: the check did not run, and must not say all is well.
TEST_F(CostMovementCheck, AScanThatCannotBeOpenedIsReportedAndNothingIsSaidOk)
{
    given_to_cost_centres(costs);
    post(general_entry("GIRO", day(5, 2), {{costs, bank, "100"}}));
    {
        ArchiveLeftOut no_movements(CostCentreMovementRow::archive);
        Result error = 0;
        (void)find_missing_cost_movements(&error);
        EXPECT_LT(error, 0);
        EXPECT_LT(check_missing_cost_movements(), 0);
    }
    EXPECT_EQ(printed().find(all_ok), std::string::npos) << printed();
}

// A stored VAT or takings entry has the party's or the cash row first, and
// its movement names the rows as they were sent, every one on the debit side.
TEST_F(CostMovementCheck, ADocumentsMovementIsFoundAtTheRowAsItWasSent)
{
    given_to_cost_centres(sales);
    int32_t invoice = post(vat_document("FV", "C00001", day(10, 1), "7", {{sales, "100", "22", "22"}}));
    movement(invoice, 1, CostCentreMovementRow::Side::debit);
    int32_t till = post(takings(day(11, 1), {{sales, "122", "22", "22"}}));
    EXPECT_EQ(find_missing_cost_movements(), std::vector<std::string>{missing(till, 2, "avere")});
}

} // namespace
} // namespace velto
