#include "database/rules/stock_replay.h"

#include "business/stock.h"
#include "database/rules/journal_entries.h"
#include "database/rules/rule_records.h"

#include <algorithm>
#include <map>
#include <string>
#include <unordered_map>

namespace velto::db {

namespace {

using RowKey = StockMovementRow::keys::by_article_code_year_index_date_master_id;
constexpr size_t article_and_year = 2;

// What one request reads again and again while it posts: movements with their
// causal's kind, causals, and whether an article keeps stock.
struct StockReads
{
    struct Movement
    {
        StockMovement header;
        int causal_kind = 0;
    };
    std::unordered_map<int32_t, Movement> movements;
    std::map<std::string, int, std::less<>> causal_kinds;
    std::unordered_map<int32_t, bool> keeps_stock;
};

StockReads& reads_of(RuleStore& store)
{
    StockReads* kept = store.kept<StockReads>();
    return kept ? *kept : store.keep(StockReads{});
}

Result causal_kind(RuleStore& store, const FixedText<4>& code, int& kind)
{
    StockReads& reads = reads_of(store);
    if (auto found = reads.causal_kinds.find(code.view()); found != reads.causal_kinds.end()) {
        kind = found->second;
        return 0;
    }
    WarehouseCausal causal{};
    Result read = find_by_code(store, code, causal);
    if (failed(read) && read != no_record)
        return read;
    kind = read == no_record
               ? 0
               : business::causal_kind_of(static_cast<int>(causal.type),
                                          causal.goods_kind == WarehouseCausal::GoodsKind::third_party);
    reads.causal_kinds.emplace(std::string(code.view()), kind);
    return 0;
}

Result movement_of(RuleStore& store, int32_t id, const StockReads::Movement*& out)
{
    StockReads& reads = reads_of(store);
    auto found = reads.movements.find(id);
    if (found == reads.movements.end()) {
        StockReads::Movement movement;
        TRY(read_record(store, id, movement.header));
        TRY(causal_kind(store, movement.header.causal_code, movement.causal_kind));
        found = reads.movements.emplace(id, movement).first;
    }
    out = &found->second;
    return 0;
}

// Only standard articles keep stock; any kind but kit and associated is standard.
Result keeps_stock(RuleStore& store, int32_t id, bool& keeps)
{
    StockReads& reads = reads_of(store);
    if (auto found = reads.keeps_stock.find(id); found != reads.keeps_stock.end()) {
        keeps = found->second;
        return 0;
    }
    Article article{};
    Result read = read_record(store, id, article);
    if (failed(read) && read != no_record)
        return read;
    keeps =
        read != no_record && article.kind != Article::Kind::kit && article.kind != Article::Kind::associated;
    reads.keeps_stock.emplace(id, keeps);
    return 0;
}

uint16_t warehouse_number(const FixedText<2>& code)
{
    return business::code2_of(code.stored());
}

std::vector<uint16_t> warehouses_of(const StockMovement& movement)
{
    using Kind = StockMovement::Kind;
    switch (movement.kind) {
    case Kind::load:
    case Kind::between_titles:
        return {warehouse_number(movement.entry_warehouse_code)};
    case Kind::unload:
        return {warehouse_number(movement.exit_warehouse_code)};
    case Kind::between_warehouses:
        if (movement.entry_warehouse_code == movement.exit_warehouse_code)
            return {warehouse_number(movement.entry_warehouse_code)};
        return {warehouse_number(movement.exit_warehouse_code),
                warehouse_number(movement.entry_warehouse_code)};
    }
    return {};
}

Result settings_of(RuleStore& store, const business::CompanySettings*& settings)
{
    CompanyBasis* basis = nullptr;
    TRY(company_basis(store, basis));
    settings = &basis->settings;
    return 0;
}

// The article as the warehouse holds it, changed by `change`, written back.
template <typename Change>
Result change_stock(RuleStore& store, const StockTarget& target, Change change)
{
    ScratchBytes scratch;
    TRY(store.read_in_warehouse(Article::tag, target.article_id, target.warehouse, scratch.bytes));
    Article article = record_of<Article>(scratch.bytes);
    change(article);
    scratch.bytes = bytes_of_record(article);
    Result written =
        store.write_in_warehouse(Article::tag, target.article_id, target.warehouse, scratch.bytes);
    return failed(written) ? written : Result{0};
}

// The article's rows of the year in key 2 order, as the replay applies them.
Result rows_of_year(RuleStore& store, const StockTarget& target, int32_t passed_over,
                    std::vector<business::ReplayRow>& rows)
{
    RowKey key{target.code, target.year_index};
    std::vector<int32_t> ids;
    TRY(store.list(StockMovementRow::tag, StockMovementRow::by_article_code_year_index_date_master_id.number,
                   key.first(article_and_year), ids));
    rows.reserve(ids.size());
    for (int32_t id : ids) {
        StockMovementRow row{};
        TRY(read_record(store, id, row));
        if (row.master_id == passed_over)
            continue;
        const StockReads::Movement* movement = nullptr;
        TRY(movement_of(store, row.master_id, movement));
        rows.push_back({business::stock_movement_of(movement->header, row), movement->causal_kind});
    }
    return 0;
}

Result replay(RuleStore& store, const StockTarget& target, int32_t passed_over)
{
    const business::CompanySettings* settings = nullptr;
    TRY(settings_of(store, settings));
    std::vector<business::ReplayRow> rows;
    TRY(rows_of_year(store, target, passed_over, rows));
    return change_stock(store, target, [&](Article& article) {
        business::rebuild_stock_year(*settings, target.warehouse, target.year_index, rows, article.stock,
                                     &article.load_counters);
    });
}

// Whether the movement's rows of the article are its last of the year in key 2 order.
Result comes_last(RuleStore& store, const StockTarget& target, int32_t movement_id, bool& last)
{
    RowKey key{target.code, target.year_index};
    auto prefix = key.first(article_and_year);
    ScratchBytes found;
    Result read = store.find_last_key(StockMovementRow::tag,
                                      StockMovementRow::by_article_code_year_index_date_master_id.number,
                                      prefix, prefix, found.bytes, nullptr);
    if (failed(read) && read != no_record)
        return read;
    last =
        read == no_record ||
        record_of_key(StockMovementRow::by_article_code_year_index_date_master_id, found.bytes).master_id ==
            movement_id;
    return 0;
}

Result apply_directly(RuleStore& store, const StockTarget& target, const Card& card)
{
    const business::CompanySettings* settings = nullptr;
    TRY(settings_of(store, settings));
    const StockReads::Movement* movement = nullptr;
    TRY(movement_of(store, card.id, movement));
    return change_stock(store, target, [&](Article& article) {
        for (const StockMovementRow& row : rows_of_card<StockMovementRow>(card))
            if (row.article_id == target.article_id)
                business::apply_stock_row(
                    *settings, target.warehouse, target.year_index,
                    {business::stock_movement_of(movement->header, row), movement->causal_kind},
                    article.stock, &article.load_counters);
    });
}

} // namespace

Result targets_of(RuleStore& store, const Card& card, StockTargets& targets)
{
    StockMovement movement = record_of<StockMovement>(card.master);
    std::vector<uint16_t> warehouses = warehouses_of(movement);
    for (const StockMovementRow& row : rows_of_card<StockMovementRow>(card)) {
        bool keeps = false;
        if (row.article_id <= 0 || is_descriptive(row.article_code))
            continue;
        TRY(keeps_stock(store, row.article_id, keeps));
        if (!keeps)
            continue;
        for (uint16_t warehouse : warehouses) {
            StockTarget target{row.article_id, row.article_code, warehouse, row.year_index};
            if (std::find(targets.begin(), targets.end(), target) == targets.end())
                targets.push_back(target);
        }
    }
    return 0;
}

Result post_movement(RuleStore& store, const Card& card)
{
    StockTargets targets;
    TRY(targets_of(store, card, targets));
    for (const StockTarget& target : targets) {
        bool last = false;
        TRY(comes_last(store, target, card.id, last));
        TRY(last ? apply_directly(store, target, card) : replay(store, target, 0));
    }
    return 0;
}

Result replay_targets(RuleStore& store, const StockTargets& targets, int32_t passed_over)
{
    for (const StockTarget& target : targets)
        TRY(replay(store, target, passed_over));
    return 0;
}

} // namespace velto::db
