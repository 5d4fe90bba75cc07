/*
 * Carries the lots of a stock movement between the lists kept for its rows and the lot movement
 * that stores them. read_movement_lots fills one list per row and gives the lot movement's number,
 * which save_movement_lots needs later to replace or delete that record instead of adding another.
 * Between the two, mark_row_lots writes a mark on each row and check_rows_lots judges by that mark
 * alone, so rows have to be marked again after a change and before the check. Whether lots are
 * kept at all comes from the company status held in memory.
 */
#include "app/warehouse/movement_lots.h"

#include "app/shell/company.h"
#include "business/due_dates.h"
#include "database/db.h"
#include "database/lots.h"
#include "records/system_status.h"
#include "resources/warehouse/lot_entry.h"

namespace velto {

namespace {

using Status = SystemStatus;

// Spaces and zero bytes both count as blank, and so does an empty code. The length 2 is given
// because the literal holds a zero byte, at which a plain string would end.
bool blank_code(std::string_view code)
{
    return code.find_first_not_of(std::string_view(" \0", 2)) == std::string_view::npos;
}

// Code and quantity are set together with their stored counterparts, so an entry just read has
// both sides equal. A lot no longer on file leaves the code and dates unset, but the entry keeps
// its lot id and quantity.
LotEntry entry_of(const LotMovementRow& row, const std::optional<Lot>& lot)
{
    LotEntry entry;
    entry.lot_id = row.lot_id;
    if (lot) {
        entry.code = lot->lot_code;
        entry.production_date = lot->production_date;
        entry.expiry_date = lot->expiry_date;
    }
    entry.stored_code = entry.code;
    entry.quantity = entry.stored_quantity = entry.current_quantity = row.quantity;
    return entry;
}

// The lot of the entry, made when it is not stored yet.
Result lot_of(const FixedText<16>& article_code, const LotEntry& entry, int32_t& id)
{
    // The typed code is cut to the key's field here and to the record's field below, so a lot made
    // now is found by the same code next time.
    Lot::keys::by_article_code_lot_code key{};
    key.article_code = article_code;
    key.lot_code.assign_cut(entry.code.view());
    db::Found<Lot> found = db::find<Lot>(Lot::by_article_code_lot_code.number, key.bytes());
    // A lot already stored is used as it is: the dates in the entry are not written to it.
    if (found) {
        id = found->header.id;
        return 0;
    }
    // Only a read that found nothing may go on to make the lot. Going on after a failed read could
    // store a second lot with the same article and code.
    TRY(found.error);
    db::CardOf<Lot> made;
    // Has to come before the fields are set, as it clears the whole record image.
    RLClearRecord(record_image(made.master));
    made.master.article_code = article_code;
    made.master.lot_code.assign_cut(entry.code.view());
    made.master.production_date = entry.production_date;
    made.master.expiry_date = entry.expiry_date;
    // The new lot starts at zero; the entry's quantity goes into the lot movement row and not
    // here.
    made.master.loaded_quantity = made.master.unloaded_quantity = made.master.stock_quantity = Quantity(0, 0);
    Result added = db::add_card(made);
    TRY(added);
    // When it is not a failure, the result of add_card is the new card's number.
    id = added;
    return 0;
}

} // namespace

// The status as the company last read it: the options change in this program's own window.
bool lots_followed_for(StockMovement::Kind kind)
{
    const SystemStatus& status = company_state().status;
    return (kind == StockMovement::Kind::load && status.lot_handling.has(Status::LotHandling::loads)) ||
           (kind == StockMovement::Kind::unload && status.lot_handling.has(Status::LotHandling::unloads));
}

// Stricter than lots_followed_for, which leaves the date out: here the option for the kind must be
// on and the movement's date must also pass that kind's own start date. Kinds other than load and
// unload keep no lots.
bool movement_keeps_lots(const StockMovement& movement)
{
    const SystemStatus& status = company_state().status;
    if (movement.kind == StockMovement::Kind::load)
        return status.lot_handling.has(Status::LotHandling::loads) &&
               business::is_date_from_start(status.load_lots_start_date, movement.date);
    if (movement.kind == StockMovement::Kind::unload)
        return status.lot_handling.has(Status::LotHandling::unloads) &&
               business::is_date_from_start(status.unload_lots_start_date, movement.date);
    return false;
}

LotEntryCase lot_case_of(StockMovement::Kind kind)
{
    return kind == StockMovement::Kind::load     ? LotEntryCase::loading
           : kind == StockMovement::Kind::unload ? LotEntryCase::unloading
                                                 : LotEntryCase::other;
}

// The tests run from whether lots apply to whether they suffice. A row of quantity 10 with lots of
// 6 and 4 gets the star, and with only the 6 it gets the blank mark that check_rows_lots refuses.
void mark_row_lots(StockWorkRow& row, const StockMovement& movement, const LotList& lots)
{
    if (!has_article(row) || row.keeps_lots != static_cast<int16_t>(YesNo::yes) ||
        !movement_keeps_lots(movement))
        row.line.lots_mark.assign_cut("- ");
    else
        row.line.lots_mark.assign_cut(compare_lots_quantity(row.line.quantity, lots) == 0 ? "* " : "  ");
}

Result check_rows_lots(std::span<const StockWorkRow> rows, const StockMovement& movement)
{
    if (!movement_keeps_lots(movement))
        return 0;
    Result result = 0;
    // Only a mark that begins with a space counts as lacking lots, so the dash and the star both
    // pass. Rows without an article are left out whatever their mark.
    for (const StockWorkRow& row : rows)
        if (has_article(row) && row.line.lots_mark.stored().front() == ' ')
            result = msg::row_lots_incomplete;
    return result;
}

Result read_movement_lots(int32_t movement_id, size_t rows, StoredMovementLots& out)
{
    out = StoredMovementLots{};
    // Every row gets a list, even if empty, before the early return, so the caller can index
    // `rows` for a movement not stored yet.
    out.rows.resize(rows);
    if (movement_id <= 0)
        return 0;
    LotMovementRow::keys::by_movement_id_movement_row_number_master_id_row_number key{movement_id};
    db::Scan<LotMovementRow> scan(
        LotMovementRow::by_movement_id_movement_row_number_master_id_row_number.number, key.first(1));
    for (const LotMovementRow& row : scan.records()) {
        if (row.movement_id != movement_id)
            break;
        // Taken before the row's place is checked, so the lot movement's number is known even when
        // none of its rows fits the card.
        out.lot_movement = row.master_id;
        auto place = static_cast<size_t>(row.movement_row_number - 1);
        // Row 1 goes to place 0. With two rows, number 3 gives place 2 and is skipped; number 0
        // would turn into a huge place, so it is tested before the conversion matters.
        if (row.movement_row_number < 1 || place >= rows)
            continue;
        db::Found<Lot> lot = db::find_by_id<Lot>(row.lot_id);
        TRY(lot.error);
        out.rows[place].push_back(entry_of(row, lot ? std::optional<Lot>(*lot) : std::nullopt));
    }
    // The loop also ends when the scan fails, so the scan's error is the last word on whether the
    // lists are complete.
    return scan.error();
}

Quantity lots_changed_by_rows(std::span<const StockWorkRow> rows, std::span<const LotList> lots,
                              size_t except, std::string_view article, std::string_view lot_code)
{
    // The article codes are copied into strings so that both overloads share one way of adding up.
    std::vector<std::string> articles;
    articles.reserve(rows.size());
    for (const StockWorkRow& row : rows)
        articles.emplace_back(row.line.article_code.view());
    return lots_changed_by_rows(articles, lots, except, article, lot_code);
}

Quantity lots_changed_by_rows(std::span<const std::string> articles, std::span<const LotList> lots,
                              size_t except, std::string_view article, std::string_view lot_code)
{
    Quantity change(0, 0);
    // Stops at the shorter of the two spans, so rows without a list change nothing. With three
    // rows of the article and `except` at 1, the changes of rows 0 and 2 are added; an `except`
    // past the end leaves no row out.
    for (size_t n = 0; n < articles.size() && n < lots.size(); ++n)
        if (n != except && articles[n] == article)
            change = change + lot_change(lots[n], lot_code);
    return change;
}

Result save_movement_lots(const StockMovement& movement, std::span<const StockWorkRow> rows,
                          std::span<const LotList> lots, int32_t lot_movement)
{
    std::vector<RowLotsToStore> stored;
    int16_t stored_row = 0;
    for (size_t n = 0; n < rows.size(); ++n) {
        if (!has_article(rows[n]))
            continue;
        // Counts article rows only, while `lots` stays indexed by the place on the card. For an
        // article, a text row and an article, the stored numbers are 1 and 2, but the second takes
        // its lots from place 2.
        ++stored_row; // the number the movement's row is stored with
        // Keeps a pointer into `lots` and no copy, so the caller's lists must stay in place until
        // the save below is done.
        if (n < lots.size())
            stored.push_back({stored_row, rows[n].line.article_code, &lots[n]});
    }
    return save_movement_lots(movement, stored, lot_movement);
}

// Builds the whole lot movement anew from the lists. `movement` must already have its id, since
// the rows are linked by it and read_movement_lots looks them up that way.
Result save_movement_lots(const StockMovement& movement, std::span<const RowLotsToStore> rows,
                          int32_t lot_movement)
{
    db::LotMovementCard card;
    RLClearRecord(record_image(card.master));
    // There is no third kind here: any movement that is not a load is written as an unload.
    card.master.kind =
        movement.kind == StockMovement::Kind::load ? LotMovement::Kind::load : LotMovement::Kind::unload;
    card.master.date = movement.date;
    card.master.delivery_note_number = movement.delivery_note_number;
    card.master.delivery_note_date = movement.delivery_note_date;
    card.master.invoice_number = movement.invoice_number;
    card.master.invoice_date = movement.invoice_date;
    card.master.party_code = movement.party_code;
    for (const RowLotsToStore& stored : rows) {
        if (!stored.lots)
            continue;
        for (const LotEntry& entry : *stored.lots) {
            if (blank_code(entry.code.view()))
                continue;
            LotMovementRow row{};
            RLClearRecord(record_image(row));
            TRY(lot_of(stored.article_code, entry, row.lot_id));
            // Numbers run from 1 across the whole lot movement and not per stock row: two lots on
            // the first row and one on the second give 1, 2 and 3.
            row.row_number = static_cast<int16_t>(card.rows.size() + 1);
            row.quantity = entry.quantity;
            row.movement_id = movement.header.id;
            row.movement_row_number = stored.movement_row;
            card.rows.push_back(row);
        }
    }
    // Nothing to keep: an earlier lot movement is deleted, and without one there is nothing to do.
    if (card.rows.empty())
        return lot_movement > 0 ? db::delete_lot_movement(lot_movement) : Result{0};
    return db::save_lot_movement(card, lot_movement);
}

} // namespace velto
