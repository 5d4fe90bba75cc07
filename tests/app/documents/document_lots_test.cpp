// The lots of a fiscal document's rows as its save leaves them stored.

#include "../shell/damaged_record.h"
#include "../shell/starter_fixture.h"
#include "app/documents/document_lots.h"
#include "database/db.h"
#include "database/lots.h"
#include "records/article.h"
#include "records/fiscal_document.h"
#include "records/lot.h"
#include "records/lot_movement.h"
#include "records/lot_movement_row.h"
#include "records/stock_movement.h"
#include "records/warehouse_causal.h"

#include <gtest/gtest.h>

namespace velto::testing {
namespace {

class DocumentLotsTest : public StarterTest
{};

// A document whose causal does not read cannot say whether its rows keep
// lots: its save refuses, and the lot movement stored for its rows stays.
TEST_F(DocumentLotsTest, ACausalThatCannotBeReadLeavesTheStoredLotsAlone)
{
    // No document is stored under this id; the stock movement below carries it, and that is enough
    // for the lots to be found.
    constexpr int32_t document_id = 5;
    Article article = cleared_record<Article>();
    article.code.assign_cut("TRAP");
    ASSERT_GT(db::put(article, 0), 0);
    db::CardOf<Lot> lot;
    lot.master.article_code.assign_cut("TRAP");
    lot.master.lot_code.assign_cut("L1");
    Result lot_id = db::add_card(lot);
    ASSERT_GT(lot_id, 0);
    StockMovement movement = cleared_record<StockMovement>();
    movement.document_id = document_id;
    movement.kind = StockMovement::Kind::unload;
    movement.date = day(10, 3);
    Result movement_id = db::put(movement, 0);
    ASSERT_GT(movement_id, 0);
    db::LotMovementCard lots_card;
    lots_card.master.kind = LotMovement::Kind::unload;
    LotMovementRow row{};
    row.lot_id = lot_id;
    row.quantity = Quantity::from_text("2");
    // The lot row reaches its document through the stock movement: this id leads to the movement,
    // which holds the document's id.
    row.movement_id = movement_id;
    // Rows are numbered from one here, while lots.at counts from zero, so this is the lot read
    // back as at(0).
    row.movement_row_number = 1;
    lots_card.rows.push_back(row);
    Result lot_movement = db::save_lot_movement(lots_card, 0);
    ASSERT_GT(lot_movement, 0);

    DocWorkRow shown = cleared_doc_work_row();
    shown.line.article_code.assign_cut("TRAP");
    shown.lot_kind = 2;
    std::vector<DocWorkRow> rows{shown};
    DocumentLots lots;
    ASSERT_EQ(lots.read(document_id, rows, false), 0);
    // The stored lot must be in memory before the damage, or the save would have nothing to lose
    // and the test would prove little.
    ASSERT_EQ(lots.at(0).size(), 1u);

    // The first causal stored is the one left unreadable.
    std::optional<WarehouseCausal> first;
    ASSERT_EQ(db::each<WarehouseCausal>(WarehouseCausal::by_code.number,
                                        [&](const WarehouseCausal& causal) {
                                            // The records come in order of code, not of storing,
                                            // so the lowest id has to be searched for.
                                            if (!first || causal.header.id < first->header.id)
                                                first = causal;
                                        }),
              0);
    ASSERT_TRUE(first);
    FiscalDocument document = cleared_record<FiscalDocument>();
    document.date = day(10, 3);
    // The document must name the very causal that gets damaged, otherwise its terms would read
    // normally.
    document.warehouse_causal_code = first->code;
    {
        // The damage lasts as long as this object, so both the terms and the save have to stay
        // inside the block.
        DamagedRecord damaged(archive_path, WarehouseCausal::tag);
        DocumentLotTerms terms = document_lot_terms(document);
        EXPECT_TRUE(failed(terms.causal_read));
        // The failed read travels in the terms, and the save must answer with a failure rather
        // than treat the rows as keeping no lots.
        EXPECT_TRUE(failed(lots.save(document_id, rows, terms, false)));
    }
    // Looked up again by id in the archive, because the lots held in memory would not show a
    // removal.
    db::Found<LotMovement> kept = db::find_by_id<LotMovement>(lot_movement);
    EXPECT_TRUE(kept) << "the document's lots were removed";
}

} // namespace
} // namespace velto::testing
