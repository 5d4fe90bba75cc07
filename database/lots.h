#pragma once
// What a movement's or a document's card does with the lots typed on its rows
// once it is saved: each row's lots stored as a lot movement whose rows name
// the stock movement and its row, and the unload check of a lot's stock.

#include "database/cards.h"
#include "records/lot.h"
#include "records/lot_movement.h"
#include "records/lot_movement_row.h"

namespace velto::db {

using LotMovementCard = CardOf<LotMovement, LotMovementRow>;

// Adds the lot movement (number 0, or a number no longer stored) or replaces
// the stored one; the read's, the check's or the write's failure is the result. Gives the number.
[[nodiscard]] Result save_lot_movement(LotMovementCard& card, int32_t number);
// Deletes it; 0 when there is none, or the read that failed.
[[nodiscard]] Result delete_lot_movement(int32_t number);
// The lot movement whose rows belong to the stock movement, 0 when none does.
[[nodiscard]] Result find_lot_movement_of_movement(int32_t movement, int32_t& number);

// An unload of the lot refused with lot_stock_short when its stock, less what
// the open card has changed of it (its quantities now less those read back
// from the lot movements), would fall below zero.
[[nodiscard]] Result check_lot_unload(int32_t lot_id, const Quantity& changed_in_card);

} // namespace velto::db
