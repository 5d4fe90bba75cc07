// Articles, stock movements and lots as the server keeps them, on the starter
// company with two warehouses; after each step the stock and lot
// verifications must find nothing, since they rebuild by the same routines.

#include "business/stock.h"
#include "database/db.h"
#include "database/kit_rows.h"
#include "database/lots.h"
#include "database/new_archive.h"
#include "database/rules/journal_entries.h"
#include "database/server.h"
#include "database/stock_check.h"
#include "records/archive_catalog.h"
#include "records/customer_supplier.h"
#include "records/fiscal_document.h"
#include "records/fiscal_document_row.h"
#include "records/kit_component.h"
#include "records/list_price.h"
#include "records/price_list.h"
#include "records/system_status.h"
#include "records/warehouse.h"
#include "resources/shell/accounting_messages.h"
#include "resources/shell/messages.h"
#include "resources/shell/warehouse_messages.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <span>
#include <unistd.h>

namespace velto::testing {
namespace {

// A warehouse number is made from the two characters of its code. The same numbers select the
// warehouse when an article is read or written by VDXGetArchFromREFRecID and
// VDXPutArchFromREFRecID.
constexpr uint16_t first_warehouse = business::code2_number('0', '1');
constexpr uint16_t second_warehouse = business::code2_number('0', '2');

// Expected and sent quantities both go through this one conversion, so the comparisons in the
// tests are between values read in the same way.
Quantity qty(std::string_view text)
{
    return Quantity::from_text(text, 3);
}
// Sets the euro part and leaves the rest of the pair as constructed. An expectation that compares
// a whole pair with eur() therefore also requires the rest to be at its default.
AmountPair eur(std::string_view text)
{
    AmountPair pair;
    pair.euro = Amount::from_text(text, 2);
    return pair;
}
FixedText<16> code_of(std::string_view text)
{
    FixedText<16> code;
    code.assign_cut(text);
    return code;
}
// The year is the one SetUp gives create_archive, so all dates fall within the company's year:
// day(10) is 10 January 2025.
DayNumber day(int day, int month = 1)
{
    return DayNumber::from_date(day, month, 2025).value();
}

// A movement row as the card sends it: in the article's main unit unless given.
struct Line
{
    std::string_view article;
    std::string_view quantity;
    // With no price given, the row is sent at zero; tests that look only at quantities leave it
    // out.
    std::string_view unit_price = "0";
    std::string_view fiscal_quantity = {}; // in the main unit, when the row is in the second
    // Price of one main unit. Left empty, it follows unit_price, just as the quantity above
    // follows quantity.
    std::string_view fiscal_price = {};
};

using MovementCard = db::CardOf<StockMovement, StockMovementRow>;
using ArticleCard = db::CardOf<Article, KitComponent>;

// Builds the card in memory and stores nothing. Kind, accounting date, warehouses and depots stay
// blank unless the test sets them afterwards; the server fills them in from the causal, as
// ServerCompletesWhatTheCardLeavesBlank checks.
MovementCard movement(std::string_view causal, DayNumber date, std::vector<Line> lines)
{
    MovementCard card;
    card.master.causal_code.assign_cut(causal);
    card.master.date = date;
    for (const Line& line : lines) {
        StockMovementRow row{};
        row.article_code.assign_cut(line.article);
        row.quantity = qty(line.quantity);
        row.unit_price = eur(line.unit_price);
        // An empty text means the row is already in the main unit, while "0" counts as a given
        // value. {"VITE", "10"} sends 10 for both quantities; {"VITE", "3", "24", "36", "2"} sends
        // 3 at 24 and, in the main unit, 36 at 2.
        row.fiscal_quantity = qty(line.fiscal_quantity.empty() ? line.quantity : line.fiscal_quantity);
        row.fiscal_unit_price = eur(line.fiscal_price.empty() ? line.unit_price : line.fiscal_price);
        card.rows.push_back(row);
    }
    return card;
}

// Gives each test a new company in its own folder. The server is one instance for the whole
// process, so a company must be unloaded before the next test loads another; the document and lot
// fixtures build on this one.
class StockTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process number and the test name keep tests that run at the same time in separate
        // processes out of each other's folders.
        folder_ = std::filesystem::temp_directory_path() /
                  ("velto-stock-" + std::to_string(getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that ended before TearDown may have left a folder of the same name, and the
        // archive must start from nothing.
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
        // The layouts are described before the archive is created and loaded. When several tests
        // share a process this runs again on the same server, so a repeated description must
        // return 0 too.
        for (const ArchiveLayout* layout : stored_archives())
            EXPECT_EQ(db::Server::instance().describe(db::stored_archive_desc(*layout)), 0);
        std::string file = (folder_ / "prova.vtqm").string();
        ASSERT_EQ(db::create_archive(file, {"Prova Srl", "01234567890", 2025, 1, 2}), 0);
        // Loading, login and choice of the company follow one another, since each works on what
        // the one before set up. A fatal failure here ends SetUp, and the test body is then
        // skipped while TearDown still runs.
        ASSERT_EQ(VDXServerLoadCompanyEx(file.c_str(), 0, 0, 0), 0);
        ASSERT_GT(VDXInternalLogin(0, 0, 0, nullptr), 0);
        ASSERT_EQ(VDXClientSetCurrentAzienda(1), 0);
        // Record 1 holds the company's status. The settings are taken from it once, so a test that
        // stores a changed status later still computes with the settings read here.
        SystemStatus status = *db::find_by_id<SystemStatus>(1);
        db::status_settings_of(status, settings_);
    }
    void TearDown() override
    {
        // The server lets go of the company first, so the folder is not removed from under an
        // archive it still has loaded.
        db::Server::instance().unload();
        std::filesystem::remove_all(folder_);
    }

    // Adds an article whose main unit is PZ and returns its id. The check is an EXPECT because a
    // fatal assertion cannot be used in a function that returns a value; after a failure the
    // caller goes on with the failed result.
    int32_t add_article(std::string_view code, Article::Kind kind = Article::Kind::standard,
                        std::vector<std::pair<std::string_view, std::string_view>> components = {})
    {
        ArticleCard card;
        card.master.code.assign_cut(code);
        card.master.description.assign_cut("Articolo " + std::string(code));
        card.master.kind = kind;
        card.master.unit.assign_cut("PZ");
        card.master.unit_factor = qty("1");
        // Components are named by code and sent for any kind; it is the server that drops them
        // when the article is not a kit, as ArticleKindAndWhatGoesWithIt checks.
        for (auto [component, quantity] : components) {
            KitComponent row{};
            row.article_code.assign_cut(component);
            row.quantity = qty(quantity);
            row.unit_price = eur("-1");
            card.rows.push_back(row);
        }
        Result id = db::add_card(card);
        EXPECT_GT(id, 0) << code;
        return id;
    }
    // Takes its own copy of the card, so a test can pass the result of movement() directly, or
    // keep using its card after the call.
    static int32_t add(MovementCard card)
    {
        Result id = db::add_card(card);
        EXPECT_GT(id, 0);
        return id;
    }

    // Reads the article together with its figures in one warehouse. stock[0] is then the stock of
    // the warehouse asked for, not that of warehouse 01: with second_warehouse the same element
    // holds the figures of 02.
    static Article in_warehouse(int32_t id, uint16_t warehouse = first_warehouse)
    {
        Article article{};
        EXPECT_EQ(VDXGetArchFromREFRecID(Article::tag, id, warehouse, &article, sizeof article), 0);
        return article;
    }
    // The quantity is computed from the stored loads, unloads and transfers under the company's
    // settings. A wrong counter therefore shows up here as a wrong stock.
    Quantity stock(int32_t id, uint16_t warehouse = first_warehouse) const
    {
        return business::compute_stock_quantity(settings_, in_warehouse(id, warehouse).stock[0]);
    }

    // What the final run of each verification would change.
    void expect_verifications_agree()
    {
        // Without its second value the request only reports and writes nothing, so this check can
        // follow any step without hiding damage from the next one. A fatal failure here leaves
        // this helper, not the test that called it.
        db::StockCheckResult stocks;
        ASSERT_EQ(db::verify_stocks({settings_}, stocks), 0);
        EXPECT_TRUE(stocks.differences.empty()) << stocks.differences.size() << " articles differ";
        db::LotCheckResult lots;
        // False asks for a report only; true would also write the rebuilt figures.
        ASSERT_EQ(db::verify_lots(false, lots), 0);
        EXPECT_TRUE(lots.differences.empty()) << lots.differences.size() << " lots differ";
    }

    // Read in SetUp and passed to the stock computations and verifications, so that both work
    // under the same rules.
    business::CompanySettings settings_;
    std::filesystem::path folder_;
};

TEST_F(StockTest, LoadTransferAndItsDelete)
{
    int32_t article = add_article("VITE");
    // 3 boxes of 12 at 24,00: the card sends them in the main unit.
    add(movement("CAF", day(10), {{"VITE", "3", "24", "36", "2"}}));
    // The stock follows the quantity in the main unit, 36, and not the 3 boxes written on the row.
    EXPECT_EQ(stock(article), qty("36"));
    Article loaded = in_warehouse(article);
    // 36 pieces at 2 are worth 72, as are 3 boxes at 24, and 72 / 36 gives 2. An average taken
    // over the boxes would give 24.
    EXPECT_EQ(business::compute_average_cost(settings_, loaded.stock[0], business::with_initial_stock).euro,
              Amount::from_text("2", 2));
    EXPECT_EQ(loaded.stock[0].last_cost, eur("2"));
    EXPECT_EQ(loaded.load_counters[0].quantity, qty("36"));
    expect_verifications_agree();

    MovementCard transfer = movement("TRM", day(12), {{"VITE", "10"}});
    // A transfer names both warehouses: the goods leave 01 and enter 02, so one row changes two
    // stocks.
    transfer.master.exit_warehouse_code.assign_cut("01");
    transfer.master.entry_warehouse_code.assign_cut("02");
    int32_t moved = add(transfer);
    // 36 - 10 = 26 stay in 01. In 02 the 10 pieces are counted as transfers in, apart from loads.
    EXPECT_EQ(stock(article), qty("26"));
    EXPECT_EQ(stock(article, second_warehouse), qty("10"));
    EXPECT_EQ(in_warehouse(article, second_warehouse).stock[0].transfers_in, qty("10"));
    expect_verifications_agree();

    // Deleting the transfer must undo both sides, back to 36 in 01 and 0 in 02.
    ASSERT_EQ(VDXDeleteArc(StockMovement::tag, moved), 0);
    EXPECT_EQ(stock(article), qty("36"));
    EXPECT_EQ(stock(article, second_warehouse), qty("0"));
    expect_verifications_agree();
}

// An article's parts in many warehouses lie beside its figures and revisions:
// each warehouse's read and write finds its own, whichever are read together.
TEST_F(StockTest, EachOfManyWarehousesKeepsItsOwnStock)
{
    int32_t article = add_article("VITE");
    const std::vector<std::string_view> codes = {"01", "02", "03", "04", "05", "06"};
    // The first two warehouses come with the company, so only 03 to 06 are added.
    for (std::string_view code : std::span(codes).subspan(2)) {
        Warehouse warehouse{};
        warehouse.code.assign_cut(code);
        warehouse.description.assign_cut("Magazzino " + std::string(code));
        // Record id 0 asks for a new record, and a positive result is its id.
        ASSERT_GT(VDXPutRecordFromRecID(Warehouse::tag, 0, &warehouse, sizeof warehouse), 0) << code;
    }
    auto number_of = [](std::string_view code) { return business::code2_number(code[0], code[1]); };
    add(movement("CAF", day(10), {{"VITE", "100"}}));
    // Each transfer takes one more unit to the next warehouse.
    for (size_t n = 1; n < codes.size(); ++n) {
        // Warehouse 02 gets 1, 03 gets 2 and so on to 5 in 06, so a stock read from the wrong
        // warehouse shows a different number. The text from to_string lives until the end of this
        // statement, long enough for movement() to turn it into a quantity.
        MovementCard transfer = movement("TRM", day(11), {{"VITE", std::to_string(n)}});
        transfer.master.exit_warehouse_code.assign_cut("01");
        transfer.master.entry_warehouse_code.assign_cut(codes[n]);
        add(transfer);
    }
    // 100 - (1 + 2 + 3 + 4 + 5) = 85.
    EXPECT_EQ(stock(article), qty("85"));
    for (size_t n = 1; n < codes.size(); ++n)
        EXPECT_EQ(stock(article, number_of(codes[n])), qty(std::to_string(n))) << codes[n];
    // A load into the last warehouse reads and writes its stock there.
    MovementCard load = movement("CAF", day(12), {{"VITE", "10"}});
    // Named here because a load that leaves its warehouse blank goes into 01.
    load.master.entry_warehouse_code.assign_cut("06");
    add(load);
    // The 5 transferred plus the 10 loaded. Warehouse 05 must keep its 4, which shows that the
    // write did not land on its neighbour.
    EXPECT_EQ(stock(article, number_of("06")), qty("15"));
    EXPECT_EQ(stock(article, number_of("05")), qty("4"));
    expect_verifications_agree();
}

// The verification walks every row once in article order: an article with no rows,
// a kit's code and a row of a deleted article between them leave the others' rows
// to their own article.
TEST_F(StockTest, VerificationGivesEachArticleItsOwnRows)
{
    int32_t bolt = add_article("BULLONE");
    add_article("CHIODO"); // no rows
    int32_t dado = add_article("DADO");
    add_article("KIT", Article::Kind::kit, {{"BULLONE", "2"}, {"DADO", "1"}});
    int32_t screw = add_article("VITE");
    add(movement("CAF", day(10), {{"BULLONE", "5"}, {"DADO", "4"}, {"VITE", "7"}}));
    // The card carries the kit's own row first and then the rows of its components, 6 BULLONE and
    // 3 DADO. The components are what changes the stock.
    MovementCard kits = movement("CGI", day(11), {{"KIT", "3"}});
    std::vector<StockMovementRow> components;
    ASSERT_EQ(db::kit_movement_rows(settings_, code_of("KIT"), qty("3"), components), 0);
    kits.rows.insert(kits.rows.end(), components.begin(), components.end());
    add(kits);
    // Created last, yet by code it falls between KIT and VITE. Its movement also holds a row for
    // VITE, which must still count once ROSETTA is gone.
    int32_t gone = add_article("ROSETTA");
    add(movement("CAF", day(12), {{"ROSETTA", "2"}, {"VITE", "1"}}));
    // The article can be deleted although a movement names it, and the movement's row stays behind
    // without an article.
    ASSERT_EQ(VDXDeleteArc(Article::tag, gone), 0);
    // BULLONE has 5 + 3 * 2 = 11, DADO 4 + 3 * 1 = 7 and VITE 7 + 1 = 8.
    EXPECT_EQ(stock(bolt), qty("11"));
    EXPECT_EQ(stock(dado), qty("7"));
    EXPECT_EQ(stock(screw), qty("8"));
    expect_verifications_agree();

    Article damaged = in_warehouse(screw);
    // Writing the record directly changes the counter with no movement behind it, so the rebuilt
    // figure stays 8 and the verification must name this article and no other.
    damaged.stock[0].loads_quantity = qty("99");
    ASSERT_GT(VDXPutArchFromREFRecID(Article::tag, screw, first_warehouse, &damaged, sizeof damaged), 0);
    db::StockCheckResult found;
    ASSERT_EQ(db::verify_stocks({settings_}, found), 0);
    ASSERT_EQ(found.differences.size(), 1u);
    EXPECT_EQ(found.differences[0].article.header.id, screw);
}

// The verification reads the articles a batch at a time: each article must
// still meet its own rows and its own records in both warehouses, and a stop
// asked in the middle of a batch ends the run there.
TEST_F(StockTest, VerificationOfManyArticlesFindsEachDifferenceInItsWarehouse)
{
    constexpr int count = 300;
    std::vector<int32_t> ids;
    {
        // One transaction covers all the articles and movements. The block ends it before the
        // verification starts.
        db::Transaction transaction;
        for (int n = 0; n < count; ++n) {
            char code[8];
            // The zeros in front make the order of the codes the same as the order of creation,
            // A0000 to A0299, so positions in ids follow article order too.
            std::snprintf(code, sizeof code, "A%04d", n);
            ids.push_back(add_article(code));
        }
        // One article in three has movements: 4 pieces loaded and 1 transferred leave 3 in
        // warehouse 01 and 1 in 02. The others have no rows at all.
        for (int n = 0; n < count; n += 3) {
            char code[8];
            std::snprintf(code, sizeof code, "A%04d", n);
            // The days run from 10 to 16 and go back at times: n = 6 loads on the 16th and n = 9
            // on the 12th. They all come before the transfers of the 20th.
            add(movement("CAF", day(10 + n % 7), {{code, "4"}}));
            MovementCard transfer = movement("TRM", day(20), {{code, "1"}});
            transfer.master.exit_warehouse_code.assign_cut("01");
            transfer.master.entry_warehouse_code.assign_cut("02");
            add(transfer);
        }
        ASSERT_EQ(transaction.commit(), 0);
    }
    expect_verifications_agree();

    struct Damage
    {
        // A position in ids, not the id of the article.
        int article;
        uint16_t warehouse;
    };
    // The positions are multiples of 3, so each of these articles has stock in both warehouses,
    // and they ascend because the differences are compared in this order below.
    const Damage damages[] = {{3, second_warehouse}, {132, first_warehouse}, {297, second_warehouse}};
    for (const Damage& d : damages) {
        Article damaged = in_warehouse(ids[static_cast<size_t>(d.article)], d.warehouse);
        damaged.stock[0].loads_quantity = qty("99");
        ASSERT_GT(VDXPutArchFromREFRecID(Article::tag, ids[static_cast<size_t>(d.article)], d.warehouse,
                                         &damaged, sizeof damaged),
                  0);
    }
    db::StockCheckResult found;
    ASSERT_EQ(db::verify_stocks({settings_}, found), 0);
    EXPECT_EQ(found.articles, count);
    // Fatal, because the loop below indexes the differences by position.
    ASSERT_EQ(found.differences.size(), std::size(damages));
    for (size_t n = 0; n < std::size(damages); ++n) {
        const db::StockDifference& difference = found.differences[n];
        EXPECT_EQ(difference.article.header.id, ids[static_cast<size_t>(damages[n].article)]) << n;
        EXPECT_EQ(difference.warehouse, damages[n].warehouse) << n;
        EXPECT_EQ(difference.unreadable, 0) << n;
        // The difference carries the article as it is stored, damage included, beside the figures
        // rebuilt from the movements: 3 in warehouse 01 or 1 in 02.
        EXPECT_EQ(difference.article.stock[0].loads_quantity, qty("99")) << n;
        EXPECT_EQ(business::compute_stock_quantity(settings_, difference.rebuilt[0]),
                  qty(damages[n].warehouse == first_warehouse ? "3" : "1"))
            << n;
    }

    db::StockCheckResult stopped;
    // The function is given the number of articles done and stops the run by returning false. It
    // does so at 200, when articles 3 and 132 have been reported and 297 has not been reached:
    // hence two differences.
    ASSERT_EQ(db::verify_stocks({settings_, false, [](int articles) { return articles < 200; }}, stopped), 0);
    EXPECT_TRUE(stopped.stopped);
    EXPECT_EQ(stopped.articles, 200);
    EXPECT_EQ(stopped.differences.size(), 2u);
}

TEST_F(StockTest, ServerCompletesWhatTheCardLeavesBlank)
{
    add_article("VITE");
    // A code that begins with # makes a row of text only. It is stored with -1 as its article id
    // and moves nothing.
    int32_t id = add(movement("VEN", day(10), {{"VITE", "2"}, {"#consegna al piano", "0"}}));
    auto stored = db::read_card<StockMovement, StockMovementRow>(id);
    ASSERT_TRUE(stored);
    const StockMovement& header = stored.card->master;
    // The kind comes from the causal VEN. An unload takes its goods from warehouse and depot 01
    // and has no entry warehouse.
    EXPECT_EQ(header.kind, StockMovement::Kind::unload);
    EXPECT_EQ(header.accounting_date, day(10));
    EXPECT_EQ(header.exit_warehouse_code.str(), "01");
    EXPECT_EQ(header.exit_depot_code.str(), "01");
    EXPECT_TRUE(header.entry_warehouse_code.empty());
    ASSERT_EQ(stored.card->rows.size(), 2u);
    EXPECT_EQ(stored.card->rows[0].date, day(10));
    EXPECT_GT(stored.card->rows[0].article_id, 0);
    EXPECT_EQ(stored.card->rows[1].article_id, -1);
    // Saving the movement also moves the company's last movement date on to the movement's own
    // date.
    EXPECT_EQ(db::find_by_id<SystemStatus>(1)->last_movement_date, day(10));
}

// Last prices cannot be taken off by subtraction: an update, a delete or a
// back-dated row rebuilds the year.
TEST_F(StockTest, BackDatedUpdatedAndDeletedRowsReplayTheYear)
{
    int32_t article = add_article("VITE");
    add(movement("CAF", day(5), {{"VITE", "10", "5"}}));
    int32_t later = add(movement("CAF", day(20), {{"VITE", "10", "7"}}));
    add(movement("VEN", day(8), {{"VITE", "4", "9"}})); // back-dated
    Article now = in_warehouse(article);
    // 10 + 10 - 4 = 16. The unload arrives last but is dated between the two loads, so the last
    // cost must stay 7, with 5 before it; its own price of 9 is not a cost.
    EXPECT_EQ(stock(article), qty("16"));
    EXPECT_EQ(now.stock[0].last_cost, eur("7"));
    EXPECT_EQ(now.stock[0].previous_cost, eur("5"));
    EXPECT_EQ(now.stock[0].last_unload_date, day(8));
    expect_verifications_agree();

    MovementCard changed = movement("CAF", day(20), {{"VITE", "12", "8"}});
    // The update replaces the stored row instead of adding to it: 10 - 4 + 12 = 18, and the last
    // cost becomes 8.
    ASSERT_EQ(db::update_card(changed, later), 0);
    EXPECT_EQ(stock(article), qty("18"));
    EXPECT_EQ(in_warehouse(article).stock[0].last_cost, eur("8"));
    expect_verifications_agree();

    ASSERT_EQ(VDXDeleteArc(StockMovement::tag, later), 0);
    now = in_warehouse(article);
    // With the later load gone, 10 - 4 = 6 remain. Last cost and purchase date must return to
    // those of the 5th, which the stock no longer held as its latest values.
    EXPECT_EQ(stock(article), qty("6"));
    EXPECT_EQ(now.stock[0].last_cost, eur("5"));
    EXPECT_EQ(now.stock[0].last_purchase_date, day(5));
    expect_verifications_agree();
}

// A movement dated after every other applies its rows at once; one dated
// before a later movement of another article, on the same day as one of its
// own, or before a transfer that leaves no date in the stock, still ends as
// the replay of the year would leave it.
TEST_F(StockTest, RowsAppliedDirectlyOnlyWhenTheyComeLast)
{
    int32_t screw = add_article("VITE");
    int32_t nut = add_article("DADO");
    add(movement("CAF", day(5), {{"VITE", "10", "5"}, {"DADO", "4", "1"}}));
    add(movement("CAF", day(30), {{"DADO", "4", "2"}}));
    add(movement("CAF", day(10), {{"VITE", "10", "6"}})); // before the nut's, after all of its own
    add(movement("CAF", day(10), {{"VITE", "10", "7"}})); // the same day again
    // Three loads of 10. The two of the 10th count in the order in which they were entered, so 7
    // is the last cost and 6 the previous one.
    EXPECT_EQ(stock(screw), qty("30"));
    EXPECT_EQ(in_warehouse(screw).stock[0].last_cost, eur("7"));
    EXPECT_EQ(in_warehouse(screw).stock[0].previous_cost, eur("6"));
    EXPECT_EQ(in_warehouse(nut).stock[0].last_cost, eur("2"));
    expect_verifications_agree();

    MovementCard transfer = movement("TRM", day(20), {{"VITE", "5"}});
    transfer.master.exit_warehouse_code.assign_cut("01");
    transfer.master.entry_warehouse_code.assign_cut("02");
    add(transfer);
    // Dated before the transfer of the 20th but after every earlier load, so its 8 becomes the
    // last cost and 7 the previous one.
    add(movement("CAF", day(15), {{"VITE", "10", "8"}})); // before the transfer
    add(movement("VEN", day(12), {{"VITE", "3", "9"}}));  // before a later load's date
    Article now = in_warehouse(screw);
    // 30 - 5 transferred + 10 loaded - 3 unloaded = 32.
    EXPECT_EQ(stock(screw), qty("32"));
    EXPECT_EQ(stock(screw, second_warehouse), qty("5"));
    EXPECT_EQ(now.stock[0].last_cost, eur("8"));
    EXPECT_EQ(now.stock[0].previous_cost, eur("7"));
    EXPECT_EQ(now.stock[0].last_unload_date, day(12));
    expect_verifications_agree();

    // By date this price of 4 falls between the 7 of the 10th and the 8 of the 15th: the last cost
    // stays 8, but the previous one changes from 7 to 4.
    add(movement("CAF", day(14), {{"VITE", "1", "4"}})); // before the last priced load
    EXPECT_EQ(in_warehouse(screw).stock[0].last_cost, eur("8"));
    EXPECT_EQ(in_warehouse(screw).stock[0].previous_cost, eur("4"));
    expect_verifications_agree();
}

TEST_F(StockTest, KitMovesItsComponentsOnly)
{
    int32_t a = add_article("A");
    int32_t b = add_article("B");
    int32_t kit = add_article("K", Article::Kind::kit, {{"A", "2"}, {"B", "1"}});
    std::vector<StockMovementRow> rows;
    // Three kits of 2 A and 1 B give 6 A and 3 B, in the order of the kit's components. Nothing is
    // stored yet: the rows are only worked out for the card to add.
    ASSERT_EQ(db::kit_movement_rows(settings_, code_of("K"), qty("3"), rows), 0);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].article_code.str(), "A");
    EXPECT_EQ(rows[0].quantity, qty("6"));
    EXPECT_EQ(rows[1].article_code.str(), "B");
    EXPECT_EQ(rows[1].quantity, qty("3"));

    MovementCard card = movement("CGI", day(2), {{"K", "3"}});
    card.rows.insert(card.rows.end(), rows.begin(), rows.end());
    add(card);
    EXPECT_EQ(stock(a), qty("6"));
    EXPECT_EQ(stock(b), qty("3"));
    // The kit's own row is saved with the movement but leaves the kit without stock. Counting it
    // as well would load the same goods twice.
    EXPECT_EQ(stock(kit), qty("0"));
    expect_verifications_agree();
}

// Every card is sound but for one point, so the result shows which check refused it. A refusal
// comes back as the message's number in place of a record id.
TEST_F(StockTest, MovementChecks)
{
    add_article("VITE");
    struct Case
    {
        const char* what;
        MovementCard card;
        Result expected;
    };
    MovementCard unknown_causal = movement("ZZZ", day(10), {{"VITE", "1"}});
    MovementCard wrong_kind = movement("CAF", day(10), {{"VITE", "1"}});
    // CAF is a load, so a kind that contradicts it is refused; left blank, the kind would be taken
    // from the causal.
    wrong_kind.master.kind = StockMovement::Kind::unload;
    MovementCard others_title = movement("CAF", day(10), {{"VITE", "1"}});
    others_title.master.entry_depot_code.assign_cut("50");
    MovementCard own_title = movement("CGIT", day(10), {{"VITE", "1"}});
    own_title.master.entry_depot_code.assign_cut("01");
    MovementCard previous_year = movement("CAF", day(10), {{"VITE", "1"}});
    previous_year.master.flags.set(StockMovement::Flags::previous_year);
    // This mark belongs to movements the server makes from a fiscal document, and a card may not
    // claim it for itself.
    MovementCard from_document = movement("CAF", day(10), {{"VITE", "1"}});
    from_document.master.flags.set(StockMovement::Flags::automatic);
    MovementCard unknown_warehouse = movement("CAF", day(10), {{"VITE", "1"}});
    unknown_warehouse.master.entry_warehouse_code.assign_cut("09");
    Case cases[] = {
        {"unknown causal", unknown_causal, msg::table_code_not_found},
        {"kind not the causal's", wrong_kind, msg::causal_unfit_for_document},
        {"own goods in a title of others", others_title, msg::deposit_title_unfit},
        {"others' goods in an own title", own_title, msg::deposit_title_unfit},
        {"previous year while one is open", previous_year, msg::previous_year_closed},
        {"sent as made by a document", from_document, msg::movement_from_document},
        {"unknown warehouse", unknown_warehouse, msg::table_code_not_found},
        {"no rows", movement("CAF", day(10), {}), msg::entry_without_rows},
        {"unknown article", movement("CAF", day(10), {{"NIENTE", "1"}}), msg::code_not_found},
    };
    // The expectations are not fatal, so one wrong result does not hide the cases after it.
    for (Case& c : cases)
        EXPECT_EQ(db::add_card(c.card), c.expected) << c.what;
}

// ---- The stock movement of a fiscal document

using DocumentCard = db::CardOf<FiscalDocument, FiscalDocumentRow>;

// Builds a document in memory for customer C00001, who must already be stored: DocumentStockTest
// adds that customer. The fixed number 7 and date are what the tests expect to find in the
// movement. Quantity and price are the same on the row and in the main unit.
DocumentCard document(std::string_view type, FiscalDocument::Kind kind, std::string_view causal,
                      std::vector<std::pair<std::string_view, std::string_view>> lines)
{
    DocumentCard card;
    card.master.type_code.assign_cut(type);
    card.master.kind = kind;
    card.master.number = 7;
    card.master.date = day(15);
    card.master.customer_code.assign_cut("C00001");
    card.master.warehouse_causal_code.assign_cut(causal);
    for (auto [article, quantity] : lines) {
        FiscalDocumentRow row{};
        row.article_code.assign_cut(article);
        row.quantity = qty(quantity);
        row.fiscal_quantity = qty(quantity);
        row.net_unit_price = eur("10");
        row.fiscal_unit_price = eur("10");
        card.rows.push_back(row);
    }
    return card;
}

// Adds a customer and 20 pieces of VITE, the stock from which the tests below count. Documents are
// saved as cards, and the stock movement the server made for them is then looked up and checked.
class DocumentStockTest : public StockTest
{
protected:
    // Takes a copy, so that the result of document() can be passed directly. The result is
    // returned unchecked because some tests expect a refusal.
    static Result add_document(DocumentCard card) { return db::add_card(card); }
    void SetUp() override
    {
        // The base goes first, as it loads the company that the customer and the article are
        // stored in.
        StockTest::SetUp();
        db::CardOf<CustomerSupplier> party;
        party.master.code.assign_cut("C00001");
        party.master.name.assign_cut("Cliente di prova");
        party.master.summary_account_position = 1;
        ASSERT_GT(db::add_card(party), 0);
        article_ = add_article("VITE");
        add(movement("CAF", day(2), {{"VITE", "20", "5"}}));
    }
    // Finds the movement by the id of its document, then reads it again as a card to have its rows
    // too. An empty result means that the document has no movement, which several tests expect.
    static std::optional<db::CardOf<StockMovement, StockMovementRow>> movement_of(int32_t document)
    {
        db::Found<StockMovement> found =
            db::find<StockMovement>(StockMovement::by_document_id.number, db::key_bytes(document));
        if (!found)
            return std::nullopt;
        auto card = db::read_card<StockMovement, StockMovementRow>(found->header.id);
        return card ? std::optional(*card.card) : std::nullopt;
    }
    int32_t article_ = 0;
};

TEST_F(DocumentStockTest, EachSaveRewritesTheDocumentsOneMovement)
{
    DocumentCard note = document("01", FiscalDocument::Kind::delivery_note, "VEN",
                                 {{"VITE", "5"}, {"#consegna al piano", "0"}});
    Result id = db::add_card(note);
    ASSERT_GT(id, 0);
    // 20 - 5 = 15.
    EXPECT_EQ(stock(article_), qty("15"));
    auto made = movement_of(id);
    ASSERT_TRUE(made);
    EXPECT_TRUE(made->master.flags.has(StockMovement::Flags::automatic));
    EXPECT_EQ(made->master.document_id, id);
    EXPECT_EQ(made->master.kind, StockMovement::Kind::unload);
    // The document's number 7 goes into the movement as text.
    EXPECT_EQ(made->master.delivery_note_number.str(), "7");
    EXPECT_EQ(made->master.party_code.str(), "C00001");
    ASSERT_EQ(made->rows.size(), 1u); // the descriptive row moves nothing
    EXPECT_EQ(made->rows[0].row_number, 1);
    expect_verifications_agree();

    // Made by the document, the movement changes and goes only with it.
    EXPECT_EQ(VDXDeleteArc(StockMovement::tag, made->master.header.id), msg::movement_from_document);

    // Both quantities change together, because the stock follows the one in the main unit.
    note.rows[0].quantity = note.rows[0].fiscal_quantity = qty("8");
    ASSERT_EQ(db::update_card(note, id), 0);
    // The 8 take the place of the 5: 20 - 8 = 12. Had the save added a second movement, 7 would be
    // left.
    EXPECT_EQ(stock(article_), qty("12"));
    auto rewritten = movement_of(id);
    ASSERT_TRUE(rewritten);
    // The movement is rewritten under its own id, so whatever refers to that id still finds it.
    EXPECT_EQ(rewritten->master.header.id, made->master.header.id);
    ASSERT_EQ(rewritten->rows.size(), 1u);
    EXPECT_EQ(rewritten->rows[0].quantity, qty("8"));
    expect_verifications_agree();

    ASSERT_EQ(VDXDeleteArc(FiscalDocument::tag, id), 0);
    // The movement goes with its document, and the 20 pieces are whole again.
    EXPECT_EQ(stock(article_), qty("20"));
    EXPECT_FALSE(movement_of(id));
    expect_verifications_agree();

    Result credit = add_document(document("03", FiscalDocument::Kind::credit_note, "RCL", {{"VITE", "2"}}));
    ASSERT_GT(credit, 0);
    // A credit note with this causal brings goods back in: 20 + 2 = 22.
    EXPECT_EQ(stock(article_), qty("22"));
    expect_verifications_agree();
}

TEST_F(DocumentStockTest, SavesThatMoveNoStock)
{
    // Without a causal, or once its last article row is gone, a document has no movement.
    Result pro_forma = add_document(document("04", FiscalDocument::Kind::pro_forma, "", {{"VITE", "3"}}));
    ASSERT_GT(pro_forma, 0);
    EXPECT_FALSE(movement_of(pro_forma));
    DocumentCard note = document("01", FiscalDocument::Kind::delivery_note, "VEN", {{"VITE", "3"}});
    Result id = db::add_card(note);
    ASSERT_GT(id, 0);
    ASSERT_TRUE(movement_of(id));
    // The row keeps its quantity of 3, but as text it moves nothing. The movement made by the
    // first save must go, and the stock return to 20.
    note.rows[0].article_code.assign_cut("#solo testo");
    ASSERT_EQ(db::update_card(note, id), 0);
    EXPECT_FALSE(movement_of(id));
    EXPECT_EQ(stock(article_), qty("20"));

    // A deferred invoice's goods moved with its notes: its save, and a later
    // save that tries to drop the mark, touch nothing.
    DocumentCard deferred = document("02", FiscalDocument::Kind::invoice, "VEN", {{"VITE", "4"}});
    deferred.master.flags.set(FiscalDocument::Flags::deferred_invoicing);
    Result invoice = db::add_card(deferred);
    ASSERT_GT(invoice, 0);
    // The card now arrives without the mark. The server keeps the stored one; otherwise this save
    // would unload 4 pieces that had already left with the notes.
    deferred.master.flags = {};
    ASSERT_EQ(db::update_card(deferred, invoice), 0);
    EXPECT_TRUE(
        db::find_by_id<FiscalDocument>(invoice)->flags.has(FiscalDocument::Flags::deferred_invoicing));
    EXPECT_FALSE(movement_of(invoice));
    EXPECT_EQ(stock(article_), qty("20"));
    expect_verifications_agree();
}

TEST_F(DocumentStockTest, DocumentChecks)
{
    DocumentCard no_party = document("01", FiscalDocument::Kind::delivery_note, "VEN", {{"VITE", "1"}});
    no_party.master.customer_code = {};
    EXPECT_EQ(db::add_card(no_party), msg::party_required);
    EXPECT_EQ(add_document(document("01", FiscalDocument::Kind::delivery_note, "VEN", {})),
              msg::entry_without_rows);
    EXPECT_EQ(add_document(document("01", FiscalDocument::Kind::delivery_note, "VEN", {{"NIENTE", "1"}})),
              msg::code_not_found);
    EXPECT_EQ(add_document(document("01", FiscalDocument::Kind::delivery_note, "ZZZ", {{"VITE", "1"}})),
              msg::table_code_not_found);

    // A note an invoice took keeps its goods, and stays.
    DocumentCard note = document("01", FiscalDocument::Kind::delivery_note, "VEN", {{"VITE", "5"}});
    Result id = db::add_card(note);
    ASSERT_GT(id, 0);
    FiscalDocument stored = *db::find_by_id<FiscalDocument>(id);
    stored.invoice_number = 12;
    // The record is put directly, without going through the card, to give the note the invoice
    // number it would have once invoiced.
    ASSERT_GT(db::put(stored, id), 0);
    EXPECT_EQ(VDXDeleteArc(FiscalDocument::tag, id), msg::delivery_note_invoiced);
    note.rows[0].quantity = qty("6");
    EXPECT_EQ(db::update_card(note, id), msg::delivery_note_invoiced);
    // Neither the refused delete nor the refused update touched the stock: 20 - 5 = 15.
    EXPECT_EQ(stock(article_), qty("15"));
    // Its notes change, and the invoice number stays.
    note.rows[0].quantity = qty("5");
    note.master.notes.assign_cut("Consegnato");
    // Accepted because the goods are again those stored and only the text differs. The card
    // carries no invoice number, so the 12 must come from the stored record.
    ASSERT_EQ(db::update_card(note, id), 0);
    EXPECT_EQ(db::find_by_id<FiscalDocument>(id)->invoice_number, 12);
}

// A confirmed delivery note still to be invoiced is in the customer's exposure.
TEST_F(DocumentStockTest, ConfirmedNoteToInvoiceCountsInTheExposure)
{
    DocumentCard note = document("01", FiscalDocument::Kind::delivery_note, "VEN", {{"VITE", "1"}});
    // The note counts once it is both to be invoiced and confirmed; its total of 610 is the amount
    // expected in the exposure.
    note.master.to_be_invoiced = YesNo::yes;
    note.master.total = eur("610");
    note.master.flags.set(FiscalDocument::Flags::confirmed);
    Result id = db::add_card(note);
    ASSERT_GT(id, 0);
    // Reads the customer again at each call, so the second check sees what the delete has stored.
    auto exposure = [] {
        return db::find<CustomerSupplier>(1, db::key_bytes(std::string_view("C00001")))->uninvoiced_exposure;
    };
    EXPECT_EQ(exposure(), eur("610"));
    ASSERT_EQ(VDXDeleteArc(FiscalDocument::tag, id), 0);
    EXPECT_EQ(exposure(), eur("0"));
}

TEST_F(StockTest, PrintedStockCardsLockTheirMovements)
{
    add_article("VITE");
    int32_t id = add(movement("CAF", day(10), {{"VITE", "1"}}));
    SystemStatus status = *db::find_by_id<SystemStatus>(1);
    // The cards count as printed up to and including the 15th.
    status.stock_cards_printed_date = day(15);
    ASSERT_GT(db::put(status, 1), 0);
    MovementCard change = movement("CAF", day(20), {{"VITE", "2"}});
    // The stored movement is of the 10th, within the printed period. The new date of the 20th does
    // not free it: the date already stored is enough to refuse the change.
    EXPECT_EQ(db::update_card(change, id), msg::movement_in_printed_cards);
    EXPECT_EQ(VDXDeleteArc(StockMovement::tag, id), msg::movement_in_printed_cards);
    // The printed day itself is closed, so the 15th is refused and the 16th is the first day that
    // can take a movement.
    EXPECT_EQ(db::add_card(change = movement("CAF", day(15), {{"VITE", "2"}})), msg::stock_cards_printed);
    EXPECT_GT(db::add_card(change = movement("CAF", day(16), {{"VITE", "2"}})), 0);
}

TEST_F(StockTest, ArticleKindAndWhatGoesWithIt)
{
    // 7 is not one of the kinds, and the server stores such an article as standard. The component
    // names VITE, which does not exist yet; this does no harm, since the components of a standard
    // article are not kept.
    int32_t plain = add_article("STRANO", static_cast<Article::Kind>(7), {{"VITE", "1"}});
    auto stored = db::read_card<Article, KitComponent>(plain);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored.card->master.kind, Article::Kind::standard);
    EXPECT_TRUE(stored.card->rows.empty()); // only a kit keeps components

    int32_t article = add_article("VITE");
    add(movement("CAF", day(10), {{"VITE", "1"}}));
    ArticleCard card;
    // Starts from the stored article so that the kind is the one thing that differs. With a
    // movement on the article, that change is refused.
    card.master = in_warehouse(article);
    card.master.kind = Article::Kind::kit;
    EXPECT_EQ(db::update_card(card, article), msg::fixed_while_in_use);

    PriceList list{};
    list.number = 5;
    ASSERT_GT(db::put(list, 0), 0);
    ListPrice price{};
    price.list_number = 5;
    price.article_id = plain;
    ASSERT_GE(db::put(price, 0), 0);
    // The price of the article must go with it. The key of list number and article id would
    // otherwise still find it.
    ASSERT_EQ(VDXDeleteArc(Article::tag, plain), 0);
    ListPrice::keys::by_list_number_article_id key{5, plain};
    EXPECT_FALSE(db::find<ListPrice>(1, key.bytes()));
}

// ---- Lots -----------------------------------------------------------------------

class LotTest : public StockTest
{
protected:
    // Adds a lot of VITE, so the test must have added that article first.
    int32_t add_lot(std::string_view code)
    {
        db::CardOf<Lot> card;
        card.master.article_code.assign_cut("VITE");
        card.master.lot_code.assign_cut(code);
        Result id = db::add_card(card);
        EXPECT_GT(id, 0) << code;
        return id;
    }
    // Builds a card with one row per lot, numbered from 1. The last argument ties the rows to a
    // stock movement; at 0 the lot movement stands alone.
    static db::LotMovementCard lot_movement(LotMovement::Kind kind,
                                            std::vector<std::pair<int32_t, std::string_view>> lots,
                                            int32_t movement = 0)
    {
        db::LotMovementCard card;
        card.master.kind = kind;
        card.master.date = day(10);
        int16_t row = 1;
        for (auto [lot, quantity] : lots) {
            LotMovementRow line{};
            line.lot_id = lot;
            line.quantity = qty(quantity);
            line.movement_id = movement;
            line.movement_row_number = row++;
            card.rows.push_back(line);
        }
        return card;
    }
    // The lot must exist, as the result of the search is used without a check.
    static Lot lot(int32_t id) { return *db::find_by_id<Lot>(id); }
};

TEST_F(LotTest, LotsFollowTheirMovements)
{
    add_article("VITE");
    int32_t l1 = add_lot("L1"), l2 = add_lot("L2");
    int32_t load = add(movement("CAF", day(10), {{"VITE", "10"}}));
    // The two lots share out the 10 pieces of the load, 6 and 4.
    db::LotMovementCard loaded = lot_movement(LotMovement::Kind::load, {{l1, "6"}, {l2, "4"}}, load);
    // Number 0 saves a new lot movement and returns its number; the number of a stored one
    // rewrites it.
    ASSERT_GT(db::save_lot_movement(loaded, 0), 0);
    EXPECT_EQ(lot(l1).stock_quantity, qty("6"));
    EXPECT_EQ(lot(l2).loaded_quantity, qty("4"));
    // The mark is set while the lot has stock and is empty again once the stock reaches zero.
    EXPECT_EQ(lot(l1).stock_mark.stored(), "S ");
    int32_t found = 0;
    ASSERT_EQ(db::find_lot_movement_of_movement(load, found), 0);
    EXPECT_GT(found, 0);
    expect_verifications_agree();

    // The lot holds 6, so 7 is refused, while taking exactly all of it is allowed.
    EXPECT_EQ(db::check_lot_unload(l1, qty("7")), msg::lot_stock_short);
    EXPECT_EQ(db::check_lot_unload(l1, qty("6")), 0);
    db::LotMovementCard unloaded = lot_movement(LotMovement::Kind::unload, {{l1, "5"}});
    Result number = db::save_lot_movement(unloaded, 0);
    ASSERT_GT(number, 0);
    EXPECT_EQ(lot(l1).stock_quantity, qty("1"));
    EXPECT_EQ(lot(l1).unloaded_quantity, qty("5"));
    // Confirmed again unchanged: its own stored quantity counts as given back.
    EXPECT_EQ(db::check_lot_unload(l1, qty("0")), 0);
    unloaded = lot_movement(LotMovement::Kind::unload, {{l1, "6"}});
    // The 5 stored before are given back and 6 taken: 1 + 5 - 6 = 0. Without the giving back, the
    // 1 left would not cover the 6.
    EXPECT_EQ(db::save_lot_movement(unloaded, number), number);
    EXPECT_EQ(lot(l1).stock_quantity, qty("0"));
    EXPECT_TRUE(lot(l1).stock_mark.empty());
    expect_verifications_agree();

    ASSERT_EQ(db::delete_lot_movement(number), 0);
    // Deleting the unload returns its 6 pieces to the lot.
    EXPECT_EQ(lot(l1).stock_quantity, qty("6"));
    expect_verifications_agree();
}

TEST_F(LotTest, FailuresAreReported)
{
    add_article("VITE");
    add_lot("L1");
    db::CardOf<Lot> again;
    again.master.article_code.assign_cut("VITE");
    again.master.lot_code.assign_cut("L1");
    EXPECT_EQ(db::add_card(again), msg::duplicate_code);
    // No lot has the id 999, so the save is refused.
    db::LotMovementCard stray = lot_movement(LotMovement::Kind::load, {{999, "1"}});
    EXPECT_EQ(db::save_lot_movement(stray, 0), msg::code_not_found);
    // Number 0 stands for no lot movement, and deleting it succeeds with nothing to do.
    EXPECT_EQ(db::delete_lot_movement(0), 0);
}

// ---- The verifications find and mend damage -----------------------------------

TEST_F(LotTest, VerificationsRepairDamageAndKeepTheCounts)
{
    int32_t article = add_article("VITE");
    add(movement("CAF", day(10), {{"VITE", "10", "3"}}));
    Article damaged = in_warehouse(article);
    damaged.stock[0].loads_quantity = qty("99");
    // A count is entered by hand and no movement can rebuild it, so the repair must carry it over
    // from the damaged record.
    damaged.stock[0].depot_counted[0] = qty("8"); // a physical count in progress
    ASSERT_GT(VDXPutArchFromREFRecID(Article::tag, article, first_warehouse, &damaged, sizeof damaged), 0);

    db::StockCheckResult provisional;
    ASSERT_EQ(db::verify_stocks({settings_}, provisional), 0);
    ASSERT_EQ(provisional.differences.size(), 1u);
    // The damage is in the stock figures. The count of 8 must not be reported as a difference in
    // the depot stock.
    EXPECT_TRUE(provisional.differences[0].current_stock_differs);
    EXPECT_FALSE(provisional.differences[0].depot_stock_differs);
    // The first run only reports, so the wrong 99 is still stored.
    EXPECT_EQ(in_warehouse(article).stock[0].loads_quantity, qty("99"));

    db::StockCheckResult final_run;
    // The second value asks for the repair. The run still reports the difference it has just
    // mended.
    ASSERT_EQ(db::verify_stocks({settings_, true}, final_run), 0);
    EXPECT_EQ(final_run.differences.size(), 1u);
    Article mended = in_warehouse(article);
    EXPECT_EQ(mended.stock[0].loads_quantity, qty("10"));
    EXPECT_EQ(mended.stock[0].depot_counted[0], qty("8"));

    int32_t l1 = add_lot("L1");
    db::LotMovementCard loaded = lot_movement(LotMovement::Kind::load, {{l1, "6"}});
    ASSERT_GT(db::save_lot_movement(loaded, 0), 0);
    Lot broken = lot(l1);
    // Only the stock quantity is changed; the lot's movement still gives 6, which is what the
    // verification rebuilds.
    broken.stock_quantity = qty("2");
    ASSERT_GT(db::put(broken, l1), 0);
    db::LotCheckResult lots;
    ASSERT_EQ(db::verify_lots(false, lots), 0);
    ASSERT_EQ(lots.differences.size(), 1u);
    EXPECT_EQ(lots.differences[0].rebuilt.stock, qty("6"));
    // With true the rebuilt quantity is written back. The first call, with false, had left the 2
    // in place.
    ASSERT_EQ(db::verify_lots(true, lots), 0);
    EXPECT_EQ(lot(l1).stock_quantity, qty("6"));
    expect_verifications_agree();
}

} // namespace
} // namespace velto::testing
