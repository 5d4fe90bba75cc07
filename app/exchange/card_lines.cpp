/*
 * Turns the card held in a descriptor into exchange file lines, and gives record images laid over
 * the descriptor's buffers. The card's variant picks the form fields, the record lengths and the
 * line descriptions. A write emits the master, then the rows, then on request the lots of the
 * stock movement behind the card, and stops at the first failure. The images point straight into
 * the descriptor's buffers, so fit_exchange_card, which may move those buffers, has to run before
 * an image is taken.
 */
#include "app/exchange/card_lines.h"

#include "business/exchange/exchange_maps.h"
#include "database/db.h"
#include "platform/numbers/decimal_value.h"
#include "records/fiscal_document.h"
#include "records/lot.h"
#include "records/lot_movement_row.h"
#include "records/open_item.h"
#include "records/open_item_row.h"
#include "records/stock_movement.h"
#include "storage/exchange/exchange_text.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace velto {

namespace {

int variant_of(const ArchiveDesc& desc)
{
    // The result indexes the length arrays, so a variant outside them is brought to the nearest
    // end: -1 becomes 0.
    return std::clamp(desc.variant, 0, max_record_variants - 1);
}

std::span<const FieldDesc> master_fields(const ArchiveDesc& desc)
{
    std::span<const FieldDesc> fields = exchange::exchange_form_fields(desc.tag, variant_of(desc));
    // A variant without form fields of its own uses the first master layout. Rows have no such
    // fallback: their field list may stay empty.
    return fields.empty() ? desc.master_layout[0] : fields;
}

std::span<const FieldDesc> row_fields(const ArchiveDesc& desc)
{
    return exchange::exchange_form_fields(desc.rows_tag, variant_of(desc));
}

int32_t master_length(const ArchiveDesc& desc)
{
    // A length of 0 means the variant has none of its own, and variant 0's length applies.
    int32_t length = desc.master_len[static_cast<size_t>(variant_of(desc))];
    return length > 0 ? length : desc.master_len[0];
}

// The stock movement whose lots follow the card: its own number, or the one a document made;
// 0 none, or the failed read, which must not leave a document's lots out of the file unsaid.
Result lot_movement_of(const ArchiveDesc& desc)
{
    // The card's number is the first four bytes of the master, so the buffer must already hold at
    // least those.
    int32_t id = 0;
    std::memcpy(&id, desc.master_buf.data(), sizeof id);
    if (desc.tag == StockMovement::tag)
        return id;
    db::Found<StockMovement> made =
        db::find<StockMovement>(StockMovement::by_document_id.number, db::key_bytes(id));
    return made ? Result{made->header.id} : made.error;
}

Result write_lot_lines(const ArchiveDesc& desc, FAFileHandle* file)
{
    Result movement = lot_movement_of(desc);
    if (movement <= 0)
        return failed(movement) ? movement : Result{0};
    // The other key parts stay zero, so the scan starts at the movement's first row. For movement
    // 57 it starts at 57, 0, 0, 0 and ends at the first row of another movement.
    LotMovementRow::keys::by_movement_id_movement_row_number_master_id_row_number from{};
    from.movement_id = movement;
    auto key = std::span(reinterpret_cast<const unsigned char*>(&from), sizeof from);
    db::Scan<LotMovementRow> rows = db::scan<LotMovementRow>(
        LotMovementRow::by_movement_id_movement_row_number_master_id_row_number.number, key);
    for (const LotMovementRow& row : rows.records()) {
        if (row.movement_id != movement)
            break;
        db::Found<Lot> lot = db::find_by_id<Lot>(row.lot_id);
        if (!lot) {
            // A read failure ends the export here; a lot that is merely missing costs only its own
            // line.
            TRY(lot.error);
            continue;
        }
        std::string line = std::to_string(exchange::lot_line_number) + "\t" +
                           std::string(lot->article_code.stored()) + "\t" +
                           std::string(lot->lot_code.stored()) + "\t" + row.quantity.text() + "\t" +
                           std::to_string(row.movement_row_number) + "\r\n";
        TRY(FAWriteExact(file, line.data(), static_cast<int32_t>(line.size()), fa_from_position, 0));
    }
    // A scan cut short by a failed read leaves the loop like a finished one, so its error has to
    // be the answer.
    return rows.error();
}

// An open item's row that an entry made stays out unless every row is asked for.
bool row_left_out(ArchiveDesc& desc, int32_t n, const CardLineOptions& options)
{
    if (options.all_rows || desc.tag != OpenItem::tag)
        return false;
    OpenItemRow row{};
    // The variant's row may be shorter than the struct. Only the stored bytes are copied and the
    // rest stays zero, so a row too short to hold an entry number counts as having none and is
    // written.
    std::memcpy(&row, exchange_row_image(desc, n).data,
                std::min(sizeof row, static_cast<size_t>(exchange_row_length(desc))));
    return row.journal_entry_number != 0;
}

} // namespace

int32_t exchange_row_length(const ArchiveDesc& desc)
{
    int32_t length = desc.row_len[static_cast<size_t>(variant_of(desc))];
    return length > 0 ? length : desc.row_len[0];
}

void fit_exchange_card(ArchiveDesc& desc, int32_t rows)
{
    auto master = static_cast<size_t>(std::max(master_length(desc), 0));
    if (desc.master_buf.size() < master)
        desc.master_buf.resize(master, 0);
    size_t needed =
        static_cast<size_t>(std::max(rows, 0)) * static_cast<size_t>(std::max(exchange_row_length(desc), 0));
    // Growth at least doubles the buffer, so adding rows one by one does not reallocate each time.
    // With rows of 100 bytes and a buffer of 1000, asking for 11 rows needs 1100, the buffer
    // becomes 2000 and the capacity 20. New bytes are zero, and the buffer never shrinks.
    if (desc.rows_buf.size() < needed) {
        desc.rows_buf.resize(std::max(needed, desc.rows_buf.size() * 2), 0);
        desc.rows_capacity = static_cast<int32_t>(
            desc.rows_buf.size() / static_cast<size_t>(std::max(exchange_row_length(desc), 1)));
    }
}

RecordImage exchange_master_image(ArchiveDesc& desc)
{
    return {master_fields(desc), static_cast<uint16_t>(master_length(desc)), desc.master_buf.data()};
}

RecordImage exchange_row_image(ArchiveDesc& desc, int32_t n)
{
    auto length = static_cast<size_t>(exchange_row_length(desc));
    // Rows count from 0 and lie end to end: with a length of 40, row 2 starts at byte 80. The
    // index is not checked, so the caller keeps it within the rows held.
    return {row_fields(desc), static_cast<uint16_t>(length),
            desc.rows_buf.data() + static_cast<size_t>(n) * length};
}

Result write_card_exchange_lines(ArchiveDesc& desc, const ExchangeMap& map, FAFileHandle* file, int32_t mark,
                                 const CardLineOptions& options)
{
    int variant = variant_of(desc);
    int32_t master = exchange::master_description(variant);
    int32_t row = exchange::row_description(variant);
    RecordImage master_record = exchange_master_image(desc);
    if (!options.repeat_master)
        TRY(RLWriteExchangeRecordEx(map, file, master_record, nullptr, master, 0, mark));
    for (int32_t n = 0; n < desc.row_count; ++n) {
        if (row_left_out(desc, n, options))
            continue;
        // The master is written as an unfinished line and the row completes it. It comes after the
        // test for left-out rows, since a master without its row would leave a line open. A card
        // with no row to write therefore puts out no master in this mode.
        if (options.repeat_master)
            TRY(RLWriteExchangeRecordEx(map, file, master_record, nullptr, master, exchange_line_goes_on,
                                        mark));
        TRY(RLWriteExchangeRecordEx(map, file, exchange_row_image(desc, n), nullptr, row, 0, mark));
    }
    if (options.lot_lines && (desc.tag == FiscalDocument::tag || desc.tag == StockMovement::tag))
        TRY(write_lot_lines(desc, file));
    return 0;
}

} // namespace velto
