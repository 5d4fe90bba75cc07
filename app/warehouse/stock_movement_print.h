#pragma once
// The print of a stored stock movement: its rows with the quantities loaded
// and unloaded and their values, and, for loads and unloads, what the rows
// are worth by counterpart account and VAT code.

#include "app/shell/lookups.h"
#include "business/company_settings.h"
#include "platform/core/error.h"
#include "records/stock_movement.h"
#include "records/stock_movement_row.h"

#include <span>
#include <vector>

namespace velto {

enum class MovementPrintParts
{
    movement,
    movement_and_counterparts,
    counterparts_only,
};

// One group of the counterpart summary: the rows of one account and VAT code.
struct CounterpartGroup
{
    FixedText<10> account;
    FixedText<4> vat_code;
    Amount taxable, vat;
};

// The rows by account (the article's purchase account for a load, its sales
// account for an unload) and VAT code, in that order; the VAT of a group is
// worked out once on its sum, at the rate of its first row. Moves between
// titles or warehouses have none, nor rows whose article is gone. An article
// that did not read stays in `reads`, and the groups are not to be printed.
std::vector<CounterpartGroup> counterpart_groups(const business::CompanySettings& company,
                                                 const StockMovement& movement,
                                                 std::span<const StockMovementRow> rows, Reads& reads);

// 0, print_stopped, or why nothing was printed.
Result print_stock_movement(int32_t record_id, MovementPrintParts parts);

} // namespace velto
