#include "database/rules/stock_replay.h"

#include "business/stock.h"
#include "database/rules/journal_entries.h"
#include "database/rules/rule_records.h"

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>

namespace velto::db {

namespace {

using RowKey = StockMovementRow::keys::by_article_code_year_index_date_master_id;
constexpr size_t article_and_year = 2;

// What one request reads again and again while it posts: movements with their
// causal's kind, and causals.
struct StockReads
{
    struct Movement
    {
        StockMovement header;
        int causal_kind = 0;
    };
    std::unordered_map<int32_t, Movement> movements;
    std::map<std::string, int, std::less<>> causal_kinds;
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

uint16_t warehouse_number(const FixedText<2>& code)
{
    return business::code2_of(code.stored());
}

// At most two: the one it leaves and the one it enters.
struct Warehouses
{
    std::array<uint16_t, 2> numbers{};
    size_t count = 0;
    std::span<const uint16_t> list() const { return {numbers.data(), count}; }
};

Warehouses warehouses_of(const StockMovement& movement)
{
    using Kind = StockMovement::Kind;
    switch (movement.kind) {
    case Kind::load:
    case Kind::between_titles:
        return {{warehouse_number(movement.entry_warehouse_code)}, 1};
    case Kind::unload:
        return {{warehouse_number(movement.exit_warehouse_code)}, 1};
    case Kind::between_warehouses:
        if (movement.entry_warehouse_code == movement.exit_warehouse_code)
            return {{warehouse_number(movement.entry_warehouse_code)}, 1};
        return {
            {warehouse_number(movement.exit_warehouse_code), warehouse_number(movement.entry_warehouse_code)},
            2};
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

// Only standard articles keep stock; any kind but kit and associated is standard.
bool keeps_stock(const Article& article)
{
    return article.kind != Article::Kind::kit && article.kind != Article::Kind::associated;
}

// The target's article as its warehouse holds it, read once: its kind says
// whether it keeps stock, and its stock takes the change. One that is gone keeps none.
Result read_target(RuleStore& store, const StockTarget& target, Bytes& bytes, std::optional<Article>& article)
{
    Result found = store.read_in_warehouse(Article::tag, target.article_id, target.warehouse, bytes);
    if (found == no_record)
        return 0;
    TRY(found);
    article.emplace(record_of<Article>(bytes));
    if (!keeps_stock(*article))
        article.reset();
    return 0;
}

// `as_read`: the bytes `read_target` read, which the write takes for the stored record.
Result write_target(RuleStore& store, const StockTarget& target, const Article& article, const Bytes& as_read)
{
    ScratchBytes scratch;
    scratch.bytes.assign(reinterpret_cast<const char*>(&article), sizeof article);
    Result written =
        store.write_in_warehouse(Article::tag, target.article_id, target.warehouse, scratch.bytes, &as_read);
    return failed(written) ? written : Result{0};
}

// The article's rows of the year in key 2 order, as the replay applies them:
// the key carries the rows, so they come with its entries.
Result rows_of_year(RuleStore& store, const StockTarget& target, int32_t passed_over,
                    std::vector<business::ReplayRow>& rows)
{
    RowKey key{target.code, target.year_index};
    std::vector<StockMovementRow> listed;
    TRY(store.walk_records(StockMovementRow::tag,
                           StockMovementRow::by_article_code_year_index_date_master_id.number,
                           key.first(article_and_year), [&](int32_t, const Bytes& record) {
                               StockMovementRow row{};
                               copy_record(record, row);
                               if (row.master_id != passed_over)
                                   listed.push_back(row);
                               return true;
                           }));
    rows.reserve(listed.size());
    for (const StockMovementRow& row : listed) {
        const StockReads::Movement* movement = nullptr;
        TRY(movement_of(store, row.master_id, movement));
        rows.push_back({business::stock_movement_of(movement->header, row), movement->causal_kind});
    }
    return 0;
}

// The target's year rebuilt from its carry-forward into the article read.
Result replay_into(RuleStore& store, const StockTarget& target, int32_t passed_over, Article& article)
{
    const business::CompanySettings* settings = nullptr;
    TRY(settings_of(store, settings));
    std::vector<business::ReplayRow> rows;
    TRY(rows_of_year(store, target, passed_over, rows));
    business::rebuild_stock_year(*settings, target.warehouse, target.year_index, rows, article.stock,
                                 &article.load_counters);
    return 0;
}

Result replay(RuleStore& store, const StockTarget& target, int32_t passed_over)
{
    ScratchBytes scratch;
    std::optional<Article> article;
    TRY(read_target(store, target, scratch.bytes, article));
    if (!article)
        return 0;
    TRY(replay_into(store, target, passed_over, *article));
    return write_target(store, target, *article, scratch.bytes);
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

// Whether no other movement lies after this one in date and id order. Its rows
// take its date, so they then come last for every article it names: one look
// at the end of the movements' list, which stays in memory, in place of one
// at each article's rows.
Result comes_last_of_all(RuleStore& store, const Card& card, bool& last)
{
    StockMovement::keys::by_date from{record_of<StockMovement>(card.master).date};
    ScratchBytes found;
    int32_t id = 0;
    Result read = store.find_last_key(StockMovement::tag, StockMovement::by_date.number, from.first(1), {},
                                      found.bytes, &id);
    if (failed(read) && read != no_record)
        return read;
    last = read != no_record && id == card.id;
    return 0;
}

// A date past the movement's in the block it posts to tells of a row after
// it: the year is replayed without asking.
bool later_in_block(const StockTarget& target, const Article& article, DayNumber date)
{
    const StockBlock& running = article.stock[static_cast<size_t>(2 * target.year_index)];
    return running.last_purchase_date > date || running.last_unload_date > date;
}

Result apply_directly(RuleStore& store, const StockTarget& target, const Card& card,
                      std::span<const StockMovementRow> rows, Article& article)
{
    const business::CompanySettings* settings = nullptr;
    TRY(settings_of(store, settings));
    const StockReads::Movement* movement = nullptr;
    TRY(movement_of(store, card.id, movement));
    for (const StockMovementRow& row : rows)
        if (row.article_id == target.article_id)
            business::apply_stock_row(
                *settings, target.warehouse, target.year_index,
                {business::stock_movement_of(movement->header, row), movement->causal_kind}, article.stock,
                &article.load_counters);
    return 0;
}

void add_targets(const StockMovement& movement, std::span<const StockMovementRow> rows, StockTargets& targets)
{
    Warehouses warehouses = warehouses_of(movement);
    for (const StockMovementRow& row : rows) {
        if (row.article_id <= 0 || is_descriptive(row.article_code))
            continue;
        for (uint16_t warehouse : warehouses.list()) {
            StockTarget target{row.article_id, row.article_code, warehouse, row.year_index};
            if (std::find(targets.begin(), targets.end(), target) == targets.end())
                targets.push_back(target);
        }
    }
}

} // namespace

void targets_of(const Card& card, StockTargets& targets)
{
    add_targets(record_of<StockMovement>(card.master), rows_of_card<StockMovementRow>(card), targets);
}

Result post_movement(RuleStore& store, const Card& card)
{
    std::vector<StockMovementRow> rows = rows_of_card<StockMovementRow>(card);
    StockTargets targets;
    DayNumber date = record_of<StockMovement>(card.master).date;
    add_targets(record_of<StockMovement>(card.master), rows, targets);
    bool last_of_all = false;
    if (!targets.empty())
        TRY(comes_last_of_all(store, card, last_of_all));
    // A move between warehouses names each article twice: its rows' order is the same in both.
    const StockTarget* asked = nullptr;
    bool last = false;
    for (const StockTarget& target : targets) {
        ScratchBytes scratch;
        std::optional<Article> article;
        TRY(read_target(store, target, scratch.bytes, article));
        if (!article)
            continue;
        bool direct = false;
        if (!later_in_block(target, *article, date)) {
            if (!last_of_all && (!asked || asked->article_id != target.article_id ||
                                 asked->year_index != target.year_index)) {
                TRY(comes_last(store, target, card.id, last));
                asked = &target;
            }
            direct = last_of_all || last;
        }
        TRY(direct ? apply_directly(store, target, card, rows, *article)
                   : replay_into(store, target, 0, *article));
        TRY(write_target(store, target, *article, scratch.bytes));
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
