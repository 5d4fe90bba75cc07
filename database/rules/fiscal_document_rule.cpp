// A fiscal document (DBDF with its rows DBRI) and the one stock movement it
// makes. Every save makes or rewrites that movement in the save's own
// transaction, and a delete takes it away with the stock it moved, so that the
// stock always stands as the documents say. Totals, numbers, the journal and
// the bills are the client's.

#include "business/codes.h"
#include "database/rules/item_rows.h"
#include "database/rules/rule_records.h"
#include "database/rules/stock_replay.h"
#include "database/rules/warehouse.h"
#include "records/fiscal_document.h"
#include "records/fiscal_document_row.h"
#include "resources/shell/accounting_messages.h"
#include "resources/shell/messages.h"
#include "resources/shell/warehouse_messages.h"

#include <algorithm>

namespace velto::db {

namespace {

using DocFlag = FiscalDocument::Flags;

// A row counts for stock only when its code is filled in and not descriptive. The movement's rows,
// the article lookup in check and the comparison for invoiced documents all rest on this test, so
// a change here shifts all three.
bool is_article_row(const FiscalDocumentRow& row)
{
    return !row.article_code.empty() && !is_descriptive(row.article_code);
}

// A deferred invoice's goods moved with its notes, one made from receipts with
// the receipts: their saves leave the stock alone.
bool moves_stock(const FiscalDocument& document)
{
    return !document.flags.has(DocFlag::deferred_invoicing);
}

// Without a causal or an article row there is nothing to move. A document saved again with only
// descriptive rows gets false here, and follow_document then removes the movement that an earlier
// save made.
bool wants_movement(const FiscalDocument& document, const std::vector<FiscalDocumentRow>& rows)
{
    return moves_stock(document) && !document.warehouse_causal_code.empty() &&
           std::any_of(rows.begin(), rows.end(), is_article_row);
}

// Builds the master from zeros on every save, so a field not set here starts empty. What must
// outlive a rewrite, the header and the journal entry's id, is put back by follow_document.
StockMovement movement_of(const FiscalDocument& document, int32_t document_id)
{
    StockMovement movement{};
    movement.date = document.date;
    movement.accounting_date = document.date;
    movement.causal_code = document.warehouse_causal_code;
    std::string number = business::format_doc_number(document.number, document.suffix.view(), 10);
    // Every kind other than delivery_note fills the invoice's number and date; the pair not chosen
    // stays empty.
    if (document.kind == FiscalDocument::Kind::delivery_note) {
        movement.delivery_note_number.assign_cut(number);
        movement.delivery_note_date = document.date;
    } else {
        movement.invoice_number.assign_cut(number);
        movement.invoice_date = document.date;
    }
    movement.exit_warehouse_code = document.exit_warehouse_code;
    movement.entry_warehouse_code = document.entry_warehouse_code;
    movement.exit_depot_code = document.exit_depot_code;
    movement.entry_depot_code = document.entry_depot_code;
    movement.party_code = document.customer_code;
    movement.zone_code = document.zone_code;
    movement.agent_code = document.agent_code;
    // find_movement looks the movement up by this id; without it the next save would find none and
    // make a second one.
    movement.document_id = document_id;
    movement.flags.set(StockMovement::Flags::automatic);
    movement.flags.set(StockMovement::Flags::previous_year, document.flags.has(DocFlag::previous_year));
    movement.agreement_code = document.agreement_code;
    movement.transport_expenses = document.transport_expenses;
    movement.destination_code = document.destination_code;
    if (movement.destination_code.empty())
        movement.destination_code = document.customer_code;
    movement.intra_eu = document.intra_eu;
    movement.transport_mode = static_cast<uint16_t>(document.transport_mode);
    movement.payment_terms_code = document.payment_terms_code;
    movement.delivery_terms_code = document.delivery_terms_code;
    return movement;
}

// Leaves row_number and master_id at zero, since a single row knows neither: movement_rows_of
// numbers the rows, and follow_document puts the movement's id into the card's rows.
StockMovementRow movement_row_of(const FiscalDocumentRow& row)
{
    StockMovementRow moved{};
    moved.article_code = row.article_code;
    moved.unit = row.unit;
    moved.quantity = row.quantity;
    moved.unit_price = row.net_unit_price;
    moved.unit_price_with_vat = row.unit_price_with_vat;
    moved.fiscal_quantity = row.fiscal_quantity;
    moved.fiscal_unit_price = row.fiscal_unit_price;
    moved.category_code = row.category_code;
    moved.product_type_code = row.product_type_code;
    moved.vat_code = row.vat_code;
    moved.vat_rate = row.vat_rate;
    moved.order_link = row.order_id;
    moved.order_row_number = row.order_row_number;
    moved.order_number = row.order_number;
    moved.agent_code = row.agent_code;
    moved.fixed_commission = row.fixed_commission;
    moved.variable_commission = row.variable_commission;
    moved.extra_number = row.extra_number;
    moved.extra_quantity = row.extra_quantity;
    moved.internal_reference = row.internal_reference;
    moved.agreement_code = row.agreement_code;
    return moved;
}

// The article rows, in order, unmerged, numbered from 1.
std::vector<StockMovementRow> movement_rows_of(const std::vector<FiscalDocumentRow>& rows)
{
    std::vector<StockMovementRow> moved;
    for (const FiscalDocumentRow& row : rows)
        if (is_article_row(row)) {
            moved.push_back(movement_row_of(row));
            // The row is pushed first, so the size is already its number: an article row, a
            // descriptive one and another article row become movement rows 1 and 2, with no gap.
            moved.back().row_number = static_cast<int16_t>(moved.size());
        }
    return moved;
}

// The document's movement as stored: none when `found.id` stays 0.
struct StoredMovement
{
    int32_t id = 0;
    StockMovement record{};
    std::vector<StoredRow<StockMovementRow>> rows;

    Card card() const
    {
        Card card{StockMovement::tag, id};
        card.master = bytes_of_record(record);
        for (const StoredRow<StockMovementRow>& row : rows)
            card.rows.push_back(bytes_of_record(row.row));
        return card;
    }
};

// Having no movement is an answer here, not a failure: the result is 0 and `out.id` is 0, so
// callers must test the id before they use the rest. Other errors are returned as they come.
Result find_movement(RuleStore& store, int32_t document_id, StoredMovement& out)
{
    out = {};
    StockMovement::keys::by_document_id key{document_id};
    Result found = find_record(store, StockMovement::by_document_id, key_text(key), out.record, &out.id);
    if (found == no_record) {
        out.id = 0;
        return 0;
    }
    TRY(found);
    return read_rows(store, out.id, out.rows);
}

// Takes the rows away before their master, then hands derived_movement_removed the card of what
// stood. The first failure ends the work and goes back to the caller, so the later steps do not
// run on a half-done removal.
Result remove_movement(RuleStore& store, const StoredMovement& stored)
{
    Card before = stored.card();
    for (const StoredRow<StockMovementRow>& row : stored.rows)
        TRY(store.remove(StockMovementRow::tag, row.id));
    TRY(store.remove(StockMovement::tag, stored.id));
    return derived_movement_removed(store, before);
}

// Makes, rewrites or removes the document's movement so that it follows the document as stored.
Result follow_document(RuleStore& store, const Card& document_card)
{
    FiscalDocument document = record_of<FiscalDocument>(document_card.master);
    if (!moves_stock(document))
        return 0;
    std::vector<FiscalDocumentRow> rows = rows_of_card<FiscalDocumentRow>(document_card);
    StoredMovement stored;
    TRY(find_movement(store, document_card.id, stored));
    if (!wants_movement(document, rows))
        return stored.id == 0 ? Result{0} : remove_movement(store, stored);

    // An id of 0 makes the write below add a record, and its result is then the new id; any other
    // id rewrites the movement found, so a document saved again keeps its one movement.
    Card card{StockMovement::tag, stored.id};
    StockMovement movement = movement_of(document, document_card.id);
    if (stored.id != 0) {
        movement.header = stored.record.header; // an update keeps its number, to which lot rows point
        // movement_of leaves this at zero, so without the copy a rewrite would lose the link to
        // the journal entry.
        movement.journal_entry_id = stored.record.journal_entry_id;
    }
    card.master = bytes_of_record(movement);
    for (const StockMovementRow& row : movement_rows_of(rows))
        card.rows.push_back(bytes_of_record(row));
    TRY(complete_derived_movement(store, card));

    // The master is read back because complete_derived_movement works on the card; writing the
    // earlier `movement` would drop whatever was completed there.
    movement = record_of<StockMovement>(card.master);
    Result id = write_record(store, stored.id, movement);
    if (failed(id))
        return id;
    card.id = stored.id != 0 ? stored.id : static_cast<int32_t>(id);
    card.master = bytes_of_record(movement);
    std::vector<StockMovementRow> moved = rows_of_card<StockMovementRow>(card);
    TRY(write_rows(store, card.id, stored.rows, moved));
    // A new movement's id is known only once its master is written, so the rows take it here and
    // go back into the card. Otherwise derived_movement_written would get rows that name no
    // master.
    for (size_t n = 0; n < moved.size(); ++n) {
        moved[n].master_id = card.id;
        card.rows[n] = bytes_of_record(moved[n]);
    }
    if (stored.id == 0)
        return derived_movement_written(store, nullptr, card);
    Card before = stored.card();
    return derived_movement_written(store, &before, card);
}

// Compares only the article rows, pair by pair in order. Prices and descriptive rows may differ,
// but swapping two different articles counts as a change, and so does splitting a row of 10 into
// two of 5, since unequal row counts also give false.
bool same_articles_and_quantities(const Card& now, const Card& was)
{
    std::vector<FiscalDocumentRow> a = rows_of_card<FiscalDocumentRow>(now);
    std::vector<FiscalDocumentRow> b = rows_of_card<FiscalDocumentRow>(was);
    std::erase_if(a, [](const FiscalDocumentRow& row) { return !is_article_row(row); });
    std::erase_if(b, [](const FiscalDocumentRow& row) { return !is_article_row(row); });
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const FiscalDocumentRow& x, const FiscalDocumentRow& y) {
                          return x.article_code == y.article_code && x.quantity == y.quantity &&
                                 x.fiscal_quantity == y.fiscal_quantity;
                      });
}

// Keeps a document and its movement in step. check and check_delete refuse what an invoice already
// taken forbids, before_write restores the fields that a save may not undo, and the three methods
// after it make, rewrite or remove the movement.
class FiscalDocumentRule final : public Rule
{
public:
    Result check(RuleStore& store, const Card& card, const Card* stored, Checks level) override
    {
        FiscalDocument document = record_of<FiscalDocument>(card.master);
        // The stored invoice number decides, since the sent card could have it blank. This test
        // and the code lookups below hold at every level, while a missing party or missing rows
        // are refused only at the full one.
        if (stored && record_of<FiscalDocument>(stored->master).invoice_number != 0 &&
            !same_articles_and_quantities(card, *stored))
            return msg::delivery_note_invoiced;
        if (level == Checks::full && document.customer_code.empty())
            return msg::party_required;
        std::vector<FiscalDocumentRow> rows = rows_of_card<FiscalDocumentRow>(card);
        // Any filled code will do here, a descriptive one included: a document of descriptive rows
        // alone passes, though it makes no movement.
        if (level == Checks::full && std::none_of(rows.begin(), rows.end(), [](const FiscalDocumentRow& row) {
                return !row.article_code.empty();
            }))
            return msg::entry_without_rows;
        for (const FiscalDocumentRow& row : rows) {
            int32_t id = 0;
            if (is_article_row(row) && find_id_by_code<Article>(store, row.article_code, id) == no_record)
                return msg::code_not_found;
        }
        // A blank causal is allowed and simply means that no movement is wanted; a filled one must
        // exist in its table.
        if (!document.warehouse_causal_code.empty()) {
            WarehouseCausal causal{};
            Result found = find_by_code(store, document.warehouse_causal_code, causal);
            if (found == no_record)
                return msg::table_code_not_found;
            TRY(found);
        }
        return 0;
    }

    Result check_delete(RuleStore&, const Card& stored) override
    {
        return record_of<FiscalDocument>(stored.master).invoice_number != 0 ? msg::delivery_note_invoiced
                                                                            : Result{0};
    }

    // A save cannot take the document out of the previous year, out of a
    // deferred invoice, or away from the invoice that took it.
    Result before_write(RuleStore&, Card& card, const Card* stored) override
    {
        if (!stored)
            return 0;
        FiscalDocument document = record_of<FiscalDocument>(card.master);
        FiscalDocument was = record_of<FiscalDocument>(stored->master);
        // This flag takes the stored value both ways, so a save can neither set nor clear it. The
        // two flags in the loop are only put back when they were set: a save may add them but not
        // drop them.
        document.flags.set(DocFlag::previous_year, was.flags.has(DocFlag::previous_year));
        for (DocFlag kept : {DocFlag::deferred_invoicing, DocFlag::from_cash_receipts})
            if (was.flags.has(kept))
                document.flags.set(kept);
        // The number and its suffix go back together, as they name one invoice. While the stored
        // number is 0, the values sent are kept.
        if (was.invoice_number != 0) {
            document.invoice_number = was.invoice_number;
            document.invoice_suffix = was.invoice_suffix;
        }
        card.master = bytes_of_record(document);
        return 0;
    }

    Result added(RuleStore& store, const Card& card) override { return follow_document(store, card); }
    Result updated(RuleStore& store, const Card&, const Card& after) override
    {
        return follow_document(store, after);
    }
    // Looks for the movement by the document's id alone, without asking moves_stock or
    // wants_movement, so one that exists goes whatever the document's flags, causal or rows now
    // say.
    Result deleted(RuleStore& store, const Card& before) override
    {
        StoredMovement stored;
        TRY(find_movement(store, before.id, stored));
        return stored.id == 0 ? Result{0} : remove_movement(store, stored);
    }
};

} // namespace

std::unique_ptr<Rule> fiscal_document_rule()
{
    return std::make_unique<FiscalDocumentRule>();
}

} // namespace velto::db
