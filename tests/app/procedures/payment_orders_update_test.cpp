// The update of the payment orders: a state changed goes to the entry and to
// its item alike, and a write that fails is shown as well as logged.
#include "app/procedures/payment_orders_update.h"
#include "database/stored_records.h"
#include "procedures_fixture.h"

namespace velto {
namespace {

using namespace velto::testing;

class PaymentOrdersUpdate : public ProceduresTest
{
protected:
    void SetUp() override
    {
        ProceduresTest::SetUp();
        auto card = vat_document("FA", "F00001", day(10, 3), "12", {{costs, "1000", "22", "220"}});
        card.master.payment_terms_code.assign_cut("BB3060");
        entry = post(card);
    }

    JournalEntry stored_entry() { return *db::find_by_id<JournalEntry>(entry); }
    OpenItem stored_item() { return stored_records<OpenItem>(1).at(0); }

    int32_t entry = 0;
    PaymentOrderRun run;
};

TEST_F(PaymentOrdersUpdate, ASuspendedInstalmentSuspendsItsItemAndItsEntry)
{
    std::vector<PaymentStateEntry> entries = collect_payment_order_items(run);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(payment_state_totals(entries).to_pay.euro, eur("1220"));
    entries[0].pending = PaymentState::suspended;
    PaymentStateTotals totals = payment_state_totals(entries);
    EXPECT_EQ(totals.suspended.euro, eur("610"));
    EXPECT_EQ(totals.to_pay.euro, eur("610"));
    EXPECT_EQ(totals.total.euro, eur("1220"));

    ASSERT_EQ(apply_payment_states(entries), 0);
    EXPECT_EQ(stored_item().payment_state, OpenItem::PaymentState::suspended);
    EXPECT_EQ(stored_entry().payment_state, JournalEntry::PaymentState::suspended);
    EXPECT_EQ(stored_item().balance.euro, eur("1220")); // the state alone changed
    JournalRow row{};
    EXPECT_EQ(VDXGetNthDetail(JournalRow::tag, entry, 2, &row, sizeof row), 0);
    // The normal items now leave it out; the suspended ones list it.
    EXPECT_TRUE(collect_payment_order_items(run).empty());
    run.selection.states = business::state_suspended;
    EXPECT_EQ(collect_payment_order_items(run).size(), 2u);
    EXPECT_EQ(messages(), std::vector<Result>{});
}

// An invoice already on the final journal still takes its state.
TEST_F(PaymentOrdersUpdate, AnEntryOnThePrintedJournalIsSuspendedToo)
{
    change(company_state().status, [](SystemStatus& s) { s.journal_printed_date = day(31, 3); });
    std::vector<PaymentStateEntry> entries = collect_payment_order_items(run);
    entries[0].pending = PaymentState::suspended;
    EXPECT_EQ(apply_payment_states(entries), 0);
    EXPECT_EQ(messages(), std::vector<Result>{});
    EXPECT_EQ(stored_item().payment_state, OpenItem::PaymentState::suspended);
    EXPECT_EQ(stored_entry().payment_state, JournalEntry::PaymentState::suspended);
}

} // namespace
} // namespace velto
