#pragma once
// An article's stock figures for one year (its StockBlock) as the movement
// rows build them: what one row does by its warehouse causal's kind, the stock
// quantity and the average cost that follow. Reading the rows, their headers
// and the causals is the caller's; these routines only compute.

#include "business/company_settings.h"
#include "records/stock_figures.h"
#include "records/stock_movement.h"
#include "records/stock_movement_row.h"

#include <array>
#include <optional>
#include <span>
#include <string_view>

namespace velto::business {

// Two-character warehouse and deposit-title codes compared as numbers, first
// character in the high byte: "01" is 0x3031.
using Code2 = uint16_t;
constexpr Code2 code2_number(char first, char second)
{
    return static_cast<Code2>(static_cast<uint8_t>(first) << 8 | static_cast<uint8_t>(second));
}

// A code of two characters as that number; a shorter one is blank-filled.
constexpr Code2 code2_of(std::string_view code)
{
    return code2_number(code.size() > 0 ? code[0] : ' ', code.size() > 1 ? code[1] : ' ');
}

// A warehouse causal's kind, 1 to 24: its type, 12 more for goods of others.
constexpr int causal_kind_of(int type, bool others_goods)
{
    return others_goods ? type + 12 : type;
}

// The movement kind a causal type belongs to: 1 load (types 1-4), 2 unload
// (5-10), 3 between titles (11), 4 between warehouses (12); 0 for none.
constexpr int movement_class_of(int type)
{
    if (type >= 1 && type <= 4)
        return 1;
    if (type >= 5 && type <= 10)
        return 2;
    return type == 11 ? 3 : type == 12 ? 4 : 0;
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

// A stored movement row as its stock sees it, with its movement: what the
// header tells every row of it, then what the row adds.
StockMovement stock_movement_of(const ::velto::StockMovement& header);
StockMovement stock_movement_of(const StockMovement& of_header, const StockMovementRow& row);
StockMovement stock_movement_of(const ::velto::StockMovement& header, const StockMovementRow& row);

// One row of an article in the order its stock replays them, with what its movement tells.
struct ReplayRow
{
    StockMovement movement;
    int causal_kind = 0;
};

// The article's stock in one warehouse and year as the rows build it: the
// year's running block is its carry-forward block with the year's rows applied
// in key order, and so is the load counter when given. The counted quantities
// of the running block are the inventory's and stay as they are. The server
// and the stock verification both call it, so that they cannot disagree.
using StockBlocks = std::array<StockBlock, 4>;
using LoadCounters = std::array<LoadCounter, 4>;
void rebuild_stock_year(const CompanySettings& company, Code2 warehouse, int year_index,
                        std::span<const ReplayRow> rows, StockBlocks& blocks,
                        LoadCounters* counters = nullptr);

// A row applied directly to the year's running block and load counter, as the
// replay would when the row comes last.
void apply_stock_row(const CompanySettings& company, Code2 warehouse, int year_index, const ReplayRow& row,
                     StockBlocks& blocks, LoadCounters* counters = nullptr);

// The figures a stock verification compares: all but the counted quantities.
bool same_stock_figures(const StockBlock& a, const StockBlock& b);
// Whether only the stock by deposit title differs.
bool same_depot_stock(const StockBlock& a, const StockBlock& b);

// A lot's quantities as its movements' rows make them: the rows of load
// movements load it, all others unload it, and its stock is the difference.
// The server and the lots verification both add them up so.
struct LotFigures
{
    Quantity loaded;
    Quantity unloaded;
    Quantity stock;
};
// With `removed` the row is taken off again.
void add_lot_row(LotFigures& figures, bool load, const Quantity& quantity, bool removed = false);
// The mark a lot's key 4 lists it by: "S " while it has stock, else blank.
inline constexpr std::string_view lot_in_stock_mark = "S ";
inline std::string_view lot_stock_mark(const Quantity& stock)
{
    return stock > Quantity{} ? lot_in_stock_mark : "  ";
}

} // namespace velto::business
