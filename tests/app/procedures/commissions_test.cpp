// Commissions made from the confirmed documents: which documents and rows earn
// them, whose percentage they take, their sign and amounts; deleted agent by
// agent up to a day; recomputed with the agents' current rates while no final
// list has printed them.
#include "../documents/document_fixture.h"
#include "app/procedures/commissions.h"
#include "app/shell/company.h"
#include "app/shell/lookups.h"
#include "database/stored_records.h"
#include "records/agent.h"
#include "records/commission.h"
#include "records/system_status.h"

#include <gtest/gtest.h>
#include <vector>

namespace velto::testing {
namespace {

// The progress callback handed to each run; it answers true every time, so none is interrupted.
bool go_on(int32_t)
{
    return true;
}

// Each test stores documents through document(), runs one of the commission procedures and reads
// the stored commissions back. The two agents have different rates, 5 % and 3 %, so that an
// expected percentage tells whose rate was used.
class CommissionsTest : public ArchivePrintTest
{
protected:
    void SetUp() override
    {
        ArchivePrintTest::SetUp();
        add_invoice_customer();
        add_agent("AG01", "5");
        add_agent("AG02", "3");
    }

    static void add_agent(std::string_view code, std::string_view percent)
    {
        Agent agent{};
        agent.code.assign_cut(code);
        agent.name.assign_cut("Agente " + std::string(code));
        agent.commission_percent = Percent::from_text(percent);
        // Id 0 adds a new record and answers its id; the tests pass an existing id to rewrite a
        // record instead.
        ASSERT_GT(db::put(agent, 0), 0);
    }

    // One row of 2 x 100,00, a 10 % row discount, at the document's agent.
    static StoredDocument document(FiscalDocument::Kind kind, int day_of_march, bool confirmed = true,
                                   std::vector<FiscalDocumentRow> rows = {})
    {
        StoredDocument d;
        d.master.type_code.assign_cut("02");
        d.master.kind = kind;
        d.master.number = next_number++;
        d.master.date = day(day_of_march, 3);
        d.master.customer_code.assign_cut("C00001");
        d.master.agent_code.assign_cut("AG01");
        d.master.flags.set(FiscalDocument::Flags::confirmed, confirmed);
        // An empty list stands for the default row, so a document without rows can't be asked for.
        // The row's own 4 % and 1 % differ from the agent's 5 %, which shows in the result which
        // source the rate came from.
        if (rows.empty()) {
            FiscalDocumentRow row = article_row("22", "2", "100", "90");
            row.discount.assign_cut("10");
            row.net_unit_price.euro = eur("90");
            row.fixed_commission = Percent::from_text("4");
            row.variable_commission = Percent::from_text("1");
            rows = {row};
        }
        d.rows = rows;
        db::CardOf<FiscalDocument, FiscalDocumentRow> card{d.master, d.rows};
        d.id = db::add_card(card);
        // EXPECT, since the function returns a value; a document that failed to store is still
        // returned, with the failed result as its id.
        EXPECT_GT(d.id, 0);
        return d;
    }

    static std::vector<Commission> commissions()
    {
        std::vector<Commission> out;
        // Read by id, that is in the order they were written, which the tests rely on when they
        // index the result.
        for (const Commission& c : testing::stored_records<Commission>(Commission::by_id.number))
            out.push_back(c);
        return out;
    }

    // A blank `to` sets no last day: documents of 20 March are included when it is left out.
    static CommissionRun generate(CommissionSource source, DayNumber from = day(1, 3), DayNumber to = {})
    {
        CommissionRun run;
        EXPECT_EQ(write_commissions(source, from, to, go_on, run), 0);
        EXPECT_EQ(run.failed, 0);
        return run;
    }

    static void set_printed_up_to(DayNumber printed)
    {
        // The whole status record is written back below, so it is refreshed first and just the
        // date is changed. Going through the reference updates the status in memory together with
        // the stored one.
        refresh_local_status();
        SystemStatus& status = company_state().status;
        status.commissions_printed_date = printed;
        ASSERT_EQ(VDXWrite_Systatus(&status, sizeof status), 0);
    }

    // Shared by the whole test program and not reset between tests, so a test must compare with
    // the number of the document it made, not with a constant.
    static inline int32_t next_number = 1;
};

TEST_F(CommissionsTest, OnlyConfirmedSalesDocumentsOfThePeriodEarnCommissions)
{
    using Kind = FiscalDocument::Kind;
    (void)document(Kind::invoice, 2);
    (void)document(Kind::delivery_note, 3);
    (void)document(Kind::pro_forma, 4);
    (void)document(Kind::invoice, 5, false);
    (void)document(Kind::fiscal_receipt, 6);
    (void)document(Kind::debit_note, 7);
    (void)document(Kind::invoice_receipt, 8);
    (void)document(Kind::invoice, 20);
    // Eight documents of one row each. The invoice of the 5th is unconfirmed, that of the 20th is
    // outside the period, and the delivery note and the pro forma are not sales; the other four
    // earn one commission each.
    EXPECT_EQ(generate(CommissionSource::document_rows, day(1, 3), day(10, 3)).written, 4);
    for (const Commission& c : commissions())
        EXPECT_LE(c.document_date, day(10, 3));
}

TEST_F(CommissionsTest, RowPercentagesGiveTheAmountsOfTheDiscountedLine)
{
    StoredDocument d = document(FiscalDocument::Kind::invoice, 2);
    (void)generate(CommissionSource::document_rows);
    std::vector<Commission> made = commissions();
    ASSERT_EQ(made.size(), 1u);
    const Commission& c = made[0];
    EXPECT_EQ(c.agent_code.view(), "AG01");
    EXPECT_EQ(c.year, 2026);
    EXPECT_EQ(c.document_number.view(), std::to_string(d.master.number));
    EXPECT_EQ(c.customer_code.view(), "C00001");
    // The unit price is kept before the row discount and the net value after it: 100 less 10 % is
    // 90.
    EXPECT_EQ(c.unit_price.euro, eur("100"));
    EXPECT_EQ(c.net_unit_value.euro, eur("90"));
    // 2 x 100,00 less 10 %: 180,00.
    EXPECT_EQ(c.fixed_commission_percent, Percent::from_text("4"));
    // 4 % of 180,00 is 7,20, and the variable 1 % is 1,80.
    EXPECT_EQ(c.fixed_commission.euro.text(), eur("7.20").text());
    EXPECT_EQ(c.variable_commission.euro.text(), eur("1.80").text());
}

TEST_F(CommissionsTest, ACreditNoteGivesNegativeCommissions)
{
    (void)document(FiscalDocument::Kind::credit_note, 2);
    (void)generate(CommissionSource::agents);
    std::vector<Commission> made = commissions();
    ASSERT_EQ(made.size(), 1u);
    // The minus sign is carried by the prices as well as by the commission.
    EXPECT_EQ(made[0].unit_price.euro, eur("-100"));
    EXPECT_EQ(made[0].net_unit_value.euro, eur("-90"));
    // With the agents as source, AG01's 5 % replaces the row's 4 %: 5 % of 180,00 is 9,00, here
    // negative. The row's variable 1 % is not used either, and that part stays zero.
    EXPECT_EQ(made[0].fixed_commission.euro.text(), eur("-9").text());
    EXPECT_TRUE(made[0].variable_commission_percent.is_zero());
    EXPECT_TRUE(made[0].variable_commission.euro.is_zero());
}

TEST_F(CommissionsTest, RowsWithoutQuantityPriceOrAgentEarnNothing)
{
    FiscalDocumentRow own_agent = article_row("22", "1", "100", "100");
    own_agent.agent_code.assign_cut("AG02");
    FiscalDocumentRow no_quantity = article_row("22", "0", "100", "100");
    FiscalDocumentRow no_price = article_row("22", "1", "0", "0");
    (void)document(FiscalDocument::Kind::invoice, 2, true, {own_agent, no_quantity, no_price});
    StoredDocument without_agent =
        document(FiscalDocument::Kind::invoice, 3, true, {article_row("22", "1", "100", "100")});
    // document() always sets AG01, so the agent is removed afterwards by rewriting the stored
    // master under its own id.
    FiscalDocument master = *db::find_by_id<FiscalDocument>(without_agent.id);
    master.agent_code.clear();
    ASSERT_GE(db::put(master, without_agent.id), 0);

    (void)generate(CommissionSource::agents);
    std::vector<Commission> made = commissions();
    // Four rows in two documents leave one commission: the others lack a quantity, a price, or an
    // agent on both the row and the document.
    ASSERT_EQ(made.size(), 1u);
    // Booked to the row's agent at the document agent's rate.
    EXPECT_EQ(made[0].agent_code.view(), "AG02");
    // 5 % is AG01's rate; AG02's own would have been 3 %.
    EXPECT_EQ(made[0].fixed_commission_percent, Percent::from_text("5"));
}

TEST_F(CommissionsTest, ARowWithoutArticleGivesAZeroRateNotThePreviousRowsOne)
{
    FiscalDocumentRow known = article_row("22", "1", "100", "100");
    FiscalDocumentRow unknown = article_row("22", "1", "100", "100");
    unknown.article_code.assign_cut("#NOTA"); // a descriptive row: no article behind it
    // The rate is set on the stored article that the known row refers to.
    Article article = *find_by_code(Article::by_code, invoice_article).record;
    article.commission_percentage = Percent::from_text("6");
    ASSERT_GE(db::put(article, article.header.id), 0);
    (void)document(FiscalDocument::Kind::invoice, 2, true, {known, unknown});
    (void)generate(CommissionSource::articles);
    std::vector<Commission> made = commissions();
    // The row without an article still gets a commission, at a zero rate. It has to follow the
    // known row, because a rate carried over from there would show as 6 % in the second
    // commission.
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(made[0].fixed_commission_percent, Percent::from_text("6"));
    EXPECT_TRUE(made[1].fixed_commission_percent.is_zero());
    EXPECT_TRUE(made[1].fixed_commission.euro.is_zero());
}

TEST_F(CommissionsTest, DeletionTakesEachAgentsCommissionsUpToTheDay)
{
    // AG02's document of the 12th is stored before that of the 10th, so storage order and date
    // order disagree for that agent, and the later date must not keep the earlier one from being
    // deleted.
    FiscalDocumentRow second = article_row("22", "1", "100", "100");
    second.agent_code.assign_cut("AG02");
    (void)document(FiscalDocument::Kind::invoice, 2);
    (void)document(FiscalDocument::Kind::invoice, 12, true, {second});
    (void)document(FiscalDocument::Kind::invoice, 20);
    (void)document(FiscalDocument::Kind::invoice, 10, true, {second});
    (void)generate(CommissionSource::document_rows);
    CommissionRun run;
    ASSERT_EQ(remove_commissions(day(10, 3), go_on, run), 0);
    // `written` counts the deletions here: AG01's of the 2nd and AG02's of the 10th, as the day
    // given is included. Those of the 12th and the 20th remain.
    EXPECT_EQ(run.written, 2);
    std::vector<Commission> left = commissions();
    ASSERT_EQ(left.size(), 2u);
    for (const Commission& c : left)
        EXPECT_GT(c.document_date, day(10, 3));
}

TEST_F(CommissionsTest, RecalculationFollowsTheAgentsRateOnlyAfterTheFinalList)
{
    (void)document(FiscalDocument::Kind::invoice, 2);
    (void)document(FiscalDocument::Kind::invoice, 20);
    (void)generate(CommissionSource::agents);
    // Set after the commissions are generated, so that the one of the 2nd falls in the printed
    // period and the one of the 20th doesn't.
    set_printed_up_to(day(10, 3));
    Agent agent = *find_by_code(Agent::by_code, "AG01").record;
    agent.commission_percent = Percent::from_text("8");
    ASSERT_GE(db::put(agent, agent.header.id), 0);

    CommissionRun run;
    ASSERT_EQ(recompute_commissions(go_on, run), 0);
    // Just the commission of the 20th is recomputed, from 5 % to 8 % of 180,00: 9,00 becomes
    // 14,40.
    EXPECT_EQ(run.written, 1);
    std::vector<Commission> made = commissions();
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(made[0].fixed_commission.euro.text(), eur("9").text()); // printed: 5 % of 180,00 stays
    EXPECT_EQ(made[1].fixed_commission.euro.text(), eur("14.40").text());
    // Run again, nothing changes.
    CommissionRun again;
    ASSERT_EQ(recompute_commissions(go_on, again), 0);
    // `written` counts commissions that changed, not those looked at: the one of the 20th already
    // has the current rate.
    EXPECT_EQ(again.written, 0);
}

} // namespace
} // namespace velto::testing
