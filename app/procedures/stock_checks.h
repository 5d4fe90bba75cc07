#pragma once
// The stock verification and the lots verification: each rebuilds what the
// server keeps from the movements, prints what differs, and in its final run
// writes the rebuilt figures back (database/stock_check.h).

#include "platform/core/error.h"

#include <cstdint>

namespace velto {

[[nodiscard]] Result verify_stocks_print(bool definitive);
// The article card's check of one article in the current warehouse: always written when it differs.
[[nodiscard]] Result verify_article_stock_print(int32_t article_id);
[[nodiscard]] Result verify_lots_print(bool definitive);

void register_stock_checks();

} // namespace velto
