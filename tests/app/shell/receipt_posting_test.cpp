/*
 * Stores receipts in a test archive, posts them, and checks which rows reach the stock and what
 * remains when a step fails. SetUp installs a poster that notes rows in `posted` and, for unloads,
 * also stores an Agent record. `posted` lives outside the database and keeps failed attempts,
 * while moved() sees only writes that were kept; comparing the two shows whether a receipt was
 * rolled back. Two tests post directly through post_queued_receipt, the other two queue receipts
 * and let run_idle_jobs take them.
 */
#include "app/shell/idle.h"
#include "app/shell/receipt_posting.h"
#include "damaged_record.h"
#include "database/cards.h"
#include "database/hidden_key_lists.h"
#include "records/receipt.h"
#include "records/receipt_line.h"
#include "records/system_status.h"
#include "starter_fixture.h"

namespace velto {
namespace {

using Operation = ReceiptLine::Operation;

class ReceiptPosting : public testing::StarterTest
{
protected:
    void SetUp() override
    {
        StarterTest::SetUp();
        for (const ArchiveLayout& layout : {Receipt::archive, ReceiptLine::archive})
            EXPECT_EQ(db::Server::instance().describe(db::archive_desc(layout)), 0);
        set_receipt_rows_poster(
            [this](std::span<const business::ReceiptRow> rows, const Receipt&, StockSide side) {
                for (const business::ReceiptRow& row : rows) {
                    posted.push_back({side, row.article_code.str(), row.amount.euro.text()});
                    if (side == StockSide::unload)
                        stock_movement_of(row.article_code.str());
                }
                // Rows are recorded before this answer, so a failing load still shows up in
                // `posted`.
                return side == StockSide::load ? fail_returns : Result{0};
            });
    }
    void TearDown() override
    {
        // The poster captures this fixture, so it must go before the fixture does; a later posting
        // would otherwise call through a dangling pointer.
        set_receipt_rows_poster(nullptr);
        StarterTest::TearDown();
    }

    // Lines differ only in operation and article; quantity 1 and amount 10,00 are fixed. The
    // positive result of add_card is the receipt's id.
    int32_t receipt(std::vector<std::pair<Operation, std::string_view>> lines)
    {
        db::CardOf<Receipt, ReceiptLine> card;
        card.master.date = testing::day(10, 3);
        for (auto [operation, article] : lines) {
            ReceiptLine line{};
            line.operation = operation;
            line.article_code.assign_cut(article);
            line.quantity = Quantity::from_text("1");
            line.amount.euro = Amount::from_text("10,00");
            card.rows.push_back(line);
        }
        Result id = db::add_card(card);
        EXPECT_GT(id, 0);
        return id;
    }
    // What a real poster writes, here an agent named by the article.
    static void stock_movement_of(const std::string& article)
    {
        Agent agent{};
        agent.code.assign_cut(article);
        EXPECT_GT(db::put(agent, 0), 0);
    }
    static bool moved(std::string_view article)
    {
        // Only an answer of exactly 1 counts, so an error code reads as not moved.
        return VDXKeyExists(Agent::tag, 1, article.data(), 4) == 1;
    }
    int32_t last_posted()
    {
        SystemStatus fresh = company_state().status;
        EXPECT_EQ(VDXUpdate_Local_Systatus(&fresh, sizeof fresh), 0);
        return fresh.last_posted_receipt_number;
    }

    struct Posted
    {
        StockSide side;
        std::string article, amount;
        // Lets whole vectors be compared, which makes the order of the postings part of the check.
        bool operator==(const Posted&) const = default;
    };
    std::vector<Posted> posted;
    Result fail_returns = 0;
};

TEST_F(ReceiptPosting, SalesAreUnloadedAndReturnsLoadedAfterTheCorrections)
{
    // The cancellation takes the VITE sale out, so four lines come down to two posted rows: DADO
    // unloaded, then CHIODO loaded.
    int32_t id = receipt({{Operation::sale, "VITE"},
                          {Operation::sale, "DADO"},
                          {Operation::cancel_sale, "VITE"},
                          {Operation::return_, "CHIODO"}});
    ASSERT_EQ(post_queued_receipt(id), 0);
    EXPECT_EQ(posted, (std::vector<Posted>{{StockSide::unload, "DADO", "10,00"},
                                           {StockSide::load, "CHIODO", "10,00"}}));
    EXPECT_EQ(last_posted(), id);
}

// Receipts 1 and 3 post; 2 fails its returns: the round ends there, and the
// last posted number stays on 1 so that posting again from there misses nothing.
TEST_F(ReceiptPosting, AFailedReceiptIsPostedNotAtAllAndHoldsTheCounterBack)
{
    int32_t first = receipt({{Operation::sale, "VITE"}});
    int32_t second = receipt({{Operation::sale, "DADO"}, {Operation::return_, "CHIODO"}});
    int32_t third = receipt({{Operation::sale, "BULLONE"}});
    for (int32_t id : {first, second, third})
        ASSERT_TRUE(queue_receipt(id));
    program_state().archive_open = true;
    program_config().receipt_movement_mode.set_bits(2);
    // The first receipt has no return line and must still post, so a receipt without returns may
    // not run into this failure.
    fail_returns = GEN_ERR_INCOMPLETE;
    run_idle_jobs();
    EXPECT_EQ(last_posted(), first);
    EXPECT_TRUE(moved("VITE"));
    EXPECT_FALSE(moved("DADO")) << "the second's sales went back with its failed returns";
    // VITE, DADO and CHIODO: the second receipt's two rows were handed over before its returns
    // failed.
    EXPECT_EQ(posted.size(), 3u) << "the third is not tried";
    EXPECT_TRUE(testing::reported(Tag("CARI")));
}

TEST_F(ReceiptPosting, AReceiptWhoseRowsOrCustomerCannotBeReadIsNotPosted)
{
    int32_t id = receipt({{Operation::sale, "VITE"}});
    testing::hide_key_lists(archive_path, true);
    EXPECT_EQ(post_queued_receipt(id), db::storage_failure);
    // The key lists come back before last_posted() and TearDown work with the archive again.
    testing::hide_key_lists(archive_path, false);
    EXPECT_TRUE(posted.empty());
    EXPECT_EQ(last_posted(), 0) << "posting again from there misses nothing";
    EXPECT_TRUE(testing::reported(Tag("SCAR")));
}

// A damaged receipt is not one that is not there: it stops the round, told.
TEST_F(ReceiptPosting, AReceiptThatCannotBeReadStopsTheRoundAndIsTold)
{
    int32_t damaged_id = receipt({{Operation::sale, "VITE"}});
    int32_t later = receipt({{Operation::sale, "DADO"}});
    for (int32_t id : {damaged_id, later})
        ASSERT_TRUE(queue_receipt(id));
    program_state().archive_open = true;
    program_config().receipt_movement_mode.set_bits(2);
    testing::DamagedRecord damaged(archive_path, Receipt::tag);
    // Without this the round could be answered from an earlier read of the receipt and never meet
    // the damage.
    testing::forget_reads_of(Receipt::archive);
    // Cleared last, so that the SCAR found below comes from the round and not from the
    // preparation.
    testing::reports().clear();
    run_idle_jobs();
    EXPECT_TRUE(posted.empty()) << "the later one is not posted past it";
    EXPECT_EQ(last_posted(), 0);
    EXPECT_TRUE(testing::reported(Tag("SCAR")));
}

} // namespace
} // namespace velto
