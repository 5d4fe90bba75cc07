#include "database/stock_check.h"

#include "database/db.h"
#include "records/lot_movement.h"
#include "records/lot_movement_row.h"
#include "records/stock_movement.h"
#include "records/stock_movement_row.h"
#include "records/warehouse.h"
#include "records/warehouse_causal.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <string>
#include <unordered_map>

namespace velto::db {

namespace {

// ---- Stock ----------------------------------------------------------------------

// The movements and causals the rows name, each read once. Only what a
// movement tells its rows is kept, side by side in id order: the whole
// archive's movements stay small beside the caches, wherever the heap lies.
class MovementReads
{
public:
    // Every movement in one walk of the archive, for a pass that meets them
    // all: a read by id for each would cost a look-up and a read of its own.
    Result read_all()
    {
        Scan<StockMovement> scan(StockMovement::by_id.number);
        for (const StockMovement& movement : scan.records()) {
            ids_.push_back(movement.header.id);
            walked_.push_back(movement_of(movement));
        }
        return scan.error();
    }

    Result row_of(const StockMovementRow& row, business::ReplayRow& out)
    {
        const Movement* movement = nullptr;
        TRY(movement_by_id(row.master_id, movement));
        out = {business::stock_movement_of(movement->of_header, row), movement->causal_kind};
        return 0;
    }

private:
    struct Movement
    {
        business::StockMovement of_header;
        int causal_kind = 0;
    };
    Result movement_by_id(int32_t id, const Movement*& out)
    {
        if (auto at = std::lower_bound(ids_.begin(), ids_.end(), id); at != ids_.end() && *at == id) {
            out = &walked_[static_cast<size_t>(at - ids_.begin())];
            return 0;
        }
        auto found = read_apart_.find(id);
        if (found == read_apart_.end()) {
            Found<StockMovement> movement = find_by_id<StockMovement>(id);
            if (!movement)
                return movement.error ? movement.error : no_record;
            found = read_apart_.emplace(id, movement_of(*movement)).first;
        }
        out = &found->second;
        return 0;
    }
    Movement movement_of(const StockMovement& movement)
    {
        return {business::stock_movement_of(movement), causal_kind(movement.causal_code)};
    }
    int causal_kind(const FixedText<4>& code)
    {
        auto found = kinds_.find(code.str());
        if (found != kinds_.end())
            return found->second;
        Found<WarehouseCausal> causal = find<WarehouseCausal>(1, key_bytes(code.stored()));
        int kind =
            causal ? business::causal_kind_of(static_cast<int>(causal->type),
                                              causal->goods_kind == WarehouseCausal::GoodsKind::third_party)
                   : 0;
        return kinds_.emplace(code.str(), kind).first->second;
    }
    std::vector<int32_t> ids_; // ascending, as the walk by id gives them
    std::vector<Movement> walked_;
    std::unordered_map<int32_t, Movement> read_apart_; // those a row names but the walk did not give
    std::map<std::string, int> kinds_;
};

// An article's rows of each year, in key 2 order.
using YearRows = std::array<std::vector<business::ReplayRow>, 2>;

Result add_row(MovementReads& reads, const StockMovementRow& row, YearRows& rows)
{
    business::ReplayRow replayed;
    TRY(reads.row_of(row, replayed));
    rows[row.year_index == 1 ? 1 : 0].push_back(replayed);
    return 0;
}

Result rows_of_article(MovementReads& reads, const FixedText<16>& code, YearRows& rows)
{
    StockMovementRow::keys::by_article_code_year_index_date_master_id key{code};
    Scan<StockMovementRow> scan(StockMovementRow::by_article_code_year_index_date_master_id.number,
                                key.first(1));
    for (const StockMovementRow& row : scan.records()) {
        if (row.article_code != code)
            break;
        TRY(add_row(reads, row, rows));
    }
    return scan.error();
}

// Every row in article order, handed out an article at a time: one walk of the
// rows for the whole archive instead of a look-up an article.
class RowsByArticle
{
public:
    explicit RowsByArticle(MovementReads& reads)
        : reads_(reads), scan_(StockMovementRow::by_article_code_year_index_date_master_id.number),
          at_(scan_.records().begin())
    {}

    // The rows of `code`, which comes after every code asked before; rows of codes
    // that no article asks for (kits' own, say) are passed over.
    Result rows_of(const FixedText<16>& code, YearRows& rows)
    {
        for (; at_ != std::default_sentinel; ++at_) {
            const StockMovementRow& row = *at_;
            if (row.article_code.stored() > code.stored())
                break;
            if (row.article_code == code)
                TRY(add_row(reads_, row, rows));
        }
        return scan_.error();
    }

private:
    MovementReads& reads_;
    Scan<StockMovementRow> scan_;
    Scan<StockMovementRow>::iterator at_;
};

std::vector<uint16_t> warehouses(Result& error)
{
    std::vector<uint16_t> numbers;
    Scan<Warehouse> scan(1);
    for (const Warehouse& warehouse : scan.records())
        numbers.push_back(business::code2_of(warehouse.code.stored()));
    error = scan.error();
    return numbers;
}

// Articles read and compared a batch at a time: their rows and records stay
// small beside the caches, however large the archive.
constexpr size_t article_batch = 128;

struct ArticleRef
{
    int32_t id = 0;
    FixedText<16> code;
};

bool keeps_stock(const Article& article)
{
    return article.kind != Article::Kind::kit && article.kind != Article::Kind::associated;
}

// Every article's id and code, from its code key alone: the records are read
// once each, by warehouse, when they are compared.
Result article_refs(std::vector<ArticleRef>& out)
{
    return walk_keys(Article::tag, Article::by_code.number, {},
                     [&](int32_t id, std::span<const unsigned char> key) {
                         ArticleRef ref{id, {}};
                         std::string_view code(reinterpret_cast<const char*>(key.data()),
                                               std::min(key.size(), ref.code.stored().size()));
                         ref.code.assign_cut(code);
                         out.push_back(ref);
                         return true;
                     });
}

// A batch of articles as each warehouse holds them, read under one lock of the
// file a warehouse: a read of each article would take the lock once a read.
class StoredArticles
{
public:
    Result read(std::span<const ArticleRef> refs, std::span<const uint16_t> numbers)
    {
        ids_.clear();
        for (const ArticleRef& ref : refs)
            ids_.push_back(ref.id);
        warehouses_.resize(numbers.size());
        for (size_t w = 0; w < numbers.size(); ++w)
            TRY(read_each_in(Article::tag, ids_, numbers[w], sizeof(Article), warehouses_[w].bytes,
                             warehouses_[w].results));
        return 0;
    }

    // The `n`th article of the batch in the `w`th warehouse, or the failure of its read.
    Result article(size_t w, size_t n, Article& out) const
    {
        const Read& read = warehouses_[w];
        if (failed(read.results[n]))
            return read.results[n];
        std::memcpy(&out, read.bytes.data() + n * sizeof(Article), sizeof(Article));
        return 0;
    }

private:
    struct Read
    {
        std::vector<unsigned char> bytes;
        std::vector<Result> results;
    };
    std::vector<int32_t> ids_;
    std::vector<Read> warehouses_;
};

// The article as one warehouse holds it, compared with its rebuilt blocks.
void compare_article_progressives(const business::CompanySettings& company, const ArticleRef& ref,
                                  uint16_t warehouse, Result read, const Article& article,
                                  const YearRows& rows, std::optional<StockDifference>& difference)
{
    difference.reset();
    if (failed(read)) {
        // One damaged article does not stop the check of the others; it is told.
        StockDifference unread{};
        unread.article.header.id = ref.id;
        unread.article.code = ref.code;
        unread.warehouse = warehouse;
        unread.unreadable = read;
        difference = unread;
        return;
    }
    if (!keeps_stock(article))
        return;
    business::StockBlocks rebuilt = article.stock;
    for (int year : {0, 1})
        business::rebuild_stock_year(company, warehouse, year, rows[static_cast<size_t>(year)], rebuilt);
    bool same = business::same_stock_figures(article.stock[0], rebuilt[0]) &&
                business::same_stock_figures(article.stock[2], rebuilt[2]);
    if (same)
        return;
    StockDifference found{article, rebuilt, warehouse};
    found.current_stock_differs = business::compute_stock_quantity(company, article.stock[0]) !=
                                  business::compute_stock_quantity(company, rebuilt[0]);
    found.depot_stock_differs = !business::same_depot_stock(article.stock[0], rebuilt[0]) ||
                                !business::same_depot_stock(article.stock[2], rebuilt[2]);
    difference = found;
}

// The rebuilt blocks written over the stored ones, the counted quantities kept.
Result repair(const StockDifference& difference)
{
    if (failed(difference.unreadable))
        return 0;
    Article article = difference.article;
    article.stock = difference.rebuilt;
    Result put = VDXPutArchFromREFRecID(Article::tag, article.header.id, difference.warehouse, &article,
                                        sizeof article);
    return failed(put) ? put : Result{0};
}

// The `n`th article of the batch in each warehouse.
void check_article(const business::CompanySettings& company, const YearRows& rows, const ArticleRef& ref,
                   std::span<const uint16_t> numbers, const StoredArticles& stored, size_t n,
                   StockCheckResult& result)
{
    for (size_t w = 0; w < numbers.size(); ++w) {
        Article article{};
        Result read = stored.article(w, n, article);
        std::optional<StockDifference> difference;
        compare_article_progressives(company, ref, numbers[w], read, article, rows, difference);
        if (difference)
            result.differences.push_back(std::move(*difference));
    }
}

// ---- Lots -----------------------------------------------------------------------

class LotMovementKinds
{
public:
    // Whether the lot movement loads; no_record when it is missing.
    Result loads(int32_t id, bool& load)
    {
        auto found = kinds_.find(id);
        if (found == kinds_.end()) {
            Found<LotMovement> movement = find_by_id<LotMovement>(id);
            if (!movement)
                return movement.error ? movement.error : no_record;
            found = kinds_.emplace(id, movement->kind == LotMovement::Kind::load).first;
        }
        load = found->second;
        return 0;
    }

private:
    std::unordered_map<int32_t, bool> kinds_;
};

Result figures_of(LotMovementKinds& kinds, int32_t lot_id, business::LotFigures& figures, int& unreadable)
{
    figures = {};
    LotMovementRow::keys::by_lot_id_master_id_row_number key{lot_id};
    Scan<LotMovementRow> scan(LotMovementRow::by_lot_id_master_id_row_number.number, key.first(1));
    for (const LotMovementRow& row : scan.records()) {
        if (row.lot_id != lot_id)
            break;
        bool load = false;
        Result read = kinds.loads(row.master_id, load);
        if (read == no_record) {
            ++unreadable;
            continue;
        }
        TRY(read);
        business::add_lot_row(figures, load, row.quantity);
    }
    return scan.error();
}

bool same_figures(const Lot& lot, const business::LotFigures& figures)
{
    return lot.loaded_quantity == figures.loaded && lot.unloaded_quantity == figures.unloaded &&
           lot.stock_quantity == figures.stock;
}

Result repair(const LotDifference& difference)
{
    Lot lot = difference.lot;
    lot.loaded_quantity = difference.rebuilt.loaded;
    lot.unloaded_quantity = difference.rebuilt.unloaded;
    lot.stock_quantity = difference.rebuilt.stock;
    lot.stock_mark.assign_cut(business::lot_stock_mark(lot.stock_quantity));
    Result put = db::put(lot, lot.header.id);
    return failed(put) ? put : Result{0};
}

} // namespace

Result verify_stocks(const StockCheckRun& run, StockCheckResult& result)
{
    result = {};
    Result listed = 0;
    std::vector<uint16_t> numbers = warehouses(listed);
    TRY(listed);
    std::vector<ArticleRef> articles;
    TRY(article_refs(articles));
    MovementReads reads;
    TRY(reads.read_all());
    RowsByArticle walk(reads);
    StoredArticles stored;
    std::vector<YearRows> rows;
    for (size_t first = 0; first < articles.size() && !result.stopped; first += article_batch) {
        std::span<const ArticleRef> batch =
            std::span(articles).subspan(first, std::min(article_batch, articles.size() - first));
        rows.assign(batch.size(), {});
        for (size_t n = 0; n < batch.size(); ++n)
            TRY(walk.rows_of(batch[n].code, rows[n]));
        TRY(stored.read(batch, numbers));
        for (size_t n = 0; n < batch.size(); ++n) {
            if (run.progress && !run.progress(result.articles)) {
                result.stopped = true;
                break;
            }
            check_article(run.company, rows[n], batch[n], numbers, stored, n, result);
            ++result.articles;
        }
    }
    return run.repair ? repair_stocks(result.differences, result.write_failures) : Result{0};
}

Result verify_article_stock(const business::CompanySettings& company, int32_t article_id, uint16_t warehouse,
                            StockCheckResult& result)
{
    result = {};
    Found<Article> article = find_by_id<Article>(article_id);
    if (!article)
        return article.error ? article.error : no_record;
    if (!keeps_stock(*article))
        return 0;
    MovementReads reads;
    YearRows rows;
    TRY(rows_of_article(reads, article->code, rows));
    ArticleRef ref{article_id, article->code};
    StoredArticles stored;
    TRY(stored.read(std::span(&ref, 1), std::span(&warehouse, 1)));
    result.articles = 1;
    check_article(company, rows, ref, std::span(&warehouse, 1), stored, 0, result);
    return 0;
}

Result verify_lots(bool repair, LotCheckResult& result)
{
    result = {};
    std::vector<Lot> lots;
    {
        Scan<Lot> scan(Lot::by_article_code_lot_code.number);
        for (const Lot& lot : scan.records())
            lots.push_back(lot);
        TRY(scan.error());
    }
    LotMovementKinds kinds;
    for (const Lot& lot : lots) {
        business::LotFigures figures;
        TRY(figures_of(kinds, lot.header.id, figures, result.unreadable_movements));
        if (same_figures(lot, figures))
            continue;
        result.differences.push_back({lot, figures});
    }
    return repair ? repair_lots(result.differences, result.write_failures) : Result{0};
}

namespace {

template <typename Difference>
Result repair_each(std::span<const Difference> differences, int& write_failures)
{
    if (differences.empty())
        return 0;
    Transaction transaction;
    TRY(transaction.status());
    for (const Difference& difference : differences)
        if (failed(repair(difference)))
            ++write_failures;
    return transaction.commit();
}

} // namespace

Result repair_stocks(std::span<const StockDifference> differences, int& write_failures)
{
    return repair_each(differences, write_failures);
}

Result repair_lots(std::span<const LotDifference> differences, int& write_failures)
{
    return repair_each(differences, write_failures);
}

} // namespace velto::db
