/*
 * Builds the work rows a stock movement's card edits, keeps their figures in step, and turns them
 * back into archive rows. A row starts from an article just chosen or from a stored row read again
 * with its article; both ways clear it first. Each later change then goes through the function for
 * the field that changed, because price, VAT-inclusive price, totals and fiscal quantity depend on
 * each other in that order. Stock figures stay as read on the row, and the availability function
 * works out the effect of the current rows without writing to them. Settings, rows and slot
 * classes come from the caller; the one state held here is the lots hook.
 */
#include "app/warehouse/stock_movement_rows.h"

#include "app/shell/lookups.h"
#include "business/amounts.h"
#include "business/article_codes.h"
#include "business/discount_formula.h"
#include "business/order_fulfilment.h"
#include "business/prices.h"
#include "business/stock.h"
#include "database/db.h"
#include "records/deposit_title.h"
#include "storage/layout/record.h"

namespace velto {

namespace {

constexpr size_t own_slots = 30;         // titles 01 to 30
// The slots of others' goods follow the own ones directly: title 50 is slot 30 and title 59 is
// slot 39, the last of the 40 in DepotSlotClasses.
constexpr size_t first_others_slot = 30; // titles 50 to 59

bool is_zero(const Quantity& quantity)
{
    return quantity.is_zero();
}

Quantity add(const business::CompanySettings& company, const Quantity& a, const Quantity& b)
{
    return business::add_quantity_to(company, a, b);
}

// Whatever is not class 2 or 3 lands in available. A slot that no title describes has class 0, so
// its stock counts as available too.
void add_to_class(const business::CompanySettings& company, DepotClassSums& sums, int16_t title_class,
                  const Quantity& quantity)
{
    Quantity& sum = title_class == 2   ? sums.committed
                    : title_class == 3 ? sums.held_by_others
                                       : sums.available;
    sum = add(company, sum, quantity);
}

// The article's number counts from 1: 3 picks suppliers[2]. A number outside 1 to 3, such as 0 for
// none set, falls back to the first supplier, so the index stays within the three entries.
const SupplierEntry& active_supplier(const Article& article)
{
    int number = article.active_supplier;
    return article.suppliers[number >= 1 && number <= 3 ? number - 1 : 0];
}

// The lire and euro discounts are each worked out from the same sale price pair, then taken off
// together; a blank discount gives the sale price unchanged.
AmountPair get_net_sale_price(const business::CompanySettings& company, const Article& article)
{
    if (is_blank(article.promotional_discount))
        return article.sale_price;
    AmountPair discount;
    discount.lire = business::compute_discount_value_lire(company, article.promotional_discount.view(),
                                                          std::nullopt, article.sale_price, true)
                        .value;
    discount.euro = business::compute_discount_value_euro(company, article.promotional_discount.view(),
                                                          std::nullopt, article.sale_price, true)
                        .value;
    return business::subtract_price_pair_from(company, article.sale_price, discount);
}

// The row's article in the movement's warehouse: its stock and its classes.
void take_stock(const business::CompanySettings& company, StockWorkRow& row, const Article& article,
                bool others_goods, const DepotSlotClasses& classes)
{
    // The figures belong to whichever warehouse the article was read for, so the article must come
    // from a read with the movement's warehouse.
    row.stock = business::compute_stock_quantity(company, article.stock[0]);
    DepotClassSums sums = sum_deposit_class_quantities(company, article.stock[0], others_goods, classes);
    row.available = sums.available;
    row.committed = sums.committed;
    row.held_by_others = sums.held_by_others;
}

// A code as the row keeps it: blank, not zeros, where the article has none.
template <size_t N>
FixedText<N> code_of(const FixedText<N>& code)
{
    FixedText<N> kept;
    if (!is_blank(code))
        kept = code;
    return kept;
}

} // namespace

// One instance lives for the whole program and is returned by reference, so assigning another
// `mark` changes it for every later caller. The default ignores movement and index and marks the
// row as having no lots.
MovementRowLots& movement_row_lots()
{
    static MovementRowLots lots{
        .mark = [](StockWorkRow& row, const StockMovement&, size_t) { row.line.lots_mark.assign_cut("- "); }};
    return lots;
}

DepotSlotClasses read_depot_slot_classes()
{
    DepotSlotClasses classes{};
    Result read = db::each<DepositTitle>(DepositTitle::by_code.number, [&](const DepositTitle& title) {
        std::optional<int> slot = business::get_deposit_title_slot(business::code2_of(title.code.view()));
        // Titles without a slot, or with one outside the array, are skipped; slots no title fills
        // keep class 0.
        if (slot && *slot >= 0 && static_cast<size_t>(*slot) < classes.size())
            classes[static_cast<size_t>(*slot)] = static_cast<int16_t>(title.stock_class);
    });
    if (failed(read)) {
        report_read_failure(read, DepositTitle::tag);
        // Classes gathered before the failure are dropped as well: all slots return as 0, so the
        // sums put everything under available instead of mixing known and unknown classes.
        return {};
    }
    return classes;
}

DepotClassSums sum_deposit_class_quantities(const business::CompanySettings& company, const StockBlock& block,
                                            bool others_goods, const DepotSlotClasses& classes)
{
    DepotClassSums sums{};
    size_t first = others_goods ? first_others_slot : 0;
    size_t end = others_goods ? classes.size() : own_slots;
    for (size_t slot = first; slot < end; ++slot)
        add_to_class(company, sums, classes[slot], block.depot_stock[slot]);
    return sums;
}

std::optional<size_t> earlier_row_of(std::span<const StockWorkRow> rows, size_t index,
                                     const business::ArticleCode& code)
{
    // Asking has_article first keeps a blank code from matching a blank row. The search stops
    // before `index`, so the row being typed never finds itself.
    for (size_t n = 0; n < index && n < rows.size(); ++n)
        if (has_article(rows[n]) && rows[n].line.article_code == code)
            return n;
    return std::nullopt;
}

void add_one_unit(const business::CompanySettings& company, StockWorkRow& row)
{
    // The unit added is one of the row's own unit, main or second; the recompute then converts it
    // to the fiscal quantity.
    row.line.quantity = add(company, row.line.quantity, Quantity(1, 0));
    recompute_mv_row(company, row);
}

void clear_mv_work_row(StockWorkRow& row)
{
    // This assignment must precede the two record clears, since it would overwrite what they
    // write. It also leaves stored_article_id at 0, which marks a row not read from the archive.
    row = StockWorkRow{};
    RLClearRecord(record_image(row.line));
    RLClearRecord(record_image(row.stored));
}

StockMovement::Kind kind_of_causal(const WarehouseCausal& causal)
{
    int kind = business::movement_class_of(static_cast<int>(causal.type));
    // A causal whose class is 0 is handled as a load. The other classes are cast directly, so
    // their numbers must match the values of Kind.
    return kind == 0 ? StockMovement::Kind::load : static_cast<StockMovement::Kind>(kind);
}

FixedText<2> article_warehouse(const StockMovement& movement)
{
    return movement.kind == StockMovement::Kind::load ? movement.entry_warehouse_code
                                                      : movement.exit_warehouse_code;
}

std::optional<Article> read_article_in(std::string_view code, const FixedText<2>& warehouse)
{
    return find_article_in(code, warehouse).record;
}

db::Found<Article> find_article_in(std::string_view code, const FixedText<2>& warehouse)
{
    business::ArticleCode key;
    // The code is cut to the key's width, and the read below is given that full width rather than
    // the length typed.
    key.assign_cut(code);
    Article article{};
    uint16_t ref = business::code2_of(warehouse.view());
    Result read = VDXGetArchFromREFKey(Article::tag, 1, key.stored().data(),
                                       static_cast<int32_t>(key.capacity), ref, &article, sizeof article);
    if (read == db::no_record)
        return {};
    // A nonzero result that failed() does not count as a failure is returned as -1; otherwise the
    // caller would see an error of its own kind missing and could take it for a code with no
    // article.
    if (read != 0)
        return {std::nullopt, failed(read) ? read : Result{-1}};
    return {article, 0};
}

AmountPair get_article_price_for_causal(const business::CompanySettings& company, const Article& article,
                                        const std::optional<WarehouseCausal>& causal,
                                        StockMovement::Kind kind)
{
    using Type = WarehouseCausal::Type;
    // The causal decides before the kind does: a return from a customer takes the net sale price
    // whatever `kind` says. With no causal, or a type outside the cases here, an unload takes the
    // net sale price and the other kinds the supplier's.
    if (causal) {
        Type type = causal->type;
        if (type == Type::return_from_customer || type == Type::takings_sale || type == Type::customer_unload)
            return get_net_sale_price(company, article);
        // The three sale types must be tested before this range, or one whose number lies within 1
        // to 12 would get the supplier's price.
        if (static_cast<int>(type) >= 1 && static_cast<int>(type) <= 12)
            return active_supplier(article).purchase_price;
    }
    return kind == StockMovement::Kind::unload ? get_net_sale_price(company, article)
                                               : active_supplier(article).purchase_price;
}

void fill_mv_row_from_article(const business::CompanySettings& company, StockWorkRow& row,
                              const Article& article, const AmountPair& unit_price, bool others_goods,
                              const DepotSlotClasses& classes)
{
    clear_mv_work_row(row);
    row.line.article_code = article.code;
    row.description = article.description;
    row.line.description.assign_cut(article.description.view());
    row.line.unit.assign_cut(code_of(article.unit).view());
    row.line.quantity = Quantity(0, 0);
    row.line.unit_price = unit_price;
    row.main_unit.assign_cut(code_of(article.unit).view());
    row.second_unit.assign_cut(code_of(article.second_unit).view());
    row.unit_factor = article.unit_factor;
    row.alternative_code = code_of(article.alternative_code);
    row.keeps_lots = static_cast<int16_t>(article.lot_management);
    row.stored.article_id = article.header.id;
    row.stored.category_code = code_of(article.category_code);
    row.stored.product_type_code = code_of(article.product_type_code);
    row.stored.agent_code = code_of(article.agent_code);
    row.stored.vat_code = code_of(article.vat_code);
    Percent rate = get_vat_rate(article.vat_code.view());
    // A negative rate from the lookup is not a percentage to apply; the row then carries a zero
    // rate and its VAT-inclusive price equals the plain one.
    row.stored.vat_rate = rate.sign() < 0 ? Percent{} : rate;
    take_stock(company, row, article, others_goods, classes);
    row.line.lots_mark.assign_cut("- ");
    // Comes last because it reads the price, VAT rate, units and factor set above.
    unit_price_changed(company, row);
}

AmountPair keyed_price(const Article& article, KeyedPrice price)
{
    constexpr size_t previous_year_block = 2;
    return price == KeyedPrice::supplier ? active_supplier(article).purchase_price
                                         : article.stock[previous_year_block].last_cost;
}

// Lire and euro VAT are each computed on their own price, not converted from one another. At 20
// percent, 100 gives 20 of VAT and 120 in all.
AmountPair compute_vat_inclusive_price(const business::CompanySettings& company, const AmountPair& price,
                                       const Percent& rate)
{
    AmountPair vat;
    vat.lire = business::compute_price_percent_lire(company, rate, price.lire, true);
    vat.euro = business::compute_price_percent_euro(company, rate, price.euro, true);
    return business::add_price_pair_to(company, price, vat);
}

// Expects unit_price_with_vat to be current already, as it is only read here. The VAT-inclusive
// total is quantity times that price, not the plain total plus VAT: 3 at 100 with 20 percent gives
// 300 and 3 x 120 = 360.
void recompute_mv_row(const business::CompanySettings& company, StockWorkRow& row)
{
    row.stored.fiscal_quantity = business::scale_quantity_to_unit(
        company, row.line.quantity, row.line.unit.view(), row.unit_factor, row.main_unit.view());
    row.line.total = business::compute_line_amount(company, row.line.quantity, row.line.unit_price);
    row.total_with_vat =
        business::compute_line_amount(company, row.line.quantity, row.stored.unit_price_with_vat);
}

void unit_price_changed(const business::CompanySettings& company, StockWorkRow& row)
{
    // Must be set before the recompute, which multiplies it by the quantity.
    row.stored.unit_price_with_vat =
        compute_vat_inclusive_price(company, row.line.unit_price, row.stored.vat_rate);
    recompute_mv_row(company, row);
}

void set_unit_value_from_total(const business::CompanySettings& company, StockWorkRow& row)
{
    // No unit value gives a total over nothing: the values stay, and so does the total they give.
    if (is_zero(row.line.quantity)) {
        recompute_mv_row(company, row);
        return;
    }
    // The typed total is left alone from here on. Calling recompute_mv_row would replace it with
    // quantity times the rounded price: at two decimals, 100 over 3 gives 33.33, which comes back
    // as 99.99.
    row.line.unit_price = business::divide_price_pair_by_quantity(company, row.line.total, row.line.quantity);
    row.stored.unit_price_with_vat =
        compute_vat_inclusive_price(company, row.line.unit_price, row.stored.vat_rate);
    row.total_with_vat =
        business::compute_line_amount(company, row.line.quantity, row.stored.unit_price_with_vat);
}

void vat_rate_changed(const business::CompanySettings& company, StockWorkRow& row, const Percent& rate)
{
    // A rate typed by hand need no longer be the one its code stands for, so the code is emptied.
    row.stored.vat_code.assign_cut("");
    row.stored.vat_rate = rate;
    unit_price_changed(company, row);
}

StockWorkRow stock_row_of(const business::CompanySettings& company, const StockMovementRow& stored,
                          const FixedText<2>& warehouse, bool others_goods, const DepotSlotClasses& classes)
{
    StockWorkRow row{};
    clear_mv_work_row(row);
    row.line.article_code = stored.article_code;
    db::Found<Article> article = find_article_in(stored.article_code.view(), warehouse);
    // A failed read is reported, yet the row is still built, in the same way as one whose article
    // no longer exists.
    if (failed(article.error))
        report_read_failure(article.error, Article::tag);
    if (article) {
        row.description = article->description;
        row.line.description.assign_cut(article->description.view());
        row.main_unit.assign_cut(code_of(article->unit).view());
        row.second_unit.assign_cut(code_of(article->second_unit).view());
        row.unit_factor = article->unit_factor;
        row.alternative_code = code_of(article->alternative_code);
        row.keeps_lots = static_cast<int16_t>(article->lot_management);
        take_stock(company, row, *article, others_goods, classes);
        row.stored_article_id = article->header.id;
    } else {
        // Without the article, the stored unit stands in as main unit with factor 1, so a later
        // recompute has a matching unit and a neutral factor.
        row.main_unit.assign_cut(stored.unit.view());
        row.unit_factor = Quantity(1, 0);
    }
    // Replaces the whole record, so the article id is corrected after it. Prices, VAT code and
    // rate stay those of the stored row, even if the article has changed since.
    row.stored = stored;
    if (row.stored_article_id != 0)
        row.stored.article_id = row.stored_article_id;
    // Kept apart from stored.fiscal_quantity, which edits overwrite: compute_mv_row_availability
    // needs the quantity the archive already counted.
    row.stored_fiscal_quantity = stored.fiscal_quantity;
    row.line.unit.assign_cut(stored.unit.view());
    row.line.order_number = business::order_number_of_link(stored.order_link);
    row.line.quantity = stored.quantity;
    row.line.unit_price = stored.unit_price;
    row.line.total = business::compute_line_amount(company, stored.quantity, stored.unit_price);
    row.total_with_vat = business::compute_line_amount(company, stored.quantity, stored.unit_price_with_vat);
    row.line.lots_mark.assign_cut("- ");
    return row;
}

std::vector<StockMovementRow> stored_rows_of(const business::CompanySettings& company,
                                             std::span<const StockWorkRow> rows,
                                             const StockMovement& movement)
{
    std::vector<StockMovementRow> stored;
    for (const StockWorkRow& row : rows) {
        if (!has_article(row))
            continue;
        // Starts from the row's stored fields and lays the edited line over them, so fields the
        // card does not show are carried through.
        StockMovementRow kept = row.stored;
        kept.master_id = movement.header.id;
        // Numbers count the rows kept, leaving no gaps: with the second of three rows blank, the
        // others become 1 and 2.
        kept.row_number = static_cast<int16_t>(stored.size() + 1);
        kept.date = movement.date;
        kept.article_code = row.line.article_code;
        kept.unit.assign_cut(row.line.unit.view());
        kept.quantity = row.line.quantity;
        kept.unit_price = row.line.unit_price;
        int32_t order = row.line.order_number;
        // An order number is kept on loads only; on any other kind the link is made as having no
        // order.
        kept.order_link =
            business::order_link_of(order != 0 && movement.kind == StockMovement::Kind::load, order);
        kept.fiscal_quantity = business::scale_quantity_to_unit(
            company, row.line.quantity, row.line.unit.view(), row.unit_factor, row.main_unit.view());
        bool in_second_unit = !row.second_unit.empty() && row.line.unit.view() == row.second_unit.view() &&
                              row.line.unit.view() != row.main_unit.view();
        // Brings the price to the main unit. A row in the second unit at 120 with a factor of 12
        // is stored at 10; when both units are the same, the price is taken as it is.
        kept.fiscal_unit_price =
            in_second_unit
                ? business::divide_price_pair_by_quantity(company, row.line.unit_price, row.unit_factor)
                : row.line.unit_price;
        stored.push_back(kept);
    }
    return stored;
}

// Stops at the first offending row and looks at quantity before value. Rows with neither pass, and
// stored_rows_of then leaves them out.
Result check_rows_without_article(std::span<const StockWorkRow> rows)
{
    for (const StockWorkRow& row : rows) {
        if (has_article(row))
            continue;
        if (!row.line.quantity.is_zero())
            return msg::quantity_without_article;
        if (business::is_amount_pair_nonzero(row.line.unit_price))
            return msg::value_without_article;
    }
    return 0;
}

RowAvailability compute_mv_row_availability(const business::CompanySettings& company,
                                            std::span<const StockWorkRow> rows, size_t index,
                                            StockMovement::Kind kind, MovementTitleClasses titles)
{
    using Kind = StockMovement::Kind;
    RowAvailability shown{};
    // An index past the end gives zero figures, not an error.
    if (index >= rows.size())
        return shown;
    const StockWorkRow& row = rows[index];
    shown.stock = row.stock;
    shown.classes = {row.available, row.committed, row.held_by_others};
    // A transfer's stock is in two warehouses: it is shown as read.
    if (kind == Kind::between_warehouses)
        return shown;
    int32_t article = row.stored.article_id;
    // What the card's rows move now, and what the stored movement had moved, in the
    // titles it had then.
    Quantity now(0, 0), before(0, 0);
    // All rows of the article count, not just row `index`, so two rows of one article show the
    // same figures.
    for (const StockWorkRow& other : rows) {
        if (has_article(other) && other.stored.article_id == article)
            now = add(company, now, other.stored.fiscal_quantity);
        // Does not ask for has_article: a row whose code was emptied still gives back what it had
        // moved. Id 0 means no article and must not match rows typed since.
        if (other.stored_article_id == article && article != 0)
            before = add(company, before, other.stored_fiscal_quantity);
    }
    auto negative = [&](const Quantity& q) {
        return business::subtract_quantity_from(company, Quantity(0, 0), q);
    };
    auto move = [&](int title_class, const Quantity& q) {
        add_to_class(company, shown.classes, static_cast<int16_t>(title_class), q);
    };
    // A negative stored class means the title has not changed, so the old quantity is taken back
    // from the current class.
    int stored_exit = titles.stored_exit < 0 ? titles.exit : titles.stored_exit;
    int stored_entry = titles.stored_entry < 0 ? titles.entry : titles.stored_entry;
    switch (kind) {
    case Kind::load:
        // Stock as read already holds the stored rows, so only the difference is added: 50 read,
        // 10 stored and 15 now gives 55.
        shown.stock = add(company, shown.stock, business::subtract_quantity_from(company, now, before));
        move(titles.entry, now);
        move(stored_entry, negative(before));
        break;
    case Kind::unload:
        // The signs are reversed for goods going out: 50 read, 10 stored and 4 now gives 56. The
        // old quantity returns to the title it had left.
        shown.stock = add(company, shown.stock, business::subtract_quantity_from(company, before, now));
        move(titles.exit, negative(now));
        move(stored_exit, before);
        break;
    case Kind::between_titles:
        // The stock stays; it goes from the exit title's class to the entry title's.
        move(titles.exit, negative(now));
        move(titles.entry, now);
        // Undoes the stored move in the titles it used then. If 5 moved from available to
        // committed and the row now says 8, available falls by 3 and committed grows by 3.
        move(stored_exit, before);
        move(stored_entry, negative(before));
        break;
    case Kind::between_warehouses:
        break;
    }
    return shown;
}

// Sums the figures the rows already hold, so each must have been recomputed after its last change.
// The plain quantity adds rows whatever their unit; the fiscal one adds the converted quantities.
MovementTotals movement_totals(const business::CompanySettings& company, std::span<const StockWorkRow> rows)
{
    MovementTotals totals{};
    for (const StockWorkRow& row : rows) {
        if (!has_article(row))
            continue;
        totals.quantity = add(company, totals.quantity, row.line.quantity);
        totals.fiscal_quantity = add(company, totals.fiscal_quantity, row.stored.fiscal_quantity);
        totals.value = business::add_amount_pair_to(company, totals.value, row.line.total);
        totals.value_with_vat =
            business::add_amount_pair_to(company, totals.value_with_vat, row.total_with_vat);
    }
    return totals;
}

} // namespace velto
