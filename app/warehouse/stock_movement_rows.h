#pragma once
// The rows of a stock movement as its card works on them: what the rows page
// shows, the row as it will be stored, and what was read of its article in
// the movement's warehouse (units, stock, the sums by class of deposit title).

#include "business/article_codes.h"
#include "business/company_settings.h"
#include "database/db.h"
#include "records/article.h"
#include "records/stock_movement.h"
#include "records/stock_movement_row.h"
#include "records/warehouse_causal.h"
#include "resources/warehouse/movements.h"

#include <array>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace velto {

// The stock of the article in the three classes of deposit title the
// details page shows: available (classes 0 and 1), committed, held by others.
struct DepotClassSums
{
    Quantity available, committed, held_by_others;
};

#pragma pack(push, 1)
struct StockWorkRow
{
    MovementArticleLine line;
    StockMovementRow stored; // the row's other fields; the line's are copied in when it is collected
    AmountPair total_with_vat;
    FixedText<40> description; // the article's, which the rows page shows cut
    FixedText<4> main_unit, second_unit;
    Quantity unit_factor;
    FixedText<16> alternative_code;
    Quantity stock; // in the movement's warehouse, as read: this movement's rows included when stored
    Quantity available, committed, held_by_others;
    int32_t stored_article_id; // the article of the row as it was read, 0 for a row typed since
    Quantity stored_fiscal_quantity;
    int16_t keeps_lots; // the article's lot management: 1 no, 2 yes
};
#pragma pack(pop)
static_assert(std::is_trivially_copyable_v<StockWorkRow>);

// A cleared page holds its codes as zeros, a typed one as blanks.
template <size_t N>
bool is_blank(const FixedText<N>& code)
{
    return code.view().find_first_not_of(std::string_view(" \0", 2)) == std::string_view::npos;
}
inline bool has_article(const StockWorkRow& row)
{
    return !is_blank(row.line.article_code);
}

// The lots of a row are kept by the lots' own windows. Until they are
// there a row has no lots, and its mark says so.
struct MovementRowLots
{
    // The row's mark once its article, quantity or date changed: "- " for no
    // lots, "* " for lots that make up its quantity, "  " for lots still missing.
    std::function<void(StockWorkRow& row, const StockMovement& movement, size_t index)> mark;
};
MovementRowLots& movement_row_lots();

// The class of each slot of an article's stock by deposit title, as the titles'
// table says; a table that does not read is shown, and gives none.
using DepotSlotClasses = std::array<int16_t, 40>;
DepotSlotClasses read_depot_slot_classes();

// The article's stock in each class, over the slots of the movement's goods:
// own titles 01-30, or titles 50-59 of the goods of others.
DepotClassSums sum_deposit_class_quantities(const business::CompanySettings& company, const StockBlock& block,
                                            bool others_goods, const DepotSlotClasses& classes);

void clear_mv_work_row(StockWorkRow& row);

// The movement kind a causal makes: load, unload, between titles or between warehouses.
StockMovement::Kind kind_of_causal(const WarehouseCausal& causal);
// The warehouse whose stock the rows show: the entry one for a load, else the exit one.
FixedText<2> article_warehouse(const StockMovement& movement);

// The article as its rows see it in `warehouse`; none when it is no article.
std::optional<Article> read_article_in(std::string_view code, const FixedText<2>& warehouse);
// The same, telling a code that names no article from a read that failed.
db::Found<Article> find_article_in(std::string_view code, const FixedText<2>& warehouse);

// The unit value a new row takes: the sale price net of the promotion for
// returns from customers and sales, the active supplier's price otherwise.
AmountPair get_article_price_for_causal(const business::CompanySettings& company, const Article& article,
                                        const std::optional<WarehouseCausal>& causal,
                                        StockMovement::Kind kind);

// The row takes the article: its code, description, unit, VAT and stock;
// quantity zero and the value the causal asks for.
void fill_mv_row_from_article(const business::CompanySettings& company, StockWorkRow& row,
                              const Article& article, const AmountPair& unit_price, bool others_goods,
                              const DepotSlotClasses& classes);

// The price a key asks for the rows of the page: the active supplier's, or
// the last purchase of the previous year.
enum class KeyedPrice
{
    supplier,
    last_purchase,
};
AmountPair keyed_price(const Article& article, KeyedPrice price);

// Price plus VAT at the rate, at unit-price decimals.
AmountPair compute_vat_inclusive_price(const business::CompanySettings& company, const AmountPair& price,
                                       const Percent& rate);

// After a quantity or unit: the fiscal quantity and both totals.
void recompute_mv_row(const business::CompanySettings& company, StockWorkRow& row);
// After a unit value: the VAT-inclusive value and both totals.
void unit_price_changed(const business::CompanySettings& company, StockWorkRow& row);
// After a row total: the unit values that give it. A row of quantity zero keeps its values.
void set_unit_value_from_total(const business::CompanySettings& company, StockWorkRow& row);
// After a VAT rate typed on the details page: the code goes, the VAT-inclusive figures follow.
void vat_rate_changed(const business::CompanySettings& company, StockWorkRow& row, const Percent& rate);

// A stored row as the card shows it, with its article read in `warehouse`.
StockWorkRow stock_row_of(const business::CompanySettings& company, const StockMovementRow& stored,
                          const FixedText<2>& warehouse, bool others_goods, const DepotSlotClasses& classes);
// The rows with an article, numbered in order, as the archive keeps them.
std::vector<StockMovementRow> stored_rows_of(const business::CompanySettings& company,
                                             std::span<const StockWorkRow> rows,
                                             const StockMovement& movement);

// With the scanner option each scan is one unit of its article: the first
// row before `index` that holds the article takes it, in place of a new row.
std::optional<size_t> earlier_row_of(std::span<const StockWorkRow> rows, size_t index,
                                     const business::ArticleCode& code);
// One more unit on the row: its fiscal quantity and totals follow.
void add_one_unit(const business::CompanySettings& company, StockWorkRow& row);

// A row left without an article that still holds a quantity or a value, which a save would lose.
Result check_rows_without_article(std::span<const StockWorkRow> rows);

// The stock the details page shows for row `index`: as read, with the card's
// rows of the same article in place of those the movement had when read.
struct RowAvailability
{
    Quantity stock;
    DepotClassSums classes;
};
// The classes of the movement's deposit titles: the one goods leave, the one they enter;
// and those of the titles as stored, where the stored rows had put their stock (-1: the same).
struct MovementTitleClasses
{
    int exit = 0, entry = 0;
    int stored_exit = -1, stored_entry = -1;
};
RowAvailability compute_mv_row_availability(const business::CompanySettings& company,
                                            std::span<const StockWorkRow> rows, size_t index,
                                            StockMovement::Kind kind, MovementTitleClasses titles);

struct MovementTotals
{
    Quantity quantity, fiscal_quantity;
    AmountPair value, value_with_vat;
};
MovementTotals movement_totals(const business::CompanySettings& company, std::span<const StockWorkRow> rows);

} // namespace velto
