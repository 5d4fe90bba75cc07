/*
 * Ties a stored lot movement to a stock movement: a caller can look its number up by the stock
 * movement, then save or delete under that number, with 0 standing for none. The unload test works
 * apart from these and only reads the lot's stored stock.
 */
#include "database/lots.h"

#include "database/db.h"
#include "resources/shell/warehouse_messages.h"

namespace velto::db {

Result save_lot_movement(LotMovementCard& card, int32_t number)
{
    if (card.rows.empty())
        return 0;
    // A movement that could not be read is not one no longer stored: a second would be added.
    Found<LotMovement> found = number > 0 ? find_by_id<LotMovement>(number) : Found<LotMovement>{};
    TRY(found.error);
    bool stored = found.record.has_value();
    TRY(check_card(card, stored ? CheckFor::stored_card : CheckFor::new_card, stored ? number : 0));
    if (!stored)
        return add_card(card);
    TRY(update_card(card, number));
    return number;
}

Result delete_lot_movement(int32_t number)
{
    if (number <= 0)
        return 0;
    Found<LotMovement> found = find_by_id<LotMovement>(number);
    if (!found)
        return found.error; // 0 when there is none; a failed read leaves it, and says so
    return VDXDeleteArc(LotMovement::tag, number);
}

Result find_lot_movement_of_movement(int32_t movement, int32_t& number)
{
    number = 0;
    LotMovementRow::keys::by_movement_id_movement_row_number_master_id_row_number key{movement};
    Scan<LotMovementRow> scan(LotMovementRow::by_movement_id_movement_row_number_master_id_row_number.number,
                              key.first(1));
    // One row settles it, so the loop leaves after the first whether or not it matched; number
    // stays 0 when that row belongs to another movement.
    for (const LotMovementRow& row : scan.records()) {
        if (row.movement_id == movement)
            number = row.master_id;
        break;
    }
    return scan.error();
}

Result check_lot_unload(int32_t lot_id, const Quantity& changed_in_card)
{
    Found<Lot> lot = find_by_id<Lot>(lot_id);
    if (!lot)
        return lot.error ? lot.error : no_record;
    // With 5 in stock, a change of 5 leaves 0 and passes, while 7 leaves -2 and is refused.
    return lot->stock_quantity - changed_in_card < Quantity{} ? msg::lot_stock_short : Result{0};
}

} // namespace velto::db
