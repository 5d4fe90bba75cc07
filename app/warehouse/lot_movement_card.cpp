// The lot movements card: a load or unload of lots with its documents, and
// its rows of lot and quantity; and the export of its lots to a text file.
#include "app/cards/archive_card.h"
#include "app/cards/card_registry.h"
#include "app/shell/commands.h"
#include "app/shell/lookups.h"
#include "app/shell/message_boxes.h"
#include "app/shell/messages.h"
#include "app/shell/prompts.h"
#include "app/shell/report_files.h"
#include "app/shell/settings.h"
#include "app/warehouse/lot_export.h"
#include "business/order_fulfilment.h"
#include "database/db.h"
#include "platform/dates/dates.h"
#include "platform/graphics/cursors.h"
#include "records/article.h"
#include "records/customer_order.h"
#include "records/lot.h"
#include "records/lot_movement.h"
#include "records/lot_movement_row.h"
#include "records/stock_movement_row.h"
#include "resources/shell/messages.h"
#include "resources/warehouse/lots.h"

#include <string>
#include <vector>

namespace velto {

namespace {

using Header = LotMovementPageBuffer;
using Lines = LotMovementLines::Buffer;
using tags = LotMovementLines::tags;

constexpr int header_page = 1, lines_page = 2;

// A lot_id of 0 is what marks a row as empty for collected_rows and for both exports.
void clear_line(LotMovementLine& line)
{
    RLClearRecord(record_image(line));
    line.lot_id = 0;
    line.quantity = Quantity{};
}

// The lot's code and article as the row shows them; the quantity is the row's own.
void show_lot(LotMovementLine& line, const Lot& lot)
{
    line.lot_id = lot.header.id;
    line.lot_code = lot.lot_code;
    line.article_code = lot.article_code;
    // With no article found the description is blanked, so the text of the row's former lot does
    // not stay beside the new code.
    std::optional<Article> article = linked_record(Article::by_code, lot.article_code.view());
    line.article_description.assign_cut(article ? article->description.view() : std::string_view());
}

// The first lot of the code, and whether another lot has it too.
Result lot_code_typed(LotMovementLine& line)
{
    std::optional<Lot> first;
    bool shared = false;
    // The walk ends at the first lot with another code or at the second with this one. `shared` is
    // set before `first` is filled: for two lots "A1" the first pass leaves it false, the second
    // makes it true and stops, and `first` still holds the earlier lot.
    TRY(db::each<Lot>(Lot::by_lot_code.number, db::key_bytes(line.lot_code.stored()), [&](const Lot& lot) {
        if (lot.lot_code.view() != line.lot_code.view())
            return false;
        shared = first.has_value();
        first = first.value_or(lot);
        return !shared;
    }));
    if (!first)
        return msg::code_not_found;
    show_lot(line, *first);
    // The old quantity was entered for whatever lot the row held before. The row is filled even
    // when the answer is that the code is not unique; typing the lot's number then picks another
    // lot of that code.
    line.quantity = Quantity{};
    return shared ? msg::lot_code_not_unique : Result{0};
}

// Unlike a typed code, a typed number leaves the row's quantity as it is; the number 0 empties the
// whole row.
Result lot_number_typed(LotMovementLine& line)
{
    if (line.lot_id == 0) {
        clear_line(line);
        return 0;
    }
    db::Found<Lot> lot = db::find_by_id<Lot>(line.lot_id);
    TRY(lot.error); // a lot that did not read is not a lot missing
    if (!lot)
        return msg::code_not_found;
    show_lot(line, *lot);
    return 0;
}

// Fills the rest of the row from whichever of the two lot fields was typed. An emptied code clears
// the row, quantity included, and the other fields pass unchecked.
Result check_line(LotMovementLine& line, Tag field)
{
    if (field == tags::lot_code) {
        if (line.lot_code.empty()) {
            clear_line(line);
            return 0;
        }
        return lot_code_typed(line);
    }
    if (field == tags::lot_id)
        return lot_number_typed(line);
    return 0;
}

// Keeps the movement's rows in two parts: those the lines page shows and those past its end.
// show_rows splits them when a record is shown or copied, and collected_rows joins them again when
// the form is collected. The join compares page rows with stored_ by position, so stored_ must
// always belong to the record on the page.
class LotMovementCard : public ArchiveCard<LotMovement, Header, LotMovementRow>
{
public:
    CardDescription description() const override
    {
        CardDescription card = card_of_archive(LotMovement::tag);
        card.paged_row_len = sizeof(LotMovementLine);
        return card;
    }
    void new_record(ArchiveDesc& desc, Param form) override
    {
        ArchiveCard::new_record(desc, form);
        // Rows kept from the record shown before would otherwise lend the new movement their stock
        // movement links and their rows past the page.
        stored_.clear();
        beyond_.clear();
    }
    void record_shown(ArchiveDesc& desc) override
    {
        ArchiveCard::record_shown(desc);
        show_rows(desc, false);
    }
    // A copy is a movement of its own: its rows belong to no stock movement.
    void duplicated(ArchiveDesc& desc) override
    {
        ArchiveCard::duplicated(desc);
        show_rows(desc, true);
        edit_page<Header>(
            desc, [](const PageEdit<Header>& edit) { edit.page.number = next_number<LotMovement>(); });
    }
    void form_collected(ArchiveDesc& desc) override
    {
        std::optional<Lines> lines = read_page<Lines>(desc, lines_page);
        (void)set_rows(desc, collected_rows(lines.value_or(Lines{})));
    }
    void command(ArchiveDesc& desc, Tag item, int32_t) override
    {
        if (item != item::lot_movement_card::xbut)
            return;
        // The lots exported are those on the page, not those in stored_; stored_ serves only to
        // find the customer order.
        std::optional<Header> header = read_page<Header>(desc, header_page);
        std::optional<Lines> lines = read_page<Lines>(desc, lines_page);
        if (!header || !lines)
            return;
        // With Ctrl held, in the form of the bank customer's serial-number files.
        if (OSGetModifierKeys() & modifier_ctrl)
            export_bank_serials(*header, *lines);
        else
            export_shown(*header, *lines);
    }
    void notes_title(ArchiveDesc& desc, NotesTitle& title) override
    {
        LotMovement movement = master(desc);
        set_notes_title(title, std::to_string(movement.header.id), movement.delivery_note_number.view());
    }
    Result check_cell(ArchiveDesc& desc, int page, const RecordImage& image, Tag field, int32_t cell) override
    {
        if (page != lines_page)
            return check_field(desc, page, image, field);
        // Cells count from 1 across the rows. Were there four fields a row, cells 1 to 4 would
        // give row 0 and cell 5 row 1. A row past the page passes unchecked.
        auto row = static_cast<size_t>((cell - 1) / LotMovementLines::fields_per_row);
        Result result = edit_page<Lines>(image, [&](Lines& lines) {
            return row < lines.size() ? check_line(lines[row], field) : Result{0};
        });
        // The check may have changed other fields of the row, also when it answers with a message,
        // so the page is drawn again whatever the result.
        if (CardView* view = card_view_of(desc))
            view->redisplay_page(lines_page);
        return result;
    }

protected:
    PageCollect page_collect() const override { return PageCollect::over_record_read; }
    void defaults(const PageEdit<Header>& edit) override
    {
        edit.page.number = next_number<LotMovement>();
        edit.page.kind = Header::Kind::load;
        edit.page.date = DTGetToday();
    }

private:
    void show_rows(ArchiveDesc& desc, bool copy)
    {
        std::vector<LotMovementRow> all = rows(desc);
        // The links must go before the rows are kept in stored_, because collected_rows copies
        // them from there into the rows of the copy.
        if (copy)
            for (LotMovementRow& row : all)
                row.movement_id = 0, row.movement_row_number = 0;
        Lines lines{};
        for (LotMovementLine& line : lines)
            clear_line(line);
        size_t shown = std::min(all.size(), lines.size());
        for (size_t n = 0; n < shown; ++n) {
            // Set before the lot is looked up: a lot that cannot be read still leaves its number
            // in the row, and collected_rows does not take the row for an empty one.
            lines[n].lot_id = all[n].lot_id;
            if (std::optional<Lot> lot = shown_record_by_id<Lot>(all[n].lot_id))
                show_lot(lines[n], *lot);
            lines[n].quantity = all[n].quantity;
        }
        // The tail is taken before the resize drops it. With 25 rows and a page of 20, beyond_
        // gets the last 5 and stored_ the first 20.
        beyond_.assign(all.begin() + static_cast<std::ptrdiff_t>(shown), all.end());
        all.resize(shown);
        stored_ = all;
        // Rows past the page cannot be shown: a save would lose them.
        if (!copy && !beyond_.empty())
            desc.lock_code = msg::lot_movement_beyond_page;
        write_page(desc, lines_page, lines);
    }

    // The rows with a lot, numbered again; a row still holding the lot it was read with keeps its
    // link to the stock movement it belongs to.
    std::vector<LotMovementRow> collected_rows(const Lines& lines) const
    {
        std::vector<LotMovementRow> out;
        // `n` is the row on the page, not the place in `out`. If lots 7, 9 and 11 were read and
        // the row of 9 is emptied, lot 11 is still compared with stored_[2], keeps its link and
        // becomes row 2.
        for (size_t n = 0; n < lines.size(); ++n) {
            if (lines[n].lot_id == 0)
                continue;
            LotMovementRow row{};
            RLClearRecord(record_image(row));
            row.lot_id = lines[n].lot_id;
            row.quantity = lines[n].quantity;
            row.movement_id = 0;
            row.movement_row_number = 0;
            // A row given another lot, or one added after the rows read, keeps the zero links set
            // above.
            if (n < stored_.size() && stored_[n].lot_id == row.lot_id) {
                row.movement_id = stored_[n].movement_id;
                row.movement_row_number = stored_[n].movement_row_number;
            }
            out.push_back(row);
        }
        // A copy is not locked when it has rows past the page; they reach its row list here,
        // already without links.
        out.insert(out.end(), beyond_.begin(), beyond_.end());
        for (size_t n = 0; n < out.size(); ++n)
            out[n].row_number = static_cast<int16_t>(n + 1);
        return out;
    }

    // The customer order the lots were delivered for: the order of the first
    // row of the stock movement the lot movement belongs to, when it has one.
    db::Found<CustomerOrder> delivered_order() const
    {
        // A new movement has no stored rows and a copy has rows with zero links, so both answer
        // with no order and no error.
        int32_t movement = stored_.empty() ? 0 : stored_.front().movement_id;
        if (movement <= 0)
            return {};
        StockMovementRow::keys::by_master_id_row_number key{movement};
        int32_t order_id = 0;
        // The key holds only the movement, so its rows come in row number order, and the callback
        // always stops after one. That row counts only if it is of this movement and its link is
        // not marked as a supplier order's; otherwise order_id stays 0.
        Result read = db::each<StockMovementRow>(
            StockMovementRow::by_master_id_row_number.number, key.first(1), [&](const StockMovementRow& row) {
                if (row.master_id == movement && row.order_link > 0 &&
                    (row.order_link & business::supplier_order_link_mark) == 0)
                    order_id = row.order_link;
                return false;
            });
        // A failed read is passed on as an error, to keep it apart from a movement without an
        // order.
        if (failed(read))
            return {std::nullopt, read};
        return order_id == 0 ? db::Found<CustomerOrder>{} : db::find_by_id<CustomerOrder>(order_id);
    }

    // An order that cannot be read stops the export before a file is made. Without an order the
    // lots are still exported with its fields empty, which bank_serial_line turns into a blank
    // reference date and "Acquisto".
    void export_bank_serials(const Header& header, const Lines& lines) const
    {
        db::Found<CustomerOrder> order = delivered_order();
        if (failed(order.error)) {
            report_read_failure(order.error, CustomerOrder::tag);
            return;
        }
        std::vector<BankSerialLine> serials;
        for (const LotMovementLine& line : lines) {
            if (line.lot_id == 0)
                continue;
            BankSerialLine serial{.delivery_note_date = header.delivery_note_date,
                                  .delivery_note_number = header.delivery_note_number.str(),
                                  .serial_number = line.lot_code.str(),
                                  .description = line.article_description.str()};
            if (order) {
                serial.destination_address = order->destination_address.str();
                serial.destination_town = order->destination_town.str();
                serial.order_reference = order->order_reference.str();
                serial.warehouse_causal = order->warehouse_causal_code.str();
            }
            serials.push_back(serial);
        }
        // The name carries the delivery note cleaned for use in a file name, and the same text
        // goes into the message.
        std::string name = bank_lot_export_file_name(header.number, header.delivery_note_number.view());
        tell_export(write_bank_lot_export(serials, name), name);
    }

    // The file's name either way: the user finds it, or knows which one failed.
    static void tell_export(Result written, const std::string& name)
    {
        std::string text =
            numbered_message_text(failed(written) ? msg::lot_export_failed : msg::lot_export_done);
        // The name is put in as plain text, so a percent sign in it has no effect. A message
        // without the mark is shown as it stands.
        if (size_t at = text.find("%s"); at != std::string::npos)
            text.replace(at, 2, name);
        (void)ask_text(text, buttons::ok);
    }

    // Needs no order and reads nothing from the database. A movement without lots still makes a
    // file, with no lines in it.
    static void export_shown(const Header& header, const Lines& lines)
    {
        LotExport shown;
        shown.number = header.number;
        shown.delivery_note_date = header.delivery_note_date;
        shown.delivery_note_number = header.delivery_note_number.view();
        shown.invoice_date = header.invoice_date;
        shown.invoice_number = header.invoice_number.view();
        for (const LotMovementLine& line : lines)
            if (line.lot_id != 0)
                shown.lots.push_back(
                    {std::string(line.lot_code.view()), std::string(line.article_description.view())});
        std::string name = lot_export_file_name(shown.number);
        tell_export(write_lot_export(shown, name), name);
    }

    // The rows the page was filled from, in page order: stored_[n] belongs to page row n.
    std::vector<LotMovementRow> stored_;
    // The rows that did not fit on the page, carried unchanged apart from their row numbers.
    std::vector<LotMovementRow> beyond_;
};

} // namespace

const CardMaker declared_card::lot_movement_card = made_card<LotMovementCard>;

} // namespace velto
