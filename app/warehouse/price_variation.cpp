/*
 * Varies prices over a range of articles: each selected article gives a source price, which a
 * formula or a fixed price turns into a new one, stored in the article itself or in its row of a
 * numbered list. The window's controls and grid are read into one PriceVariation, and the scan in
 * vary_price_lists works from that alone. Each price is stored as the scan reaches its article, so
 * stopping or failing midway keeps the earlier ones. The price list card starts the same window
 * through a shared preset, which has to be filled before the command runs and is emptied when the
 * window opens.
 */
#include "app/warehouse/price_variation.h"

#include "app/procedures/procedure_window.h"
#include "app/shell/commands.h"
#include "app/shell/company_settings.h"
#include "app/shell/counters.h"
#include "app/shell/dictionary.h"
#include "app/shell/discount_classes.h"
#include "app/shell/form_controls.h"
#include "app/shell/grid_fields.h"
#include "app/shell/lookups.h"
#include "app/shell/message_boxes.h"
#include "app/shell/messages.h"
#include "app/shell/progress.h"
#include "app/shell/prompts.h"
#include "business/discount_formula.h"
#include "business/prices.h"
#include "database/db.h"
#include "platform/core/text.h"
#include "records/currency.h"
#include "records/list_price.h"
#include "records/price_list.h"
#include "resources/warehouse/price_variation.h"

#include <utility>

namespace velto {

using namespace literals;

namespace {

using business::CompanySettings;

// A price with just one of its two parts filled does not count as zero.
bool is_zero(const AmountPair& pair)
{
    return pair.euro.is_zero() && pair.lire.is_zero();
}

// Returns a reference, so callers assign through it to set one part and leave the other alone.
Amount& part(AmountPair& pair, bool euro)
{
    return euro ? pair.euro : pair.lire;
}

const Amount& part(const AmountPair& pair, bool euro)
{
    return euro ? pair.euro : pair.lire;
}

// The active supplier is numbered from 1: 2 gives suppliers[1], while 0, 4 or any other number
// outside 1 to 3 falls back to suppliers[0]. The index therefore stays inside the three entries
// whatever the record holds.
SupplierEntry& active_entry(Article& article)
{
    int n = article.active_supplier;
    return article.suppliers[n >= 1 && n <= 3 ? n - 1 : 0];
}

const SupplierEntry& active_entry(const Article& article)
{
    // The cast is used only to share the lookup above, which changes nothing; the result is const
    // again for the caller.
    return active_entry(const_cast<Article&>(article));
}

// A code of the selection compared over its own length: a blank one takes any.
bool matches_prefix(std::string_view value, std::string_view wanted)
{
    // A wanted "AB" takes "ABC" but not "A", since a value shorter than the wanted code cannot
    // equal it.
    return wanted.empty() || value.substr(0, wanted.size()) == wanted;
}

bool selected(const PriceVariation& v, const Article& article)
{
    // Only standard articles have their own prices; any kind but kit and associated is standard.
    return article.kind != Article::Kind::kit && article.kind != Article::Kind::associated &&
           matches_prefix(article.category_code.view(), v.category.view()) &&
           matches_prefix(article.product_type_code.view(), v.product_type.view()) &&
           matches_prefix(active_entry(article).supplier_code.view(), v.supplier.view());
}

// A price converted into the list's currency: the lire part at its rate, the euro part by its factor.
AmountPair in_list_currency(const CompanySettings& company, const AmountPair& price, const Currency& currency)
{
    // Starts from the unconverted price so that a part whose rate is zero passes through
    // unchanged; the test also keeps the division from a zero divisor. The lire part keeps its own
    // scale and drops the excess digits: 1000 at a rate of 300 with scale 0 gives 3.
    AmountPair out = price;
    if (!currency.lire_rate.is_zero())
        out.lire = divide(price.lire, currency.lire_rate, price.lire.scale(), Rounding::toward_zero);
    if (!currency.euro_rate.is_zero())
        out.euro = business::multiply_amount_by(company, price.euro, currency.euro_rate);
    return out;
}

// What stays the same for the whole scan, read once before it. The variation and the settings are
// held by reference and must outlive it. The list and the currency are set only when the target is
// a numbered list, and the currency stays empty if the list names none.
struct Reading
{
    const PriceVariation& v;
    const CompanySettings& company;
    std::optional<PriceList> target_list;
    std::optional<Currency> currency;
};

// A missing row is not an error here: the caller sees an empty result and decides what it means.
Result list_price_of(int16_t list, int32_t article_id, db::Found<ListPrice>& found)
{
    ListPrice::keys::by_list_number_article_id key{list, article_id};
    found = db::find<ListPrice>(ListPrice::by_list_number_article_id.number, key.bytes());
    return found.error;
}

// Gives the price the variation starts from. An article without a row in the source list counts as
// having a zero price, and apply_price_variation keeps a zero at zero.
Result get_source_price(const PriceVariation& v, const Article& article, AmountPair& price)
{
    switch (v.source_kind()) {
    case PriceKind::supplier_list:
        price = article.list_price;
        return 0;
    case PriceKind::purchase:
        price = active_entry(article).purchase_price;
        return 0;
    case PriceKind::sale:
        price = article.sale_price;
        return 0;
    case PriceKind::numbered_list: {
        db::Found<ListPrice> row;
        TRY(list_price_of(v.source_list_number(), article.header.id, row));
        price = row ? row->price : AmountPair{};
        return 0;
    }
    }
    price = {};
    return 0;
}

AmountPair new_price(const Reading& r, const AmountPair& source)
{
    const PriceVariation& v = r.v;
    // A fixed price is taken as typed, with no formula, currency conversion or rounding.
    if (v.fixed)
        return v.fixed_price;
    AmountPair price;
    // The step passed here is zero because the real one waits for the last loop. Rounding before
    // the currency conversion would be undone by it: a price brought to a multiple of the step
    // need not be one after the division by the rate.
    for (bool euro : {false, true})
        part(price, euro) = apply_price_variation(r.company, part(source, euro), v.formula.view(), euro,
                                                  Amount{}, v.rounding);
    if (v.target == PriceKind::numbered_list && r.currency)
        price = in_list_currency(r.company, price, *r.currency);
    for (bool euro : {false, true})
        part(price, euro) = business::round_amount_to_step(v.rounding, part(price, euro), part(v.step, euro));
    return price;
}

// The list's price row of the article and its record id; a new row (id 0) in the
// list's currency when the article has none yet.
Result prepare_price_target(const Reading& r, const Article& article, ListPrice& row, int32_t& id)
{
    ListPrice::keys::by_list_number_article_id key{r.v.target_list, article.header.id};
    db::Found<ListPrice> stored =
        db::find<ListPrice>(ListPrice::by_list_number_article_id.number, key.bytes());
    TRY(stored.error);
    row = stored ? *stored : ListPrice{r.v.target_list, article.header.id, {}, {}};
    id = 0;
    // Only a new row takes the list's currency; a stored row keeps the currency code it already
    // has.
    if (!stored) {
        if (r.target_list)
            row.currency_code = r.target_list->currency_code;
        return 0;
    }
    // The record found above does not come with its id, which put needs to overwrite that row
    // rather than add another. The lookup returns the id as its result, so only a failure is
    // handed to TRY.
    Result found = VDXKey2RecID(ListPrice::tag, ListPrice::by_list_number_article_id.number,
                                key.bytes().data(), static_cast<int32_t>(key.bytes().size()));
    TRY(failed(found) ? found : Result{0});
    id = found;
    return 0;
}

Result store_list_price(const Reading& r, const Article& article, const AmountPair& price)
{
    ListPrice row{};
    int32_t id = 0;
    TRY(prepare_price_target(r, article, row, id));
    row.price = price;
    Result written = db::put(row, id);
    return failed(written) ? written : Result{0};
}

// Takes the article by value because the scan hands it out as const: the new price and those
// derived from it go into this copy, which is then written whole.
Result store_varied_price(const Reading& r, Article article, const AmountPair& price)
{
    switch (r.v.target) {
    case PriceKind::supplier_list:
        article.list_price = price;
        break;
    case PriceKind::purchase:
        active_entry(article).purchase_price = price;
        break;
    case PriceKind::sale:
        article.sale_price = price;
        break;
    case PriceKind::numbered_list:
        // Leaves before the recomputation, since a price in a numbered list does not change the
        // article's own prices.
        return store_list_price(r, article, price);
    }
    // Comes after the new price is in place, because the derived prices are computed from it.
    if (r.v.recompute)
        recompute_article_prices(r.company, r.v.target, article);
    Result written = db::put(article, article.header.id);
    return failed(written) ? written : Result{0};
}

Result list_exists(int16_t number)
{
    return VDXKeyExists(PriceList::tag, PriceList::by_number.number, &number, sizeof number);
}

} // namespace

// The value of the formula is added to the source, where recompute_purchase_price subtracts it: if
// the formula is worth 10 on a source of 100, the result here is 110. A zero source returns at
// once, before formula and rounding.
Amount apply_price_variation(const CompanySettings& company, const Amount& source, std::string_view formula,
                             bool euro, const Amount& step, business::StepRounding rounding)
{
    if (source.is_zero())
        return Amount{};
    business::DiscountValue value = business::compute_discount_value(company, formula, std::nullopt, source,
                                                                     {.euro = euro, .unit_prices = true});
    // The addition works on pairs, so the amount goes into its own part with the other left zero,
    // and only that part is read back.
    AmountPair sum = business::add_price_pair_to(
        company, euro ? AmountPair{Amount{}, source} : AmountPair{source, Amount{}},
        euro ? AmountPair{Amount{}, value.value} : AmountPair{value.value, Amount{}});
    return business::round_amount_to_step(rounding, part(sum, euro), step);
}

namespace {

// Purchase price is the supplier's list price less the active supplier's discount, worked out
// separately for lire and euro. With a list price of 100 and a discount worth 20 it becomes 80.
void recompute_purchase_price(const CompanySettings& company, Article& article)
{
    SupplierEntry& supplier = active_entry(article);
    for (bool euro : {false, true}) {
        const Amount& list = part(article.list_price, euro);
        if (list.is_zero())
            continue; // a zero part leaves the purchase part as it is
        business::DiscountValue off = business::compute_discount_value(
            company, supplier.discount.view(), std::nullopt, list, {.euro = euro, .unit_prices = true});
        AmountPair whole = euro ? AmountPair{Amount{}, list} : AmountPair{list, Amount{}};
        AmountPair less = euro ? AmountPair{Amount{}, off.value} : AmountPair{off.value, Amount{}};
        part(supplier.purchase_price, euro) =
            part(business::subtract_price_pair_from(company, whole, less), euro);
    }
}

// Marks up the purchase price of the active supplier, rounding by the company's price step. Where
// the cost part is zero or the markup formula is blank, the list price part is copied instead. The
// choice is made for each part, so the lire price may come from the markup and the euro one from
// the list.
void recompute_sale_price(const CompanySettings& company, Article& article)
{
    const SupplierEntry& supplier = active_entry(article);
    for (bool euro : {false, true}) {
        const Amount& cost = part(supplier.purchase_price, euro);
        if (!cost.is_zero() && !business::formula_text(article.markup_formula.view()).empty())
            part(article.sale_price, euro) = business::apply_markup_formula(
                company, cost, article.markup_formula.view(), part(company.price_steps, euro), euro);
        else
            part(article.sale_price, euro) = part(article.list_price, euro);
    }
}

// One non-zero part is enough to recompute; with both zero the stored price with VAT is not
// touched.
void recompute_vat_inclusive_price(const CompanySettings& company, Article& article)
{
    if (!is_zero(article.sale_price))
        article.sale_price_with_vat = business::apply_percent_to_price_pair(
            company, article.sale_price, get_vat_rate(article.vat_code.view()), business::price_plus_percent);
}

} // namespace

// Prices depend on each other in a chain: list, purchase, sale, sale with VAT. Only the links
// after the changed price are recomputed, so a new purchase price updates the sale and VAT prices
// but not the list price. The order matters, as each step reads what the one before it wrote.
void recompute_article_prices(const CompanySettings& company, PriceKind changed, Article& article)
{
    if (changed == PriceKind::supplier_list)
        recompute_purchase_price(company, article);
    if (changed == PriceKind::supplier_list || changed == PriceKind::purchase)
        recompute_sale_price(company, article);
    recompute_vat_inclusive_price(company, article);
}

PriceVariationOutcome vary_price_lists(const PriceVariation& v, const PriceVariationStep& step)
{
    PriceVariationOutcome outcome;
    // Both lists are checked before any article is read, so a wrong list number stops the job with
    // nothing written.
    for (auto [kind, list] : {std::pair(v.target, v.target_list), std::pair(v.source, v.source_list)}) {
        if (kind != PriceKind::numbered_list)
            continue;
        Result found = list_exists(list);
        // No match and db::no_record both become the message about a list not found; other
        // failures keep their own code.
        if (found <= 0) {
            outcome.error =
                failed(found) && found != db::no_record ? found : Result{msg::price_list_not_found};
            return outcome;
        }
    }
    CompanySettings company = company_settings();
    Reading reading{.v = v, .company = company};
    if (v.target == PriceKind::numbered_list) {
        Reads reads;
        db::Found<PriceList> list =
            db::find<PriceList>(PriceList::by_number.number, db::key_bytes(v.target_list));
        if (list.error) {
            outcome.error = list.error;
            return outcome;
        }
        reading.target_list = list.record;
        // Without a currency code on the list no currency is looked up, and new_price then skips
        // the conversion.
        if (list && !list->currency_code.empty())
            reading.currency = reads.named(Currency::by_code, list->currency_code.view());
        if (failed(reads.error())) {
            outcome.error = reads.error();
            return outcome;
        }
    }
    Article::keys::by_code from{};
    from.code = v.from_code;
    int32_t position = 0;
    outcome.error =
        db::each<Article>(Article::by_code.number, from.bytes(), [&](const Article& article) -> Result {
            // Articles come in code order, so the first one past the end code closes the scan. A
            // blank end code sets no limit.
            if (!v.to_code.empty() && article.code.stored() > v.to_code.stored())
                return db::end_of_scan;
            // Counts the articles read, not those changed, because the status box is sized on the
            // whole archive. The step is also told before the selection is tested, so the user can
            // stop during a long run of articles that do not match.
            ++position;
            if (step && !step(position, article.code.view()))
                return db::end_of_scan;
            if (!selected(v, article))
                return 0;
            AmountPair source;
            TRY(get_source_price(v, article, source));
            TRY(store_varied_price(reading, article, new_price(reading, source)));
            // Reached only when the source was read and the new price stored, so a failure is
            // never counted as a change.
            ++outcome.changed;
            return 0;
        });
    return outcome;
}

namespace {

namespace items = item::price_list_variation;
using Page = PriceVariationPage;
// Registration and open_price_list_generation use this same tag, which is how the card's request
// reaches this window.
constexpr Tag variation_command{"VARL"};
constexpr int32_t variation_member = 112;

// What the price list card asks the next window to start with, taken once.
struct Preset
{
    // Tells a request from the card apart from the empty preset found when the window is opened
    // otherwise.
    bool pending = false;
    PriceKind source = PriceKind::supplier_list;
    int16_t target_list = 0, source_list = 0;
    FixedText<12> formula;
};

// One preset is shared by the card and the window, so a second request made before the window
// opens replaces the first.
Preset& preset()
{
    static Preset kept;
    return kept;
}

bool generation_chosen(FormRecord* form)
{
    return control_value(form, items::tipo) == items::tipo_va02;
}

bool fixed_chosen(FormRecord* form)
{
    return control_value(form, items::vrzn) == items::fiss_bit;
}

void set_cell_enabled(FieldGrid* grid, Page::Field field, bool on)
{
    (void)set_grid_field_option(grid, static_cast<uint32_t>(field), cell_disabled, !on);
}

// The list numbers only for numbered lists, the origin only for a generation,
// the formula and its rounding or the fixed price.
void show_variation_options(WindowId window, FormRecord* form, Tag)
{
    // Reads the controls afresh each time, so it serves both the opening of the window and each
    // later change of an option.
    bool generation = generation_chosen(form), fixed = fixed_chosen(form);
    enable_item(window, form, items::lis2, generation);
    enable_item(window, form, items::ecdi, !fixed);
    FieldGrid* grid = form_grid(window, form, procedure_grid);
    if (!grid)
        return;
    set_cell_enabled(grid, Page::target_list, control_value(form, items::lis1) == items::lis1_vk04);
    set_cell_enabled(grid, Page::source_list,
                     generation && control_value(form, items::lis2) == items::lis2_vk04);
    set_cell_enabled(grid, Page::formula, !fixed);
    set_cell_enabled(grid, Page::step, !fixed);
    set_cell_enabled(grid, Page::fixed_price, fixed);
    GRRefreshFields(grid);
}

void open_variation(WindowId window, FormRecord* form)
{
    // Taking the preset also resets it, so the next opening without a request starts from the
    // defaults.
    Preset taken = std::exchange(preset(), Preset{});
    set_control_value(window, form, items::tipo, taken.pending ? items::tipo_va02 : items::tipo_va01);
    set_control_value(window, form, items::lis1, items::lis1_vk04);
    // The price kind is used directly as the control's value, and variation_of casts it back. The
    // values of PriceKind and of the control's choices must therefore stay equal.
    set_control_value(window, form, items::lis2,
                      taken.pending ? static_cast<uint32_t>(taken.source) : items::lis2_vk01);
    set_control_value(window, form, items::vrzn, items::perc_bit);
    set_control_value(window, form, items::rica, items::ricl_bit);
    set_control_value(window, form, items::ecdi, items::ecdi_vr01);
    PriceVariationPageBuffer page{};
    page.target_list = taken.target_list;
    page.source_list = taken.source_list;
    page.formula = taken.formula;
    show_grid(form, procedure_grid, page);
    // Has to come last, since it enables cells according to the controls set above and needs the
    // grid already shown.
    show_variation_options(window, form, Tag());
}

// A formula is refused as the card refuses it; a discount class gives its own formula.
Result varl_grid_callback(FieldGrid* grid, uint8_t* record, Tag, int32_t operation, Param, int32_t)
{
    // The operation carries the field being checked; fields other than the formula are accepted as
    // they are.
    if (operation != Page::formula)
        return 0;
    auto* page = reinterpret_cast<PriceVariationPageBuffer*>(record);
    Result typed = discount_formula_typed(page->formula);
    if (failed(typed))
        return typed;
    // The check may have put a discount class's formula in place of what was typed, so the grid is
    // redrawn from the record.
    GRRefreshFields(grid);
    return 0;
}

// Gathers the whole request before the job starts, so the scan does not go back to the window. Any
// rounding choice other than the second one means up.
PriceVariation variation_of(FormRecord* form)
{
    PriceVariationPageBuffer page{};
    (void)read_grid(form, procedure_grid, page);
    return {.generation = generation_chosen(form),
            .target = static_cast<PriceKind>(control_value(form, items::lis1)),
            .source = static_cast<PriceKind>(control_value(form, items::lis2)),
            .target_list = page.target_list,
            .source_list = page.source_list,
            .fixed = fixed_chosen(form),
            .recompute = (control_value(form, items::rica) & items::ricl_bit) != 0,
            .rounding = control_value(form, items::ecdi) == items::ecdi_vr02 ? business::StepRounding::down
                                                                             : business::StepRounding::up,
            .from_code = page.from_code,
            .to_code = page.to_code,
            .category = page.category,
            .product_type = page.product_type,
            .supplier = page.supplier,
            .formula = page.formula,
            .step = page.step,
            .fixed_price = page.fixed_price};
}

Result run_variation(WindowId, FormRecord* form)
{
    PriceVariation variation = variation_of(form);
    StatusBox* box = show_status_box(dictionary_text(text::price_variation_running).value_or(""),
                                     get_record_count(Article::tag));
    PriceVariationOutcome outcome =
        vary_price_lists(variation, [box](int32_t position, std::string_view code) {
            step_status_box(box, position);
            set_status_box_code(box, code);
            // True lets the scan go on; once the user stops the box, the scan ends at the next
            // article.
            return is_status_box_stopped(box) == 0;
        });
    if (box)
        close_status_box(box);
    // This outcome comes from the check made before the scan, so it gets its own message and not
    // the one below about prices already varied.
    if (outcome.error == msg::price_list_not_found)
        return show_numbered_message(outcome.error);
    // The failure is reported against the archive being written: the list prices for a numbered
    // list, otherwise the articles.
    if (failed(outcome.error))
        show_write_failure(outcome.error,
                           variation.target == PriceKind::numbered_list ? ListPrice::tag : Article::tag,
                           "La variazione si è interrotta: i prezzi già variati restano registrati."_w);
    return outcome.error;
}

} // namespace

void register_price_variation()
{
    add_procedure_window({.tag = variation_command,
                          .member = variation_member,
                          .window = window::price_list_variation,
                          .run = run_variation,
                          .opened = open_variation,
                          .option_changed = show_variation_options,
                          .check = varl_grid_callback});
}

void open_price_list_generation(int16_t list_number, PriceKind base, int16_t base_list,
                                std::string_view formula)
{
    Preset& next = preset();
    // Replaces the whole preset, so nothing remains of a request that was never taken. The formula
    // is set after this assignment, which would otherwise blank it, and the command runs last
    // because the opening window reads the preset. The base list number is kept only when the base
    // is a numbered list.
    next = {.pending = true,
            .source = base,
            .target_list = list_number,
            .source_list = base == PriceKind::numbered_list ? base_list : int16_t{0}};
    next.formula.assign_cut(formula);
    (void)run_command(variation_command);
}

} // namespace velto
