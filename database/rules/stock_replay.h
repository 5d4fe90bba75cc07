#pragma once
// The stock of the articles a movement's rows name, posted in the warehouses
// the movement names: directly for rows that come last in the rows' key 2
// order, by a replay of the article's year otherwise (business/stock.h).

#include "database/rules/typed_store.h"
#include "records/article.h"
#include "records/stock_movement.h"
#include "records/stock_movement_row.h"
#include "records/warehouse.h"
#include "records/warehouse_causal.h"

#include <compare>
#include <vector>

namespace velto::db {

// A row whose code begins with "#" carries a text, and names no article.
inline bool is_descriptive(const FixedText<16>& code)
{
    return !code.empty() && code.view().front() == '#';
}

// One article's stock in one warehouse and year.
struct StockTarget
{
    int32_t article_id = 0;
    FixedText<16> code;
    uint16_t warehouse = 0;
    int16_t year_index = 0;
    friend bool operator==(const StockTarget& a, const StockTarget& b)
    {
        return a.article_id == b.article_id && a.warehouse == b.warehouse && a.year_index == b.year_index;
    }
};
using StockTargets = std::vector<StockTarget>;

// The targets of a stored movement's rows, in the warehouses it concerns; those
// of articles that keep no stock are passed over when they are read.
void targets_of(const Card& card, StockTargets& targets);
// A new movement's rows posted.
[[nodiscard]] Result post_movement(RuleStore& store, const Card& card);
// Each target rebuilt from its carry-forward, passing over the rows of one movement (0: none).
[[nodiscard]] Result replay_targets(RuleStore& store, const StockTargets& targets, int32_t passed_over);

} // namespace velto::db
