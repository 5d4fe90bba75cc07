#pragma once
// An article's stock figures for one year (its StockBlock) as the movement
// rows build them: what one row does by its warehouse causal's kind, the stock
// quantity and the average cost that follow. Reading the rows, their headers
// and the causals is the caller's; these routines only compute.

#include "business/company_settings.h"
#include "records/stock_figures.h"

#include <optional>

namespace velto::business {

// Two-character warehouse and deposit-title codes compared as numbers, first
// character in the high byte: "01" is 0x3031.
using Code2 = uint16_t;
constexpr Code2 code2_number(char first, char second)
{
    return static_cast<Code2>(static_cast<uint8_t>(first) << 8 | static_cast<uint8_t>(second));
}

// The deposit-title slot of depot_stock: "01"-"29" are 0-28, "30"-"49" share
// 29, "50"-"59" are 30-39; any other title has none.
std::optional<int> get_deposit_title_slot(Code2 title);

enum class MovementKind : int16_t
{
    load = 1,
    unload = 2,
    between_titles = 3,
    transfer = 4,
};

// What a movement row and its header tell the progressives.
struct StockMovement
{
    MovementKind kind = MovementKind::load;
    DayNumber date{};
    Code2 source = 0, destination = 0;     // warehouses
    Code2 exit_title = 0, entry_title = 0; // deposit titles
    Quantity fiscal_quantity;              // in the stock unit
    AmountPair fiscal_unit_value;
    bool counts_in_second_block = false; // the row's field that keeps it out is blank
    bool removed = false;                // undo the row: its quantity is negated
};

// Applies one row seen from `warehouse` by its causal's kind (1 to 24; 0
// applies nothing), and the loads also to `second` when given and the row
// counts there. A row whose warehouse is not concerned changes nothing.
void apply_movement_to_progressives(const CompanySettings& company, const StockMovement& row, int causal_kind,
                                    Code2 warehouse, StockBlock& block, StockBlock* second = nullptr);

// initial + loads + other loads + transfers in - unloads - other unloads - transfers out.
Quantity compute_stock_quantity(const CompanySettings& company, const StockBlock& block);

enum AverageCostFlags : unsigned
{
    with_initial_stock = 0x1,
    with_other_loads = 0x2,
};
// The value of the loads (with the chosen other figures) over their quantity,
// at the unit-price decimals; zero for a zero quantity.
AmountPair compute_average_cost(const CompanySettings& company, const StockBlock& block, unsigned flags);

} // namespace velto::business
