#pragma once
// The stock and lot verifications: each article's running blocks rebuilt from
// their carry-forward and the movement rows, each lot's quantities from its
// lot movements, by the same routines the server posts with
// (business/stock.h). What differs is found, and in a final run written back.

#include "business/stock.h"
#include "records/article.h"
#include "records/lot.h"

#include <functional>
#include <span>
#include <vector>

namespace velto::db {

// One article in one warehouse whose stored running blocks differ from the rebuilt ones.
struct StockDifference
{
    Article article;               // as stored, for that warehouse
    business::StockBlocks rebuilt; // the counted quantities as stored
    uint16_t warehouse = 0;
    bool current_stock_differs = false; // the current year's stock quantity itself
    bool depot_stock_differs = false;   // the stock by deposit title of either year
    // The article did not read in that warehouse: only its code is known, and nothing is written.
    Result unreadable = 0;
};

struct StockCheckRun
{
    const business::CompanySettings& company;
    bool repair = false; // the final run writes each article that differs
    // Called for each article of each warehouse, with the count so far; false stops.
    std::function<bool(int articles)> progress;
};

// The articles that differ, in warehouse and code order, with those that did
// not read, which are told and never written; a write that fails
// is counted in `write_failures` and the run goes on.
struct StockCheckResult
{
    std::vector<StockDifference> differences;
    int articles = 0;
    int write_failures = 0;
    bool stopped = false;
};
[[nodiscard]] Result verify_stocks(const StockCheckRun& run, StockCheckResult& result);
// The rebuilt blocks written over the stored ones, the counted quantities kept,
// in one transaction; a write that fails is counted and the rest go on.
[[nodiscard]] Result repair_stocks(std::span<const StockDifference> differences, int& write_failures);
// One article in one warehouse, as the article card checks it before it writes what differs.
[[nodiscard]] Result verify_article_stock(const business::CompanySettings& company, int32_t article_id,
                                          uint16_t warehouse, StockCheckResult& result);

struct LotDifference
{
    Lot lot; // as stored
    business::LotFigures rebuilt;
};
struct LotCheckResult
{
    std::vector<LotDifference> differences;
    int unreadable_movements = 0; // rows whose lot movement is missing: they do not count
    int write_failures = 0;
};
[[nodiscard]] Result verify_lots(bool repair, LotCheckResult& result);
[[nodiscard]] Result repair_lots(std::span<const LotDifference> differences, int& write_failures);

} // namespace velto::db
