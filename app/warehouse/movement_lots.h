#pragma once
// The lots of a stock movement's rows: read back from the lot movement whose
// rows name the movement and its row, marked on the rows, and written as that
// lot movement when the movement is saved.

#include "app/warehouse/lot_entry.h"
#include "app/warehouse/stock_movement_rows.h"

#include <span>
#include <string>
#include <vector>

namespace velto {

// Whether the company follows lots for movements of this kind (loads or unloads), from any day.
bool lots_followed_for(StockMovement::Kind kind);
// Whether the rows of the movement keep lots: lots are followed for its kind
// (loads or unloads) from a start day the movement's date is not before.
bool movement_keeps_lots(const StockMovement& movement);
LotEntryCase lot_case_of(StockMovement::Kind kind);

// "- " for a row without lots, "* " for lots that make up its quantity, "  " otherwise.
void mark_row_lots(StockWorkRow& row, const StockMovement& movement, const LotList& lots);
// A row that should have lots and lacks some refuses the save.
Result check_rows_lots(std::span<const StockWorkRow> rows, const StockMovement& movement);

// The lots of each stored row (1-based number n at place n - 1), and the lot movement holding them.
struct StoredMovementLots
{
    std::vector<LotList> rows;
    int32_t lot_movement = 0;
};
[[nodiscard]] Result read_movement_lots(int32_t movement_id, size_t rows, StoredMovementLots& out);

// What the rows other than `except` have changed of a lot of an article.
Quantity lots_changed_by_rows(std::span<const StockWorkRow> rows, std::span<const LotList> lots,
                              size_t except, std::string_view article, std::string_view lot_code);
// The same over any card's rows, `articles[n]` being row n's article.
Quantity lots_changed_by_rows(std::span<const std::string> articles, std::span<const LotList> lots,
                              size_t except, std::string_view article, std::string_view lot_code);

// The lots of one row of a stored stock movement: the row's number in the
// movement (from 1) and its article. A fiscal document's movement numbers
// the document's article rows in order, its descriptive rows left out.
struct RowLotsToStore
{
    int16_t movement_row = 0;
    FixedText<16> article_code;
    const LotList* lots = nullptr;
};

// The movement's lots as its lot movement: made, replaced, or removed when no row has any.
// Lots typed that are not stored yet are made first. Gives the lot movement's number, 0 none.
[[nodiscard]] Result save_movement_lots(const StockMovement& movement, std::span<const StockWorkRow> rows,
                                        std::span<const LotList> lots, int32_t lot_movement);
// The same for rows given with their movement row numbers; `movement` as stored, with its id and kind.
[[nodiscard]] Result save_movement_lots(const StockMovement& movement, std::span<const RowLotsToStore> rows,
                                        int32_t lot_movement);

} // namespace velto
