// The article's stock card: which rows it lists from the company's
// warehouse, the sides of each, and the stock after each row.

#include "../shell/starter_fixture.h"
#include "app/shell/company.h"
#include "app/warehouse/stock_cards.h"
#include "business/stock.h"

#include <gtest/gtest.h>

namespace velto::testing {
namespace {

using Kind = StockMovement::Kind;

// Checks the stock card in two steps: first which sides a movement of each kind shows, from a
// header alone, then the whole card of one article from rows stored in an archive. header_of
// serves both, with the giving warehouse before the taking one. In the second step each movement
// is stored as a header and one row that names it, the article's opening stock is set in memory,
// and the figures are expected to run on from there.
StockMovement header_of(Kind kind, std::string_view from, std::string_view to)
{
    StockMovement header{};
    header.kind = kind;
    header.exit_warehouse_code.assign_cut(from);
    header.entry_warehouse_code.assign_cut(to);
    return header;
}

TEST(StockCardSides, EachKindShowsItsSidesAndATransferOnlyThoseOfTheWarehouse)
{
    const business::Code2 w01 = business::code2_of("01"), w02 = business::code2_of("02");
    struct Case
    {
        Kind kind;
        // Empty when no warehouse is chosen; a transfer then shows both its sides.
        std::optional<business::Code2> warehouse;
        bool load, unload, values;
    } cases[] = {
        {Kind::load, w01, true, false, true},
        {Kind::unload, w01, false, true, true},
        {Kind::between_titles, w01, true, true, false},
        {Kind::between_warehouses, std::nullopt, true, true, true},
        {Kind::between_warehouses, w01, false, true, true}, // 01 gives
        {Kind::between_warehouses, w02, true, false, true}, // 02 takes
    };
    for (const Case& c : cases) {
        // The header goes from 01 to 02 in all the cases, so the kind and the warehouse asked for
        // are what changes the answer.
        StockCardSides sides = stock_card_sides(header_of(c.kind, "01", "02"), c.warehouse);
        EXPECT_EQ(sides.load, c.load) << static_cast<int>(c.kind);
        EXPECT_EQ(sides.unload, c.unload) << static_cast<int>(c.kind);
        EXPECT_EQ(sides.values, c.values) << static_cast<int>(c.kind);
    }
}

class StockCard : public StarterTest
{
protected:
    void row_of(Kind kind, std::string_view from, std::string_view to, DayNumber date, int quantity,
                bool others_goods = false, int16_t year_index = 0)
    {
        // The warehouses are on the header and the quantity on the row, so both have to be stored
        // for the card to tell whose row it is.
        StockMovement header = header_of(kind, from, to);
        header.date = date;
        header.causal_code.assign_cut(kind == Kind::load ? "CAF" : "VEN");
        int32_t id = add(header);
        StockMovementRow row{};
        row.master_id = id;
        row.row_number = 1;
        row.date = date;
        row.article_code.assign_cut("VITE");
        row.fiscal_quantity = Quantity(quantity, 0);
        // The second amount is the euro one: 200 at two decimals, so 2,00 a piece.
        row.fiscal_unit_price = {Amount(0, 0), Amount(200, 2)};
        row.year_index = year_index;
        // The index and the flag mark the same thing and are set together, so a row of the
        // previous year is consistent whichever of the two is read.
        if (year_index == 1)
            row.flags.set(StockMovementRow::Flags::previous_year);
        if (others_goods)
            row.flags.set(StockMovementRow::Flags::third_party_goods);
        // Record id 0 stores a new row. A failed ASSERT returns from this helper only, so the test
        // goes on and then misses the row in its counts.
        ASSERT_GT(VDXPutRecordFromRecID(StockMovementRow::tag, 0, &row, sizeof row), 0);
    }
};

TEST_F(StockCard, ListsTheWarehousesOwnRowsOfTheYearWithTheStockAfterEach)
{
    // Seven rows are stored and four belong on the card: the loads and unloads of 01 on the 3rd,
    // 4th and 8th place in no other warehouse, and the transfer of the 6th. The other three each
    // fail for one reason.
    row_of(Kind::load, "", "01", day(2, 3), 10);
    row_of(Kind::unload, "01", "", day(4, 3), 3);
    row_of(Kind::unload, "02", "", day(5, 3), 1);               // another warehouse
    row_of(Kind::between_warehouses, "01", "02", day(6, 3), 2); // leaves 01
    row_of(Kind::load, "", "01", day(7, 3), 50, true);          // goods of others
    row_of(Kind::load, "", "01", day(1, 3), 99, false, 1);      // the previous year
    row_of(Kind::unload, "01", "", day(8, 3), 4);

    Article article{};
    article.code.assign_cut("VITE");
    article.stock[1].initial_quantity = Quantity(5, 0); // the carry-forward's stock

    StockCardFigures figures;
    ASSERT_EQ(stock_card_figures(article, {.warehouse = business::code2_of("01")}, figures), 0);
    EXPECT_EQ(figures.opening_stock, Quantity(5, 0));
    ASSERT_EQ(figures.entries.size(), 4u);
    // From the opening 5: plus 10 is 15, less 3 is 12, less the 2 transferred is 10, less 4 is 6.
    const int after[] = {15, 12, 10, 6};
    for (size_t n = 0; n < 4; ++n)
        EXPECT_EQ(figures.entries[n].stock, Quantity(after[n], 0)) << n;
    EXPECT_TRUE(figures.entries[2].load.is_zero()) << "the transfer only leaves 01";
    EXPECT_EQ(figures.entries[2].unload, Quantity(2, 0));
    EXPECT_EQ(figures.loaded, Quantity(10, 0));
    // The transfer counts among the unloads: 3 + 2 + 4.
    EXPECT_EQ(figures.unloaded, Quantity(9, 0));
    // The values are the quantities at 2,00: 10 pieces make 20,00 and 9 make 18,00, written here
    // as cents.
    EXPECT_EQ(figures.load_value.euro, Amount(2000, 2));
    EXPECT_EQ(figures.unload_value.euro, Amount(1800, 2));

    // Goods of others on their own: only that load.
    ASSERT_EQ(stock_card_figures(
                  article, {.warehouse = business::code2_of("01"), .own_goods = false, .others_goods = true},
                  figures),
              0);
    // The same figures object is passed a second time, so one entry also shows that the call
    // starts afresh and does not add to the four already there.
    ASSERT_EQ(figures.entries.size(), 1u);
    // The opening 5 and the 50 loaded for others; the rows left out do not touch the running
    // stock.
    EXPECT_EQ(figures.stock, Quantity(55, 0));
}

} // namespace
} // namespace velto::testing
