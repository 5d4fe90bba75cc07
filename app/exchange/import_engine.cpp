/*
 * Reads an exchange text file into an archive, card by card, and hands every card to an ImportRun,
 * which settles it and keeps the counts. import_exchange_file picks one of two paths: archives
 * with rows go through StructuredFile, where numbered lines form a master, its rows and its lot
 * lines, while the rest go through run_flat_file, one record to a line. Both paths share the
 * caller's ArchiveDesc as the single card buffer, so a card must be settled or refused before the
 * next is read. Lot lines come last, because they need the stock movement their card has produced.
 */
#include "app/exchange/import_engine.h"

#include "app/cards/card_handler.h"
#include "app/cards/card_requests.h"
#include "app/exchange/card_lines.h"
#include "app/exchange/import_run.h"
#include "app/shell/company.h"
#include "app/shell/company_settings.h"
#include "app/shell/lookups.h"
#include "app/shell/message_boxes.h"
#include "app/shell/progress.h"
#include "app/shell/prompts.h"
#include "business/amounts.h"
#include "business/codes.h"
#include "business/exchange/exchange_files.h"
#include "business/exchange/exchange_maps.h"
#include "business/prices.h"
#include "database/db.h"
#include "platform/core/report.h"
#include "platform/dates/clock.h"
#include "platform/text/format.h"
#include "records/article.h"
#include "records/cost_centre.h"
#include "records/document_type.h"
#include "records/fiscal_document.h"
#include "records/fiscal_document_row.h"
#include "records/journal_entry.h"
#include "records/journal_entry_forms.h"
#include "records/journal_row_forms.h"
#include "records/lot.h"
#include "records/lot_movement.h"
#include "records/lot_movement_row.h"
#include "records/stock_movement.h"
#include "records/warehouse_causal.h"
#include "resources/exchange/exchange_messages.h"
#include "resources/shell/messages.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace velto {

namespace {

void report(Result code, Tag context)
{
    (void)report_error(code, context, {}, 0);
}

// The instalments of a VAT or EU entry from the euro table the files carry, when they carry one.
template <class Header>
void fill_installments(ArchiveDesc& desc)
{
    // Works on a copy of the master, which reaches the card only through set_card_master at the
    // end.
    auto header = card_master<Header>(desc);
    // One due date among the sent entries is enough to count the table as carried. From then on
    // every instalment is overwritten, so a sent entry left empty also clears the instalment in
    // its place.
    bool carried =
        std::any_of(std::begin(header.exchange_installments), std::end(header.exchange_installments),
                    [](const auto& entry) { return entry.due_date.count() != 0; });
    if (!carried)
        return;
    business::CompanySettings company = company_settings();
    for (size_t i = 0; i < std::size(header.installments); ++i) {
        const auto& sent = header.exchange_installments[i];
        header.installments[i].due_date = sent.due_date;
        // The amount holds both currencies: the lire are worked out from the euro by the company's
        // settings, and the euro are kept as sent.
        header.installments[i].amount = {business::convert_amount_to_lire(company, sent.euro_amount),
                                         sent.euro_amount};
    }
    set_card_master(desc, header);
}

// The kind a document's window takes from its type as it saves it: the file's
// lines carry the type alone, and the kind says what the document moves and books.
Result take_document_kind(ArchiveDesc& desc)
{
    // A buffer shorter than the document record is left alone, since the copy below needs a whole
    // one.
    if (desc.master_buf.size() < sizeof(FiscalDocument))
        return {};
    auto document = card_master<FiscalDocument>(desc);
    db::Found<DocumentType> type = find_by_code(DocumentType::by_code, document.type_code.view());
    // Only a failed lookup stops here. A code that is simply not found passes this line and is
    // handled by the next test.
    TRY(type.error);
    if (!type)
        return {}; // the check refuses a type that names nothing
    document.kind = static_cast<FiscalDocument::Kind>(static_cast<int>(type->kind));
    set_card_master(desc, document);
    return {};
}

// The quantity in the article's stock unit, which the window works out as a
// row is typed and the stock moves by: the file's lines carry the row's own.
Result take_stock_quantities(ArchiveDesc& desc)
{
    // The maximum keeps a negative length from turning into a huge unsigned stride, which would
    // pass the size test below.
    auto stride = static_cast<size_t>(std::max(exchange_row_length(desc), 0));
    if (stride < sizeof(FiscalDocumentRow))
        return {};
    business::CompanySettings company = company_settings();
    for (int32_t n = 0; n < desc.row_count; ++n) {
        // Rows lie one stride apart, and the stride may be longer than the record, so row 2 starts
        // at twice the stride and not at twice the record's size.
        size_t at = static_cast<size_t>(n) * stride;
        if (at + sizeof(FiscalDocumentRow) > desc.rows_buf.size())
            return {};
        FiscalDocumentRow row;
        std::memcpy(&row, desc.rows_buf.data() + at, sizeof row);
        // A stock quantity that is already there is kept, and a row without an article has no
        // stock unit to convert to.
        if (!row.fiscal_quantity.is_zero() || row.article_code.empty())
            continue;
        if (row.unit.empty()) {
            // With no unit on the row the quantity is taken to be in the stock unit already: 5
            // stays 5, and the article is not looked up.
            row.fiscal_quantity = row.quantity;
        } else {
            db::Found<Article> article = find_by_code(Article::by_code, row.article_code.view());
            TRY(article.error);
            if (!article)
                continue; // the check answers for an article that names nothing
            row.fiscal_quantity = business::scale_quantity_to_unit(
                company, row.quantity, row.unit.view(), article->unit_factor, article->unit.view());
        }
        // The row was changed in a local copy, so it has to be written back to its place in the
        // buffer.
        std::memcpy(desc.rows_buf.data() + at, &row, sizeof row);
    }
    return {};
}

// What the window works out as it saves, which the file's lines do not carry.
// A type or article that cannot be read refuses the record.
Result prepare_entry(ArchiveDesc& desc)
{
    if (desc.tag == FiscalDocument::tag) {
        TRY(take_document_kind(desc));
        TRY(take_stock_quantities(desc));
    }
    if (desc.tag != JournalEntry::tag)
        return {};
    // Only the headers of variants 2 and 3 are filled from the sent instalments; the other entries
    // pass unchanged.
    if (desc.variant == 2)
        fill_installments<VatEntryHeader>(desc);
    else if (desc.variant == 3)
        fill_installments<EuEntryHeader>(desc);
    return {};
}

bool cost_centres_checked()
{
    // Only the lowest bit switches the check on: a setting of 3 turns it on, a setting of 2 does
    // not.
    return (company_state().status.use_cost_centres & 1) != 0;
}

// ---- Structured files

struct StructuredFile
{
    ImportRun& run;
    const ExchangeMap& map;
    ExchangeReader& reader;
    // 0 means that the archive's cards have no variants: cards are then read as variant 0 and
    // their line numbers are not held against a range.
    int last_variant = 0;
    Result stop = 0; // why the run ended early

    ArchiveDesc& desc() { return run.desc(); }

    // The writer reads the card when it is called, not when it is made. It must therefore run
    // while the refused card is still in the buffer, and it must not outlive this object.
    LineWriter card_lines()
    {
        return [this](FAFileHandle* out) {
            CardLineOptions all;
            all.all_rows = true;
            return write_card_exchange_lines(desc(), map, out, 0, all);
        };
    }

    struct CardRead
    {
        Result master = 0; // a master that could not be read is dropped
        Result next = 0;   // the number of the line after the card's, the end code or an error
    };

    // Takes the number of a master line that has already been read and returns the number that
    // follows the card, already read as well. A row that fails gives a master result of 0 and the
    // error as the next number, so the caller still settles the card with the rows read before it
    // and then stops.
    CardRead read_card(int32_t number)
    {
        ArchiveDesc& d = desc();
        int variant = last_variant == 0 ? 0 : exchange::variant_of_master_line(number);
        d.variant = variant;
        d.row_count = 0;
        // The buffer is sized for the variant before the image is taken and cleared, so that
        // nothing of the previous card remains in it.
        fit_exchange_card(d, 0);
        RecordImage master = exchange_master_image(d);
        RLClearRecord(master);
        if (Result read = RLReadExchangeRecordAs(map, reader, master, nullptr, nullptr, number); failed(read))
            return {read, read};
        Result next = RLReadExchangeRecordNumber(map, reader);
        // A form without row fields ends with its master line; whatever number comes next belongs
        // to the caller.
        if (exchange::exchange_form_fields(d.rows_tag, variant).empty())
            return {0, next};
        while (next == number + 1) {
            // Room is made before the row's image is taken, because fitting the card may move the
            // buffer. The count goes up only after the row has been read, so a failed row is not
            // counted.
            fit_exchange_card(d, d.row_count + 1);
            RecordImage row = exchange_row_image(d, d.row_count);
            RLClearRecord(row);
            if (Result read = RLReadExchangeRecordAs(map, reader, row, nullptr, nullptr, number + 1);
                failed(read))
                return {0, read};
            ++d.row_count;
            next = RLReadExchangeRecordNumber(map, reader);
        }
        return {0, next};
    }

    // Passes over a run of lot lines and returns the first other number, or the failure that ended
    // the reading.
    Result skip_lot_lines(Result next)
    {
        while (next == exchange::lot_line_number) {
            TRY(RLSkipExchangeLine(map, reader));
            next = RLReadExchangeRecordNumber(map, reader);
        }
        return next;
    }

    // Each turn starts with the number of the next line already read, and hands the number after
    // its card on to the next turn. A reason for ending early is left in stop for the caller to
    // report.
    void run_file()
    {
        Result number = RLReadExchangeRecordNumber(map, reader);
        // A file that does not open with a line number is reported here, with stop left at 0, so
        // the caller does not report it again. A number of 0 is no failure in itself and becomes a
        // bad parameter.
        if (number < 1) {
            report(failed(number) ? number : Result{GEN_ERR_BAD_PARAM}, Tag("GETV"));
            return;
        }
        while (!run.stopped()) {
            while (succeeded(number) && number % 2 == 0) {
                if (Result skipped = RLSkipExchangeLine(map, reader); failed(skipped)) {
                    // The failure takes the place of the number, so the test after the loop ends
                    // the run with it.
                    number = skipped;
                    break;
                }
                number = RLReadExchangeRecordNumber(map, reader);
            }
            if (failed(number)) {
                stop = number;
                return;
            }
            if (last_variant > 0) {
                // A line number outside the archive's variants ends the whole run: with a last
                // variant of 4, a line that gives 5 is not skipped but stops the reading.
                int variant = exchange::variant_of_master_line(number);
                if (variant < 1 || variant > last_variant) {
                    stop = msg::journal_variant_unknown;
                    return;
                }
            }
            // Cleared before the card is read, so that a refusal found afterwards belongs to this
            // card and not to an earlier one.
            reader.clear_refusal();
            CardRead card = read_card(number);
            if (failed(card.master)) {
                stop = card.master;
                return;
            }
            Result next = card.next;
            run.step(reader);
            // A card with an unreadable field is refused without being settled. The message it
            // leaves in the outcome also keeps its lot lines from being imported below.
            Result outcome =
                refuse_unreadable(run, reader, card_lines()) ? Result{msg::field_unreadable} : settle_card();
            if (next == exchange::lot_line_number &&
                (desc().tag == FiscalDocument::tag || desc().tag == StockMovement::tag)) {
                // Lots hang on the movement of a written record. When the card was refused or not
                // written its lot lines are still read past, or the next turn would take one for a
                // master.
                if (run.written() && succeeded(outcome)) {
                    next = import_lots();
                } else {
                    next = skip_lot_lines(next);
                }
            }
            if (failed(next)) {
                stop = next;
                return;
            }
            number = next;
        }
    }

    Result settle_card()
    {
        ArchiveDesc& d = desc();
        // The run calls the check back and uses the writer when the card has to go to the error
        // report.
        return run.settle(
            [&](int32_t& id) {
                if (run.options().delete_mode)
                    return check_delete(d, id);
                // Must come before the check, which is to see the kind, the quantities and the
                // instalments filled in.
                if (Result prepared = prepare_entry(d); failed(prepared))
                    return prepared;
                // No second reading is passed here, unlike for flat files: the card stands as its
                // lines gave it.
                Result checked = check_as_new_or_update(d, id, nullptr);
                // Cost centres are looked up only when the entry's own check gave neither a
                // failure nor a warning; otherwise that first answer is the one returned.
                if (d.tag == JournalEntry::tag && cost_centres_checked() && !failed(checked) &&
                    !is_import_warning(checked))
                    if (Result centres = check_entry_cost_centres(d); failed(centres))
                        return centres;
                return checked;
            },
            card_lines());
    }

    // A lot that cannot be made sends the record and its lot lines to the error report.
    Result import_lots()
    {
        // The number of the first lot line has already been read, so this position lies just
        // behind it. The replay below starts from here.
        int64_t start = reader.position();
        Result next = import_lot_lines(map, reader, desc(), run.updated());
        // The end of the file after the last lot line is a normal ending, not a lot that failed.
        if (succeeded(next) || next == FA_ERR_EOF)
            return next;
        // Kept aside because next is used again for the replay and ends up holding the number
        // after the lot lines.
        Result failure = next;
        (void)reader.seek(start);
        std::string lot_lines;
        next = exchange::lot_line_number;
        while (next == exchange::lot_line_number) {
            // The line number was consumed before the text is copied, so it is put back in front.
            // The copy runs up to and including the carriage return, and a newline is added after
            // it.
            std::string line = "99\t";
            for (Result c = reader.next(); succeeded(c); c = reader.next()) {
                line += static_cast<char>(c);
                if (c == '\r')
                    break;
            }
            lot_lines += line + "\n";
            next = RLReadExchangeRecordNumber(map, reader);
        }
        run.refuse(
            failure,
            [&](FAFileHandle* out) {
                // The card's lines go first and its lot lines after them, the order in which an
                // import reads them.
                TRY(card_lines()(out));
                return FAWriteExact(out, lot_lines.data(), static_cast<int32_t>(lot_lines.size()),
                                    fa_from_position, 0);
            },
            true);
        return next;
    }
};

// ---- Flat files

void run_flat_file(ImportRun& run, const ExchangeMap& map, ExchangeReader& reader)
{
    ArchiveDesc& desc = run.desc();
    desc.variant = 0;
    desc.row_count = 0;
    // The card is fitted once, without rows, and its master image serves every line; clearing it
    // on each turn keeps one line's fields out of the next.
    fit_exchange_card(desc, 0);
    RecordImage master = exchange_master_image(desc);
    while (!run.stopped()) {
        RLClearRecord(master);
        // Taken before the line is read, since both the raw copy for a refusal and the second
        // reading go back to it.
        int64_t start = reader.position();
        reader.clear_refusal();
        // The end of the file also arrives as a failed read, so this is the usual way out.
        if (failed(RLReadExchangeRecord(map, reader, master, nullptr, nullptr)))
            return;
        run.step(reader);
        if (refuse_unreadable(run, reader, raw_lines(reader, start)))
            continue;
        // Fields the file does not name keep what is stored: the line is read again over the stored record.
        auto reread = [&]() -> Result {
            // The order matters: the stored record is found by the key the first reading left in
            // the buffer, then loaded over it, and only then is the line read again on top. If the
            // line names only a code and a price, the stored description survives.
            TRY(read_stored_under(desc, stored_id_of(desc)));
            TRY(reader.seek(start));
            return RLReadExchangeRecord(map, reader, master, nullptr, nullptr);
        };
        (void)run.settle(
            [&](int32_t& id) {
                return run.options().delete_mode ? check_delete(desc, id)
                                                 : check_as_new_or_update(desc, id, reread);
            },
            [&](FAFileHandle* out) { return RLWriteExchangeRecord(map, out, master, nullptr, 0); });
    }
}

// A lot by article and identifier, made when it is missing: its number, or the failure.
Result find_or_make_lot(const FixedText<16>& article, const FixedText<30>& code)
{
    // Returns the lot's record number as the result, so callers must test for failure before using
    // it.
    Lot::keys::by_article_code_lot_code key{article, code};
    db::Found<Lot> found = db::find<Lot>(Lot::by_article_code_lot_code.number, key.bytes());
    if (found)
        return found->header.id;
    // Passes on a lookup that failed; a lot that is merely missing goes on to be made.
    TRY(found.error);
    db::CardOf<Lot> lot{cleared_record<Lot>()};
    lot.master.article_code = article;
    lot.master.lot_code = code;
    TRY(db::check_card(lot, db::CheckFor::new_card));
    Result id = db::add_card(lot);
    TRY(id);
    // The new lot is read back, so the number returned is that of a record known to be on file.
    db::Found<Lot> made = db::find_by_id<Lot>(id);
    if (!made)
        return failed(made.error) ? made.error : msg::lot_not_created;
    return made->header.id;
}

// The lot movement a stock movement has already: the one its rows name, or 0.
Result existing_lot_movement(int32_t movement, int32_t& existing)
{
    // The other key parts stay zero, so the walk starts where the movement's first lot row would
    // be.
    LotMovementRow::keys::by_movement_id_movement_row_number_master_id_row_number from{};
    from.movement_id = movement;
    existing = 0;
    return db::each<LotMovementRow>(
        LotMovementRow::by_movement_id_movement_row_number_master_id_row_number.number,
        {reinterpret_cast<const unsigned char*>(&from), sizeof from}, [&](const LotMovementRow& row) {
            // The first row found may belong to a later movement. Looking for 7 and meeting a row
            // of 9 gives 0. Returning false ends the walk after this one row.
            existing = row.movement_id == movement ? int32_t{row.master_id} : 0;
            return false;
        });
}

// A causal not on file loads; one that could not be read is the answer.
Result lot_kind_of(const FixedText<4>& causal, LotMovement::Kind& out)
{
    db::Found<WarehouseCausal> found =
        db::find<WarehouseCausal>(WarehouseCausal::by_code.number, db::key_bytes(causal.stored()));
    TRY(found.error);
    out = LotMovement::Kind::load;
    if (!found)
        return 0;
    // The causal's type and goods kind are folded into one number for the class lookup: type 3
    // gives 3, or 15 when the goods kind is 2.
    int kind = static_cast<int>(found->type) + (static_cast<int>(found->goods_kind) == 2 ? 12 : 0);
    // Whatever class is not a load, not just the unloads proper, makes the lot movement an unload.
    if (business::get_causal_class(kind) != business::CausalClass::load)
        out = LotMovement::Kind::unload;
    return 0;
}

} // namespace

ImportReports::ImportReports(const FileSpec& file, bool with_errors)
    : messages(open_report_file(report_spec(file, ".msg")))
{
    // The message report is opened for every import, the error report only on request.
    if (with_errors)
        errors = open_report_file(report_spec(file, ".err"));
}

ImportReports::~ImportReports()
{
    close_report_file(std::move(errors));
    close_report_file(std::move(messages));
}

bool is_duplicate_answer(Result checked)
{
    // Two different messages both mean that the code is already taken, so callers need to ask only
    // once.
    return checked == msg::duplicate_code || checked == msg::code_in_table;
}

int32_t stored_id_of(ArchiveDesc& desc)
{
    // Without a handler there is nobody to search by key, and 0 stands for no stored record.
    if (!desc.proc)
        return 0;
    return desc.proc(desc, CARD_EV_FIND_BY_KEY, 0, param_of(desc.master_buf.data()));
}

// Every way out of import_exchange_file passes through here, failed openings included, so the
// counts are given even when nothing was read.
static ImportCounts finish_run(ImportRun& run, const ArchiveDesc& desc)
{
    return run.finish(Tag("IMFF"), desc.tag, "Schede importate: %d\rErrori: %d\rWarning: %d");
}

ImportCounts import_exchange_file(const FileSpec& file, ArchiveDesc& desc, const ExchangeMap* flat_map,
                                  const ImportOptions& options)
{
    ImportRun run(file, options);
    run.bind(desc);
    // Having rows decides the path, with one tag kept flat in spite of them. A structured archive
    // loads its own map, while a flat one depends on the map the caller passes.
    bool structured = desc.has(ADF_ROWS) && desc.tag != Tag("DBMG");
    ExchangeMap own;
    if (structured) {
        if (Result loaded = exchange::load_archive_exchange_map(desc.tag, own); failed(loaded)) {
            report(loaded, Tag("IEMO"));
            return finish_run(run, desc);
        }
    } else if (!flat_map) {
        report(GEN_ERR_BAD_PARAM, Tag("filo"));
        return finish_run(run, desc);
    }
    FAFileHandle* input = FAOpenFile(&file, fa_read);
    if (!input) {
        report(FAGetLastError(nullptr), Tag("filo"));
        // Only the map loaded here is released; the flat map remains the caller's.
        if (structured)
            RLFreeExchangeMap(own);
        return finish_run(run, desc);
    }
    run.start(input);
    ExchangeReader reader(input);
    if (structured) {
        StructuredFile structured_file{run, own, reader, exchange::last_exchange_variant(desc.tag)};
        structured_file.run_file();
        // Reaching the end of the file is how a complete run stops, so it is not reported as an
        // error.
        if (failed(structured_file.stop) && structured_file.stop != FA_ERR_EOF)
            report(structured_file.stop, Tag("IERR"));
        RLFreeExchangeMap(own);
    } else {
        run_flat_file(run, *flat_map, reader);
    }
    (void)FACloseFile(input);
    return finish_run(run, desc);
}

// Expects the number of the first lot line to have been read already, and returns the number after
// the last one. All the lines are gathered into a single lot movement, written once at the end.
Result import_lot_lines(const ExchangeMap& map, ExchangeReader& file, ArchiveDesc& desc,
                        bool replace_existing)
{
    if (desc.tag != FiscalDocument::tag && desc.tag != StockMovement::tag)
        return msg::lots_only_after_movements;
    // An update keeps the number the file gave; an add takes the one the server answered.
    int32_t record_id = desc.header.id;
    if (replace_existing)
        std::memcpy(&record_id, desc.master_buf.data(), sizeof record_id);
    db::CardOf<LotMovement, LotMovementRow> lots{cleared_record<LotMovement>()};
    int32_t movement = 0;
    if (desc.tag == StockMovement::tag) {
        movement = record_id;
        // The movement is read from the archive rather than taken from the card buffer, so the
        // lots copy what was really stored.
        db::Found<StockMovement> stored = db::find_by_id<StockMovement>(movement);
        if (!stored)
            return failed(stored.error) ? stored.error : msg::record_without_movement;
        lots.master.date = stored->date;
        lots.master.delivery_note_number = stored->delivery_note_number;
        lots.master.delivery_note_date = stored->delivery_note_date;
        lots.master.invoice_number = stored->invoice_number;
        lots.master.invoice_date = stored->invoice_date;
        lots.master.party_code = stored->party_code;
        TRY(lot_kind_of(stored->causal_code, lots.master.kind));
    } else {
        db::Found<FiscalDocument> document = db::find_by_id<FiscalDocument>(record_id);
        // A document's lots belong to the stock movement made from it, which is found by the
        // document's number; without one there is nothing to attach them to.
        db::Found<StockMovement> made =
            db::find<StockMovement>(StockMovement::by_document_id.number, db::key_bytes(record_id));
        if (!document || !made)
            return failed(document.error) ? document.error
                   : failed(made.error)   ? made.error
                                          : msg::record_without_movement;
        movement = made->header.id;
        // Number and suffix are joined as text: 12 with suffix A gives 12A. The document's kind
        // then decides whether it fills the delivery note fields or the invoice ones.
        std::string number = std::to_string(document->number) + std::string(document->suffix.view());
        bool delivery_note = document->kind == FiscalDocument::Kind::delivery_note;
        lots.master.date = document->date;
        (delivery_note ? lots.master.delivery_note_number : lots.master.invoice_number).assign_cut(number);
        (delivery_note ? lots.master.delivery_note_date : lots.master.invoice_date) = document->date;
        lots.master.party_code = document->customer_code;
        TRY(lot_kind_of(document->warehouse_causal_code, lots.master.kind));
    }
    if (movement <= 0)
        return msg::record_without_movement;
    Result next = exchange::lot_line_number;
    while (next == exchange::lot_line_number) {
        // The fields are article, lot, quantity and movement row, parted by tabs. A line that ends
        // early leaves the remaining ones empty, so a missing row number becomes 0.
        std::string tokens[4];
        bool line_ended = false;
        for (std::string& token : tokens) {
            if (line_ended)
                break;
            for (Result c = file.next();; c = file.next()) {
                // A failed read closes the field like a line end, so a last line without a
                // carriage return is still used.
                if (failed(c) || c == '\r' || c == '\t') {
                    line_ended = failed(c) || c == '\r';
                    break;
                }
                if (c != '\n')
                    token += static_cast<char>(c);
            }
        }
        // The fourth field ended at a tab, so the line holds more; the rest is skipped to bring
        // the reader to the next line number.
        if (!line_ended)
            TRY(RLSkipExchangeLine(map, file));
        FixedText<16> article;
        article.assign_cut(tokens[0]);
        FixedText<30> code;
        code.assign_cut(tokens[1]);
        // A failure returns at once, before any lot movement has been written.
        Result lot = find_or_make_lot(article, code);
        if (failed(lot))
            return lot;
        LotMovementRow& row = lots.rows.emplace_back();
        row.lot_id = lot;
        row.quantity = Quantity::from_text(tokens[2], company_settings().decimals.quantities);
        row.movement_id = movement;
        row.movement_row_number = static_cast<int16_t>(std::atoi(tokens[3].c_str()));
        next = RLReadExchangeRecordNumber(map, file);
    }
    if (lots.rows.empty())
        return next;
    int32_t replaced = 0;
    if (replace_existing)
        TRY(existing_lot_movement(movement, replaced));
    // An update overwrites the lot movement already tied to this stock movement instead of adding
    // a second. If there is none, the card is added as for a new record.
    if (replaced > 0) {
        lots.master.header.id = replaced;
        if (Result checked = db::check_card(lots, db::CheckFor::stored_card, replaced); !failed(checked))
            TRY(db::update_card(lots, replaced));
        return next;
    }
    if (Result checked = db::check_card(lots, db::CheckFor::new_card); !failed(checked))
        TRY(db::add_card(lots));
    return next;
}

Result check_entry_cost_centres(ArchiveDesc& entry)
{
    // The four entry forms have different row records, so the check is written once and given an
    // empty row just for its type.
    auto check_rows = [&](auto row_type) -> Result {
        using Row = decltype(row_type);
        for (int32_t n = 0; n < entry.row_count; ++n) {
            Row row{};
            // Copies no more than the shorter of the two lengths, so neither the row buffer nor
            // the local record is overrun.
            std::memcpy(&row, exchange_row_image(entry, n).data,
                        std::min<size_t>(sizeof row, static_cast<size_t>(exchange_row_length(entry))));
            for (const auto& preset : row.preset_cost_centres) {
                // The codes fill the list from the front, so the first empty one ends it and later
                // places are not looked at.
                if (preset.cost_centre_code.empty())
                    break;
                Result exists = VDXKeyExists(CostCentre::tag, CostCentre::by_code.number,
                                             preset.cost_centre_code.stored().data(), 16);
                if (failed(exists))
                    return exists;
                // A lookup that works but finds no key answers 0, which is kept apart from a
                // lookup that failed.
                if (exists == 0)
                    return msg::table_code_not_found;
            }
        }
        return 0;
    };
    switch (entry.variant) {
    case 1:
        return check_rows(GeneralEntryRow{});
    case 2:
        return check_rows(VatEntryRow{});
    case 3:
        return check_rows(EuEntryRow{});
    case 4:
        return check_rows(TakingsEntryRow{});
    default:
        return 0;
    }
}

} // namespace velto
