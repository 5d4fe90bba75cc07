// The stock movement card over a real archive with two warehouses, with a
// view of its three pages in place of the window: what the card sends, and
// the stock the archive makes of it.

#include "../cards/card_test.h"
#include "../shell/damaged_record.h"
#include "app/cards/card_dialogs.h"
#include "app/cards/card_flows.h"
#include "app/cards/card_handler.h"
#include "app/cards/card_requests.h"
#include "app/shell/company_settings.h"
#include "app/shell/lookups.h"
#include "app/shell/messages.h"
#include "app/warehouse/lot_entry.h"
#include "app/warehouse/stock_movement_print.h"
#include "app/warehouse/stock_movement_rows.h"
#include "business/stock.h"
#include "database/db.h"
#include "database/lots.h"
#include "database/stock_check.h"
#include "database/stored_records.h"
#include "platform/graphics/cursors.h"
#include "records/agent.h"
#include "records/archive_catalog.h"
#include "records/customer_order.h"
#include "records/customer_order_row.h"
#include "records/customer_supplier.h"
#include "records/deposit_title.h"
#include "records/kit_component.h"
#include "records/lot.h"
#include "records/lot_movement.h"
#include "records/system_status.h"
#include "records/warehouse.h"
#include "records/warehouse_causal.h"
#include "resources/shell/accounting_messages.h"
#include "resources/shell/messages.h"
#include "resources/shell/warehouse_messages.h"
#include "resources/warehouse/lot_entry.h"
#include "resources/warehouse/movements.h"
#include "storage/layout/record.h"
#include "ui/grid/grid_input.h"

#include <gtest/gtest.h>

namespace velto::testing {
namespace {

using Header = StockMovementPageBuffer;
using Lines = MovementArticleLines::Buffer;
using Figures = MovementRowFiguresBuffer;
using tags = MovementArticleLines::tags;

// Works the movement card as its window would, but over a view whose three page buffers the tests
// fill and read directly. A typed field goes through the page's check, a save stores the movement,
// and articles, lots and movements are then read back from the archive to see what became of them.
// start comes before any typing of a new movement, since it begins the record and gives it its
// date and causal; stocks are asked for after save. The tests at the end call the lot and stock
// arithmetic alone, with no archive. Quantities are read at three decimals, as the company is set
// up here.
Quantity qty(std::string_view text)
{
    return Quantity::from_text(text, 3);
}
// Fills the euro side alone; the other keeps its default, so comparing two pairs also shows that
// nothing was written there.
AmountPair eur(std::string_view text)
{
    AmountPair pair;
    pair.euro = Amount::from_text(text, 2);
    return pair;
}

// Stands in for the window. The card knows the pages by number: 1 is the header, 2 the article
// lines, 3 the figures of the row shown. A page added here needs its number in has_page,
// page_image and preset_page alike.
class MovementView : public TestCardView
{
public:
    explicit MovementView(ArchiveDesc& desc) : TestCardView(&desc, "Movimenti di Magazzino") {}

    bool has_page(int page) const override { return page >= 1 && page <= 3; }
    // The image lies over the view's own buffer, so what the card writes through it is what a test
    // reads in header, lines or figures.
    RecordImage page_image(int page) override
    {
        if (page == 1)
            return record_image(header);
        if (page == 2)
            return rows_image(lines);
        // Whatever is neither page 1 nor 2 ends here; has_page keeps the numbers to 1 to 3.
        return record_image(figures);
    }
    void preset_page(int page) override
    {
        if (page == 1)
            RLClearRecord(record_image(header));
        // The lines are cleared one by one, each through its own record image, and only when page
        // 2 is preset.
        for (auto& row : lines)
            if (page == 2)
                RLClearRecord(record_image(row));
        if (page == 3)
            RLClearRecord(record_image(figures));
        // Told last, when the page is already blank.
        told_preset(page);
    }

    // The test writes the header field itself and then calls this to have it checked; without the
    // call the value is on the page but nothing follows from it.
    Result type_header(Tag field) { return type(1, field); }
    // A cell of a row typed: the page's check answers.
    Result type_cell(size_t row, Tag field, std::string_view text)
    {
        // These five fields are the ones that take the text. For another field the check still
        // runs, but the text is dropped.
        MovementArticleLine& line = lines[row];
        if (field == tags::article_code)
            line.article_code.assign_cut(text);
        else if (field == tags::unit)
            line.unit.assign_cut(text);
        else if (field == tags::quantity)
            line.quantity = qty(text);
        else if (field == tags::unit_price)
            line.unit_price = eur(text);
        else if (field == tags::total)
            line.total = eur(text);
        // Fields are numbered through the whole page, from 1: the quantity of the second row is
        // fields_per_row + 5.
        return type(2, field,
                    static_cast<int32_t>(row * MovementArticleLines::fields_per_row) + column(field));
    }

    Header header{};
    Lines lines{};
    Figures figures{};

private:
    // Gives the field's place within its row, counted from 1. A field that is not in the list gets
    // 1, the place of the article code.
    static int32_t column(Tag field)
    {
        // The order is part of the field number that the card receives, so it has to match the
        // page's own; the loop below counts the same eight.
        constexpr Tag order[] = {tags::article_code, tags::description, tags::unit,  tags::order_number,
                                 tags::quantity,     tags::unit_price,  tags::total, tags::lots_mark};
        for (int32_t n = 0; n < 8; ++n)
            if (order[n] == field)
                return n + 1;
        return 1;
    }
};

class StockMovementCardTest : public OneCardTest<MovementView>
{
protected:
    // A movement reaches well beyond its own records, into articles, causals, orders and lots, so
    // the fixture asks for all the stored archives.
    StockMovementCardTest() : OneCardTest(StockMovement::tag, every_stored_archive()) {}

    void fill_archive() override
    {
        // The base goes first: the status record 1 read on the next line has to be there already.
        ShellTest::fill_archive();
        SystemStatus status = *db::find_by_id<SystemStatus>(1);
        // The same decimals that qty and eur read with, so typed, computed and expected values
        // compare at one precision.
        status.quantity_decimals = 3;
        status.euro_price_decimals = 2;
        status.euro_amount_decimals = 2;
        status.current_year_currency = static_cast<uint16_t>(business::Currency::euro);
        ASSERT_EQ(db::put(status, 1), 1);
        Warehouse second = blank_record<Warehouse>();
        second.code.assign_cut("02");
        add(second);
        // 01 and 02 are titles of own goods, one available and one committed. 50 belongs to the
        // goods of others and is there to be refused.
        for (std::string_view code : {"01", "02", "50"}) {
            DepositTitle title = blank_record<DepositTitle>();
            title.code.assign_cut(code);
            title.stock_class =
                code == "02" ? DepositTitle::StockClass::committed : DepositTitle::StockClass::available;
            add(title);
        }
        // The causals differ in the titles they propose: CAF an entry, VEN an exit, TRM both and
        // CVA neither. Tests about proposals rest on these differences.
        add_causal("CAF", WarehouseCausal::Type::supplier_load, "01", "");
        add_causal("VEN", WarehouseCausal::Type::customer_unload, "", "01");
        add_causal("TRM", WarehouseCausal::Type::between_warehouses, "01", "01");
        add_causal("CVA", WarehouseCausal::Type::other_loads, "", "");
        // VITE is kept in PZ and can be moved in SC of twelve. A and B share a purchase account
        // and X has another, which the counterpart test needs; the kit K is made of two A and one
        // B.
        add_article("VITE", "SC", "12");
        add_article("A", "", "1", {}, "05.01.002");
        add_article("B", "", "1", {}, "05.01.002");
        add_article("X", "", "1", {}, "05.01.001");
        add_kit("K", {{"A", "2"}, {"B", "1"}});
    }
    // The entry title comes before the exit title, so VEN passes an empty string first.
    static void add_causal(std::string_view code, WarehouseCausal::Type type, std::string_view entry_title,
                           std::string_view exit_title)
    {
        WarehouseCausal causal = blank_record<WarehouseCausal>();
        causal.code.assign_cut(code);
        causal.goods_kind = WarehouseCausal::GoodsKind::own;
        causal.type = type;
        causal.entry_depot_code.assign_cut(entry_title);
        causal.exit_depot_code.assign_cut(exit_title);
        add(causal);
    }
    static void add_article(std::string_view code, std::string_view second_unit = "",
                            std::string_view factor = "1",
                            std::vector<std::pair<std::string_view, std::string_view>> components = {},
                            std::string_view purchase_account = "")
    {
        // The article is stored as a card, so a kit goes in together with its component rows.
        db::CardOf<Article, KitComponent> card;
        card.master = blank_record<Article>();
        card.master.code.assign_cut(code);
        card.master.description.assign_cut("Articolo " + std::string(code));
        // The kind follows from the components: an article given any is a kit.
        card.master.kind = components.empty() ? Article::Kind::standard : Article::Kind::kit;
        card.master.unit.assign_cut("PZ");
        card.master.second_unit.assign_cut(second_unit);
        card.master.unit_factor = qty(factor);
        for (auto [component, quantity] : components) {
            KitComponent row = blank_record<KitComponent>();
            row.article_code.assign_cut(component);
            row.quantity = qty(quantity);
            row.unit_price = eur("-1");
            card.rows.push_back(row);
        }
        Result id = db::add_card(card);
        EXPECT_GT(id, 0) << code;
        // Articles without an account, such as VITE and K, are finished here.
        if (purchase_account.empty())
            return;
        // The chart of accounts is not this test's: the accounts are written past its check.
        Article article{};
        // Read back before the change, so that putting the whole record again keeps what adding
        // the card stored.
        ASSERT_EQ(VDXGetArchFromRecID(Article::tag, id, &article, sizeof article), 0);
        article.purchase_account.assign_cut(purchase_account);
        article.sales_account.assign_cut("04.01.001");
        ASSERT_EQ(VDXPutRecordFromRecID(Article::tag, id, &article, sizeof article), id);
    }
    static void add_kit(std::string_view code,
                        std::vector<std::pair<std::string_view, std::string_view>> components)
    {
        add_article(code, "", "1", std::move(components));
    }

    // A new movement with its causal, and the warehouses the causal proposes.
    void start(std::string_view causal)
    {
        start_new_record(*desc, *view);
        view->header.date = DayNumber::from_date(5, 3, 2026).value();
        // The ASSERTs return from this helper only. A date or a causal refused is reported, but
        // the test goes on with a movement half begun.
        ASSERT_EQ(view->type_header(StockMovementPage::tags::date), 0);
        view->header.causal_code.assign_cut(causal);
        ASSERT_EQ(view->type_header(StockMovementPage::tags::causal_code), 0);
    }
    int32_t save()
    {
        // Any message shown during the save counts as a failure here, so a test that expects a
        // refusal calls save_card itself.
        Result shown = 0;
        prompts().show_message = [&](Result code) { shown = code; };
        save_card(*desc, *view);
        EXPECT_EQ(shown, 0);
        // What was reported is put into the failures with its code and text; the missing record
        // alone would not say why.
        for (const Reported& r : reports())
            ADD_FAILURE() << r.code << " " << r.text;
        EXPECT_FALSE(view->modified());
        // A stored movement stays on the card after its save, so its id is still at hand.
        if (desc->record_id != 0)
            return desc->record_id;
        // A new movement saved is followed by the next new one: it is the last stored.
        int32_t last = 0;
        // Walked by id, the last one met is the newest.
        for (const StockMovement& movement :
             testing::stored_records<StockMovement>(StockMovement::by_id.number))
            last = movement.header.id;
        return last;
    }

    // Answers 0 when no article has the code, which the reads that use it then report as a
    // failure.
    static int32_t article_id(std::string_view code)
    {
        db::Found<Article> found = find_by_code(Article::by_code, code);
        return found ? found->header.id : 0;
    }
    // The article is read with a warehouse as its reference, which puts that warehouse's stock in
    // stock[0]. Read without it, the block would not be known to be the one asked for.
    Quantity stock(std::string_view code, std::string_view warehouse = "01") const
    {
        Article article{};
        EXPECT_EQ(VDXGetArchFromREFRecID(Article::tag, article_id(code), business::code2_of(warehouse),
                                         &article, sizeof article),
                  0);
        return business::compute_stock_quantity(company_settings(), article.stock[0]);
    }
    // Looks at more than stock does: a save or a delete that put one article right and left
    // another wrong would show here.
    static void expect_stock_check_finds_nothing()
    {
        db::StockCheckResult result;
        ASSERT_EQ(db::verify_stocks({company_settings()}, result), 0);
        EXPECT_TRUE(result.differences.empty()) << result.differences.size() << " articles differ";
    }
};

// Boxes of twelve at 24,00 move the stock by pieces at 2,00; a transfer moves
// it between warehouses, and its delete puts it back.
TEST_F(StockMovementCardTest, LoadInBoxesTransferAndDeleteTheTransfer)
{
    start("CAF");
    EXPECT_EQ(view->header.entry_warehouse_code.view(), "01") << "the desk's warehouse";
    EXPECT_EQ(view->header.entry_depot_code.view(), "01");
    // Only the code is typed; the description and the main unit PZ are the card's to fill in.
    ASSERT_EQ(view->type_cell(0, tags::article_code, "VITE"), 0);
    EXPECT_EQ(view->lines[0].article_code.view(), "VITE");
    EXPECT_EQ(view->lines[0].description.view(), "Articolo VITE");
    EXPECT_EQ(view->lines[0].unit.view(), "PZ");
    ASSERT_EQ(view->type_cell(0, tags::unit, "SC"), 0);
    ASSERT_EQ(view->type_cell(0, tags::quantity, "3"), 0);
    ASSERT_EQ(view->type_cell(0, tags::unit_price, "24"), 0);
    // 3 boxes at 24,00 make 72,00.
    EXPECT_EQ(view->lines[0].total, eur("72"));
    // 3 boxes of 12: the stock moves by the 36 pieces, while the line keeps showing 3 SC.
    EXPECT_EQ(view->figures.fiscal_quantity, qty("36"));
    EXPECT_EQ(view->figures.stock, qty("36")) << "the stock with the row on the card";
    int32_t load = save();
    ASSERT_GT(load, 0);
    EXPECT_EQ(stock("VITE"), qty("36"));
    Article loaded{};
    ASSERT_EQ(VDXGetArchFromREFRecID(Article::tag, article_id("VITE"), business::code2_of("01"), &loaded,
                                     sizeof loaded),
              0);
    // 72,00 over 36 pieces is 2,00; an average of 24,00 would mean that boxes had been counted as
    // pieces.
    EXPECT_EQ(
        business::compute_average_cost(company_settings(), loaded.stock[0], business::with_initial_stock)
            .euro,
        Amount::from_text("2", 2));
    expect_stock_check_finds_nothing();

    // Shown again: the stored row, and the stock that already holds it.
    show_stored_record(*desc, *view, load);
    EXPECT_EQ(view->lines[0].unit.view(), "SC");
    EXPECT_EQ(view->lines[0].total, eur("72"));
    // Still 36: adding the row on the card to a stock that already holds it would give 72.
    EXPECT_EQ(view->figures.stock, qty("36"));

    start("TRM");
    // TRM proposes titles, but not the warehouse the goods go to, so the test sets it. The giving
    // one stays the company's own, 01.
    view->header.entry_warehouse_code.assign_cut("02");
    ASSERT_EQ(view->type_cell(0, tags::article_code, "VITE"), 0);
    // No unit is typed, so these are 10 pieces: 36 - 10 leaves 26 in 01 and puts 10 in 02.
    ASSERT_EQ(view->type_cell(0, tags::quantity, "10"), 0);
    int32_t transfer = save();
    ASSERT_GT(transfer, 0);
    EXPECT_EQ(stock("VITE"), qty("26"));
    EXPECT_EQ(stock("VITE", "02"), qty("10"));
    expect_stock_check_finds_nothing();

    // Both warehouses have to return to where they were, 36 and 0.
    ASSERT_EQ(delete_card_record(*desc, transfer), 0);
    EXPECT_EQ(stock("VITE"), qty("36"));
    EXPECT_EQ(stock("VITE", "02"), qty("0"));
    expect_stock_check_finds_nothing();
}

// With the company limiting fulfilment to the stock, an order row of 5 A
// with 3 in the order's title goes out as 3 when the order may go out in
// part, and not at all otherwise; rows already on the movement count.
TEST_F(StockMovementCardTest, AnOrderRowGoesOutAsFarAsTheStockLetsIt)
{
    Article article{};
    ASSERT_EQ(VDXGetArchFromRecID(Article::tag, article_id("A"), &article, sizeof article), 0);
    // The test sets two switches for the limit: stock management on the article here, and the
    // company's check on fulfilment in the status record below.
    article.stock_management = YesNo::yes;
    ASSERT_EQ(VDXPutRecordFromRecID(Article::tag, article_id("A"), &article, sizeof article),
              article_id("A"));
    CustomerSupplier party = blank_record<CustomerSupplier>();
    party.code.assign_cut("C00001");
    add(party);
    SystemStatus status = *db::find_by_id<SystemStatus>(1);
    status.check_stock_on_fulfilment = 1;
    ASSERT_EQ(db::put(status, 1), 1);
    // Loads the 3 A that the orders draw on. CAF proposes warehouse 01 and title 01, the same that
    // the orders name for their exit.
    start("CAF");
    ASSERT_EQ(view->type_cell(0, tags::article_code, "A"), 0);
    ASSERT_EQ(view->type_cell(0, tags::quantity, "3"), 0);
    ASSERT_GT(save(), 0);

    // Stores a confirmed order of 5 A and gives its id. Customer, causal, warehouse and title are
    // filled in on the order, and only the answer on partial fulfilment varies.
    auto order = [](YesNo partial) {
        db::CardOf<CustomerOrder, CustomerOrderRow> card;
        card.master.apply_defaults();
        card.master.customer_code.assign_cut("C00001");
        card.master.warehouse_causal_code.assign_cut("VEN");
        card.master.exit_warehouse_code.assign_cut("01");
        card.master.exit_depot_code.assign_cut("01");
        card.master.partial_fulfilment = partial;
        card.master.date = DayNumber::from_date(2, 3, 2026).value();
        card.master.flags.set(CustomerOrder::Flags::confirmed);
        CustomerOrderRow row = blank_record<CustomerOrderRow>();
        row.apply_defaults();
        row.article_code.assign_cut("A");
        row.unit.assign_cut("PZ");
        row.quantity = qty("5");
        card.rows = {row};
        Result id = db::add_card(card);
        EXPECT_GT(id, 0);
        return id;
    };
    // The lambda given to the message box captures nothing, so the list it fills has to be static.
    // Being static it also keeps its contents, and each case clears it.
    static std::vector<Result> shown;
    set_numbered_message_box([](Result code) {
        shown.push_back(code);
        return 0;
    });
    struct Case
    {
        YesNo partial;
        std::string_view already; // on the movement's first row before the order
        std::string_view taken;   // the order's row, "" none
    };
    // No case saves its movement, so the stock is 3 for each of them. An empty movement takes 3 of
    // the 5; with 1 already on it 2 are left to take; an order that may not go out in part gets
    // nothing.
    for (const Case& c : {Case{YesNo::yes, "", "3"}, Case{YesNo::yes, "1", "2"}, Case{YesNo::no, "", ""}}) {
        int32_t id = order(c.partial);
        shown.clear();
        start("VEN");
        // The row where the order is expected to land: the first one that the case has not filled.
        size_t row = 0;
        if (!c.already.empty()) {
            ASSERT_EQ(view->type_cell(0, tags::article_code, "A"), 0);
            ASSERT_EQ(view->type_cell(0, tags::quantity, c.already), 0);
            row = 1;
        }
        // Checking this field is what takes the order's rows onto the page.
        view->header.order_to_take = id;
        EXPECT_EQ(view->type_header(StockMovementPage::tags::order_to_take), 0);
        if (c.taken.empty()) {
            EXPECT_EQ(view->lines[row].article_code.view(), "");
            // Compared as a whole list, so a second message would fail as well.
            EXPECT_EQ(shown, std::vector<Result>{msg::order_without_rows_to_take});
        } else {
            EXPECT_EQ(view->lines[row].article_code.view(), "A") << c.already;
            EXPECT_EQ(view->lines[row].quantity, qty(c.taken)) << c.already;
            // The row remembers its order.
            EXPECT_EQ(view->lines[row].order_number, id);
        }
        (void)end_card_editing(*desc, *view, true);
    }
    // The hook does not belong to the fixture, so it is taken away here and later tests do not
    // write into this list.
    set_numbered_message_box(nullptr);
}

// Three kits of 2 A and 1 B between two rows: the kit's row becomes its
// components' and the row after it moves down.
TEST_F(StockMovementCardTest, AKitBecomesTheRowsOfItsComponents)
{
    // The kit stands between two rows of X, told apart by their quantities of 0 and 1, so a row
    // overwritten or out of order would show.
    start("CAF");
    ASSERT_EQ(view->type_cell(0, tags::article_code, "X"), 0);
    ASSERT_EQ(view->type_cell(1, tags::article_code, "K"), 0);
    ASSERT_EQ(view->type_cell(2, tags::article_code, "X"), 0);
    ASSERT_EQ(view->type_cell(2, tags::quantity, "1"), 0);
    // Takes the place of the user: the answer is laid down first, then the handler is told that
    // the dialog was closed and confirmed, and reads it.
    dialog_values().answer = qty("3");
    find_card_handler(StockMovement::tag)->dialog_closed(*desc, Tag("HMKT"), true);
    // Three kits give 3 x 2 = 6 A and 3 x 1 = 3 B. One row becomes two, so the second X moves from
    // index 2 to 3 and the row after it is empty.
    std::vector<std::pair<std::string_view, std::string_view>> expected = {
        {"X", "0"}, {"A", "6"}, {"B", "3"}, {"X", "1"}, {"", "0"}};
    for (size_t n = 0; n < expected.size(); ++n) {
        EXPECT_EQ(view->lines[n].article_code.view(), expected[n].first) << n;
        EXPECT_EQ(view->lines[n].quantity, qty(expected[n].second)) << n;
    }
    ASSERT_GT(save(), 0);
    EXPECT_EQ(stock("A"), qty("6"));
    EXPECT_EQ(stock("B"), qty("3"));
    // The kit itself has no stock: the save moves its components.
    EXPECT_EQ(stock("K"), qty("0"));
    expect_stock_check_finds_nothing();
}

TEST_F(StockMovementCardTest, RowsAndHeaderRefuseWhatIsWrong)
{
    start("CAF");
    // The code is refused as reserved and not as missing, although no such article is stored: the
    // sign in front decides.
    EXPECT_EQ(view->type_cell(0, tags::article_code, "#nota"), msg::article_code_reserved);
    EXPECT_EQ(view->type_cell(0, tags::article_code, "NIENTE"), msg::code_not_found);
    ASSERT_EQ(view->type_cell(0, tags::article_code, "VITE"), 0);
    // VITE has PZ and SC, and nothing else is taken as its unit.
    EXPECT_EQ(view->type_cell(0, tags::unit, "KG"), msg::unit_not_the_article_s);

    // A row emptied of its article but not of its quantity would be lost.
    ASSERT_EQ(view->type_cell(1, tags::quantity, "2"), 0);
    // The check is called directly, so its answer can be compared without the rest of a save.
    CardHandler* handler = find_card_handler(StockMovement::tag);
    EXPECT_EQ(handler->check_before_save(*desc), msg::quantity_without_article);
    // Back to 0, so that the price typed next is the one thing wrong with the row.
    ASSERT_EQ(view->type_cell(1, tags::quantity, "0"), 0);
    ASSERT_EQ(view->type_cell(1, tags::unit_price, "5"), 0);
    EXPECT_EQ(handler->check_before_save(*desc), msg::value_without_article);

    // One day after the movement of the 5th, which is refused; the same day is accepted just
    // below.
    view->header.delivery_note_date = DayNumber::from_date(6, 3, 2026).value();
    EXPECT_EQ(view->type_header(StockMovementPage::tags::delivery_note_date),
              msg::delivery_note_after_movement);
    view->header.delivery_note_date = view->header.date;
    EXPECT_EQ(view->type_header(StockMovementPage::tags::delivery_note_date), 0);
    // The 4th comes before the delivery note, now of the 5th.
    view->header.invoice_date = DayNumber::from_date(4, 3, 2026).value();
    EXPECT_EQ(view->type_header(StockMovementPage::tags::invoice_date), msg::invoice_before_delivery_note);
    // Title 50 is stored, so it is refused as unfit and not as missing: CAF is a causal for own
    // goods.
    view->header.entry_depot_code.assign_cut("50");
    EXPECT_EQ(view->type_header(StockMovementPage::tags::entry_depot_code), msg::deposit_title_unfit);

    // A stored load stays a load.
    view->header.entry_depot_code.assign_cut("01");
    view->header.invoice_date = {};
    // Empties what the refused rows left and gives the first row a quantity, since save expects to
    // go through without a message.
    ASSERT_EQ(view->type_cell(1, tags::unit_price, "0"), 0);
    ASSERT_EQ(view->type_cell(0, tags::quantity, "1"), 0);
    int32_t load = save();
    ASSERT_GT(load, 0);
    show_stored_record(*desc, *view, load);
    // VEN exists and would do for a new movement; the refusal comes from the stored movement being
    // a load, which this causal would turn into an unload.
    view->header.causal_code.assign_cut("VEN");
    EXPECT_EQ(view->type_header(StockMovementPage::tags::causal_code), msg::causal_unfit_for_document);
}

// A causal typed puts its titles over those typed before; one that proposes none keeps them.
TEST_F(StockMovementCardTest, TheCausalTypedProposesItsTitles)
{
    start("CAF");
    EXPECT_EQ(view->header.entry_depot_code.view(), "01");
    // Set to something other than the 01 that CAF proposed, so that a title kept can be told from
    // one proposed again.
    view->header.entry_depot_code.assign_cut("02");
    view->header.causal_code.assign_cut("CVA");
    ASSERT_EQ(view->type_header(StockMovementPage::tags::causal_code), 0);
    EXPECT_EQ(view->header.entry_depot_code.view(), "02");
    // Proposes 01 on both sides, so the 02 set by hand has to give way.
    view->header.causal_code.assign_cut("TRM");
    ASSERT_EQ(view->type_header(StockMovementPage::tags::causal_code), 0);
    EXPECT_EQ(view->header.entry_depot_code.view(), "01");
    EXPECT_EQ(view->header.exit_depot_code.view(), "01");
    EXPECT_EQ(view->header.exit_warehouse_code.view(), "01") << "the company's own";
}

// The customer typed gives the movement his terms; where agents follow the
// customer, his agent goes to the rows without one and to the rows typed after.
TEST_F(StockMovementCardTest, TheCustomerGivesTheMovementHisTermsAndAgent)
{
    Agent agent = blank_record<Agent>();
    agent.code.assign_cut("AG1");
    add(agent);
    CustomerSupplier party = blank_record<CustomerSupplier>();
    party.code.assign_cut("C00002");
    party.agent_code.assign_cut("AG1");
    // The value itself does not matter here: what is checked is that the movement stores the same
    // 2.
    party.transport_mode = static_cast<CustomerSupplier::TransportMode>(2);
    party.eu_country = EuCountry::be;
    add(party);
    SystemStatus status = *db::find_by_id<SystemStatus>(1);
    // Without this source the customer's agent would not be the one asked for.
    status.agent_source.set(SystemStatus::AgentSource::customer);
    ASSERT_EQ(db::put(status, 1), 1);
    start("VEN");
    // The first row is typed before the customer and the second after, as the agent reaches them
    // in two ways: by filling the rows already there, and as a default for new ones.
    ASSERT_EQ(view->type_cell(0, tags::article_code, "A"), 0);
    ASSERT_EQ(view->type_cell(0, tags::quantity, "1"), 0);
    view->header.party_code.assign_cut("C00002");
    ASSERT_EQ(view->type_header(StockMovementPage::tags::party_code), 0);
    EXPECT_EQ(view->figures.agent_code.view(), "AG1") << "the row shown has it at once";
    ASSERT_EQ(view->type_cell(1, tags::article_code, "B"), 0);
    ASSERT_EQ(view->type_cell(1, tags::quantity, "1"), 0);
    int32_t id = save();
    ASSERT_GT(id, 0);
    db::FoundCard<StockMovement, StockMovementRow> stored =
        db::read_card<StockMovement, StockMovementRow>(id);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored.card->master.transport_mode, 2);
    // Follows from the customer's EU country.
    EXPECT_EQ(stored.card->master.intra_eu, YesNo::yes);
    EXPECT_EQ(stored.card->master.destination_code.view(), "C00002");
    ASSERT_EQ(stored.card->rows.size(), 2u);
    // Both rows are checked as stored, not as shown.
    for (const StockMovementRow& row : stored.card->rows)
        EXPECT_EQ(row.agent_code.view(), "AG1") << row.row_number;
}

// Changing the date marks the rows again: lots are kept only from their starting date.
TEST_F(StockMovementCardTest, TheDateMarksTheRowsAgain)
{
    // The hooks are shared, and the replacement below refers to a date local to this test, so the
    // one found here is kept and put back when the test is done.
    MovementRowLots& lots = movement_row_lots();
    auto kept = lots.mark;
    DayNumber start_of_lots = DayNumber::from_date(1, 3, 2026).value();
    lots.mark = [&](StockWorkRow& row, const StockMovement& movement, size_t) {
        // Marks by the date alone, so a changed mark can only come from the rows being marked
        // again with the new date.
        row.line.lots_mark.assign_cut(movement.date < start_of_lots ? "- " : "  ");
    };
    start("CAF");
    ASSERT_EQ(view->type_cell(0, tags::article_code, "A"), 0);
    // The mark stored is two blanks, which view gives without its trailing blanks.
    EXPECT_EQ(view->lines[0].lots_mark.view(), "");
    // Two days before the lots begin on 1 March. The row itself is not touched.
    view->header.date = DayNumber::from_date(27, 2, 2026).value();
    ASSERT_EQ(view->type_header(StockMovementPage::tags::date), 0);
    EXPECT_EQ(view->lines[0].lots_mark.view(), "-");
    lots.mark = kept;
}

// Ctrl+$ gives the rows of the page their supplier's price; an article without one keeps its row's.
TEST_F(StockMovementCardTest, CtrlDollarTakesTheSuppliersPrices)
{
    Article priced = *find_by_code(Article::by_code, "A");
    // Counted from 1, so this is suppliers[0]. B is left without a supplier's price.
    priced.active_supplier = 1;
    priced.suppliers[0].purchase_price = eur("1.5");
    ASSERT_EQ(VDXPutRecordFromRecID(Article::tag, priced.header.id, &priced, sizeof priced),
              priced.header.id);
    start("CAF");
    ASSERT_EQ(view->type_cell(0, tags::article_code, "A"), 0);
    ASSERT_EQ(view->type_cell(0, tags::quantity, "4"), 0);
    // Typed by hand, to show that the key replaces a price already there.
    ASSERT_EQ(view->type_cell(0, tags::unit_price, "9"), 0);
    ASSERT_EQ(view->type_cell(1, tags::article_code, "B"), 0);
    ASSERT_EQ(view->type_cell(1, tags::unit_price, "7"), 0);
    // As the window passes the key on: with Ctrl, the key word's command bit.
    CardKey pressed = card_key(key_command | '$');
    // The key acts on the whole page in one call, whichever row was typed last.
    find_card_handler(StockMovement::tag)->key(*desc, pressed.modifiers, pressed.character);
    EXPECT_EQ(view->lines[0].unit_price, eur("1.5"));
    // The total follows the new price: 4 x 1,50 is 6,00, where the price typed had made it 36,00.
    EXPECT_EQ(view->lines[0].total, eur("6"));
    EXPECT_EQ(view->lines[1].unit_price, eur("7"));
}

// A movement made by a document, or already on the definitive stock cards, is only shown.
TEST_F(StockMovementCardTest, MovementsOfDocumentsAndOfPrintedCardsAreLocked)
{
    start("CAF");
    ASSERT_EQ(view->type_cell(0, tags::article_code, "X"), 0);
    ASSERT_EQ(view->type_cell(0, tags::quantity, "1"), 0);
    int32_t id = save();
    ASSERT_GT(id, 0);
    show_stored_record(*desc, *view, id);
    // 0 means that the page can still be edited; otherwise the lock holds the message that says
    // why not.
    EXPECT_EQ(view->locks[2], 0);

    StockMovement made = *db::find_by_id<StockMovement>(id);
    // The reasons are added one on top of the other, and each new one has to win over those before
    // it. The record is put directly, since the card is what is under test.
    made.flags.set(StockMovement::Flags::automatic);
    ASSERT_EQ(VDXPutRecordFromRecID(StockMovement::tag, id, &made, sizeof made), id);
    show_stored_record(*desc, *view, id);
    EXPECT_EQ(view->locks[2], msg::movement_from_document);

    SystemStatus status = *db::find_by_id<SystemStatus>(1);
    // Equal to the movement's date: the day of the print itself already counts as printed. The
    // automatic flag is still set, so this reason goes before the document's.
    status.stock_cards_printed_date = made.date;
    ASSERT_EQ(db::put(status, 1), 1);
    show_stored_record(*desc, *view, id);
    EXPECT_EQ(view->locks[2], msg::movement_in_printed_cards);
    // The other year's movement says which year it lies in, from either side.
    made.flags.set(StockMovement::Flags::previous_year);
    ASSERT_EQ(VDXPutRecordFromRecID(StockMovement::tag, id, &made, sizeof made), id);
    show_stored_record(*desc, *view, id);
    EXPECT_EQ(view->locks[2], msg::previous_year_closed);
    // Taken off again, so that the next refusal comes from the company's side and not from the
    // movement's flag.
    made.flags.set(StockMovement::Flags::previous_year, false);
    ASSERT_EQ(VDXPutRecordFromRecID(StockMovement::tag, id, &made, sizeof made), id);
    // The company's state is shared, so it is set for this one showing and put back before
    // anything is checked.
    company_state().previous_year = true;
    show_stored_record(*desc, *view, id);
    company_state().previous_year = false;
    EXPECT_EQ(view->locks[2], msg::date_outside_working_year);
    // A new movement is refused on that day and taken the day after.
    start_new_record(*desc, *view);
    view->header.date = made.date;
    EXPECT_EQ(view->type_header(StockMovementPage::tags::date), msg::stock_cards_printed);
    // The first day after the print is free again, which fixes the limit exactly.
    view->header.date = made.date.plus_days(1);
    EXPECT_EQ(view->type_header(StockMovementPage::tags::date), 0);
}

// The values of a row follow one another; a total over no quantity changes no price.
TEST_F(StockMovementCardTest, RowValuesFollowTheQuantityValueAndTotal)
{
    business::CompanySettings company = company_settings();
    StockWorkRow row{};
    // The working row is cleared before its fields are set, so that nothing here hangs on what a
    // fresh row holds.
    clear_mv_work_row(row);
    row.line.article_code.assign_cut("VITE");
    row.line.unit.assign_cut("SC");
    row.main_unit.assign_cut("PZ");
    row.second_unit.assign_cut("SC");
    // One SC is twelve PZ. The line's price and quantity are in SC, while the stored fiscal
    // figures are in pieces.
    row.unit_factor = qty("12");
    row.stored.vat_rate = Percent::from_text("22", 2);
    row.line.unit_price = eur("24");
    // 24,00 with 22 % is 29,28.
    unit_price_changed(company, row);
    EXPECT_EQ(row.stored.unit_price_with_vat, eur("29.28"));

    // The quantity is still empty, and a total cannot be divided by it.
    row.line.total = eur("50");
    set_unit_value_from_total(company, row);
    EXPECT_EQ(row.line.unit_price, eur("24")) << "no quantity: the value stays";

    row.line.quantity = qty("2");
    row.line.total = eur("60");
    // 60,00 over 2 gives 30,00, and with VAT 36,60; the total with VAT is 2 x 36,60 = 73,20.
    set_unit_value_from_total(company, row);
    EXPECT_EQ(row.line.unit_price, eur("30"));
    EXPECT_EQ(row.stored.unit_price_with_vat, eur("36.6"));
    EXPECT_EQ(row.total_with_vat, eur("73.2")) << "two boxes, not twenty-four pieces";

    // Only here do boxes become pieces: 2 x 12 = 24, at 30,00 / 12 = 2,50 each.
    std::vector<StockMovementRow> stored = stored_rows_of(company, std::span(&row, 1), StockMovement{});
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].fiscal_quantity, qty("24"));
    EXPECT_EQ(stored[0].fiscal_unit_price, eur("2.5"));
}

// Rows of one account and VAT code make one line, whose VAT is worked out on their sum.
TEST_F(StockMovementCardTest, CounterpartsGroupTheRowsByAccountAndVatCode)
{
    auto row = [](std::string_view article, std::string_view price, std::string_view vat_code, int rate) {
        StockMovementRow made{};
        made.article_code.assign_cut(article);
        made.quantity = qty("1");
        made.unit_price = eur(price);
        made.vat_code.assign_cut(vat_code);
        // The rate is given whole and stored at two decimals, so 22 becomes 2200.
        made.vat_rate = Percent(rate * 100, 2);
        return made;
    };
    // A and B share account and VAT code, X differs in both, and NIENTE is no stored article. The
    // two rows of one group are not next to each other, so grouping neighbours alone would not do.
    std::vector<StockMovementRow> rows = {row("A", "0.07", "22", 22), row("X", "10", "10", 10),
                                          row("B", "0.07", "22", 22), row("NIENTE", "5", "22", 22)};
    StockMovement load{};
    load.kind = StockMovement::Kind::load;
    // Collects read errors over all the calls below. It is asked at the end, where the article not
    // found must not count as one.
    Reads reads;
    std::vector<CounterpartGroup> groups = counterpart_groups(company_settings(), load, rows, reads);
    ASSERT_EQ(groups.size(), 2u) << "the row of no article is left out";
    // X comes first although its row is second: the groups are in order of account.
    EXPECT_EQ(groups[0].account.view(), "05.01.001");
    EXPECT_EQ(groups[0].vat, Amount::from_text("1", 2));
    EXPECT_EQ(groups[1].account.view(), "05.01.002");
    EXPECT_EQ(groups[1].taxable, Amount::from_text("0.14", 2));
    // 22 % of 0,14 is 0,0308, so 0,03. Worked out by row, 0,0154 would round to 0,02 and twice
    // that would be 0,04.
    EXPECT_EQ(groups[1].vat, Amount::from_text("0.03", 2)) << "not 0,02 twice";

    StockMovement sale = load;
    sale.kind = StockMovement::Kind::unload;
    // The three articles have one sales account, so for a sale the VAT codes alone split the rows.
    groups = counterpart_groups(company_settings(), sale, rows, reads);
    ASSERT_EQ(groups.size(), 2u) << "one sales account, two VAT codes";
    EXPECT_EQ(groups[0].account.view(), "04.01.001");
    // A transfer has no counterpart, so the same rows give no line.
    StockMovement transfer = load;
    transfer.kind = StockMovement::Kind::between_warehouses;
    EXPECT_TRUE(counterpart_groups(company_settings(), transfer, rows, reads).empty());
    EXPECT_EQ(reads.error(), 0);
}

// With lots followed for loads, a row's lots are read back from the lot
// movement that names the movement's row, written again with the movement,
// and removed with it; a row whose lots miss its quantity refuses the save.
TEST_F(StockMovementCardTest, ARowsLotsGoWithTheMovement)
{
    SystemStatus status = *db::find_by_id<SystemStatus>(1);
    status.lot_handling.set_bits(static_cast<uint16_t>(SystemStatus::LotHandling::loads));
    // Before the movement's 5 March, so its rows are asked for their lots.
    status.load_lots_start_date = DayNumber::from_date(1, 3, 2026).value();
    ASSERT_EQ(db::put(status, 1), 1);
    add_article("TRAP");
    Article article = *find_by_code(Article::by_code, "TRAP");
    // Lots need both the company's setting above and this one on the article; X lacks it and is
    // marked with a dash.
    article.lot_management = YesNo::yes;
    ASSERT_EQ(db::put(article, article.header.id), article.header.id);
    Lot lot = blank_record<Lot>();
    lot.article_code.assign_cut("TRAP");
    lot.lot_code.assign_cut("L1");
    int32_t l1 = add(lot);

    start("CAF");
    ASSERT_EQ(view->type_cell(0, tags::article_code, "X"), 0);
    ASSERT_EQ(view->type_cell(1, tags::article_code, "TRAP"), 0);
    ASSERT_EQ(view->type_cell(1, tags::quantity, "6"), 0);
    // Read with stored and not view, because the blanks are part of the mark: two blanks mean lots
    // to give, which view would show as nothing.
    EXPECT_EQ(view->lines[0].lots_mark.stored(), "- ") << "an article without lots";
    EXPECT_EQ(view->lines[1].lots_mark.stored(), "  ") << "lots still to be given";
    // The refusal is wanted here, and save would report it as a failure, so the message is caught
    // by hand.
    Result shown = 0;
    prompts().show_message = [&](Result code) { shown = code; };
    save_card(*desc, *view);
    EXPECT_EQ(shown, msg::row_lots_incomplete);

    // The lots as the lot window leaves them: here written beside the movement, on its second row.
    ASSERT_EQ(view->type_cell(1, tags::article_code, ""), 0);
    int32_t movement = save();
    ASSERT_GT(movement, 0);
    // The link runs one way: the lot movement's row names the movement and the number of its row,
    // here 2.
    db::LotMovementCard lots;
    lots.master.kind = LotMovement::Kind::load;
    lots.rows.push_back(
        {.lot_id = l1, .quantity = qty("6"), .movement_id = movement, .movement_row_number = 2});
    db::FoundCard<StockMovement, StockMovementRow> stored =
        db::read_card<StockMovement, StockMovementRow>(movement);
    ASSERT_TRUE(stored);
    db::CardOf<StockMovement, StockMovementRow> two{stored.card->master, stored.card->rows};
    // Copied from the stored row so that what is not set here stays consistent with the movement;
    // article, id and both quantities are then changed to those of TRAP.
    StockMovementRow second = two.rows.front();
    second.article_code.assign_cut("TRAP");
    second.article_id = article.header.id;
    second.quantity = second.fiscal_quantity = qty("6");
    two.rows.push_back(second);
    // The movement goes first, so that the row 2 named by the lots exists when they are saved.
    ASSERT_EQ(db::update_card(two, movement), 0);
    ASSERT_GT(db::save_lot_movement(lots, 0), 0);
    EXPECT_EQ(db::find_by_id<Lot>(l1)->stock_quantity, qty("6"));

    show_stored_record(*desc, *view, movement);
    EXPECT_EQ(view->lines[1].article_code.view(), "TRAP");
    EXPECT_EQ(view->lines[1].lots_mark.stored(), "* ") << "the lots read back make up the row";
    // The first row goes: the lots follow their row, which is now the first stored.
    ASSERT_EQ(view->type_cell(0, tags::article_code, ""), 0);
    // The same id as before: the card was changed and not stored anew.
    ASSERT_EQ(save(), movement);
    int32_t number = 0;
    ASSERT_EQ(db::find_lot_movement_of_movement(movement, number), 0);
    ASSERT_GT(number, 0);
    db::FoundCard<LotMovement, LotMovementRow> kept = db::read_card<LotMovement, LotMovementRow>(number);
    ASSERT_TRUE(kept);
    ASSERT_EQ(kept.card->rows.size(), 1u);
    // The row was the second and is now the first, so the link has to move from 2 to 1. Left at 2
    // it would name a row that no longer exists.
    EXPECT_EQ(kept.card->rows[0].movement_row_number, 1);
    // Still 6: writing the lots again takes back the old ones first in effect, and does not add up
    // to 12.
    EXPECT_EQ(db::find_by_id<Lot>(l1)->stock_quantity, qty("6"));

    {
        // A lot movement that cannot be read is not one no longer stored: a save would add a second,
        // and a delete leave it behind its movement.
        show_stored_record(*desc, *view, movement);
        DamagedRecord damaged(archive_path, LotMovement::tag);
        // Without this, the lot movement read when the card was shown could be used again and the
        // damage never met.
        forget_reads_of(LotMovement::archive);
        // Emptied so that a report found after the save comes from that save.
        reports().clear();
        ASSERT_EQ(view->type_cell(0, tags::quantity, "6"), 0);
        save_card(*desc, *view);
        EXPECT_FALSE(reports().empty()) << "the save was undone, and says why";
        // The delete meets the same unreadable record, and has to leave the movement where it is.
        EXPECT_TRUE(failed(delete_card_record(*desc, movement)));
        EXPECT_TRUE(db::find_by_id<StockMovement>(movement)) << "the delete was undone";
        reports().clear();
    }
    {
        // Lots that cannot be read leave the movement only shown: a save would store its rows without them.
        DamagedRecord damaged(archive_path, LotMovementRow::tag);
        // This time the lot movement itself can be read and one of its rows cannot, so the card is
        // tested at the moment of showing and not of saving.
        forget_reads_of(LotMovementRow::archive);
        reports().clear();
        show_stored_record(*desc, *view, movement);
        EXPECT_FALSE(reports().empty()) << "the failed read is told";
        EXPECT_EQ(view->locks[1], msg::card_part_not_read);
        reports().clear();
    }
    // Counts what is stored after the failed save: still the one lot movement, so no second was
    // added.
    int32_t lot_movements = 0;
    for (const LotMovement& stored_lots : testing::stored_records<LotMovement>(LotMovement::by_id.number))
        lot_movements += stored_lots.header.id > 0;
    EXPECT_EQ(lot_movements, 1);

    // With the damage over, the delete takes the lot movement with it and gives the 6 back to the
    // lot.
    ASSERT_EQ(delete_card_record(*desc, movement), 0);
    EXPECT_FALSE(db::find_by_id<LotMovement>(number));
    EXPECT_EQ(db::find_by_id<Lot>(l1)->stock_quantity, qty("0"));
}

TEST(MovementLots, ChangesAreTheRowsQuantitiesLessThoseStored)
{
    // Takes the code now and the code stored, then the quantity now and the one stored. An empty
    // stored code is a lot newly typed.
    auto entry = [](std::string_view code, std::string_view stored_code, std::string_view now,
                    std::string_view stored) {
        LotEntry lot;
        lot.code.assign_cut(code);
        lot.stored_code.assign_cut(stored_code);
        lot.quantity = lot.current_quantity = qty(now);
        lot.stored_quantity = qty(stored);
        return lot;
    };
    struct Case
    {
        LotList lots;
        // What counts for L1 is the quantity of the entries named L1 now, less the stored quantity
        // of those named L1 then. Raised from 4 to 6 it gives 2; replaced by L2 it gives 0 - 4;
        // typed twice it gives 3 + 2.
        Quantity change;
    } cases[] = {
        {{}, qty("0")},
        {{entry("L1", "L1", "4", "4")}, qty("0")},  // read back, untouched
        {{entry("L1", "L1", "6", "4")}, qty("2")},  // raised
        {{entry("", "L1", "0", "4")}, qty("-4")},   // blanked: given back
        {{entry("L2", "L1", "4", "4")}, qty("-4")}, // another lot typed over it
        {{entry("L1", "", "3", "0"), entry("L1", "", "2", "0")}, qty("5")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lot_change(c.lots, "L1"), c.change);
    // The sign says how the lots stand to the row: 0 when they match, -1 when they fall short of
    // it, 1 when they exceed it.
    EXPECT_EQ(compare_lots_quantity(qty("0"), {}), 0);
    EXPECT_EQ(compare_lots_quantity(qty("5"), {}), -1);
    EXPECT_EQ(compare_lots_quantity(qty("5"), {entry("L1", "", "6", "0")}), 1);
}

// Own goods count the thirty own titles, goods of others the titles from 50.
TEST(StockMovementRows, DepositClassesCoverTheSlotsOfTheMovementsGoods)
{
    business::CompanySettings company;
    StockBlock block{};
    DepotSlotClasses classes{};
    // Puts a quantity in the title's slot and its class in the same slot of the other array; the
    // two are read side by side. The titles used have to have a slot, as the answer is taken
    // without asking.
    auto put = [&](std::string_view title, std::string_view quantity, int16_t title_class) {
        int slot = *business::get_deposit_title_slot(business::code2_of(title));
        block.depot_stock[slot] = qty(quantity);
        classes[static_cast<size_t>(slot)] = title_class;
    };
    // Each quantity is twice the one before, so a wrong sum tells which titles went into it.
    // Titles 01 and 30 are the ends of the own range, and 59 is the highest tried for others.
    // Classes 1, 2 and 3 are available, committed and held by others.
    put("01", "1", 1);
    put("15", "2", 2);
    put("30", "4", 3);
    put("50", "8", 1);
    put("59", "16", 3);
    DepotClassSums own = sum_deposit_class_quantities(company, block, false, classes);
    EXPECT_EQ(own.available, qty("1"));
    EXPECT_EQ(own.committed, qty("2"));
    EXPECT_EQ(own.held_by_others, qty("4"));
    // The same block asked for goods of others: no title of class 2 is set among them, so
    // committed is 0 although title 15 holds 2.
    DepotClassSums others = sum_deposit_class_quantities(company, block, true, classes);
    EXPECT_EQ(others.available, qty("8"));
    EXPECT_EQ(others.committed, qty("0"));
    EXPECT_EQ(others.held_by_others, qty("16"));
}

// The stock the details page shows: what the card's rows move now, less what the stored rows had moved.
TEST(StockMovementRows, AvailabilityFollowsTheRowsOfTheArticle)
{
    using Kind = StockMovement::Kind;
    business::CompanySettings company;
    StockWorkRow typed{}, stored{};
    typed.line.article_code.assign_cut("A");
    typed.stored.article_id = 7;
    typed.stored.fiscal_quantity = qty("5");
    // As read from the archive, and the same on both rows: 20 in stock, of which 12 available and
    // 8 committed.
    typed.stock = qty("20");
    typed.available = qty("12");
    typed.committed = qty("8");
    stored = typed;
    stored.stored.fiscal_quantity = qty("3");
    // This row was on the movement before, so the 20 already include its 2. The first row has
    // nothing stored and counts in full.
    stored.stored_article_id = 7;
    stored.stored_fiscal_quantity = qty("2"); // stored with 2, now 3
    StockWorkRow rows[] = {typed, stored};
    struct Case
    {
        Kind kind;
        // The class of the exit title, then of the entry title, then the same two as they were
        // stored when these differ. In the second case 8 go into committed, 8 + 8 = 16, and the 2
        // stored leave available, 12 - 2 = 10.
        MovementTitleClasses titles;
        std::string_view stock, available, committed;
    } cases[] = {
        {Kind::load, {0, 1}, "26", "18", "8"},               // 5 + 3 - 2 in
        {Kind::load, {0, 2, -1, 1}, "26", "10", "16"},       // its title changed: 8 in, 2 out of the old one
        {Kind::unload, {2, 0}, "14", "12", "2"},             // out of the committed title
        {Kind::between_titles, {1, 2}, "20", "6", "14"},     // from available to committed
        {Kind::between_titles, {1, 1}, "20", "12", "8"},     // one class: nothing moves
        {Kind::between_warehouses, {1, 2}, "20", "12", "8"}, // shown as read
    };
    for (const Case& c : cases) {
        // Asked for row 0, but both rows are of article 7 and count together: 5 + 3 - 2 = 6. An
        // unload takes that 6 from the stock, 20 - 6 = 14, and a change of title moves it from 12
        // to 6 available and from 8 to 14 committed.
        RowAvailability shown = compute_mv_row_availability(company, rows, 0, c.kind, c.titles);
        EXPECT_EQ(shown.stock, qty(c.stock)) << static_cast<int>(c.kind);
        EXPECT_EQ(shown.classes.available, qty(c.available)) << static_cast<int>(c.kind);
        EXPECT_EQ(shown.classes.committed, qty(c.committed)) << static_cast<int>(c.kind);
    }
}

} // namespace
} // namespace velto::testing
