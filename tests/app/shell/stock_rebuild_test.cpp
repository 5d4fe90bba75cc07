/*
 * Checks stock figures, movement numbers, article lookup and receipt rows against an open starter
 * archive. The stock tests write movements straight into the archive and keep a copy of the rows,
 * then let the shell work out a StockBlock and compare it with sums done by hand. The article
 * tests store three articles and look them up by what a user or a cash register would enter. In
 * both groups a record is also damaged on purpose, and the shell must then return a failure rather
 * than short figures or "not found".
 */
#include "app/shell/articles.h"
#include "app/shell/lookups.h"
#include "app/shell/stock_rebuild.h"
#include "business/article_codes.h"
#include "damaged_record.h"
#include "platform/files/buffer.h"
#include "resources/shell/messages.h"
#include "starter_fixture.h"

namespace velto::testing {
namespace {

using business::ArticleCode;

// assign_cut shortens a text that is too long for the field, so a code that does not fit would
// name a different article without any error.
ArticleCode article_code(std::string_view text)
{
    ArticleCode code;
    code.assign_cut(text);
    return code;
}

// Writes movements as stored records, without going through the shell's own saving, so the
// progressives stay untouched until a test asks for them.
class StockRebuild : public StarterTest
{
protected:
    // A movement and its rows: each row is an article and a quantity at 2,00 euro.
    int32_t movement(DayNumber date, std::string_view causal, StockMovement::Kind kind, std::string_view from,
                     std::string_view to, std::initializer_list<std::pair<std::string_view, int>> rows)
    {
        StockMovement header{};
        header.date = date;
        header.causal_code.assign_cut(causal);
        header.kind = kind;
        header.exit_warehouse_code.assign_cut(from);
        header.entry_warehouse_code.assign_cut(to);
        header.exit_depot_code.assign_cut("01");
        header.entry_depot_code.assign_cut("01");
        int32_t id = add(header);
        // Rows are numbered from 1 within their movement and tied to it by the header's id, which
        // is why the header is stored first.
        int16_t number = 0;
        for (auto [code, quantity] : rows) {
            StockMovementRow row{};
            row.master_id = id;
            row.row_number = ++number;
            row.date = date;
            row.article_code = article_code(code);
            // The second argument is the number of decimals: Quantity(5, 0) is 5 whole units and
            // Amount(200, 2) is 2,00.
            row.fiscal_quantity = Quantity(quantity, 0);
            row.fiscal_unit_price = {Amount(0, 0), Amount(200, 2)};
            row.agreement_code.clear();
            // The copy is kept before the row is stored, and rows of later movements are added
            // behind it, so written[0] is the first row of the first movement.
            written.push_back(row);
            EXPECT_GT(VDXPutRecordFromRecID(StockMovementRow::tag, 0, &row, sizeof row), 0);
        }
        return id;
    }
    std::vector<StockMovementRow> written;
};

// One row serves both sides of a transfer, and the warehouse passed in decides which side is
// counted. For 3 pieces from "01" to "02", the block of "01" gets 3 out and a stock of -3, the
// block of "02" gets 3 in and a stock of 3. A stock below zero is allowed, since each block starts
// empty.
TEST_F(StockRebuild, ATransferMovesTheStockOutOfOneWarehouseAndIntoTheOther)
{
    movement(day(2, 3), "TRM", StockMovement::Kind::between_warehouses, "01", "02", {{"VITE", 3}});
    StockBlock from{}, to{};
    ASSERT_EQ(apply_movement_to_progressives(written[0], from, get_code2_number("01")), 0);
    ASSERT_EQ(apply_movement_to_progressives(written[0], to, get_code2_number("02")), 0);
    EXPECT_EQ(from.transfers_out, Quantity(3, 0));
    EXPECT_EQ(from.own_stock, Quantity(-3, 0));
    EXPECT_EQ(to.transfers_in, Quantity(3, 0));
    EXPECT_EQ(to.own_stock, Quantity(3, 0));

    // With the last argument true the row is subtracted, so the block that held 3 out and -3 in
    // stock returns to zero.
    ASSERT_EQ(apply_movement_to_progressives(written[0], from, get_code2_number("01"), nullptr, true), 0);
    EXPECT_TRUE(from.transfers_out.is_zero()) << "taking the row off undoes it";
    EXPECT_TRUE(from.own_stock.is_zero());

    // The row's movement gives the kind and the warehouses. With no movement 999 to read, the call
    // must fail and leave the block as it was.
    StockMovementRow orphan = written[0];
    orphan.master_id = 999;
    StockBlock untouched{};
    EXPECT_EQ(apply_movement_to_progressives(orphan, untouched, get_code2_number("01")), db::no_record);
    EXPECT_TRUE(untouched.own_stock.is_zero());
}

// Up to 8 March, warehouse "01" has loaded 5 VITE and unloaded 2, which leaves 3. The BULLONE row,
// the unload from "02" and the load of 9 March must all stay out. The load's value is 5 x 2,00 =
// 10,00, written Amount(1000, 2).
TEST_F(StockRebuild, TheProgressivesAreRebuiltFromTheArticlesRowsUpToTheLastDate)
{
    movement(day(2, 3), "CAF", StockMovement::Kind::load, "", "01", {{"VITE", 5}, {"BULLONE", 9}});
    movement(day(4, 3), "VEN", StockMovement::Kind::unload, "01", "", {{"VITE", 2}});
    movement(day(4, 3), "VEN", StockMovement::Kind::unload, "02", "", {{"VITE", 1}});
    movement(day(9, 3), "CAF", StockMovement::Kind::load, "", "01", {{"VITE", 100}});

    StockBlock block{};
    ASSERT_EQ(rebuild_progressives_current(article_code("VITE"), block, day(8, 3)), 0);
    EXPECT_EQ(block.loads_quantity, Quantity(5, 0));
    EXPECT_EQ(block.loads_value.euro, Amount(1000, 2));
    EXPECT_EQ(block.unloads_quantity, Quantity(2, 0)) << "the other warehouse's unload is not ours";
    EXPECT_EQ(block.own_stock, Quantity(3, 0));
    EXPECT_EQ(block.last_cost.euro, Amount(200, 2));
    EXPECT_EQ(block.last_purchase_date, day(2, 3));

    // The first date is included: from 4 March the unload of 2 on that day counts together with
    // the later load of 100, while the 5 loaded on 2 March do not.
    StockBlock from_the_fourth{};
    ASSERT_EQ(
        _agg_mg({article_code("VITE"), &from_the_fourth, day(4, 3), day(31, 3), 0, get_code2_number("01")}),
        0);
    EXPECT_EQ(from_the_fourth.loads_quantity, Quantity(100, 0));
    EXPECT_EQ(from_the_fourth.unloads_quantity, Quantity(2, 0));

    // The 1 before the warehouse asks for the previous year, where the 0 above asks for the
    // current one. No row belongs to that year, so the call succeeds with an empty stock.
    StockBlock previous_year{};
    ASSERT_EQ(_agg_mg({article_code("VITE"), &previous_year, {}, day(31, 3), 1, get_code2_number("01")}), 0);
    EXPECT_TRUE(previous_year.own_stock.is_zero()) << "the rows are of the current year";
}

// A movement or causal that cannot be read is no row to leave out: the
// figures would come out short without a word.
TEST_F(StockRebuild, AMovementOrCausalThatCannotBeReadStopsTheFigures)
{
    movement(day(2, 3), "CAF", StockMovement::Kind::load, "", "01", {{"VITE", 5}});
    // The second movement uses the code of the first stored causal, because that is the record
    // damaged below. With another code the rebuild might never read it.
    std::string causal(first_record<WarehouseCausal>().code.view());
    movement(day(3, 3), causal, StockMovement::Kind::load, "", "01", {{"VITE", 1}});
    {
        // The inner scope ends this object's life before the causal is damaged, so the two
        // failures are tested apart.
        DamagedRecord damaged(archive_path, StockMovement::tag);
        forget_reads_of(StockMovement::archive);
        StockBlock block{};
        EXPECT_TRUE(failed(rebuild_progressives_current(article_code("VITE"), block, day(8, 3))));
    }
    DamagedRecord damaged(archive_path, WarehouseCausal::tag);
    forget_reads_of(WarehouseCausal::archive);
    // The lookup itself must fail too, since the rebuild depends on telling an unreadable causal
    // from an unknown one.
    EXPECT_TRUE(failed(get_tbcm_kind(causal))) << "not a causal that names nothing";
    StockBlock block{};
    EXPECT_TRUE(failed(rebuild_progressives_current(article_code("VITE"), block, day(8, 3))));
}

// The stored status says 41 while the copy in memory is set back to 0. An answer of 42 shows that
// the stored counter was used; the copy would have given 1.
TEST_F(StockRebuild, TheNextMovementNumberFollowsTheServersCounter)
{
    change(company_state().status, [](SystemStatus& s) { s.last_movement_number = 41; });
    company_state().status.last_movement_number = 0;
    EXPECT_EQ(next_number<StockMovement>(), 42);

    // A status that cannot be read proposes none, not the copy's next.
    DamagedRecord damaged(archive_path, SystemStatus::tag);
    forget_reads_of(SystemStatus::archive);
    reports().clear();
    // Nought means that no number can be proposed, and the reason goes to the reporter.
    EXPECT_EQ(next_number<StockMovement>(), 0);
    EXPECT_FALSE(reports().empty());
    reports().clear();
}

// Three articles cover the ways of finding one: VITE has all three codes, the second has a
// thirteen-digit code of its own, and the cheese is priced by weight at 12,00 a unit. VITE must be
// stored first, because a damaged-record test relies on its place.
class Articles : public StarterTest
{
protected:
    void SetUp() override
    {
        StarterTest::SetUp();
        add(article("VITE", "ALT-VITE", "8001234567897"));
        add(article("0000000001236", "", ""));
        Article cheese = article("FORMAGGIO", "", "2123450000005");
        cheese.priced_by_weight = YesNo::yes;
        cheese.sale_price = {Amount(0, 0), Amount(1200, 2)};
        add(cheese);
    }
    static Article article(std::string_view code, std::string_view alternative, std::string_view barcode)
    {
        Article a{};
        a.code.assign_cut(code);
        a.alternative_code.assign_cut(alternative);
        a.barcode.assign_cut(barcode);
        return a;
    }
    // Replaces the whole set of bits in the copy in memory, so nothing is left over from the
    // previous case. The stored status does not change.
    void options(uint16_t bits) { company_state().status.barcode_options.set_bits(bits); }
};

// On success the typed code is replaced by the article's own code; on failure it stays as typed.
// With option 0x2, "123" is filled with zeros to twelve digits and given its check digit: 3x1 + 2
// + 3x3 = 14, so 6 brings it to 20 and the result is 0000000001236. A twelve-digit barcode is
// completed in the same way under 0x4, but not under 0x2.
TEST_F(Articles, AnArticleIsFoundByCodeAlternativeCodeOrBarcode)
{
    Article found;
    struct Case
    {
        const char* typed;
        uint16_t options;
        bool found;
        const char* code_after;
    } cases[] = {
        {"VITE", 0, true, "VITE"},
        {"ALT-VITE", 0, true, "VITE"},
        {"8001234567897", 0, true, "VITE"},
        {"NESSUNO", 0xE, false, "NESSUNO"},
        {"", 0xE, false, ""},
        {"123", 0, false, "123"},
        {"123", 0x2, true, "0000000001236"},
        {"800123456789", 0x4, true, "VITE"},
        {"800123456789", 0x2, false, "800123456789"},
    };
    for (const Case& c : cases) {
        options(c.options);
        ArticleCode code = article_code(c.typed);
        EXPECT_EQ(find_article_named(code, found, msg::code_not_found),
                  c.found ? Result{0} : msg::code_not_found)
            << c.typed;
        EXPECT_EQ(code.view(), c.code_after) << c.typed;
    }
}

// An article that cannot be read is not one that no code names: a card
// would say "not found", and a register's sale would go without its article.
TEST_F(Articles, AnArticleThatCannotBeReadIsTheFailureNotNotFound)
{
    company_state().status.cash_register_options.set(SystemStatus::CashRegisterOptions::normalise_codes);
    DamagedRecord damaged(archive_path, Article::tag); // VITE, the first
    forget_reads_of(Article::archive);
    Article found;
    // All three ways of naming VITE are tried, because each could mistake a failed read for an
    // absent article and go on to the next.
    for (const char* typed : {"VITE", "ALT-VITE", "8001234567897"}) {
        ArticleCode code = article_code(typed);
        Result result = find_article_named(code, found, msg::code_not_found);
        EXPECT_TRUE(failed(result) && result != msg::code_not_found) << typed;
    }
    business::RegisterRow row;
    row.kind = 1;
    row.row_number = 1;
    row.article_code = article_code("VITE");
    row.quantity = Quantity(1, 0);
    row.amount = {Amount(0, 0), Amount(300, 2)};
    business::Receipt receipt;
    // The failure must arrive before anything is added to the receipt, or the sale would be kept
    // without its article.
    EXPECT_TRUE(failed(build_receipt_row(business::ReceiptMode::start, row, {}, receipt)));
    EXPECT_TRUE(receipt.sales.empty());
}

TEST_F(Articles, NotesArePaddedToWholeLinesAndCutToTheSize)
{
    db::Found<Article> vite = find_by_code(Article::by_code, "VITE");
    ASSERT_TRUE(vite);
    // The buffer must be initialised before data is appended, and it is freed here once the note
    // has been written.
    DDSBuffer text{};
    ASSERT_EQ(DDSInit(&text), 0);
    std::string note = "Zincata";
    ASSERT_GE(DDSAppendData(&text, note.data(), static_cast<int32_t>(note.size())), 0);
    ASSERT_TRUE(succeeded(VDXWrite_Notes(Article::tag, vite->header.id, nullptr, 0, 0, 0, &text)));
    DDSFree(&text);

    std::string read;
    ASSERT_EQ(read_article_notes(read, 1000, "VITE", true), 0);
    // "Zincata" has 7 characters and 33 blanks follow, so a line is 40 wide. Without padding, the
    // limit of 4 leaves "Zinc".
    EXPECT_EQ(read, "Zincata" + std::string(33, ' '));
    ASSERT_EQ(read_article_notes(read, 4, "VITE", false), 0);
    EXPECT_EQ(read, "Zinc");
}

// The register sends a quantity of 1, but the cheese is sold by weight, so the quantity is worked
// out again from the amount: 3,00 / 12,00 = 0,250, written Quantity(250, 3).
TEST_F(Articles, AReceiptRowFindsItsWeighedArticleAndChecksItsParties)
{
    company_state().status.cash_register_options.set(SystemStatus::CashRegisterOptions::normalise_codes);
    business::RegisterRow row;
    row.kind = 1;
    row.row_number = 1;
    row.article_code = article_code("2123450012345"); // the weighed item's code with its price
    row.quantity = Quantity(1, 0);
    row.amount = {Amount(0, 0), Amount(300, 2)};
    business::ReceiptHeaderWords header;
    // These fixtures store neither party. The unknown customer gives way to the one set for the
    // fiscal meter, and the unknown agent is left empty.
    header.customer_code.assign_cut("C00404");
    header.agent_code.assign_cut("AG1");
    business::Receipt receipt;
    ASSERT_EQ(build_receipt_row(business::ReceiptMode::start, row, header, receipt), 1);
    ASSERT_EQ(receipt.sales.size(), 1u);
    const business::ReceiptRow& sold = receipt.sales[0];
    EXPECT_EQ(sold.article_code.view(), "FORMAGGIO");
    EXPECT_EQ(sold.quantity, Quantity(250, 3)) << "3,00 euro at 12,00 a unit";
    EXPECT_EQ(sold.header.customer_code, program_state().fiscal_meter.customer_code);
    EXPECT_TRUE(sold.header.agent_code.empty());
}

} // namespace
} // namespace velto::testing
