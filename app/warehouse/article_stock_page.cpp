/*
 * Moves an article's stock figures for the worked year between the record and its page buffer, and
 * derives the averages, depot sums and take-up figures the page shows beside them. The plain
 * figures are copied into the page first; the derived ones are then computed from the page, not
 * from the article, so they can be brought up to date again after the page changes. Which year is
 * read or written hangs on company_state().previous_year, looked up afresh in each call. Only the
 * rotation and FIFO figures travel back to the article from here.
 */
#include "app/warehouse/article_stock_page.h"

#include "app/shell/common_pool.h"
#include "app/shell/company.h"
#include "app/shell/lookups.h"
#include "business/amounts.h"
#include "business/prices.h"
#include "business/stock.h"
#include "database/db.h"
#include "records/deposit_title.h"

namespace velto {

namespace {

// Rebuilds a block from what the page holds, so that calculations follow the page's present
// figures. The last cost and the last purchase and unload dates are not carried over and keep
// their initial values; read those from the article's own block.
StockBlock year_block_of(const StandardArticlePageBuffer& page)
{
    StockBlock block{};
    block.initial_quantity = page.year_initial_quantity;
    block.initial_value = page.year_initial_value;
    block.loads_quantity = page.year_loads_quantity;
    block.loads_value = page.year_loads_value;
    block.other_loads_quantity = page.year_other_loads_quantity;
    block.other_loads_value = page.year_other_loads_value;
    block.unloads_quantity = page.year_unloads_quantity;
    block.unloads_value = page.year_unloads_value;
    block.other_unloads_quantity = page.year_other_unloads_quantity;
    block.other_unloads_value = page.year_other_unloads_value;
    block.transfers_in = page.year_transfers_in;
    block.transfers_out = page.year_transfers_out;
    block.depot_stock = page.depot_stock;
    return block;
}

// (average sale price / average cost - 1) x 100, on the amounts of the currency the card shows.
Percent real_markup(const AmountPair& sale, const AmountPair& cost)
{
    // Both amounts are taken in the same currency; mixing the two would make the ratio
    // meaningless.
    bool euro = shown_currency_euro();
    const Amount& price = euro ? sale.euro : sale.lire;
    const Amount& base = euro ? cost.euro : cost.lire;
    // A zero cost cannot be divided by, and a zero price would show as -100, so either one gives
    // an empty percentage. A price of 15 over a cost of 10 goes on to percent_of(5, 10), which is
    // 50.
    if (price.is_zero() || base.is_zero())
        return {};
    return business::percent_of(price - base, base);
}

} // namespace

// Files each title under its slot, not in reading order. Should two titles give the same slot, the
// one read later stands.
DepotTable read_depot_table()
{
    DepotTable table;
    Result read = db::each<DepositTitle>(DepositTitle::by_code.number, [&](const DepositTitle& title) {
        // The negative test comes before the cast, which would turn -1 into a huge index. With 40
        // names, slots 0 to 39 are kept and 40 is skipped. The same bound serves the classes, so
        // that array must be no shorter than the names.
        std::optional<int> slot = business::get_deposit_title_slot(business::code2_of(title.code.view()));
        if (!slot || *slot < 0 || static_cast<size_t>(*slot) >= table.names.size())
            return;
        auto at = static_cast<size_t>(*slot);
        table.names[at].assign_cut(title.description.view());
        table.classes[at] = static_cast<int16_t>(title.stock_class);
    });
    // A partly filled table is dropped, so after a failed read the caller gets the same empty
    // table as when there are no titles.
    if (failed(read)) {
        report_read_failure(read, DepositTitle::tag);
        return {};
    }
    return table;
}

// Indexes Article::stock only. The rotation and FIFO arrays put the previous year at entry 1,
// through worked_year, so the two indexes must not be exchanged.
int worked_year_block()
{
    return company_state().previous_year ? 2 : 0;
}

void show_depot_names(StandardArticlePageBuffer& page, const DepotTable& depots)
{
    page.depot_names = depots.names;
}

void show_article_stock(const business::CompanySettings& company, StandardArticlePageBuffer& page,
                        const Article& article, const DepotTable& depots)
{
    const StockBlock& block = article.stock[static_cast<size_t>(worked_year_block())];
    page.year_initial_quantity = block.initial_quantity;
    page.year_initial_value = block.initial_value;
    page.year_loads_quantity = block.loads_quantity;
    page.year_loads_value = block.loads_value;
    page.year_other_loads_quantity = block.other_loads_quantity;
    page.year_other_loads_value = block.other_loads_value;
    page.year_unloads_quantity = block.unloads_quantity;
    page.year_unloads_value = block.unloads_value;
    page.year_other_unloads_quantity = block.other_unloads_quantity;
    page.year_other_unloads_value = block.other_unloads_value;
    page.year_transfers_in = block.transfers_in;
    page.year_transfers_out = block.transfers_out;
    page.year_last_cost = block.last_cost;
    page.year_last_purchase_date = block.last_purchase_date;
    page.year_last_unload_date = block.last_unload_date;
    page.depot_stock = block.depot_stock;
    page.depot_minimum_stock = article.depot_minimum_stock;
    show_depot_names(page, depots);
    // From here on the figures are computed from the page, so the copies above must come first.
    // The depot totals also read the page's customer and supplier orders, which are not set here
    // and must already be in place.
    page.year_stock = business::compute_stock_quantity(company, year_block_of(page));
    update_average_prices(company, page);
    update_depot_totals(company, page, depots.classes);
}

void update_average_prices(const business::CompanySettings& company, StandardArticlePageBuffer& page)
{
    StockBlock shown = year_block_of(page);
    // The cost average takes the initial stock in, while the sale price rests on the plain unloads
    // alone, without the other unloads. The mark-up comes last because it reads both results.
    page.average_cost = business::compute_average_cost(company, shown, business::with_initial_stock);
    page.average_sale_price =
        business::compute_unit_price(company, shown.unloads_quantity, shown.unloads_value);
    page.real_markup = real_markup(page.average_sale_price, page.average_cost);
}

void update_depot_totals(const business::CompanySettings& company, StandardArticlePageBuffer& page,
                         const DepotSlotClasses& classes)
{
    StockBlock block = year_block_of(page);
    DepotClassSums own = sum_deposit_class_quantities(company, block, false, classes);
    page.own_available = own.available;
    page.own_committed = own.committed;
    page.own_held_by_others = own.held_by_others;
    // Free stock is what is available less the customers' orders, and expected stock adds the
    // suppliers' orders to that. With 100 available, 30 ordered by customers and 50 from
    // suppliers, 70 are free and 120 expected.
    page.own_free = business::subtract_quantity_from(company, own.available, page.ordered_by_customers);
    page.own_expected = business::add_quantity_to(company, page.own_free, page.ordered_from_suppliers);
    DepotClassSums others = sum_deposit_class_quantities(company, block, true, classes);
    page.others_available = others.available;
    page.others_committed = others.committed;
    page.others_held_by_others = others.held_by_others;
    page.others_total = business::add_quantity_to(
        company, business::add_quantity_to(company, others.available, others.committed),
        others.held_by_others);
}

namespace {

size_t worked_year()
{
    return company_state().previous_year ? 1 : 0;
}

} // namespace

// The analysis days are not copied from the article; they must be in the page already, since the
// ratio computed at the end divides them.
void show_article_take_up(const business::CompanySettings& company, StandardArticlePageBuffer& page,
                          const Article& article)
{
    const StockRotation& rotation = article.rotation[worked_year()];
    const FifoValuation& fifo = article.fifo_valuation[worked_year()];
    page.rotation_index = rotation.index;
    page.rotation_date = rotation.date;
    page.fifo_date = fifo.date;
    page.fifo_quantity = fifo.quantity;
    page.fifo_value = fifo.value;
    update_take_up_figures(company, page);
}

// The ratio and the FIFO unit value are left out, as they are computed again at each showing. The
// worked year must not change between showing and storing, or the figures would land in the other
// year's entries.
void store_article_take_up(const StandardArticlePageBuffer& page, Article& article)
{
    StockRotation& rotation = article.rotation[worked_year()];
    FifoValuation& fifo = article.fifo_valuation[worked_year()];
    rotation.index = page.rotation_index;
    rotation.date = page.rotation_date;
    fifo.date = page.fifo_date;
    fifo.quantity = page.fifo_quantity;
    fifo.value = page.fifo_value;
}

void update_take_up_figures(const business::CompanySettings& company, StandardArticlePageBuffer& page)
{
    // A zero index gives a zero ratio instead of a division by zero. Otherwise 365 days over an
    // index of 7 give 52.1429, rounded half up at four decimals.
    page.analysis_ratio = page.rotation_index.is_zero() ? Quantity{}
                                                        : divide(Quantity(page.analysis_days, 0),
                                                                 page.rotation_index, 4, Rounding::half_up);
    page.fifo_unit_value =
        business::divide_price_pair_by_quantity(company, page.fifo_value, page.fifo_quantity);
}

} // namespace velto
