// A customer order taken into a fiscal document: a row whose article cannot
// be read stops the take-up with the failure instead of going missing; the
// rows that name the order; the header fields the user is asked about.
#include "app/documents/document_orders.h"
#include "app/shell/company_settings.h"
#include "app/shell/damaged_record.h"
#include "app/shell/lookups.h"
#include "app/shell/prompts.h"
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

// Each row goes in with what is still to deliver, and so does its fiscal
// quantity: packages, weight and transport charges count only what leaves.
// With the stock limit on, a row takes what is there when the order lets it
// go in part, and is left out otherwise.
TEST_F(DocumentOrders, RowsTakeWhatRemainsAndWhatTheStockAllows)
{
    CustomerSupplier customer = cleared_record<CustomerSupplier>();
    customer.code.assign_cut("C00001");
    ASSERT_GT(db::put(customer, 0), 0);
    struct Case
    {
        const char* ordered;
        const char* fulfilled;
        const char* not_to_fulfil;
        const char* in_stock; // null: no stock limit
        YesNo partial;
        const char* taken; // null: the row is left out
    };
    for (const Case& c :
         {Case{"10", "4", "1", nullptr, YesNo::yes, "5"}, Case{"10", "10", "0", nullptr, YesNo::yes, nullptr},
          Case{"10", "0", "0", "6", YesNo::yes, "6"}, Case{"10", "0", "0", "6", YesNo::no, nullptr},
          Case{"10", "0", "0", "0,5", YesNo::yes, nullptr}, Case{"10", "2", "0", "9", YesNo::no, "8"}}) {
        SCOPED_TRACE(std::string(c.ordered) + " " + c.fulfilled + " " + c.not_to_fulfil + " " +
                     (c.in_stock ? c.in_stock : "-"));
        db::Found<Article> stored = find_by_code(Article::by_code, "A");
        Article article = stored ? *stored : cleared_record<Article>();
        article.code.assign_cut("A");
        article.stock_management = YesNo::yes;
        article.stock[0].depot_stock[0] = Quantity::from_text(c.in_stock ? c.in_stock : "0", 3);
        ASSERT_GT(db::put(article, stored ? stored->header.id : 0), 0);
        company_state().status.check_stock_on_fulfilment = c.in_stock ? 1 : 0;

        db::CardOf<CustomerOrder, CustomerOrderRow> card;
        card.master = cleared_record<CustomerOrder>();
        card.master.customer_code.assign_cut("C00001");
        card.master.flags.set(CustomerOrder::Flags::confirmed);
        card.master.partial_fulfilment = c.partial;
        CustomerOrderRow row = cleared_record<CustomerOrderRow>();
        row.article_code.assign_cut("A");
        row.quantity = Quantity::from_text(c.ordered, 3);
        row.fiscal_quantity = row.quantity;
        row.carried_fulfilled_quantity = Quantity::from_text(c.fulfilled, 3);
        row.cancelled_quantity = Quantity::from_text(c.not_to_fulfil, 3);
        card.rows.push_back(row);
        CustomerOrderRow text = cleared_record<CustomerOrderRow>();
        text.article_code.assign_cut("################");
        text.description.assign_cut("Consegna al piano");
        text.flags.set(CustomerOrderRow::Flags::print_on_delivery_notes);
        card.rows.push_back(text);
        Result id = db::add_card(card);
        ASSERT_GT(id, 0);
        db::Found<CustomerOrder> order = db::find_by_id<CustomerOrder>(id);
        ASSERT_TRUE(order);

        int32_t last_referenced = 0;
        OrderRowsTaken taken;
        Result result =
            order_rows_for_document(company_settings(), *order, std::nullopt, {}, last_referenced, taken);
        if (!c.taken) {
            EXPECT_EQ(result, msg::order_without_rows_to_take) << "a text row alone is nothing to deliver";
            continue;
        }
        ASSERT_EQ(result, 0);
        ASSERT_EQ(taken.rows.size(), 2u);
        EXPECT_EQ(taken.rows[0].quantity, Quantity::from_text(c.taken, 3));
        EXPECT_EQ(taken.rows[0].fiscal_quantity, Quantity::from_text(c.taken, 3));
        EXPECT_EQ(taken.rows[0].order_id, id);
        EXPECT_EQ(taken.rows[1].description.view().substr(0, 17), "Consegna al piano");
    }
}

std::vector<std::string> descriptions(const OrderRowsTaken& taken)
{
    std::vector<std::string> texts;
    for (const FiscalDocumentRow& row : taken.rows)
        if (row.article_code.view().starts_with('#')) {
            std::string_view text = row.description.view();
            texts.emplace_back(text.substr(0, text.find_last_not_of(' ') + 1));
        }
    return texts;
}

// The order's number and date on one row while the text is short, the date
// on a row of its own after a longer one; written once for the order.
TEST_F(DocumentOrders, TheReferenceRowsNameTheOrder)
{
    int32_t id = add_order_of("A");
    db::Found<CustomerOrder> found = db::find_by_id<CustomerOrder>(id);
    ASSERT_TRUE(found);
    std::optional<CustomerOrder> order = *found;
    order->date = *DayNumber::from_date(3, 3, 2017);
    order->number = 123456;
    std::string internal = std::to_string(id);
    struct Case
    {
        uint16_t options;
        std::vector<std::string> rows;
    };
    for (const Case& c : {Case{0x1 | 0x2 | 0x8, {"Ordine Nr." + internal + " del 03/03/17"}},
                          Case{0x1 | 0x2 | 0x4 | 0x8, {"Ordine Nr." + internal + "/123456", "del 03/03/17"}},
                          Case{0x1 | 0x4, {"Ordine Nr.123456"}}}) {
        company_state().status.order_reference_options.set_bits(c.options);
        int32_t last_referenced = 0;
        OrderRowsTaken taken;
        ASSERT_EQ(
            order_rows_for_document(company_settings(), *order, std::nullopt, {}, last_referenced, taken), 0);
        EXPECT_EQ(descriptions(taken), c.rows) << c.options;
        EXPECT_EQ(last_referenced, id);
        ASSERT_EQ(
            order_rows_for_document(company_settings(), *order, std::nullopt, {}, last_referenced, taken), 0);
        EXPECT_TRUE(descriptions(taken).empty()) << "the rows name the order once";
    }
}

// Who carries the goods, the second carrier, the carriage and an order not to be grouped are among the
// fields a document differs from its order by.
TEST_F(DocumentOrders, WhoCarriesTheCarriersTheCarriageAndGroupingAreCompared)
{
    std::string asked;
    prompts().ask_text = [&](std::string_view text, Tag) {
        asked = text;
        return 1;
    };
    CustomerOrder order = cleared_record<CustomerOrder>();
    order.transport_by = CustomerOrder::TransportBy::recipient;
    DocumentHeaderPageBuffer page{};
    copy_order_header(order, page);
    EXPECT_TRUE(accept_order_header(order, page, "")) << asked;
    page.by_sender.assign_cut("X");
    page.by_recipient.assign_cut("");
    page.second_carrier_name.assign_cut("Trasporti Neri");
    EXPECT_FALSE(accept_order_header(order, page, ""));
    EXPECT_NE(asked.find("Trasporto a cura del mittente\n"), std::string::npos) << asked;
    EXPECT_NE(asked.find("2° vettore\n"), std::string::npos) << asked;
    EXPECT_EQ(asked.find("destinatario"), std::string::npos) << asked;
    EXPECT_EQ(asked.find("Raggruppa ordini"), std::string::npos) << asked;

    // An order that may go with others is no difference; one that may not is.
    DocumentHeaderPageBuffer same{};
    copy_order_header(order, same);
    order.group_orders = YesNo::yes;
    EXPECT_TRUE(accept_order_header(order, same, "")) << asked;
    order.group_orders = YesNo::no;
    EXPECT_FALSE(accept_order_header(order, same, ""));
    EXPECT_NE(asked.find("Raggruppa ordini\n"), std::string::npos) << asked;

    // The carriage the document keeps beside its pages is compared too.
    order.group_orders = YesNo::yes;
    order.carriage_text.assign_cut("Franco");
    EXPECT_TRUE(accept_order_header(order, same, "Franco  "));
    EXPECT_FALSE(accept_order_header(order, same, "Assegnato"));
    EXPECT_NE(asked.find("Resa\n"), std::string::npos) << asked;
    prompts().ask_text = {};
}

} // namespace
} // namespace velto::testing
