#pragma once
// Two prints that the lot cards send straight to the screen: the lots in
// stock of one article, and one lot's loads and unloads with the balance
// after each.

#include "platform/core/error.h"
#include "platform/numbers/decimal_value.h"
#include "records/lot.h"
#include "records/lot_movement.h"

#include <string_view>
#include <vector>

namespace velto {

// The article's lots that have stock, in their key's order.
[[nodiscard]] Result article_lots_in_stock(std::string_view article_code, std::vector<Lot>& lots);
[[nodiscard]] Result print_article_lots(std::string_view article_code);

struct LotCardEntry
{
    LotMovement movement;
    Quantity quantity;
    Quantity balance; // after this entry
};

struct LotCardFigures
{
    std::vector<LotCardEntry> entries;
    Quantity loaded, unloaded, balance;
    // A row whose movement is gone ends the card there: the figures are those before it.
    bool cut_short = false;
};

[[nodiscard]] Result lot_card_figures(int32_t lot_id, LotCardFigures& figures);
[[nodiscard]] Result print_lot_card(int32_t lot_id);

} // namespace velto
