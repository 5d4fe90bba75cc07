/*
 * Applies stock movements to the running figures of an article in one warehouse and checks the
 * quantities, values and average costs that result. The helper movement() builds a plain row
 * inside warehouse 01, and a test changes only what it is about. The block is altered in place and
 * carries over from one call to the next, so the order of the calls is part of each case. The
 * warehouse passed in decides which side of a movement is seen, and a movement that does not touch
 * it must leave the block alone.
 */
#include "business/fixtures.h"
#include "business/stock.h"

#include <cstring>
#include <gtest/gtest.h>

namespace velto::business {
namespace {
using testing::money;
using testing::qty;

constexpr Code2 w01 = code2_number('0', '1'), w02 = code2_number('0', '2');

// Both warehouses are 01 and both titles are 01, which is slot 0 of depot_stock. Only the euro
// side has a price.
StockMovement movement(MovementKind kind, const char* quantity, const char* euro_price)
{
    StockMovement row;
    row.kind = kind;
    row.date = testing::day(10, 3, 2026);
    row.source = w01;
    row.destination = w01;
    row.entry_title = row.exit_title = code2_number('0', '1');
    row.fiscal_quantity = qty(quantity);
    row.fiscal_unit_value = {money("0"), money(euro_price)};
    return row;
}

// Titles 01 to 29 have a slot each, counted from 0; 30 and 49 share slot 29; from 50 to 59 the
// slots run from 30 to 39. Blank titles, 00 and 60 have none, and an empty answer must not be used
// as an index.
TEST(StockProgressives, DepositTitleSlots)
{
    const std::pair<Code2, std::optional<int>> cases[] = {
        {code2_number('0', '1'), 0},  {code2_number('2', '9'), 28}, {code2_number('3', '0'), 29},
        {code2_number('4', '9'), 29}, {code2_number('5', '0'), 30}, {code2_number('5', '9'), 39},
        {code2_number('0', '0'), {}}, {code2_number('6', '0'), {}}, {code2_number(' ', ' '), {}},
    };
    for (const auto& [title, slot] : cases)
        EXPECT_EQ(get_deposit_title_slot(title), slot) << std::hex << title;
}

TEST(StockProgressives, PurchaseSaleAndRemoval)
{
    CompanySettings company = testing::euro_company();
    StockBlock block{}, second{};
    StockMovement purchase = movement(MovementKind::load, "10", "2,50");
    // With this set and a second block passed in, the same load is entered in both blocks.
    purchase.counts_in_second_block = true;
    apply_movement_to_progressives(company, purchase, 2, w01, block, &second);
    EXPECT_EQ(block.loads_quantity, qty("10"));
    // 10 pieces at 2,50.
    EXPECT_EQ(block.loads_value.euro, money("25,00"));
    EXPECT_EQ(block.last_cost.euro, money("2,50"));
    EXPECT_EQ(block.depot_stock[0], qty("10"));
    EXPECT_EQ(second.loads_quantity, qty("10"));

    StockMovement sale = movement(MovementKind::unload, "4", "3");
    apply_movement_to_progressives(company, sale, 5, w01, block);
    // 10 loaded less 4 unloaded.
    EXPECT_EQ(compute_stock_quantity(company, block), qty("6"));
    EXPECT_EQ(block.own_stock, qty("6"));
    EXPECT_EQ(block.last_unload_date, sale.date);
    // 25,00 / 10 = 2,50: the average is taken over the loads, so the sale at 3,00 does not move
    // it.
    EXPECT_EQ(compute_average_cost(company, block, 0).euro, money("2,50"));

    // Removing the sale undoes its figures; the date of the last unload stays.
    sale.removed = true;
    // The movement goes through again with the same figures and is subtracted this time, so a
    // removal has to carry the quantity and price first applied.
    apply_movement_to_progressives(company, sale, 5, w01, block);
    EXPECT_EQ(block.unloads_quantity, qty("0"));
    EXPECT_EQ(block.unloads_value.euro, money("0"));
    EXPECT_EQ(block.own_stock, qty("10"));
    EXPECT_EQ(block.last_unload_date, sale.date);

    // A movement of another warehouse changes nothing here.
    StockBlock untouched = block;
    apply_movement_to_progressives(company, movement(MovementKind::unload, "1", "1"), 5, w02, block);
    // The whole block is compared, which also catches a change in a figure not named by these
    // tests.
    EXPECT_EQ(std::memcmp(&block, &untouched, sizeof block), 0);
}

TEST(StockProgressives, TransfersSeenFromEitherWarehouse)
{
    CompanySettings company = testing::euro_company();
    StockMovement transfer = movement(MovementKind::transfer, "3", "1");
    transfer.source = w01;
    transfer.destination = w02;
    // The same row is applied once for each warehouse, each time to that warehouse's own block:
    // the source loses 3 and the destination gains 3. Kind 12 moves own_stock and kind 24
    // third_party_stock, while the slot of the title moves in both cases.
    for (int kind : {12, 24}) {
        StockBlock from{}, to{};
        apply_movement_to_progressives(company, transfer, kind, w01, from);
        apply_movement_to_progressives(company, transfer, kind, w02, to);
        const Quantity& from_stock = kind == 12 ? from.own_stock : from.third_party_stock;
        const Quantity& to_stock = kind == 12 ? to.own_stock : to.third_party_stock;
        EXPECT_EQ(from_stock, qty("-3")) << kind;
        EXPECT_EQ(to_stock, qty("3")) << kind;
        EXPECT_EQ(from.depot_stock[0], qty("-3")) << kind;
        EXPECT_EQ(to.depot_stock[0], qty("3")) << kind;
    }
}

TEST(StockProgressives, TitlesWithoutSlotAndAverageCostFlags)
{
    CompanySettings company = testing::euro_company();
    StockBlock block{};
    StockMovement initial = movement(MovementKind::load, "10", "1");
    // Title 60 has no slot, so no entry of depot_stock may change, yet the quantity still counts
    // as initial stock.
    initial.entry_title = code2_number('6', '0');
    apply_movement_to_progressives(company, initial, 1, w01, block);
    for (const Quantity& title : block.depot_stock)
        EXPECT_TRUE(title.is_zero());
    EXPECT_EQ(block.initial_quantity, qty("10"));

    apply_movement_to_progressives(company, movement(MovementKind::load, "10", "3"), 2, w01, block);
    // Without the flag only the load counts, 30,00 / 10 = 3. With it the initial stock joins in:
    // (10,00 + 30,00) / 20 = 2.
    EXPECT_EQ(compute_average_cost(company, block, 0).euro, money("3"));
    EXPECT_EQ(compute_average_cost(company, block, with_initial_stock).euro, money("2"));
    // An empty block has no quantity to divide by and answers zero.
    EXPECT_TRUE(compute_average_cost(company, StockBlock{}, 0).euro.is_zero());
}

} // namespace
} // namespace velto::business
