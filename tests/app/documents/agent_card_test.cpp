// The agents' card: a linked supplier's data, a category's base commission,
// the commissions' total, and an agent code used once and kept.

#include "../cards/card_test.h"
#include "../cards/test_card_view.h"
#include "app/cards/card_flows.h"
#include "records/agent.h"
#include "records/commission_category.h"
#include "records/customer_supplier.h"
#include "resources/documents/agents.h"
#include "resources/shell/messages.h"

namespace velto {

// The record's fields over the whole page: the commissions' total lies past them.
inline RecordImage page_buffer_image(AgentPageBuffer& page)
{
    // The image points into the caller's page and copies nothing, so it must not be used after the
    // page is gone.
    return {Agent::fields, sizeof page, reinterpret_cast<uint8_t*>(&page)};
}

} // namespace velto

namespace velto::testing {
namespace {

using A = AgentPage::tags;
using Page = AgentPage::Buffer;

// Fills only the euro part, the second of the pair, and leaves the first at its default.
AmountPair eur(std::string_view text)
{
    return {Amount{}, Amount::from_text(text, 2)};
}

// Works on the agent card's single page. A test writes into view->page and calls leave() on the
// field, which runs its check and fills in the fields that depend on it. The stored supplier,
// category and agent are what those checks find.
class AgentCardTest : public OneCardTest<TypedPageView<Page>>
{
protected:
    AgentCardTest()
        : OneCardTest(Agent::tag, {Agent::archive, CustomerSupplier::archive, CommissionCategory::archive})
    {}

    void SetUp() override
    {
        OneCardTest::SetUp();
        // A failed ASSERT in the base's SetUp returns only from that function, so without this
        // test the lines below would add records to an archive that may not be open.
        if (HasFatalFailure())
            return;
        CustomerSupplier supplier = cleared_record<CustomerSupplier>();
        supplier.code.assign_cut("F00001");
        supplier.name.assign_cut("Rappresentanze Neri");
        supplier.name_2.assign_cut("di Mario Neri");
        supplier.address.assign_cut("Via Roma 1");
        supplier.town.assign_cut("Brescia");
        supplier.postcode.assign_cut("25121");
        supplier.province.assign_cut("BS");
        supplier.vat_number.assign_cut("01234567890");
        supplier.tax_code.assign_cut("NREMRA70A01B157X");
        add(supplier);
        CommissionCategory category = cleared_record<CommissionCategory>();
        category.code.assign_cut("CP1");
        category.base_commission = Percent::from_text("4,5", 2);
        add(category);
        Agent stored = cleared_record<Agent>();
        stored.code.assign_cut("AG01");
        stored.name.assign_cut("Luigi Bianchi");
        // The fixed 100 and variable 25 are stored without a total, which the card has to work out
        // as 125 when it shows this agent.
        stored.fixed_commissions = eur("100");
        stored.variable_commissions = eur("25");
        stored_id = add(stored);
        // Comes last, so each test begins on a new, empty card with the records already in place.
        start_new_record(*desc, *view);
    }
    int32_t stored_id = 0;
};

TEST_F(AgentCardTest, ASupplierGivesItsDataAndACategoryItsCommission)
{
    // AG02 is not in the archive, so leaving the field raises no objection.
    view->page.code.assign_cut("AG02");
    EXPECT_EQ(view->leave(A::code), 0);
    view->page.supplier_code.assign_cut("F00001");
    EXPECT_EQ(view->leave(A::supplier_code), 0);
    EXPECT_EQ(view->page.name.view(), "Rappresentanze Neri");
    EXPECT_EQ(view->page.name_2.view(), "di Mario Neri");
    EXPECT_EQ(view->page.town.view(), "Brescia");
    EXPECT_EQ(view->page.province.view(), "BS");
    EXPECT_EQ(view->page.vat_number.view(), "01234567890");
    EXPECT_EQ(view->page.tax_code.view(), "NREMRA70A01B157X");

    // Cleared, or naming nothing, the code leaves what was taken.
    for (std::string_view code : {"", "F99999"}) {
        view->page.supplier_code.assign_cut(code);
        EXPECT_EQ(view->leave(A::supplier_code), 0);
        EXPECT_EQ(view->page.name.view(), "Rappresentanze Neri");
    }

    // A percentage typed beforehand, to show that choosing the category replaces the 3 with its
    // own 4,5.
    view->page.commission_percent = Percent::from_text("3", 2);
    view->page.commission_category_code.assign_cut("CP1");
    EXPECT_EQ(view->leave(A::commission_category_code), 0);
    EXPECT_EQ(view->page.commission_percent.text(), "4,50");
}

TEST_F(AgentCardTest, TheCommissionsTotalIsFixedPlusVariable)
{
    // Each leave() follows its own assignment, because the total is brought up to date on leaving
    // a field: 10 + 2 = 12.
    view->page.fixed_commissions = eur("10");
    EXPECT_EQ(view->leave(A::fixed_commissions), 0);
    view->page.variable_commissions = eur("2");
    EXPECT_EQ(view->leave(A::variable_commissions), 0);
    EXPECT_EQ(view->page.total_commissions.euro, Amount(12, 0));

    // No field is typed here: showing the record must be enough to give 100 + 25.
    show_stored_record(*desc, *view, stored_id);
    EXPECT_EQ(view->page.name.view(), "Luigi Bianchi");
    EXPECT_EQ(view->page.total_commissions.euro, Amount(125, 0));
}

// A new agent's code is typed once; a stored agent's code stays as it is.
TEST_F(AgentCardTest, AnAgentCodeIsUsedOnce)
{
    // The lock follows the record on view: open on a new card, closed on a stored one and open
    // again on the next new one.
    EXPECT_FALSE(view->locked(A::code));
    view->page.code.assign_cut("AG01");
    EXPECT_EQ(view->leave(A::code), msg::duplicate_code);
    // Pins the number itself, so renumbering the message makes this test fail.
    EXPECT_EQ(msg::duplicate_code, -2017);
    show_stored_record(*desc, *view, stored_id);
    EXPECT_TRUE(view->locked(A::code));
    start_new_record(*desc, *view);
    EXPECT_FALSE(view->locked(A::code));
}

} // namespace
} // namespace velto::testing
