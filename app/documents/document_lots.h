#pragma once
// The lots of a fiscal document's rows. They are typed in the lot window the
// stock movements use, kept by work row while the card is open, and stored as
// the lot movement of the document's own stock movement, whose rows are the
// document's article rows in order: read back from it when the document is
// shown, written with each save, removed with the document.

#include "app/documents/document_rows.h"
#include "app/shell/archive_desc.h"
#include "app/warehouse/lot_entry.h"
#include "records/stock_movement.h"

#include <optional>
#include <span>
#include <vector>

namespace velto {

// What decides whether a document's rows keep lots: the way its causal moves
// the goods, its date, and whether it moves stock at all.
struct DocumentLotTerms
{
    std::optional<StockMovement::Kind> kind; // of the warehouse causal; none without one
    DayNumber date;
    bool moves_stock = true; // a deferred invoice's goods moved with its notes
    Result causal_read = 0;  // a causal that did not read decides nothing
};
DocumentLotTerms document_lot_terms(const FiscalDocument& document);

// The company follows lots for the causal's way of moving goods (the rows' mark column shows then).
bool document_lots_followed(const DocumentLotTerms& terms);
// ... and from a start day the document's date is not before.
bool document_keeps_lots(const DocumentLotTerms& terms);

// "- " for a row whose lots are not followed, "* " for lots that make up its
// quantity, "  " for lots still missing; an empty row has no mark.
void mark_document_row_lots(DocWorkRow& row, const DocumentLotTerms& terms, const LotList& lots);
// A row that should have lots and lacks some refuses the save.
[[nodiscard]] Result check_document_rows_lots(std::span<const DocWorkRow> rows,
                                              const DocumentLotTerms& terms);

class DocumentLots
{
public:
    void clear();
    // The list of a work row; grows to reach it.
    LotList& at(size_t row);
    const std::vector<LotList>& all() const { return lots_; }

    // A stored document shown: its rows' lots from its movement's lot
    // movement. A copy's lots are its own, none of them stored yet.
    [[nodiscard]] Result read(int32_t document_id, std::span<const DocWorkRow> rows, bool copy);
    // `count` rows made at `at`, those from `at` on moving down by `count - removed`.
    void rows_placed(size_t at, size_t removed, size_t count);

    // The lot window on a row; `rows` are the card's work rows as they stand.
    void open_for(ArchiveDesc& desc, std::span<const DocWorkRow> rows, size_t row,
                  const DocumentLotTerms& terms);
    // After "Accetta": the row the window showed takes its lots; false when none was open.
    bool take_accepted(size_t& row);

    // After the document was written, in the same request: its movement's lot
    // movement made, replaced, or removed when no row keeps lots.
    [[nodiscard]] Result save(int32_t document_id, std::span<const DocWorkRow> rows,
                              const DocumentLotTerms& terms, bool new_record);
    // Before a delete, the lot movement that goes with the document; removed after it.
    [[nodiscard]] Result find_before_delete(int32_t document_id);
    [[nodiscard]] Result remove_found();

private:
    std::vector<LotList> lots_; // by work row
    int32_t lot_movement_ = 0;  // holding the stored rows' lots
    int32_t deleting_ = 0;      // of the document being deleted
    std::optional<size_t> editing_;
};

} // namespace velto
