/*
 * Holds one lot list per work row while a document is open, and moves the lists to and from the
 * lot movement tied to the document's stock movement. The card counts every work row, whereas
 * stored lots go by the order of the article rows alone; read and save translate between the two
 * and must count alike. DocumentLotTerms, worked out from the document, decides whether rows are
 * marked, checked and saved with lots. The number of the lot movement is remembered from read or
 * save, so that the next save can replace or delete it.
 */
#include "app/documents/document_lots.h"

#include "app/shell/lookups.h"
#include "app/warehouse/movement_lots.h"
#include "app/warehouse/stock_movement_rows.h"
#include "database/db.h"
#include "database/lots.h"
#include "records/warehouse_causal.h"
#include "resources/warehouse/lot_entry.h"

#include <string>

namespace velto {

namespace {

using DocFlag = FiscalDocument::Flags;

// Only kind and date are filled in, enough to ask movement_keeps_lots. The unload fallback does
// not sway document_keeps_lots, which tests for a kind first.
StockMovement movement_of(const DocumentLotTerms& terms)
{
    StockMovement movement{};
    movement.kind = terms.kind.value_or(StockMovement::Kind::unload);
    movement.date = terms.date;
    return movement;
}

bool lot_managed(const DocWorkRow& row)
{
    return is_article_row(row) && row.lot_kind == 2;
}

db::Found<StockMovement> movement_of_document(int32_t document_id)
{
    return db::find<StockMovement>(StockMovement::by_document_id.number, db::key_bytes(document_id));
}

} // namespace

// A blank causal code and a failed read both leave `kind` empty; only the failure kept in
// causal_read lets save tell them apart.
DocumentLotTerms document_lot_terms(const FiscalDocument& document)
{
    DocumentLotTerms terms;
    terms.date = document.date;
    terms.moves_stock = !document.flags.has(DocFlag::deferred_invoicing);
    if (!is_blank(document.warehouse_causal_code)) {
        db::Found<WarehouseCausal> causal =
            find_by_code(WarehouseCausal::by_code, document.warehouse_causal_code.view());
        terms.causal_read = causal.error;
        if (causal)
            terms.kind = kind_of_causal(*causal);
    }
    return terms;
}

bool document_lots_followed(const DocumentLotTerms& terms)
{
    return terms.kind && lots_followed_for(*terms.kind);
}

bool document_keeps_lots(const DocumentLotTerms& terms)
{
    return terms.moves_stock && terms.kind && movement_keeps_lots(movement_of(terms));
}

// Only an exact match earns "* ": lots adding up to more than the row's quantity are marked like
// missing ones. A text row has a code but no article, so it gets "- ".
void mark_document_row_lots(DocWorkRow& row, const DocumentLotTerms& terms, const LotList& lots)
{
    if (!row_has_code(row))
        row.line.lots_mark.clear();
    else if (!lot_managed(row) || !document_keeps_lots(terms))
        row.line.lots_mark.assign_cut("- ");
    else
        row.line.lots_mark.assign_cut(compare_lots_quantity(row.line.quantity, lots) == 0 ? "* " : "  ");
}

// Trusts the marks instead of comparing quantities again, so mark_document_row_lots must have run
// after the last change to a row or its lots.
Result check_document_rows_lots(std::span<const DocWorkRow> rows, const DocumentLotTerms& terms)
{
    if (!document_keeps_lots(terms))
        return 0;
    for (const DocWorkRow& row : rows)
        if (is_article_row(row) && row.line.lots_mark.stored().front() == ' ')
            return msg::row_lots_incomplete;
    return 0;
}

void DocumentLots::clear()
{
    lots_.clear();
    lot_movement_ = 0;
    editing_.reset();
}

// Growing may move the lists in memory, so a reference from an earlier call must not be kept
// across this one.
LotList& DocumentLots::at(size_t row)
{
    if (row >= lots_.size())
        lots_.resize(row + 1);
    return lots_[row];
}

Result DocumentLots::read(int32_t document_id, std::span<const DocWorkRow> rows, bool copy)
{
    // Cleared first, so that a failure or a document without a movement leaves no lots of the
    // previous one.
    clear();
    db::Found<StockMovement> movement = movement_of_document(document_id);
    TRY(movement.error);
    if (!movement)
        return 0;
    // Maps stored order to work rows: for article, text, article it holds 0 and 2, so the second
    // stored list goes to work row 2.
    std::vector<size_t> article_rows;
    for (size_t n = 0; n < rows.size(); ++n)
        if (is_article_row(rows[n]))
            article_rows.push_back(n);
    StoredMovementLots stored;
    TRY(read_movement_lots(movement->header.id, article_rows.size(), stored));
    // With 0 a copy's first save cannot replace or delete the original's lot movement.
    lot_movement_ = copy ? 0 : stored.lot_movement;
    for (size_t k = 0; k < article_rows.size() && k < stored.rows.size(); ++k) {
        LotList& list = at(article_rows[k]);
        list = std::move(stored.rows[k]);
        if (copy)
            for (LotEntry& entry : list) {
                entry.stored_code = {};
                entry.stored_quantity = Quantity(0, 0);
            }
    }
    return 0;
}

void DocumentLots::rows_placed(size_t at, size_t removed, size_t count)
{
    // No lists are held from here on, so nothing has to shift; at() makes them when asked.
    if (at >= lots_.size())
        return;
    // With lists A, B, C, placing 3 rows at 1 for 1 removed drops B and leaves A, three empty
    // lists and C. The end is clamped because fewer lists than rows may exist.
    lots_.erase(lots_.begin() + static_cast<ptrdiff_t>(at),
                lots_.begin() + static_cast<ptrdiff_t>(std::min(lots_.size(), at + removed)));
    lots_.insert(lots_.begin() + static_cast<ptrdiff_t>(at), count, LotList{});
}

void DocumentLots::open_for(ArchiveDesc& desc, std::span<const DocWorkRow> rows, size_t row,
                            const DocumentLotTerms& terms)
{
    const DocWorkRow& shown = rows[row];
    std::vector<std::string> articles;
    articles.reserve(rows.size());
    for (const DocWorkRow& each : rows)
        articles.emplace_back(each.line.article_code.view());
    // Grown before lots_ is copied below, so that each article code has a list at the same index.
    at(rows.size() - 1);
    LotEntryRequest request{.card = &desc,
                            .entry_case = lot_case_of(terms.kind.value_or(StockMovement::Kind::unload)),
                            .row_position = row,
                            .article_code = std::string(shown.line.article_code.view()),
                            .description = std::string(shown.line.description.view()),
                            .quantity = shown.line.quantity,
                            .date = terms.date,
                            .lots = at(row),
                            .changed_elsewhere = {}};
    // The callback owns copies of the codes and lists, since `rows` is only a view that may be
    // gone when the window calls it.
    request.changed_elsewhere = [articles = std::move(articles), lots = lots_, row](std::string_view article,
                                                                                    std::string_view code) {
        return lots_changed_by_rows(articles, lots, row, article, code);
    };
    editing_ = row;
    open_lot_entry(std::move(request));
}

bool DocumentLots::take_accepted(size_t& row)
{
    if (!editing_)
        return false;
    row = *editing_;
    // Forgotten once taken, so a second call returns false.
    editing_.reset();
    at(row) = accepted_lots();
    return true;
}

Result DocumentLots::save(int32_t document_id, std::span<const DocWorkRow> rows,
                          const DocumentLotTerms& terms, bool new_record)
{
    // Without its causal the document's lots cannot be told from none: they stay as stored.
    TRY(terms.causal_read);
    // A new record has no lot movement of its own yet, so a number still held must not be touched.
    int32_t kept = new_record ? 0 : lot_movement_;
    db::Found<StockMovement> movement = movement_of_document(document_id);
    TRY(movement.error);
    if (!movement || !document_keeps_lots(terms)) {
        lot_movement_ = 0;
        return kept > 0 ? db::delete_lot_movement(kept) : Result{0};
    }
    std::vector<RowLotsToStore> stored;
    int16_t movement_row = 0;
    for (size_t n = 0; n < rows.size(); ++n) {
        if (!is_article_row(rows[n]))
            continue;
        // Counts article rows without lots too, from 1, to match the movement's rows: article,
        // text, article are numbered 1 and 2.
        ++movement_row;
        // The entries point into lots_, which must not change until save_movement_lots has run.
        if (n < lots_.size() && lot_managed(rows[n]))
            stored.push_back({movement_row, rows[n].line.article_code, &lots_[n]});
    }
    Result saved = save_movement_lots(*movement, stored, kept);
    TRY(saved);
    // When not a failure, the result is the lot movement's number, which the next save will
    // replace.
    lot_movement_ = saved;
    return 0;
}

Result DocumentLots::find_before_delete(int32_t document_id)
{
    // Reset first, so that a failed search leaves remove_found nothing to delete.
    deleting_ = 0;
    db::Found<StockMovement> movement = movement_of_document(document_id);
    TRY(movement.error);
    return movement ? db::find_lot_movement_of_movement(movement->header.id, deleting_) : Result{0};
}

Result DocumentLots::remove_found()
{
    int32_t number = deleting_;
    deleting_ = 0;
    return number > 0 ? db::delete_lot_movement(number) : Result{0};
}

} // namespace velto
