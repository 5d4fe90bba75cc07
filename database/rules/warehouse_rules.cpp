// Articles, warehouse causals, lots and lot movements: what their writes check
// and derive. Stock movements have a file of their own.

#include "business/stock.h"
#include "database/rules/journal_entries.h"
#include "database/rules/order_rules.h"
#include "database/rules/rule_records.h"
#include "database/rules/stock_replay.h"
#include "database/rules/warehouse.h"
#include "records/discount_class.h"
#include "records/fiscal_document.h"
#include "records/inventory_data.h"
#include "records/list_price.h"
#include "records/lot.h"
#include "records/lot_movement.h"
#include "records/lot_movement_row.h"
#include "records/price_list.h"
#include "resources/shell/messages.h"

#include <algorithm>
#include <map>

namespace velto::db {

// Binds a rule to each tag and hands the table ownership of it, since each factory returns a
// unique_ptr. The two order archives are bound here as well, so the server's constructor gets them
// with this one call.
void add_warehouse_rules(RuleTable& rules)
{
    rules.add(Article::tag, article_rule());
    rules.add(WarehouseCausal::tag, warehouse_causal_rule());
    rules.add(StockMovement::tag, stock_movement_rule());
    rules.add(Lot::tag, lot_rule());
    rules.add(LotMovement::tag, lot_movement_rule());
    rules.add(FiscalDocument::tag, fiscal_document_rule());
    rules.add(DiscountClass::tag, discount_class_rule());
    rules.add(CustomerOrder::tag, customer_order_rule());
    rules.add(SupplierOrder::tag, supplier_order_rule());
    constexpr uint32_t stock_carried_forward = 0x8;
    // The function itself is handed over and nothing runs here; the mask 0x8 selects a single bit,
    // the fourth from the right.
    rules.on_flag_cleared(stock_carried_forward, carry_order_fulfilment);
}

namespace {

// ---- Articles -------------------------------------------------------------------

Article::Kind stored_kind(Article::Kind kind)
{
    // Any other value, including a number that the enum does not name, is stored as standard, so
    // the rest of the rules meet just three kinds.
    bool known = kind == Article::Kind::kit || kind == Article::Kind::associated;
    return known ? kind : Article::Kind::standard;
}

// Stock in any block, or quantities on order: figures only a standard article keeps.
bool holds_stock(const Article& article)
{
    // An article with no figures lends its first block as the pattern of an empty one. Each block
    // of the real article is compared with it until one differs; the two ordered quantities are
    // tested first, being cheaper.
    Article zero{};
    if (!article.ordered_by_customers.is_zero() || !article.ordered_from_suppliers.is_zero())
        return true;
    return std::any_of(article.stock.begin(), article.stock.end(), [&](const StockBlock& block) {
        return !business::same_stock_figures(block, zero.stock[0]);
    });
}

// Settles an article's kind before it is stored, holds that kind fixed once movements or figures
// depend on it, keeps the stored price-change mark, and removes the dependent records on deletion.
class ArticleRule final : public Rule
{
public:
    Result to_stored(RuleStore&, Card& card) override
    {
        Article article = record_of<Article>(card.master);
        article.kind = stored_kind(article.kind);
        card.master = bytes_of_record(article);
        // The test comes after the kind has been settled, so a card sent with an unknown kind
        // loses its rows too.
        if (article.kind != Article::Kind::kit) // only a kit has components
            card.rows.clear();
        return 0;
    }

    Result check(RuleStore& store, const Card& card, const Card* stored, Checks) override
    {
        // A new article has no earlier kind, so nothing can depend on it yet.
        if (!stored)
            return 0;
        Article now = record_of<Article>(card.master), was = record_of<Article>(stored->master);
        if (now.kind == was.kind)
            return 0;
        // The search uses the old code, because the movement rows written so far name the article
        // by it even when this same write changes the code.
        bool named = false;
        TRY(any_with_code(store, StockMovementRow::by_article_code_year_index_date_master_id, was.code,
                          named));
        // One movement row is enough to fix the kind, even if the stock has since gone back to
        // zero; without rows, any figure left in the stock or on order fixes it as well.
        return named || holds_stock(was) ? msg::fixed_while_in_use : Result{0};
    }

    // The price-change mark comes from catalogue imports; the card does not carry it.
    Result before_write(RuleStore&, Card& card, const Card* stored) override
    {
        // A new article has no stored mark to bring back, so it keeps the one it came with.
        if (!stored)
            return 0;
        Article article = record_of<Article>(card.master);
        article.price_change_sign = record_of<Article>(stored->master).price_change_sign;
        card.master = bytes_of_record(article);
        return 0;
    }

    // Its prices and inventory figures go with it.
    Result deleted(RuleStore& store, const Card& before) override
    {
        // Prices are found by the article's id, but the inventory figures by its code, which is
        // why the code is taken from the card as it was before the deletion.
        TRY(remove_prices(store, before.id));
        InventoryData inventory{};
        int32_t id = 0;
        Article article = record_of<Article>(before.master);
        Result found = find_by_code(store, article.code, inventory, &id);
        // Either answer means that there are no inventory figures to remove, so the deletion
        // succeeds; other failures are passed on.
        if (found == no_record || found == no_archive)
            return 0;
        TRY(found);
        return store.remove(InventoryData::tag, id);
    }

private:
    // The price key begins with the list number, so the article's id alone does not lead to its
    // prices and each price list is asked in turn. With lists 1, 2 and 3 and prices in 1 and 3,
    // list 2 answers no_record and the loop goes on to 3.
    static Result remove_prices(RuleStore& store, int32_t article_id)
    {
        std::vector<int32_t> lists;
        Result listed = store.list(PriceList::tag, 1, {}, lists);
        // Without a price list archive there is no list number to build a key from, so there is
        // nothing to do.
        if (listed == no_archive)
            return 0;
        TRY(listed);
        for (int32_t list_id : lists) {
            PriceList list{};
            TRY(read_record(store, list_id, list));
            ListPrice::keys::by_list_number_article_id key{list.number, article_id};
            int32_t id = 0;
            Result found =
                store.find_id(ListPrice::tag, ListPrice::by_list_number_article_id.number, key.bytes(), id);
            if (found == no_record)
                continue;
            TRY(found);
            TRY(store.remove(ListPrice::tag, id));
        }
        return 0;
    }
};

// ---- Warehouse causals ----------------------------------------------------------

// The goods and type decide how a movement posted; while one uses it they stay.
class WarehouseCausalRule final : public Rule
{
public:
    Result check(RuleStore& store, const Card& card, const Card* stored, Checks level) override
    {
        // Below the full level the change goes through unchecked, as does a new causal, which no
        // earlier version can contradict.
        if (!stored || level != Checks::full)
            return 0;
        WarehouseCausal now = record_of<WarehouseCausal>(card.master),
                        was = record_of<WarehouseCausal>(stored->master);
        if (now.goods_kind == was.goods_kind && now.type == was.type)
            return 0;
        // This reads the movements one after another until one names the causal, so the cost grows
        // with their number. The comparison above keeps it to writes that really change the goods
        // or the type.
        std::vector<int32_t> ids;
        TRY(store.list(StockMovement::tag, 1, {}, ids));
        for (int32_t id : ids) {
            StockMovement movement{};
            TRY(read_record(store, id, movement));
            // Compared with the code before this write, which is the one that existing movements
            // carry.
            if (movement.causal_code == was.code)
                return msg::fixed_while_in_use;
        }
        return 0;
    }
};

// ---- Lots -----------------------------------------------------------------------

void mark_stock(Lot& lot)
{
    // The mark is derived from the stock quantity, so call this after the last change to that
    // quantity and before the lot is written.
    lot.stock_mark.assign_cut(business::lot_stock_mark(lot.stock_quantity));
}

// Keeps the pair of article code and lot code unique among lots, and sets the stock mark on each
// write.
class LotRule final : public Rule
{
public:
    Result check(RuleStore& store, const Card& card, const Card* stored, Checks level) override
    {
        Lot lot = record_of<Lot>(card.master);
        // A missing article is refused at the full level only; at other levels the lot passes here
        // without the search for duplicates, since half a key would prove nothing.
        if (lot.article_code.empty())
            return level == Checks::full ? msg::code_not_found : Result{0};
        // Lots without a code of their own may be many for one article.
        if (lot.lot_code.empty())
            return 0;
        Lot::keys::by_article_code_lot_code key{lot.article_code, lot.lot_code};
        int32_t id = 0;
        Result found = store.find_id(Lot::tag, Lot::by_article_code_lot_code.number, key.bytes(), id);
        // A lot being rewritten finds itself under its own key, which is no duplicate.
        if (found == no_record || (succeeded(found) && stored && id == stored->id))
            return 0;
        TRY(found);
        return msg::duplicate_code;
    }

    // Worked out again from the quantity, so a mark sent with the card has no effect on what is
    // stored.
    Result before_write(RuleStore&, Card& card, const Card*) override
    {
        Lot lot = record_of<Lot>(card.master);
        mark_stock(lot);
        card.master = bytes_of_record(lot);
        return 0;
    }
};

// ---- Lot movements --------------------------------------------------------------

// The change a lot movement makes to each lot it names, added up before any is written.
using LotChanges = std::map<int32_t, std::vector<std::pair<bool, Quantity>>>;

// Taking a movement back is the same change with the sign reversed. If a load row goes from 10 to
// 7, the old card gives (load, -10) and the new one (load, 7), a net change of -3 for that lot.
void collect(const Card& card, bool removed, LotChanges& changes)
{
    // The kind belongs to the master and holds for all its rows; whatever is not a load counts as
    // an unload.
    bool load = record_of<LotMovement>(card.master).kind == LotMovement::Kind::load;
    for (const LotMovementRow& row : rows_of_card<LotMovementRow>(card))
        changes[row.lot_id].emplace_back(load, removed ? Quantity{} - row.quantity : row.quantity);
}

// Reads and writes each lot once, however many rows name it, going through them in order of id. A
// failure stops the loop with earlier lots already written, so undoing them is left to the caller.
Result post_lots(RuleStore& store, const LotChanges& changes)
{
    for (const auto& [id, moves] : changes) {
        Lot lot{};
        Result read = read_record(store, id, lot);
        if (read == no_record)
            continue; // a lot removed meanwhile has nothing left to keep
        TRY(read);
        business::LotFigures figures{lot.loaded_quantity, lot.unloaded_quantity, lot.stock_quantity};
        for (const auto& [load, quantity] : moves)
            business::add_lot_row(figures, load, quantity);
        lot.loaded_quantity = figures.loaded;
        lot.unloaded_quantity = figures.unloaded;
        lot.stock_quantity = figures.stock;
        // Must follow the assignment of the new stock quantity, from which the mark is taken.
        mark_stock(lot);
        TRY(write_record_once(store, id, lot));
    }
    return 0;
}

// Requires that the lots named by the rows exist, then moves their figures. Adding, updating and
// deleting are one operation, in which the old card, the new card or neither may be absent.
class LotMovementRule final : public Rule
{
public:
    Result check(RuleStore& store, const Card& card, const Card*, Checks) override
    {
        for (const LotMovementRow& row : rows_of_card<LotMovementRow>(card)) {
            Lot lot{};
            // An id of zero or less is refused without a read. A movement without rows passes.
            Result read = row.lot_id > 0 ? read_record(store, row.lot_id, lot) : no_record;
            if (read == no_record)
                return msg::code_not_found;
            TRY(read);
        }
        return 0;
    }
    Result added(RuleStore& store, const Card& card) override { return post(store, nullptr, &card); }
    Result updated(RuleStore& store, const Card& before, const Card& after) override
    {
        return post(store, &before, &after);
    }
    Result deleted(RuleStore& store, const Card& before) override { return post(store, &before, nullptr); }

private:
    // Both cards are gathered before a lot is touched, so a lot named in both gets one write with
    // the net change. Moving 5 units from lot 3 to lot 8 posts -5 to the first and 5 to the
    // second.
    static Result post(RuleStore& store, const Card* before, const Card* after)
    {
        LotChanges changes;
        if (before)
            collect(*before, true, changes);
        if (after)
            collect(*after, false, changes);
        return post_lots(store, changes);
    }
};

// ---- Discount classes -----------------------------------------------------------

// A customer or a group has one class: the prices read only the first.
class DiscountClassRule final : public Rule
{
public:
    Result check(RuleStore& store, const Card& card, const Card* stored, Checks) override
    {
        DiscountClass discount_class = record_of<DiscountClass>(card.master);
        bool group = discount_class.kind == DiscountClass::Kind::group;
        // The kind decides which of the two codes counts. If that one is empty the class belongs
        // to nobody yet and is not compared with others.
        if (group ? discount_class.group_code.empty() : discount_class.party_code.empty())
            return 0;
        std::vector<int32_t> ids;
        if (group) {
            DiscountClass::keys::by_group_code key{discount_class.group_code};
            TRY(store.list(DiscountClass::tag, DiscountClass::by_group_code.number, key.bytes(), ids));
        } else {
            DiscountClass::keys::by_party_code key{discount_class.party_code};
            TRY(store.list(DiscountClass::tag, DiscountClass::by_party_code.number, key.bytes(), ids));
        }
        // For a new class any id found is another's; for a stored one its own id is passed over.
        bool other =
            std::any_of(ids.begin(), ids.end(), [&](int32_t id) { return !stored || id != stored->id; });
        return other ? msg::duplicate_code : Result{0};
    }
};

} // namespace

// The rule classes are local to this file, so other code obtains them through these factories, and
// sees them as plain Rule objects.
std::unique_ptr<Rule> discount_class_rule()
{
    return std::make_unique<DiscountClassRule>();
}

std::unique_ptr<Rule> article_rule()
{
    return std::make_unique<ArticleRule>();
}
std::unique_ptr<Rule> warehouse_causal_rule()
{
    return std::make_unique<WarehouseCausalRule>();
}
std::unique_ptr<Rule> lot_rule()
{
    return std::make_unique<LotRule>();
}
std::unique_ptr<Rule> lot_movement_rule()
{
    return std::make_unique<LotMovementRule>();
}

} // namespace velto::db
