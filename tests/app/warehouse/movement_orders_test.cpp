// The orders a stock movement is filled from: found by the number typed, with
// what is still to come of each of their rows.
#include "../shell/starter_fixture.h"
#include "app/shell/company_settings.h"
#include "app/warehouse/movement_orders.h"
#include "business/order_fulfilment.h"
#include "database/cards.h"
#include "records/customer_order.h"
#include "records/customer_order_row.h"
#include "records/customer_supplier.h"
#include "records/supplier_order.h"
#include "records/supplier_order_row.h"
#include "resources/shell/messages.h"
#include "resources/warehouse/movements.h"

namespace velto::testing {
namespace {

Quantity qty(std::string_view text)
{
    return Quantity::from_text(text, 2);
}

using Kind = StockMovement::Kind;

// Sets up one article and one party. Orders and receipts are then added test by test, and find
// asks for an order as a stock movement would.
class MovementOrders : public StarterTest
{
protected:
    void SetUp() override
    {
        StarterTest::SetUp();
        // The order archives must be described to the server before the tests can add orders to
        // them.
        for (const ArchiveLayout& layout : {SupplierOrder::archive, SupplierOrderRow::archive,
                                            CustomerOrder::archive, CustomerOrderRow::archive})
            EXPECT_EQ(db::Server::instance().describe(db::archive_desc(layout)), 0);
        Article article = cleared_record<Article>();
        article.code.assign_cut("A");
        article.description.assign_cut("Tasselli");
        add(article);
        CustomerSupplier party = cleared_record<CustomerSupplier>();
        // The same party serves as supplier here and as customer and destination in the last test.
        party.code.assign_cut("F00001");
        // The country makes a purchase from this supplier an intra-EU one, which the order found
        // must report.
        party.eu_country = EuCountry::de;
        add(party);
    }

    // A supplier order of one row of A.
    int32_t supplier_order(int32_t number, bool confirmed, std::string_view ordered,
                           std::string_view cancelled = "0")
    {
        db::CardOf<SupplierOrder, SupplierOrderRow> card;
        card.master.apply_defaults();
        card.master.supplier_code.assign_cut("F00001");
        // This is the progressive number, which two orders may share. The id returned below is the
        // internal number and is unique, and a search may go by either.
        card.master.number = number;
        card.master.date = day(1, 3);
        card.master.flags.set(SupplierOrder::Flags::confirmed, confirmed);
        SupplierOrderRow row = cleared_record<SupplierOrderRow>();
        row.apply_defaults();
        row.article_code.assign_cut("A");
        row.unit.assign_cut("PZ");
        row.quantity = qty(ordered);
        row.cancelled_quantity = qty(cancelled);
        row.net_unit_price.euro = Amount::from_text("2", 2);
        // The second row carries a text, marked by the # before it, and no goods. It is there to
        // show that such rows are not taken.
        card.rows = {row, cleared_record<SupplierOrderRow>()};
        card.rows[1].article_code.assign_cut("#consegna al piano");
        Result id = db::add_card(card);
        EXPECT_GT(id, 0);
        return id;
    }
    // Adds a load that takes in part of an order. The order link and row number 1 tie the quantity
    // to the order's article row; without them it would not count against what is still to come.
    void receive(int32_t order, std::string_view quantity)
    {
        db::CardOf<StockMovement, StockMovementRow> load;
        load.master.causal_code.assign_cut("CAF");
        load.master.date = day(5, 3);
        StockMovementRow row{};
        row.article_code.assign_cut("A");
        row.quantity = row.fiscal_quantity = qty(quantity);
        row.order_link = business::order_link_of(true, order);
        row.order_row_number = 1;
        load.rows = {row};
        EXPECT_GT(db::add_card(load), 0);
    }
    // The settings are asked for at each search, so a change to the company's status between two
    // calls takes effect in the second.
    Result find(Kind kind, int32_t number, OrderToTake& order)
    {
        return find_order_to_take(company_settings(), kind, number, order);
    }
};

TEST_F(MovementOrders, ARowGivesWhatIsStillToCome)
{
    // Of 10 ordered 1 is cancelled, and 4 are received on the next line, so 10 - 1 - 4 = 5 are
    // still to come.
    int32_t id = supplier_order(1, true, "10", "1");
    receive(id, "4");
    OrderToTake order;
    ASSERT_EQ(find(Kind::load, id, order), 0);
    EXPECT_TRUE(order.from_supplier);
    EXPECT_EQ(order.party_code.view(), "F00001");
    EXPECT_EQ(order.intra_eu, YesNo::yes) << "a supplier of another member state";
    ASSERT_EQ(order.rows.size(), 1u) << "the text row is not taken";
    EXPECT_EQ(order.rows[0].remaining, qty("5"));
    // The row number is passed on, as a movement needs it to link back to the order's row.
    EXPECT_EQ(order.rows[0].row_number, 1);
    EXPECT_EQ(order.rows[0].net_unit_price.euro.text(), "2,00");
}

TEST_F(MovementOrders, OnlyAConfirmedOrderWithSomethingToComeIsTaken)
{
    // This holds the order's id, not the 7 it has as its progressive number. The tests below turn
    // on that difference.
    int32_t unconfirmed = supplier_order(7, false, "10");
    int32_t received = supplier_order(8, true, "3");
    receive(received, "3");
    OrderToTake order;
    EXPECT_EQ(find(Kind::load, unconfirmed, order), msg::order_not_confirmed);
    // All 3 ordered have been received, so nothing is left to take.
    EXPECT_EQ(find(Kind::load, received, order), msg::order_already_fulfilled);
    EXPECT_EQ(find(Kind::load, 99, order), msg::code_not_found);
    EXPECT_EQ(find(Kind::unload, unconfirmed, order), msg::code_not_found)
        << "an unload takes a customer's order";

    // Recalled by progressive number, an unconfirmed order gives way to a confirmed open one of that number.
    change(company_state().status, [](SystemStatus& status) { status.supplier_order_recall = 2; });
    // A second order numbered 7, this time confirmed and open, so the search by that number has
    // two candidates.
    int32_t confirmed = supplier_order(7, true, "6");
    ASSERT_EQ(find(Kind::load, 7, order), 0);
    EXPECT_EQ(order.order_id, confirmed);
    // The one order numbered 8 is fully received and no open order shares its number, so its own
    // refusal is returned.
    EXPECT_EQ(find(Kind::load, 8, order), msg::order_already_fulfilled);

    // Recalled by internal number, but not only so: the unconfirmed order typed gives way to a
    // confirmed open one of its own progressive number.
    change(company_state().status, [](SystemStatus& status) { status.supplier_order_recall = 0; });
    // The id typed leads to the unconfirmed order, whose progressive number 7 then leads to the
    // confirmed one.
    ASSERT_EQ(find(Kind::load, unconfirmed, order), 0);
    EXPECT_EQ(order.order_id, confirmed);
    change(company_state().status, [](SystemStatus& status) { status.supplier_order_recall = 1; });
    // With recall set to 1 the internal number alone counts, so the unconfirmed order is refused
    // even though an open order shares its progressive number.
    EXPECT_EQ(find(Kind::load, unconfirmed, order), msg::order_not_confirmed);
}

TEST_F(MovementOrders, ACustomerOrderGivesItsDestinationAndAgent)
{
    db::CardOf<CustomerOrder, CustomerOrderRow> card;
    card.master.apply_defaults();
    card.master.customer_code.assign_cut("F00001");
    card.master.destination_code.assign_cut("F00001");
    card.master.agent_code.assign_cut("AG1");
    card.master.partial_fulfilment = YesNo::yes;
    card.master.date = day(1, 3);
    card.master.flags.set(CustomerOrder::Flags::confirmed);
    CustomerOrderRow row = cleared_record<CustomerOrderRow>();
    row.apply_defaults();
    row.article_code.assign_cut("A");
    row.quantity = qty("3");
    card.rows = {row};
    Result id = db::add_card(card);
    ASSERT_GT(id, 0);
    OrderToTake order;
    ASSERT_EQ(find(Kind::unload, id, order), 0);
    EXPECT_FALSE(order.from_supplier);
    // The destination is optional and is checked before it is read. A supplier's order has no
    // counterpart to it among the fields that this fixture fills.
    ASSERT_TRUE(order.destination_code);
    EXPECT_EQ(order.destination_code->view(), "F00001");
    EXPECT_EQ(order.agent_code.view(), "AG1");
    EXPECT_TRUE(order.partial_fulfilment);
    ASSERT_EQ(order.rows.size(), 1u);
    // Nothing has been delivered against this order, so the whole quantity of 3 remains.
    EXPECT_EQ(order.rows[0].remaining, qty("3"));
}

} // namespace
} // namespace velto::testing
