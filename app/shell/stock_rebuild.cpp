/*
 * Rebuilds an article's stock figures by walking its movement rows in index order and adding the
 * effect of each to a block supplied by the caller. For each row the movement and the kind of its
 * causal are looked up through a small cache, turned into the business layer's form and applied
 * there. A single posted row takes the same path, which keeps both results alike. The block is
 * added to and not cleared here, so a caller who wants figures from zero must pass an empty one.
 */
#include "app/shell/stock_rebuild.h"

#include "app/shell/company.h"
#include "app/shell/company_settings.h"
#include "app/shell/lookups.h"
#include "database/db.h"
#include "platform/shell/tick_tasks.h"
#include "records/stock_movement.h"

#include <cstring>
#include <map>

namespace velto {

namespace {

// What a row needs of its movement: the movement itself and its causal's kind.
struct MovementInfo
{
    StockMovement movement;
    int causal_kind = 0;
};

// Rows of one movement follow each other, and causals repeat: both are read once.
class MovementCache
{
public:
    Result lookup(int32_t id, MovementInfo& out)
    {
        // Just the last movement is remembered, which is enough for rows that follow each other. A
        // failed read is tried again on the next call, even for the same id.
        if (id != cached_id_ || failed(cached_result_)) {
            cached_id_ = id;
            cached_result_ = read(id);
        }
        // The copy is made whatever the result was, so the caller must check the result before
        // using it.
        out = cached_;
        return cached_result_;
    }

private:
    Result read(int32_t id)
    {
        db::Found<StockMovement> found = db::find_by_id<StockMovement>(id);
        // A read error and a missing movement are kept apart, because the rebuild skips the second
        // and stops on the first.
        if (!found)
            return found.error ? found.error : db::no_record;
        cached_.movement = *found;
        std::string code = found->causal_code.str();
        auto kind = kinds_.find(code);
        if (kind == kinds_.end()) {
            // A kind enters the map after a successful lookup, so a failed one is not remembered
            // and the next row with that code asks again.
            Result causal_kind = get_tbcm_kind(code);
            TRY(causal_kind);
            kind = kinds_.emplace(code, causal_kind).first;
        }
        cached_.causal_kind = kind->second;
        return 0;
    }

    int32_t cached_id_ = 0;
    // Starting as a failure makes the very first lookup read the database, even for id 0, which
    // equals the initial cached id.
    Result cached_result_ = db::no_record;
    MovementInfo cached_;
    std::map<std::string, int> kinds_;
};

business::StockMovement stock_movement(const StockMovement& movement, const StockMovementRow& row,
                                       bool removed)
{
    business::StockMovement out = business::stock_movement_of(movement, row);
    out.removed = removed;
    return out;
}

Result apply_row(MovementCache& cache, const StockMovementRow& row, StockBlock& block,
                 business::Code2 warehouse, StockBlock* second, bool removed)
{
    MovementInfo info;
    // The lookup comes before the blocks are touched: when it fails, neither of them has changed.
    TRY(cache.lookup(row.master_id, info));
    business::apply_movement_to_progressives(company_settings(), stock_movement(info.movement, row, removed),
                                             info.causal_kind, warehouse, block, second);
    return 0;
}

std::vector<unsigned char> scan_start(const ProgressivesRequest& request)
{
    StockMovementRow first{};
    first.article_code = request.article;
    first.year_index = request.year_index;
    first.date = request.first;
    // The prefix takes three fields of the index, article, year and date, and leaves out the
    // movement id, so the scan starts at the first row of that date whichever movement it belongs
    // to.
    return key_prefix(StockMovementRow::by_article_code_year_index_date_master_id, first, 3);
}

} // namespace

Result _agg_mg(const ProgressivesRequest& request)
{
    if (!request.block)
        return db::bad_argument;
    MovementCache cache;
    std::vector<unsigned char> from = scan_start(request);
    db::Scan<StockMovementRow> rows(StockMovementRow::by_article_code_year_index_date_master_id.number, from);
    for (const StockMovementRow& row : rows.records()) {
        // Rows come in index order, so the first one outside the request ends the work. With a
        // last day of 200, rows dated 150 and 200 count and one dated 201 stops the loop.
        if (row.article_code != request.article || row.year_index != request.year_index ||
            row.date > request.last)
            break;
        // A row whose movement is gone moves nothing; one that could not be read stops the figures.
        Result applied = apply_row(cache, row, *request.block, request.warehouse, nullptr, false);
        // On this return the block already holds the effect of the earlier rows, so its figures
        // are partial and must not be used.
        if (failed(applied) && applied != db::no_record)
            return applied;
        // A long scan gives the tick tasks a turn after each row.
        TMYieldToTickTasks();
    }
    // The loop also ends when the scan itself fails; this answer tells that from a normal end.
    return rows.error();
}

Result rebuild_progressives_current(const business::ArticleCode& article, StockBlock& block, DayNumber last)
{
    const CompanyState& state = company_state();
    return _agg_mg({article, &block, DayNumber{}, last, static_cast<int16_t>(state.previous_year ? 1 : 0),
                    state.warehouse_ref});
}

Result apply_movement_to_progressives(const StockMovementRow& row, StockBlock& block,
                                      business::Code2 warehouse, StockBlock* second, bool removed)
{
    // The cache lives for one call, so each posting reads its movement and causal afresh.
    MovementCache cache;
    return apply_row(cache, row, block, warehouse, second, removed);
}

} // namespace velto
