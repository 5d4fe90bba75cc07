#pragma once
// An article's stock progressives built again from its movement rows, and one
// row's effect on them: the rows, their movements and causals are read here,
// and business/stock applies them, so that a rebuild and a posting never disagree.

#include "business/article_codes.h"
#include "business/stock.h"
#include "records/stock_movement_row.h"

namespace velto {

// Which rows rebuild a block: one article's in one year, from `first` to `last`, seen from a warehouse.
struct ProgressivesRequest
{
    business::ArticleCode article;
    StockBlock* block = nullptr;
    DayNumber first;
    DayNumber last;
    int16_t year_index = 0; // 0 the current fiscal year, 1 the previous
    business::Code2 warehouse = 0;
};

// Adds the effect of the rows to the block; 0, or the scan's failure.
[[nodiscard]] Result _agg_mg(const ProgressivesRequest& request);
// The same for the company's warehouse and working year, from the first row on.
[[nodiscard]] Result rebuild_progressives_current(const business::ArticleCode& article, StockBlock& block,
                                                  DayNumber last);

// One row applied (or, with `removed`, taken off) by its movement's causal;
// the movement's read result: negative when nothing was applied.
[[nodiscard]] Result apply_movement_to_progressives(const StockMovementRow& row, StockBlock& block,
                                                    business::Code2 warehouse, StockBlock* second = nullptr,
                                                    bool removed = false);

} // namespace velto
