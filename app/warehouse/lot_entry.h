#pragma once
// "Inserimento Lotti/Matricole": the quantity of one row of a movement spread
// over the lots or serial numbers of its article. The window works on a copy
// of the row's lots; the card takes the lots back when the window is accepted.

#include "app/shell/archive_desc.h"
#include "platform/dates/day_number.h"
#include "platform/numbers/decimal_value.h"
#include "records/record_support.h"
#include "ui/forms/form.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace velto {

inline constexpr Tag lot_entry_tag{"LOMA"};
inline constexpr size_t lots_per_row = 100;

// One lot of a row. What the row changed of the lot is its current quantity
// less its stored one: an entry read back from the lot movements starts with
// the two equal, one typed in the window with nothing stored.
struct LotEntry
{
    int32_t lot_id = 0; // 0 for a lot not stored yet
    FixedText<30> code;
    Quantity quantity;
    DayNumber production_date, expiry_date;
    FixedText<30> stored_code; // the lot the stored quantity is of
    Quantity stored_quantity;  // as the lot movements hold it
    Quantity current_quantity; // as last accepted in the window
};
using LotList = std::vector<LotEntry>;

// The checks follow the movement: an unload measures the lots' stock and
// expiry, a load asks for what the company requires of a new lot.
enum class LotEntryCase
{
    unloading,
    loading,
    other,
};

struct LotEntryRequest
{
    ArchiveDesc* card = nullptr;
    LotEntryCase entry_case = LotEntryCase::other;
    size_t row_position = 0; // among all the card's rows
    std::string article_code, description;
    Quantity quantity;
    DayNumber date;
    LotList lots;
    // What the card's other rows have changed of a lot of an article.
    std::function<Quantity(std::string_view article, std::string_view lot_code)> changed_elsewhere;
};

// What a list changes of the lot with this code: the quantities it has now
// less those stored, whatever lot a row shows since.
Quantity lot_change(const LotList& lots, std::string_view code);
// -1, 0 or 1 as the sign of the lots' quantities less `quantity`.
int compare_lots_quantity(const Quantity& quantity, const LotList& lots);

void open_lot_entry(LotEntryRequest request);
// After the window was accepted: the lots with a code, in grid order, and
// what the row's quantity still has without lots.
const LotList& accepted_lots();
Quantity quantity_without_lots();

void register_lot_entry_window();

} // namespace velto
