// A customer order taken into a fiscal document: a row whose article cannot
// be read stops the take-up with the failure instead of going missing.
#include "app/documents/document_orders.h"
#include "app/shell/company_settings.h"
#include "app/shell/damaged_record.h"
#include "app/shell/starter_fixture.h"
#include "database/cards.h"
#include "records/article.h"
#include "records/customer_order_row.h"
#include "records/customer_supplier.h"
#include "resources/warehouse/movements.h"

namespace velto::testing {
namespace {

using DocumentOrders = StarterTest;

int32_t add_order_of(std::string_view article_code)
{
    Article article = cleared_record<Article>();
    article.code.assign_cut(article_code);
    EXPECT_GT(db::put(article, 0), 0);
    CustomerSupplier customer = cleared_record<CustomerSupplier>();
    customer.code.assign_cut("C00001");
    EXPECT_GT(db::put(customer, 0), 0);
    db::CardOf<CustomerOrder, CustomerOrderRow> card;
    card.master = cleared_record<CustomerOrder>();
    card.master.customer_code.assign_cut("C00001");
    card.master.flags.set(CustomerOrder::Flags::confirmed);
    CustomerOrderRow row = cleared_record<CustomerOrderRow>();
    row.article_code.assign_cut(article_code);
    row.quantity = Quantity::from_text("10", 3);
    row.fiscal_quantity = row.quantity;
    card.rows.push_back(row);
    Result id = db::add_card(card);
    EXPECT_GT(id, 0);
    return id;
}

TEST_F(DocumentOrders, AnArticleThatCannotBeReadStopsTheTakeUp)
{
    int32_t id = add_order_of("A");
    db::Found<CustomerOrder> order = db::find_by_id<CustomerOrder>(id);
    ASSERT_TRUE(order);
    int32_t last_referenced = 0;
    OrderRowsTaken taken;
    {
        DamagedRecord damaged(archive_path, Article::tag);
        Result result =
            order_rows_for_document(company_settings(), *order, std::nullopt, {}, last_referenced, taken);
        EXPECT_TRUE(failed(result));
        EXPECT_NE(result, msg::order_without_rows_to_take)
            << "the failure, not an order with nothing to take";
        EXPECT_TRUE(taken.taken.empty());
    }
    ASSERT_EQ(order_rows_for_document(company_settings(), *order, std::nullopt, {}, last_referenced, taken),
              0);
    ASSERT_EQ(taken.taken.size(), 1u);
    EXPECT_EQ(taken.taken[0].quantity, Quantity::from_text("10", 3));
}

} // namespace
} // namespace velto::testing
