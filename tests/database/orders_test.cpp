// Orders as the server fulfils them from the stock movement rows that name
// their rows, on a new company; after each step the order verification, which
// rebuilds by the same routines, must find nothing.

#include "business/order_fulfilment.h"
#include "database/db.h"
#include "database/new_archive.h"
#include "database/order_check.h"
#include "database/rules/journal_entries.h"
#include "database/rules/order_rules.h"
#include "database/server.h"
#include "database/stock_check.h"
#include "records/archive_catalog.h"
#include "records/carrier.h"
#include "records/customer_supplier.h"
#include "records/fiscal_document.h"
#include "records/fiscal_document_row.h"
#include "records/kit_component.h"
#include "records/system_status.h"
#include "resources/shell/accounting_messages.h"
#include "resources/shell/messages.h"
#include "resources/shell/warehouse_messages.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

namespace velto::testing {
namespace {

// Expected figures and the figures sent to the server both come through here with the same second
// argument, so a comparison with a stored quantity is between values built alike.
Quantity qty(std::string_view text)
{
    return Quantity::from_text(text, 3);
}
// Only the day varies. The month is fixed to March 2025, in the year SetUp gives the new company,
// so the argument must be a day that March has: the result is unwrapped with value().
DayNumber day(int day)
{
    return DayNumber::from_date(day, 3, 2025).value();
}

using SupplierOrderCard = db::CardOf<SupplierOrder, SupplierOrderRow>;
using CustomerOrderCard = db::CardOf<CustomerOrder, CustomerOrderRow>;
using MovementCard = db::CardOf<StockMovement, StockMovementRow>;
using ArticleCard = db::CardOf<Article, KitComponent>;
using RowFlag = SupplierOrderRow::Flags;

// A row as the card sends it: the print bits on, the rest the server's.
template <class Row>
Row order_row(std::string_view article, std::string_view quantity, std::string_view cancelled = "0")
{
    // The row starts zeroed, so a confirmed or fulfilled bit, a supplier code or an order number
    // that a test later reads back from the archive was put there by the server.
    Row row{};
    row.article_code.assign_cut(article);
    row.quantity = qty(quantity);
    row.cancelled_quantity = qty(cancelled);
    using Flag = typename Row::Flags;
    // Tests read some of these bits back after the server has worked out its own state bits in the
    // same flags field, to show that the one does not wipe the other.
    for (Flag print : {Flag::print_on_orders, Flag::print_on_delivery_notes, Flag::print_on_other_documents,
                       Flag::print_on_fulfilment_list})
        row.flags.set(print);
    return row;
}

// The supplier must be one that SetUp stores. The number 7 stands only on the master here; tests
// look for it on the order's rows and on the movement rows linked to them.
SupplierOrderCard supplier_order(std::vector<SupplierOrderRow> rows, bool confirmed = true)
{
    SupplierOrderCard card;
    card.master.supplier_code.assign_cut("F00001");
    card.master.date = day(1);
    card.master.number = 7;
    card.master.flags.set(SupplierOrder::Flags::confirmed, confirmed);
    card.rows = std::move(rows);
    return card;
}

// One movement line in short form. With order and row left at 0 the line names no order, as in a
// plain load of 20 A. A supplier order's id has to pass through supplier_link first, while a
// customer order's id is given as it is.
struct Moved
{
    std::string_view article;
    std::string_view quantity;
    int32_t order = 0; // the link as the row carries it
    int16_t row = 0;
};

// The date falls after those the tests give their orders, day 1 or day 2. Both quantities of a row
// are set alike, so a test has one moved figure per line to follow.
MovementCard movement(std::string_view causal, std::vector<Moved> lines)
{
    MovementCard card;
    card.master.causal_code.assign_cut(causal);
    card.master.date = day(10);
    for (const Moved& line : lines) {
        StockMovementRow row{};
        row.article_code.assign_cut(line.article);
        row.quantity = qty(line.quantity);
        row.fiscal_quantity = row.quantity;
        row.order_link = line.order;
        row.order_row_number = line.row;
        card.rows.push_back(row);
    }
    return card;
}

// Supplier and customer orders share the one order_link field of a movement row, so the link has
// to tell which side it means. Passing true marks the supplier side; the customer tests store the
// bare id.
int32_t supplier_link(int32_t order)
{
    return business::order_link_of(true, order);
}

// Each test gets a new archive on disk, loaded into the one Server instance of the process. Record
// ids, article totals and links therefore start afresh, but two tests cannot run at the same time
// within one process.
class OrdersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id and the test's name keep runs in parallel processes apart. The folder is
        // emptied first, in case an earlier run with the same process id ended before its
        // TearDown.
        folder_ = std::filesystem::temp_directory_path() /
                  ("velto-orders-" + std::to_string(getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
        // A failing layout is reported and the loop goes on, so one run names them all. The steps
        // after it use ASSERT because each builds on the one before: the file must exist to be
        // loaded, and a company must be loaded to be worked on. A fatal failure here makes the
        // test framework skip the test's body, yet TearDown still runs.
        for (const ArchiveLayout* layout : stored_archives())
            EXPECT_EQ(db::Server::instance().describe(db::stored_archive_desc(*layout)), 0);
        std::string file = (folder_ / "prova.vtqm").string();
        ASSERT_EQ(db::create_archive(file, {"Prova Srl", "01234567890", 2025, 1, 1}), 0);
        ASSERT_EQ(VDXServerLoadCompanyEx(file.c_str(), 0, 0, 0), 0);
        ASSERT_GT(VDXInternalLogin(0, 0, 0, nullptr), 0);
        ASSERT_EQ(VDXClientSetCurrentAzienda(1), 0);
        // One supplier and one customer, the parties that the orders and the delivery note name by
        // code. Record id 0 asks for a new record, whose own id comes back as a positive result.
        for (std::string_view code : {"F00001", "C00001"}) {
            CustomerSupplier party{};
            party.code.assign_cut(code);
            party.name.assign_cut("Parte " + std::string(code));
            ASSERT_GT(VDXPutRecordFromRecID(CustomerSupplier::tag, 0, &party, sizeof party), 0);
        }
        // The settings are taken from the new company's own status record, so verification and
        // repair work under the settings this archive was created with.
        SystemStatus status = *db::find_by_id<SystemStatus>(1);
        db::status_settings_of(status, settings_);
    }
    void TearDown() override
    {
        // The archive is unloaded before its folder goes, so that no file is removed while the
        // server still has it open.
        db::Server::instance().unload();
        std::filesystem::remove_all(folder_);
    }

    // Failures are reported with EXPECT, since the framework's ASSERT macros return without a
    // value and so cannot stand in a function that returns the id.
    static int32_t add_article(std::string_view code, Article::Kind kind = Article::Kind::standard)
    {
        ArticleCard card;
        card.master.code.assign_cut(code);
        card.master.description.assign_cut("Articolo " + std::string(code));
        card.master.kind = kind;
        card.master.unit.assign_cut("PZ");
        card.master.unit_factor = qty("1");
        Result id = db::add_card(card);
        EXPECT_GT(id, 0) << code;
        return id;
    }
    // The card is taken by value, so whatever the server fills in or corrects in it is lost to the
    // caller. Tests that look at those corrections call db::add_card or db::update_card on their
    // own card instead.
    template <class Card>
    static int32_t add(Card card)
    {
        Result id = db::add_card(card);
        EXPECT_GT(id, 0);
        return id;
    }
    static Article article(int32_t id) { return *db::find_by_id<Article>(id); }
    // Rows are numbered from 1 within their master. When the read fails the test is marked as
    // failed and a zeroed row is returned, so the expectations after it may fail as well.
    template <class Row>
    static Row row_of(int32_t order, int16_t number)
    {
        Row row{};
        EXPECT_EQ(VDXGetNthDetail(Row::tag, order, number, &row, sizeof row), 0);
        return row;
    }
    static SupplierOrderCard stored_order(int32_t id)
    {
        return *db::read_card<SupplierOrder, SupplierOrderRow>(id).card;
    }
    // Compares the stored orders and article totals with figures rebuilt from the movement rows,
    // without repairing anything. A fatal failure returns from this helper only; the calling test
    // goes on with its next line.
    void expect_verification_agrees()
    {
        db::OrderCheckResult check;
        ASSERT_EQ(db::verify_orders(settings_, check), 0);
        EXPECT_TRUE(check.orders.empty()) << check.orders.size() << " orders differ";
        EXPECT_TRUE(check.articles.empty()) << check.articles.size() << " articles differ";
    }

    business::CompanySettings settings_;
    std::filesystem::path folder_;
};

// A supplier order of 10 A, confirmed, received against it, then changed and undone.
TEST_F(OrdersTest, ALoadAgainstAnOrderFulfilsItAndIsUndoneExactly)
{
    int32_t a = add_article("A");
    int32_t order = add(supplier_order({order_row<SupplierOrderRow>("A", "10")}));
    EXPECT_EQ(article(a).ordered_from_suppliers, qty("10"));
    // The test's row carried neither supplier code nor number: the server copies both down from
    // the master, along with its confirmed flag.
    SupplierOrderRow row = row_of<SupplierOrderRow>(order, 1);
    EXPECT_TRUE(row.flags.has(RowFlag::confirmed));
    EXPECT_EQ(row.supplier_code.view(), "F00001");
    EXPECT_EQ(row.order_number, 7);
    EXPECT_EQ(stored_order(order).master.order_status, SupplierOrder::OrderStatus::open);
    expect_verification_agrees();

    MovementCard load = movement("CAF", {{"A", "10", supplier_link(order), 1}});
    int32_t moved = add(load);
    EXPECT_EQ(row_of<SupplierOrderRow>(order, 1).fulfilled_quantity, qty("10"));
    EXPECT_EQ(article(a).ordered_from_suppliers, qty("0"));
    EXPECT_EQ(stored_order(order).master.order_status, SupplierOrder::OrderStatus::fulfilled);
    expect_verification_agrees();

    // The update must take back the old 10 before it counts the new 4. Fulfilled is then 4 and the
    // article has 10 - 4 = 6 still on order; adding without taking back would give 14.
    load = movement("CAF", {{"A", "4", supplier_link(order), 1}});
    ASSERT_EQ(db::update_card(load, moved), 0);
    row = row_of<SupplierOrderRow>(order, 1);
    EXPECT_EQ(row.fulfilled_quantity, qty("4"));
    EXPECT_TRUE(row.flags.has(RowFlag::partly_fulfilled));
    EXPECT_FALSE(row.flags.has(RowFlag::fulfilled));
    EXPECT_EQ(article(a).ordered_from_suppliers, qty("6"));
    EXPECT_EQ(stored_order(order).master.order_status, SupplierOrder::OrderStatus::partly_fulfilled);
    // The row was built without an order number, and update_card writes the completed row back
    // into the card it was given.
    EXPECT_EQ(load.rows[0].order_number, 7) << "the server fills the order's number in";
    // The movement row holds its own copy of the order's number, so renumbering the order from 7
    // to 9 has to reach a row the test does not save itself.
    SupplierOrderCard renumbered = stored_order(order);
    renumbered.master.number = 9;
    ASSERT_EQ(db::update_card(renumbered, order), 0);
    EXPECT_EQ(row_of<StockMovementRow>(moved, 1).order_number, 9) << "and follows it";
    expect_verification_agrees();

    // The fulfilled row stays; the order stays.
    SupplierOrderCard without = supplier_order({order_row<SupplierOrderRow>("B0", "1")});
    // B0 has to exist before the update is tried, so that the refusal is about dropping A's row,
    // with 4 fulfilled, and not about an unknown article.
    add_article("B0");
    EXPECT_EQ(db::update_card(without, order), msg::order_row_fulfilled);
    EXPECT_EQ(VDXDeleteArc(SupplierOrder::tag, order), msg::order_fulfilled_in_part);
    // A save of the card as it stands keeps what was fulfilled, whatever it sends.
    SupplierOrderCard same = stored_order(order);
    // The fulfilled figure belongs to the server: the 0 sent here is ignored, the row keeps 4 and
    // the article keeps 6 on order.
    same.rows[0].fulfilled_quantity = qty("0");
    ASSERT_EQ(db::update_card(same, order), 0);
    EXPECT_EQ(row_of<SupplierOrderRow>(order, 1).fulfilled_quantity, qty("4"));
    EXPECT_EQ(article(a).ordered_from_suppliers, qty("6"));

    // Removing the movement gives back its 4, so the row is at 0 and the whole 10 is on order
    // again. With nothing fulfilled, the delete of the order that was refused above now succeeds.
    ASSERT_EQ(VDXDeleteArc(StockMovement::tag, moved), 0);
    EXPECT_EQ(row_of<SupplierOrderRow>(order, 1).fulfilled_quantity, qty("0"));
    EXPECT_EQ(article(a).ordered_from_suppliers, qty("10"));
    expect_verification_agrees();
    ASSERT_EQ(VDXDeleteArc(SupplierOrder::tag, order), 0);
    EXPECT_EQ(article(a).ordered_from_suppliers, qty("0"));
    expect_verification_agrees();
}

// One row of each shape: what it ordered, what will not come, what moved, and
// whether the order is confirmed; its fulfilled figure, state bits and what it puts on order.
TEST_F(OrdersTest, EachRowIsFulfilledByWhatMovedAgainstIt)
{
    // The flags list is complete for the three state bits checked below: a bit missing from it
    // must be clear on the stored row. The on_order figure is what the row adds to its article's
    // total from suppliers.
    struct Case
    {
        const char* name;
        std::string_view ordered, cancelled, moved;
        bool confirmed;
        std::vector<RowFlag> flags;
        std::string_view on_order;
        SupplierOrder::OrderStatus status;
    };
    using S = SupplierOrder::OrderStatus;
    // A row counts as fulfilled once moved plus cancelled reaches ordered: 4 + 6 and 0 + 10 both
    // meet 10, and 12 exceeds it. What stays on order is ordered less cancelled less moved, never
    // below zero, so 10 - 12 gives 0. An unconfirmed order puts nothing on order and keeps its
    // unconfirmed status, yet its row still records the 3 received and is marked partly fulfilled.
    const Case cases[] = {
        {"unconfirmed", "10", "0", "0", false, {}, "0", S::unconfirmed},
        {"confirmed, nothing yet", "10", "0", "0", true, {RowFlag::confirmed}, "10", S::open},
        {"in part",
         "10",
         "0",
         "4",
         true,
         {RowFlag::confirmed, RowFlag::partly_fulfilled},
         "6",
         S::partly_fulfilled},
        {"in part, the rest cancelled",
         "10",
         "6",
         "4",
         true,
         {RowFlag::confirmed, RowFlag::fulfilled},
         "0",
         S::fulfilled},
        {"more than ordered",
         "10",
         "0",
         "12",
         true,
         {RowFlag::confirmed, RowFlag::fulfilled},
         "0",
         S::fulfilled},
        {"all cancelled, nothing moved",
         "10",
         "10",
         "0",
         true,
         {RowFlag::confirmed, RowFlag::fulfilled},
         "0",
         S::fulfilled},
        {"unconfirmed, received in part",
         "10",
         "0",
         "3",
         false,
         {RowFlag::partly_fulfilled},
         "0",
         S::unconfirmed},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has an article of its own because the ordered quantity is one total per
        // article; a shared article would add the cases together.
        std::string code = "ART" + std::to_string(++n);
        int32_t a = add_article(code);
        // The second row is a text row. It is marked as done without fulfilment, and so does not
        // keep an order from becoming fulfilled when its first row is.
        int32_t order = add(supplier_order({order_row<SupplierOrderRow>(code, c.ordered, c.cancelled),
                                            order_row<SupplierOrderRow>("#nota", "0")},
                                           c.confirmed));
        // A case with nothing moved posts no movement at all, so its figures come from saving the
        // order alone.
        if (c.moved != "0")
            add(movement("CAF", {{code, c.moved, supplier_link(order), 1}}));
        SupplierOrderRow row = row_of<SupplierOrderRow>(order, 1);
        EXPECT_EQ(row.fulfilled_quantity, qty(c.moved));
        // Checks for absence as well as presence: the fully received cases must not keep the
        // partly fulfilled bit.
        for (RowFlag flag : {RowFlag::confirmed, RowFlag::fulfilled, RowFlag::partly_fulfilled})
            EXPECT_EQ(row.flags.has(flag), std::find(c.flags.begin(), c.flags.end(), flag) != c.flags.end())
                << static_cast<int>(flag);
        EXPECT_TRUE(row.flags.has(RowFlag::print_on_fulfilment_list)) << "the print bits stay as sent";
        EXPECT_TRUE(row_of<SupplierOrderRow>(order, 2).flags.has(RowFlag::done_without_fulfilment));
        EXPECT_EQ(article(a).ordered_from_suppliers, qty(c.on_order));
        EXPECT_EQ(stored_order(order).master.order_status, c.status);
    }
    expect_verification_agrees();
}

// A link names the order's row of its own article; a text row and an
// article the order lacks lose it; a link to an order not yet there waits.
TEST_F(OrdersTest, MovementRowsNameTheOrderRowOfTheirArticle)
{
    // C is a known article that the order does not contain, so its line loses the link for want of
    // an order row and not for want of an article.
    add_article("A");
    add_article("B");
    add_article("C");
    int32_t order =
        add(supplier_order({order_row<SupplierOrderRow>("A", "5"), order_row<SupplierOrderRow>("B", "5")}));
    // Each line tries another link: a wrong row number for an article the order has, an article it
    // lacks, a text, and an order id that does not exist yet.
    MovementCard load = movement("CAF", {{"B", "2", supplier_link(order), 1},
                                         {"C", "1", supplier_link(order), 1},
                                         {"#testo", "0", supplier_link(order), 2},
                                         {"A", "1", supplier_link(order + 50), 1}});
    // Added without the add helper, because the corrections the server writes into this very card
    // are what the test reads next.
    ASSERT_GT(db::add_card(load), 0);
    EXPECT_EQ(load.rows[0].order_row_number, 2) << "moved to B's row";
    EXPECT_EQ(load.rows[1].order_link, 0) << "the order has no C";
    EXPECT_EQ(load.rows[2].order_link, 0) << "a text fulfils nothing";
    EXPECT_EQ(load.rows[3].order_link, supplier_link(order + 50)) << "kept for an order to come";
    // B's line named row 1, but its 2 must count on row 2. A's row stays at 0, since A's own line
    // names another order.
    EXPECT_EQ(row_of<SupplierOrderRow>(order, 1).fulfilled_quantity, qty("0"));
    EXPECT_EQ(row_of<SupplierOrderRow>(order, 2).fulfilled_quantity, qty("2"));
    expect_verification_agrees();
}

// Rows renumbered by an update keep what fulfilled them: the movement rows follow.
TEST_F(OrdersTest, AnUpdateThatRenumbersRowsTakesTheirLinksAlong)
{
    int32_t a = add_article("A");
    add_article("B");
    int32_t order = add(supplier_order({order_row<SupplierOrderRow>("A", "10")}));
    MovementCard load = movement("CAF", {{"A", "4", supplier_link(order), 1}});
    int32_t moved = add(load);
    // Putting B first pushes A from row 1 to row 2. If the links stayed on row 1, A's 4 would be
    // counted against B's row, which orders only 3.
    SupplierOrderCard changed =
        supplier_order({order_row<SupplierOrderRow>("B", "3"), order_row<SupplierOrderRow>("A", "10")});
    ASSERT_EQ(db::update_card(changed, order), 0);
    EXPECT_EQ(row_of<SupplierOrderRow>(order, 2).fulfilled_quantity, qty("4"));
    EXPECT_EQ(row_of<SupplierOrderRow>(order, 1).fulfilled_quantity, qty("0"));
    // The movement was not saved again by the test; the order's update alone has changed the row
    // number in its stored row.
    StockMovementRow linked = row_of<StockMovementRow>(moved, 1);
    EXPECT_EQ(linked.order_row_number, 2);
    EXPECT_EQ(article(a).ordered_from_suppliers, qty("6"));
    expect_verification_agrees();
}

// Customer orders use the same code with their own data: a sale against the order fulfils it.
TEST_F(OrdersTest, ACustomerOrderIsFulfilledByASaleAgainstIt)
{
    int32_t a = add_article("A");
    // A plain load with no link brings 20 into stock, enough for the sales of 4 and 6, and leaves
    // every order figure alone.
    add(movement("CAF", {{"A", "20"}}));
    CustomerOrderCard card;
    card.master.customer_code.assign_cut("C00001");
    card.master.date = day(2);
    card.master.flags.set(CustomerOrder::Flags::confirmed);
    // The carrier record is stored before the order names it. The card leaves the fulfilment
    // carrier empty, and the server is expected to take it over from the order's carrier.
    Carrier carrier{};
    carrier.code.assign_cut("V1");
    carrier.description.assign_cut("Trasporti Veloci");
    ASSERT_GT(VDXPutRecordFromRecID(Carrier::tag, 0, &carrier, sizeof carrier), 0);
    card.master.carrier_code.assign_cut("V1");
    card.rows = {order_row<CustomerOrderRow>("A", "10")};
    int32_t order = add(card);
    EXPECT_EQ(db::find_by_id<CustomerOrder>(order)->fulfilment_carrier_code.view(), "V1");
    EXPECT_EQ(article(a).ordered_by_customers, qty("10"));
    EXPECT_EQ(article(a).ordered_from_suppliers, qty("0"));
    // A customer order is linked by its bare id. The sale of 4 leaves 10 - 4 = 6 on the customers'
    // total; the suppliers' total is a separate field that stays at 0.
    int32_t sale = add(movement("VEN", {{"A", "4", order, 1}}));
    EXPECT_EQ(row_of<CustomerOrderRow>(order, 1).fulfilled_quantity, qty("4"));
    EXPECT_EQ(article(a).ordered_by_customers, qty("6"));
    add(movement("VEN", {{"A", "6", order, 1}}));
    EXPECT_EQ(db::find_by_id<CustomerOrder>(order)->order_status, CustomerOrder::OrderStatus::fulfilled);
    EXPECT_EQ(article(a).ordered_by_customers, qty("0"));
    expect_verification_agrees();
    // Only the first sale is removed. The 6 of the second still counts, so the order falls back
    // from fulfilled to partly fulfilled, with 10 - 6 = 4 ordered again.
    ASSERT_EQ(VDXDeleteArc(StockMovement::tag, sale), 0);
    EXPECT_EQ(db::find_by_id<CustomerOrder>(order)->order_status,
              CustomerOrder::OrderStatus::partly_fulfilled);
    EXPECT_EQ(article(a).ordered_by_customers, qty("4"));
    expect_verification_agrees();
}

// The stock carry-forward removes movements without posting: once it ends,
// what they fulfilled stays on the rows as carried.
TEST_F(OrdersTest, TheCarryForwardKeepsWhatRemovedMovementsFulfilled)
{
    add_article("A");
    int32_t order = add(supplier_order({order_row<SupplierOrderRow>("A", "10")}));
    int32_t first = add(movement("CAF", {{"A", "4", supplier_link(order), 1}}));
    add(movement("CAF", {{"A", "1", supplier_link(order), 1}}));
    constexpr int32_t stock_carried_forward = 0x8;
    // The flag has to be set before the movement is removed and cleared before the row is read, as
    // the removed quantity is looked for on the row only after the carry-forward has ended.
    ASSERT_EQ(VDXSetCommonFlag(stock_carried_forward), 0);
    ASSERT_EQ(VDXKillArchFromRecID(StockMovement::tag, first), 0);
    ASSERT_EQ(VDXClearCommonFlag(stock_carried_forward), 0);
    // The removed movement's 4 is now the carried part, and the remaining movement still gives 1,
    // so fulfilled is 4 + 1 = 5. Without the carried part a rebuild from the movement rows would
    // find only 1.
    SupplierOrderRow row = row_of<SupplierOrderRow>(order, 1);
    EXPECT_EQ(row.carried_fulfilled_quantity, qty("4"));
    EXPECT_EQ(row.fulfilled_quantity, qty("5"));
    expect_verification_agrees();
}

// The worked example: a delivery note against a customer order fulfils it
// through the note's movement; an update that moves the order's row takes
// the note's links along, so that the note's next save still names it.
TEST_F(OrdersTest, ADeliveryNoteFulfilsACustomerOrderThroughItsMovement)
{
    int32_t a = add_article("A");
    add_article("B");
    add(movement("CAF", {{"A", "20"}}));
    CustomerOrderCard order;
    order.master.customer_code.assign_cut("C00001");
    order.master.date = day(2);
    order.master.flags.set(CustomerOrder::Flags::confirmed);
    order.rows = {order_row<CustomerOrderRow>("A", "10")};
    int32_t id = add(order);

    db::CardOf<FiscalDocument, FiscalDocumentRow> note;
    // The warehouse causal is what makes the note move stock. The test adds no sale itself, so the
    // 4 fulfilled below comes from the movement that the server makes for the note.
    note.master.type_code.assign_cut("01");
    note.master.kind = FiscalDocument::Kind::delivery_note;
    note.master.date = day(12);
    note.master.customer_code.assign_cut("C00001");
    note.master.warehouse_causal_code.assign_cut("VEN");
    FiscalDocumentRow row{};
    row.article_code.assign_cut("A");
    row.quantity = row.fiscal_quantity = qty("4");
    // A note row names its order by the plain order id and a row number, not by the encoded link
    // that a movement row carries.
    row.order_id = id;
    row.order_row_number = 1;
    note.rows = {row};
    int32_t document = add(note);
    CustomerOrderRow fulfilled = row_of<CustomerOrderRow>(id, 1);
    EXPECT_EQ(fulfilled.fulfilled_quantity, qty("4"));
    EXPECT_TRUE(fulfilled.flags.has(CustomerOrderRow::Flags::partly_fulfilled));
    EXPECT_EQ(article(a).ordered_by_customers, qty("6"));
    expect_verification_agrees();

    // The card still holds the values it was built with, because add worked on a copy. B now takes
    // row 1 and A moves to row 2, and the note's stored row has to follow.
    order.rows = {order_row<CustomerOrderRow>("B", "1"), order_row<CustomerOrderRow>("A", "10")};
    ASSERT_EQ(db::update_card(order, id), 0);
    EXPECT_EQ(row_of<FiscalDocumentRow>(document, 1).order_row_number, 2);
    // The note is read again before it is saved, since the test's own card still names row 1.
    // Saving the stored card must leave the 4 on A's row 2 and nothing on row 1, which is now B's.
    db::FoundCard<FiscalDocument, FiscalDocumentRow> stored =
        db::read_card<FiscalDocument, FiscalDocumentRow>(document);
    ASSERT_TRUE(stored);
    ASSERT_EQ(db::update_card(*stored.card, document), 0);
    EXPECT_EQ(row_of<CustomerOrderRow>(id, 2).fulfilled_quantity, qty("4"));
    EXPECT_EQ(row_of<CustomerOrderRow>(id, 1).fulfilled_quantity, qty("0"));
    expect_verification_agrees();
    // Deleting the note takes its movement's effect along: the 4 comes off the order and all 10
    // are on order again.
    ASSERT_EQ(VDXDeleteArc(FiscalDocument::tag, document), 0);
    EXPECT_EQ(article(a).ordered_by_customers, qty("10"));
    expect_verification_agrees();
}

// An article on order keeps its kind: as a kit it would keep no ordered quantity.
TEST_F(OrdersTest, AnArticleOnOrderCannotBecomeAKit)
{
    int32_t a = add_article("A");
    add(supplier_order({order_row<SupplierOrderRow>("A", "10")}));
    // The stored card is read back and only its kind changed, so that the refusal can come from
    // nothing else in the card.
    db::FoundCard<Article, KitComponent> card = db::read_card<Article, KitComponent>(a);
    ASSERT_TRUE(card);
    card.card->master.kind = Article::Kind::kit;
    EXPECT_EQ(db::update_card(*card.card, a), msg::fixed_while_in_use);
}

// A kit orders no stock of its own: it puts nothing on order.
TEST_F(OrdersTest, AKitPutsNothingOnOrder)
{
    // The order is confirmed like any other, and for a standard article it would put 3 on order.
    int32_t kit = add_article("KIT", Article::Kind::kit);
    add(supplier_order({order_row<SupplierOrderRow>("KIT", "3")}));
    EXPECT_EQ(article(kit).ordered_from_suppliers, qty("0"));
    expect_verification_agrees();
}

// Movement rows damaged past the server's rules, as an old import may leave
// them: a trial run finds them and writes nothing; the final run moves a link
// to the row of its article, corrects a row fulfilled beyond what moved and
// opens it again, and leaves a link to a row the order lacks as it is.
TEST_F(OrdersTest, TheFinalVerificationRepairsWhatMovementRowsNoLongerGive)
{
    int32_t a = add_article("A");
    add_article("B");
    add_article("C");
    int32_t order =
        add(supplier_order({order_row<SupplierOrderRow>("A", "10"), order_row<SupplierOrderRow>("B", "5")}));
    add(movement(
        "CAF",
        {{"A", "10", supplier_link(order), 1}, {"B", "2", supplier_link(order), 2}, {"C", "1", 0, 0}}));
    // Row 1 has to start out fulfilled, so that the repair must clear that bit as well as lower
    // the quantity.
    ASSERT_TRUE(row_of<SupplierOrderRow>(order, 1).flags.has(RowFlag::fulfilled));
    expect_verification_agrees();

    // The rows are gathered first and written back after the walk, so the index is not changed
    // while it is being read. It runs by master and row number, and there is one movement, so the
    // entries are A, B and C in that order.
    std::vector<std::pair<int32_t, StockMovementRow>> moved;
    ASSERT_EQ(db::each_with_id<StockMovementRow>(StockMovementRow::by_master_id_row_number.number, {},
                                                 [&](int32_t id, const StockMovementRow& row) {
                                                     moved.emplace_back(id, row);
                                                     return true;
                                                 }),
              0);
    ASSERT_EQ(moved.size(), 3u);
    moved[0].second.quantity = qty("4");               // row 1 keeps 10 fulfilled
    moved[1].second.order_row_number = 1;              // B against A's row
    moved[2].second.order_link = supplier_link(order); // C against a row the order lacks
    moved[2].second.order_row_number = 7;
    // Stores each row by itself, not through its movement's card. A save of the card would correct
    // the links and refresh the order, and the damage would be gone before the verification saw
    // it.
    for (auto& [id, row] : moved)
        ASSERT_GE(db::put(row, id), 0);

    db::OrderCheckResult found;
    ASSERT_EQ(db::verify_orders(settings_, found), 0);
    // B's link is the only one that can be moved: it names row 1, while B stands on row 2 of the
    // same order.
    ASSERT_EQ(found.relinks.size(), 1u);
    EXPECT_EQ(found.relinks[0].from_row, 1);
    EXPECT_EQ(found.relinks[0].to_row, 2);
    // C's link to row 7 comes first, as an orphan, then A's row with 10 stored against 4 moved.
    // B's row is no difference, because its 2 is counted where the link will be moved to, and 2 is
    // what the row already holds.
    ASSERT_EQ(found.orders.size(), 2u);
    const db::OrderDifference& orphan = found.orders[0];
    EXPECT_TRUE(orphan.orphan);
    EXPECT_EQ(orphan.row_number, 7);
    EXPECT_EQ(orphan.article_code.view(), "C");
    const db::OrderDifference& row = found.orders[1];
    EXPECT_EQ(row.row_number, 1);
    EXPECT_EQ(row.stored, qty("10"));
    EXPECT_EQ(row.rebuilt, qty("4"));
    // A should have 10 - 4 = 6 on order where the stored total is 0. B's total is right as it
    // stands, so a single article differs.
    ASSERT_EQ(found.articles.size(), 1u);
    EXPECT_EQ(found.articles[0].rebuilt, qty("6"));

    int failures = 0;
    // The repair works from the differences the trial run left in found, and reports through
    // failures apart from its own result code.
    ASSERT_EQ(db::repair_orders(settings_, found, failures), 0);
    EXPECT_EQ(failures, 0);
    SupplierOrderRow repaired = row_of<SupplierOrderRow>(order, 1);
    EXPECT_EQ(repaired.fulfilled_quantity, qty("4"));
    EXPECT_FALSE(repaired.flags.has(RowFlag::fulfilled)) << "corrected down, the row is open again";
    EXPECT_TRUE(repaired.flags.has(RowFlag::partly_fulfilled));
    EXPECT_TRUE(repaired.flags.has(RowFlag::print_on_delivery_notes)) << "the print bits stay";
    EXPECT_EQ(row_of<SupplierOrderRow>(order, 2).fulfilled_quantity, qty("2"));
    EXPECT_EQ(stored_order(order).master.order_status, SupplierOrder::OrderStatus::partly_fulfilled);
    EXPECT_EQ(article(a).ordered_from_suppliers, qty("6"));
    EXPECT_EQ(db::find_by_id<StockMovementRow>(moved[1].first)->order_row_number, 2);

    // The same result object is passed again and comes back with the new findings only: the relink
    // and the article difference are gone, and C's orphan link remains.
    ASSERT_EQ(db::verify_orders(settings_, found), 0);
    EXPECT_TRUE(found.relinks.empty());
    ASSERT_EQ(found.orders.size(), 1u) << "a link to a missing row is only reported";
    EXPECT_TRUE(found.orders[0].orphan);
    EXPECT_TRUE(found.articles.empty());
}

// The callback is told each position as the verification goes, and its return value decides
// whether to go on. Three orders of one article make the sequence short enough to compare in full.
TEST_F(OrdersTest, TheVerificationToldOrderByOrderStopsWhenAsked)
{
    add_article("A");
    add(supplier_order({order_row<SupplierOrderRow>("A", "1")}));
    add(supplier_order({order_row<SupplierOrderRow>("A", "2")}));
    add(supplier_order({order_row<SupplierOrderRow>("A", "3")}));

    std::vector<int32_t> told;
    db::OrderCheckResult found;
    // The orders come as 1, 2 and 3; the 0 after them is the single article, whose count starts
    // again from zero.
    ASSERT_EQ(db::verify_orders(settings_, found,
                                [&](int32_t position) {
                                    told.push_back(position);
                                    return true;
                                }),
              0);
    EXPECT_EQ(told, (std::vector<int32_t>{1, 2, 3, 0})) << "each order, then each article";

    told.clear();
    // The callback refuses at position 2, so the run ends with verification_stopped. The second
    // order is already counted by then, and orders_read is 2 although found still held the full
    // run before.
    EXPECT_EQ(db::verify_orders(settings_, found,
                                [&](int32_t position) {
                                    told.push_back(position);
                                    return position < 2;
                                }),
              db::verification_stopped);
    EXPECT_EQ(told, (std::vector<int32_t>{1, 2})) << "the third order is never read";
    EXPECT_EQ(found.orders_read, 2);
}

} // namespace
} // namespace velto::testing
