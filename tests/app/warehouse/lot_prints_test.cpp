// The lots of an article and the lot card: which lots are listed, and the
// running balance that a lot's movements give.

#include "../print/archive_print_fixture.h"
#include "app/warehouse/lot_prints.h"
#include "database/cards.h"
#include "database/db.h"
#include "database/lots.h"
#include "records/article.h"
#include "records/lot.h"

#include <gtest/gtest.h>

namespace velto::testing {
namespace {

// Stored and expected quantities go through the same conversion, so == compares like with like.
// Decimals are written with a comma.
Quantity qty(const char* text)
{
    return Quantity::from_text(text, 3);
}

class LotPrintsTest : public ArchivePrintTest
{
protected:
    void SetUp() override
    {
        ArchivePrintTest::SetUp();
        // One code is the beginning of the other, so a search that matched just the start of the
        // code would list TRAPANO's lots under TRAP.
        for (const char* code : {"TRAP", "TRAPANO"}) {
            Article article = cleared_record<Article>();
            article.code.assign_cut(code);
            ASSERT_GT(db::put(article, 0), 0);
        }
    }
    // Returns the new lot's id, which the movements need. A failure is reported but does not stop
    // the test, and the failed result is returned as the id.
    static int32_t add_lot(std::string_view article, std::string_view code)
    {
        db::CardOf<Lot> card;
        card.master.article_code.assign_cut(article);
        card.master.lot_code.assign_cut(code);
        Result id = db::add_card(card);
        EXPECT_GT(id, 0) << code;
        return id;
    }
    // Makes one movement with a row for each pair of lot and quantity. It is saved through
    // save_lot_movement, not added as a plain card, and the tests rely on the lots' stock
    // following it.
    static int32_t move(LotMovement::Kind kind, std::vector<std::pair<int32_t, const char*>> lots)
    {
        db::LotMovementCard card;
        card.master.kind = kind;
        for (auto [lot, quantity] : lots) {
            LotMovementRow row{};
            row.lot_id = lot;
            row.quantity = qty(quantity);
            card.rows.push_back(row);
        }
        Result number = db::save_lot_movement(card, 0);
        EXPECT_GT(number, 0);
        return number;
    }
    static std::vector<std::string> codes(const std::vector<Lot>& lots)
    {
        std::vector<std::string> out;
        for (const Lot& lot : lots)
            out.emplace_back(lot.lot_code.view());
        return out;
    }
};

TEST_F(LotPrintsTest, AnArticleListsOnlyItsOwnLotsWithStock)
{
    int32_t l1 = add_lot("TRAP", "L1"), l2 = add_lot("TRAP", "L2"), l3 = add_lot("TRAP", "L3");
    int32_t other = add_lot("TRAPANO", "X1");
    // After the unload below, L1 has 6, L2 has 4 - 4 = 0 and L3 has 2. X1 has stock too but
    // belongs to the other article.
    move(LotMovement::Kind::load, {{l1, "6"}, {l2, "4"}, {l3, "2"}, {other, "9"}});
    move(LotMovement::Kind::unload, {{l2, "4"}});
    std::vector<Lot> lots;
    ASSERT_EQ(article_lots_in_stock("TRAP", lots), 0);
    // Comparing whole lists checks the order as well as which lots are there.
    EXPECT_EQ(codes(lots), (std::vector<std::string>{"L1", "L3"}));

    // All used up: the list is empty (the print then shows zero totals).
    move(LotMovement::Kind::unload, {{l1, "6"}, {l3, "2"}});
    // Emptied first, so that the lots of the earlier call cannot be taken for results of this one.
    lots.clear();
    ASSERT_EQ(article_lots_in_stock("TRAP", lots), 0);
    EXPECT_TRUE(lots.empty());
}

TEST_F(LotPrintsTest, TheLotCardRunsItsBalanceOverLoadsAndUnloads)
{
    int32_t l1 = add_lot("TRAP", "L1"), l2 = add_lot("TRAP", "L2");
    // L2 shares this movement with L1. Its quantity of 1 must not enter L1's card, where it would
    // make the first balance 11.
    move(LotMovement::Kind::load, {{l1, "10"}, {l2, "1"}});
    move(LotMovement::Kind::unload, {{l1, "3"}});
    move(LotMovement::Kind::unload, {{l1, "2,5"}});
    LotCardFigures card;
    ASSERT_EQ(lot_card_figures(l1, card), 0);
    ASSERT_EQ(card.entries.size(), 3u);
    // Each entry holds the balance after its own movement: 10, then 10 - 3 = 7, then 7 - 2,5 =
    // 4,5. Unloads are added up as a positive total, 3 + 2,5 = 5,5.
    EXPECT_EQ(card.entries[0].balance, qty("10"));
    EXPECT_EQ(card.entries[1].balance, qty("7"));
    EXPECT_EQ(card.entries[2].balance, qty("4,5"));
    EXPECT_EQ(card.loaded, qty("10"));
    EXPECT_EQ(card.unloaded, qty("5,5"));
    EXPECT_EQ(card.balance, card.entries.back().balance);
    EXPECT_FALSE(card.cut_short);
}

TEST_F(LotPrintsTest, ALotWithoutMovementsHasAnEmptyCard)
{
    LotCardFigures card;
    // Having no movements is not an error: the call returns 0 and leaves an empty card with a zero
    // balance.
    ASSERT_EQ(lot_card_figures(add_lot("TRAP", "L9"), card), 0);
    EXPECT_TRUE(card.entries.empty());
    EXPECT_TRUE(card.balance.is_zero());
}

} // namespace
} // namespace velto::testing
