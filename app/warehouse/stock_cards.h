#pragma once
// The stock card of one article, which its card shows on the screen: the
// year's movement rows in date order with what each loaded and unloaded in
// the company's warehouse and the stock after it, from the stock at the last
// carry-forward. And the stock movements of one customer or supplier.

#include "business/stock.h"
#include "platform/core/error.h"
#include "records/article.h"
#include "records/stock_movement.h"
#include "records/stock_movement_row.h"

#include <optional>
#include <string_view>
#include <vector>

namespace velto {

// What a card lists of the rows: one warehouse or all, own goods, others' or both.
struct StockCardSelection
{
    std::optional<business::Code2> warehouse;
    bool own_goods = true;
    bool others_goods = false;
};

// The sides of a row that a card shows.
struct StockCardSides
{
    bool load = false, unload = false;
    bool values = true; // a move between deposit titles has quantities only
};
StockCardSides stock_card_sides(const StockMovement& movement, std::optional<business::Code2> warehouse);

struct StockCardEntry
{
    StockMovement movement;
    StockMovementRow row;
    Quantity load, unload;
    AmountPair line_value, load_value, unload_value;
    Quantity stock; // after this row
};

struct StockCardFigures
{
    DayNumber opening_date;
    Quantity opening_stock;
    std::vector<StockCardEntry> entries;
    Quantity loaded, unloaded;
    AmountPair load_value, unload_value;
    Quantity stock;
};

// The card of the article as stored in the company's warehouse, for the working year.
[[nodiscard]] Result stock_card_figures(const Article& article, const StockCardSelection& selection,
                                        StockCardFigures& figures);
[[nodiscard]] Result print_article_stock_card(std::string_view article_code);
[[nodiscard]] Result print_customer_stock_movements(std::string_view party_code);

} // namespace velto
