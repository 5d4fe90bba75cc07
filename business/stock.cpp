/*
 * Posts stock movements into a warehouse's running figures. A header and its row are merged by
 * stock_movement_of; apply_movement_to_progressives then filters the result by warehouse, signs
 * it, and lets post choose by causal kind which totals change. Each year index owns two
 * neighbouring blocks, the running one at 2 * year_index and its starting state just after it, and
 * rebuild_stock_year copies the second over the first before replaying rows. Average cost and
 * stock quantity are computed from the block's totals.
 */
#include "business/stock.h"

#include "business/amounts.h"

namespace velto::business {

namespace {

bool concerns(const StockMovement& row, Code2 warehouse)
{
    switch (row.kind) {
    case MovementKind::load:
    case MovementKind::between_titles:
        return row.destination == warehouse;
    case MovementKind::unload:
        return row.source == warehouse;
    case MovementKind::transfer:
        return row.destination == warehouse || row.source == warehouse;
    }
    return true;
}

// The titles a row enters and leaves by: a transfer and a move between titles
// use both, a load its entry title for both, anything else its exit title.
struct Titles
{
    Code2 entry, exit;
};
// post picks the entry or exit title by causal kind, not by movement kind. Filling both lets
// causal kind 7, which uses the exit title, find one on a load row too.
Titles titles_of(const StockMovement& row)
{
    switch (row.kind) {
    case MovementKind::between_titles:
    case MovementKind::transfer:
        return {row.entry_title, row.exit_title};
    case MovementKind::load:
        return {row.entry_title, row.entry_title};
    default:
        return {row.exit_title, row.exit_title};
    }
}

// One row's figures, signed, with the block they go into.
struct Posting
{
    // These are references, so the const methods still change the caller's block, and a Posting
    // must not outlive what it refers to.
    const CompanySettings& company;
    StockBlock& block;
    Titles titles;
    Quantity q;
    AmountPair v;

    void add(Quantity& total, const Quantity& amount) const
    {
        total = add_quantity_to(company, total, amount);
    }
    void add(AmountPair& total, const AmountPair& amount) const
    {
        total = add_amount_pair_to(company, total, amount);
    }
    void title(Code2 code, const Quantity& amount) const
    {
        // A title without a slot changes no depot figure, though the caller still moves the stock
        // total.
        if (std::optional<int> slot = get_deposit_title_slot(code))
            add(block.depot_stock[static_cast<size_t>(*slot)], amount);
    }
    void in_own(Quantity& figure, AmountPair& value) const
    {
        add(figure, q);
        add(value, v);
        title(titles.entry, q);
        add(block.own_stock, q);
    }
    // The period total grows while stock falls: unloading 5 adds 5 to the figure and takes 5 from
    // both the title and own_stock. A removed row arrives with its quantity negated and reverses
    // all of them.
    void out_own(Quantity& figure, AmountPair& value) const
    {
        add(figure, q);
        add(value, v);
        title(titles.exit, -q);
        add(block.own_stock, -q);
    }
    // Goods of this group touch no period quantities or values, so they stay out of the average
    // cost.
    void in_others() const
    {
        title(titles.entry, q);
        add(block.third_party_stock, q);
    }
    void out_others() const
    {
        title(titles.exit, -q);
        add(block.third_party_stock, -q);
    }
};

AmountPair negated(const AmountPair& pair)
{
    return {-pair.lire, -pair.euro};
}

void note_dates(const StockMovement& row, int causal_kind, StockBlock& block)
{
    bool priced = !row.fiscal_unit_value.lire.is_zero() || !row.fiscal_unit_value.euro.is_zero();
    // A purchase on the same date still replaces the last one; an earlier or unpriced one does
    // not. The old figures must move to previous first: with last cost 10 on day 100, a row of 12
    // on day 120 leaves previous 10 and last 12.
    if (causal_kind == 2 && row.date >= block.last_purchase_date && priced) {
        block.previous_cost = block.last_cost;
        block.previous_purchase_date = block.last_purchase_date;
        block.last_cost = row.fiscal_unit_value;
        block.last_purchase_date = row.date;
    }
    if (causal_kind >= 5 && causal_kind <= 10 && row.date > block.last_unload_date)
        block.last_unload_date = row.date;
}

void post(const Posting& p, int causal_kind, bool is_destination, StockBlock* second)
{
    StockBlock& b = p.block;
    switch (causal_kind) {
    case 1:
        return p.in_own(b.initial_quantity, b.initial_value);
    case 2:
        // Only causal kind 2 reaches the second block.
        if (second) {
            p.add(second->loads_quantity, p.q);
            p.add(second->loads_value, p.v);
        }
        return p.in_own(b.loads_quantity, b.loads_value);
    case 3: // a return from a customer takes back a sale
        // Lowering unloads instead of raising loads keeps customer returns out of the average
        // cost: a sale of 10 and a return of 4 leave unloads at 6.
        p.add(b.unloads_quantity, -p.q);
        p.add(b.unloads_value, negated(p.v));
        p.title(p.titles.entry, p.q);
        return p.add(b.own_stock, p.q);
    case 4:
        return p.in_own(b.other_loads_quantity, b.other_loads_value);
    case 5:
    case 6:
        return p.out_own(b.unloads_quantity, b.unloads_value);
    case 7: // a return to a supplier takes back a load
        // Here the loads themselves shrink, in quantity and value, so the average cost does
        // reflect the return.
        p.add(b.loads_quantity, -p.q);
        p.add(b.loads_value, negated(p.v));
        p.title(p.titles.exit, -p.q);
        return p.add(b.own_stock, -p.q);
    case 8:
    case 9:
    case 10:
        return p.out_own(b.other_unloads_quantity, b.other_unloads_value);
    case 11:
    case 23:
        p.title(p.titles.entry, p.q);
        return p.title(p.titles.exit, -p.q);
    case 12:
        // One call posts one side only, so a transfer needs a call for each of its two warehouses.
        if (is_destination) {
            p.add(b.transfers_in, p.q);
            p.title(p.titles.entry, p.q);
            return p.add(b.own_stock, p.q);
        }
        p.add(b.transfers_out, p.q);
        p.title(p.titles.exit, -p.q);
        return p.add(b.own_stock, -p.q);
    case 24:
        return is_destination ? p.in_others() : p.out_others();
    default:
        if (causal_kind >= 13 && causal_kind <= 16)
            return p.in_others();
        if (causal_kind >= 17 && causal_kind <= 22)
            return p.out_others();
    }
}

} // namespace

// Code2 holds two digit characters, the first in the high byte. Title 07 gives slot 6, 30 to 49
// share slot 29, and 52 gives 32, so slots run from 0 to 39; 00 and 60 to 99 have none.
std::optional<int> get_deposit_title_slot(Code2 title)
{
    if ((title >> 8) < '0' || (title >> 8) > '9' || (title & 0xFF) < '0' || (title & 0xFF) > '9')
        return std::nullopt;
    int number = ((title >> 8) - '0') * 10 + ((title & 0xFF) - '0');
    if (number >= 1 && number <= 29)
        return number - 1;
    if (number >= 30 && number <= 49)
        return 29;
    if (number >= 50 && number <= 59)
        return number - 20;
    return std::nullopt;
}

void apply_movement_to_progressives(const CompanySettings& company, const StockMovement& row, int causal_kind,
                                    Code2 warehouse, StockBlock& block, StockBlock* second)
{
    if (causal_kind < 1 || causal_kind > 24 || !concerns(row, warehouse))
        return;
    note_dates(row, causal_kind, block);
    Quantity q = row.removed ? -row.fiscal_quantity : row.fiscal_quantity;
    // The value is computed from the signed quantity, so removing 5 pieces at 2 posts -5 and -10
    // and cancels the original amounts.
    AmountPair v = multiply_amount_pair_by_quantity(company, row.fiscal_unit_value, q);
    Posting posting{company, block, titles_of(row), q, v};
    post(posting, causal_kind, row.destination == warehouse, row.counts_in_second_block ? second : nullptr);
}

Quantity compute_stock_quantity(const CompanySettings& company, const StockBlock& b)
{
    // Adds up the same totals that post moves together with own_stock; third-party goods are not
    // among them.
    Quantity in = add_quantity_to(company, add_quantity_to(company, b.initial_quantity, b.loads_quantity),
                                  add_quantity_to(company, b.other_loads_quantity, b.transfers_in));
    Quantity out = add_quantity_to(
        company, add_quantity_to(company, b.unloads_quantity, b.other_unloads_quantity), b.transfers_out);
    return subtract_quantity_from(company, in, out);
}

AmountPair compute_average_cost(const CompanySettings& company, const StockBlock& b, unsigned flags)
{
    Quantity quantity = b.loads_quantity;
    AmountPair value = b.loads_value;
    if (flags & with_initial_stock) {
        // Quantity and value must be widened together: loads of 10 worth 50 with initial stock of
        // 10 worth 30 give 80 / 20 = 4 instead of 5.
        quantity = add_quantity_to(company, quantity, b.initial_quantity);
        value = add_amount_pair_to(company, value, b.initial_value);
    }
    if (flags & with_other_loads) {
        quantity = add_quantity_to(company, quantity, b.other_loads_quantity);
        value = add_amount_pair_to(company, value, b.other_loads_value);
    }
    return divide_price_pair_by_quantity(company, value, quantity);
}

StockMovement stock_movement_of(const ::velto::StockMovement& header)
{
    StockMovement out;
    out.kind = static_cast<MovementKind>(header.kind);
    out.date = header.date;
    out.source = code2_of(header.exit_warehouse_code.stored());
    out.destination = code2_of(header.entry_warehouse_code.stored());
    out.exit_title = code2_of(header.exit_depot_code.stored());
    out.entry_title = code2_of(header.entry_depot_code.stored());
    return out;
}

// Lets a header be converted once and reused for its rows; date, warehouses and titles come from
// it.
StockMovement stock_movement_of(const StockMovement& of_header, const StockMovementRow& row)
{
    StockMovement out = of_header;
    out.fiscal_quantity = row.fiscal_quantity;
    out.fiscal_unit_value = row.fiscal_unit_price;
    // Rows with an agreement code stay out of the second block.
    out.counts_in_second_block = row.agreement_code.empty();
    return out;
}

StockMovement stock_movement_of(const ::velto::StockMovement& header, const StockMovementRow& row)
{
    return stock_movement_of(stock_movement_of(header), row);
}

void apply_stock_row(const CompanySettings& company, Code2 warehouse, int year_index, const ReplayRow& row,
                     StockBlocks& blocks, LoadCounters* counters)
{
    auto running = static_cast<size_t>(2 * year_index);
    // A scratch block catches this row's purchase loads alone, so the counter grows by just those.
    StockBlock loads{};
    apply_movement_to_progressives(company, row.movement, row.causal_kind, warehouse, blocks[running],
                                   counters ? &loads : nullptr);
    if (!counters)
        return;
    LoadCounter& counter = (*counters)[running];
    counter.quantity = add_quantity_to(company, counter.quantity, loads.loads_quantity);
    counter.value = add_amount_pair_to(company, counter.value, loads.loads_value);
}

void rebuild_stock_year(const CompanySettings& company, Code2 warehouse, int year_index,
                        std::span<const ReplayRow> rows, StockBlocks& blocks, LoadCounters* counters)
{
    auto running = static_cast<size_t>(2 * year_index);
    // Counted figures do not come from the rows, so they are saved before the starting block
    // overwrites them.
    std::array<Quantity, 40> counted = blocks[running].depot_counted;
    blocks[running] = blocks[running + 1];
    blocks[running].depot_counted = counted;
    if (counters)
        (*counters)[running] = (*counters)[running + 1];
    // The order of rows matters: a purchase of day 100 applied after one of day 120 would never be
    // recorded as the previous cost.
    for (const ReplayRow& row : rows)
        apply_stock_row(company, warehouse, year_index, row, blocks, counters);
}

// By value: equal decimals may be stored at different scales.
bool same_stock_figures(const StockBlock& a, const StockBlock& b)
{
    // depot_counted is not compared, since no posting changes it.
    return a.initial_quantity == b.initial_quantity && a.initial_value == b.initial_value &&
           a.loads_quantity == b.loads_quantity && a.loads_value == b.loads_value &&
           a.other_loads_quantity == b.other_loads_quantity && a.other_loads_value == b.other_loads_value &&
           a.unloads_quantity == b.unloads_quantity && a.unloads_value == b.unloads_value &&
           a.other_unloads_quantity == b.other_unloads_quantity &&
           a.other_unloads_value == b.other_unloads_value && a.transfers_in == b.transfers_in &&
           a.transfers_out == b.transfers_out && a.previous_cost == b.previous_cost &&
           a.last_cost == b.last_cost && a.previous_purchase_date == b.previous_purchase_date &&
           a.last_purchase_date == b.last_purchase_date && a.last_unload_date == b.last_unload_date &&
           same_depot_stock(a, b) && a.own_stock == b.own_stock && a.third_party_stock == b.third_party_stock;
}

bool same_depot_stock(const StockBlock& a, const StockBlock& b)
{
    return a.depot_stock == b.depot_stock;
}

void add_lot_row(LotFigures& figures, bool load, const Quantity& quantity, bool removed)
{
    // Removal subtracts from the side first posted: with 10 loaded and 4 unloaded, removing the
    // unload gives 0 unloaded and a stock of 10.
    Quantity& moved = load ? figures.loaded : figures.unloaded;
    moved = removed ? moved - quantity : moved + quantity;
    figures.stock = figures.loaded - figures.unloaded;
}

} // namespace velto::business
