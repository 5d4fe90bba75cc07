/*
 * Checks the clean-ups that mend references to records no longer there: destinations and delivery
 * terms of stock movements, and jobs on cost centre rows. Each test stores sound, lost and blank
 * references, runs a clean-up and reads the records back; the result is the count mended or an
 * error code. To show that a refused write undoes the whole pass, a second client keeps a lock on
 * one of the records. Lost jobs need an order of calls: add the job, add the cards that name it,
 * then rename it.
 */
#include "database/cleanups.h"
#include "journal_fixture.h"
#include "records/cost_centre.h"
#include "records/cost_centre_movement.h"
#include "records/cost_centre_movement_row.h"
#include "records/delivery_terms.h"
#include "records/job.h"
#include "records/stock_movement.h"

#include <thread>

namespace velto::testing {
namespace {

using CostCentreCard = db::CardOf<CostCentreMovement, CostCentreMovementRow>;

class Cleanups : public JournalTest
{
protected:
    int32_t add_movement(std::string_view party, std::string_view destination, std::string_view terms)
    {
        StockMovement movement{};
        movement.kind = StockMovement::Kind::load;
        movement.party_code.assign_cut(party);
        movement.destination_code.assign_cut(destination);
        movement.delivery_terms_code.assign_cut(terms);
        Result id = db::put(movement, 0);
        EXPECT_GT(id, 0);
        return id;
    }
    // The movement must exist, as the result of the search is used without a check.
    StockMovement movement(int32_t id) { return *db::find_by_id<StockMovement>(id); }
    // Locked by another workstation, which keeps it.
    static void hold_elsewhere(Tag tag, int32_t id)
    {
        // The login belongs to the thread that makes it, so a thread of its own acts as the other
        // workstation. It ends without logging out, and the lock outlives it.
        std::thread([&] {
            ASSERT_GT(VDXInternalLogin(0, 0, 0, nullptr), 0);
            ASSERT_EQ(VDXClientSetCurrentAzienda(1), 0);
            ASSERT_EQ(VDXLock(tag, id), 0);
        }).join();
    }
    // A job that rows name, renamed after them by a plain write (a delete keeps it, marked in use).
    void add_lost_job(std::string_view code)
    {
        Job job{};
        job.code.assign_cut(code);
        lost_jobs_.push_back(db::put(job, 0));
    }
    // To be called once the cards naming these jobs are stored. The new code holds the record's
    // id, so two lost jobs do not end up with the same one.
    void lose_jobs()
    {
        for (int32_t id : lost_jobs_) {
            Job job = *db::find_by_id<Job>(id);
            job.code.assign_cut("ALTRO" + std::to_string(id));
            EXPECT_GT(db::put(job, id), 0);
        }
        lost_jobs_.clear();
    }
    static int32_t add_cost_card(std::initializer_list<std::string_view> jobs)
    {
        // Added by the first card alone; the later ones find it and do not store the code twice.
        if (!db::find<CostCentre>(1, key_of(code<16>("CC01")))) {
            CostCentre centre{};
            centre.code.assign_cut("CC01");
            EXPECT_GT(db::put(centre, 0), 0);
        }
        CostCentreCard card;
        card.master.registration_date = jan(10);
        for (std::string_view job : jobs) {
            CostCentreMovementRow row{};
            row.cost_centre_code.assign_cut("CC01");
            row.job_code.assign_cut(job);
            card.rows.push_back(row);
        }
        Result id = db::add_card(card);
        EXPECT_GT(id, 0);
        return id;
    }
    // In row order, with an empty text for a row without a job. A card that cannot be read gives
    // an empty list.
    static std::vector<std::string> jobs_of(int32_t id)
    {
        auto stored = db::read_card<CostCentreMovement, CostCentreMovementRow>(id);
        std::vector<std::string> jobs;
        if (stored)
            for (const CostCentreMovementRow& row : stored.card->rows)
                jobs.push_back(row.job_code.str());
        return jobs;
    }

    std::vector<int32_t> lost_jobs_;
};

TEST_F(Cleanups, DestinationsAndTermsThatNameNothingAreMended)
{
    add_party("C00001", 1);
    add_party("C00002", 1);
    DeliveryTerms terms{};
    terms.code.assign_cut("FR");
    ASSERT_GT(db::put(terms, 0), 0);
    int32_t sound = add_movement("C00001", "C00002", "FR");
    // Wrong in both fields, so each clean-up has one movement to mend: the destination falls back
    // to the party, while the terms are blanked.
    int32_t lost = add_movement("C00001", "C00099", "XX");
    int32_t blank = add_movement("C00002", "", "");

    EXPECT_EQ(db::clean_stock_destinations(), 1);
    EXPECT_EQ(movement(lost).destination_code, "C00001") << "back to the movement's party";
    EXPECT_EQ(movement(sound).destination_code, "C00002");
    EXPECT_TRUE(movement(blank).destination_code.empty()) << "a blank destination names nothing amiss";
    EXPECT_EQ(db::clean_stock_destinations(), 0) << "a second pass finds nothing";

    EXPECT_EQ(db::clean_stock_delivery_terms(), 1);
    EXPECT_TRUE(movement(lost).delivery_terms_code.empty());
    EXPECT_EQ(movement(sound).delivery_terms_code, "FR");
}

// A movement another workstation holds refuses the write: the clean-up stops
// and the movements it had already mended are as they were.
TEST_F(Cleanups, ARefusedWriteLeavesEveryMovementAsItWas)
{
    add_party("C00001", 1);
    int32_t first = add_movement("C00001", "C00098", "");
    // Stored after the other one, so a pass in order of id has already mended the first movement
    // when it meets the lock.
    int32_t held = add_movement("C00001", "C00099", "");
    hold_elsewhere(StockMovement::tag, held);
    // The error takes the place of the count, though one movement could have been mended.
    EXPECT_EQ(db::clean_stock_destinations(), msg::record_in_use);
    EXPECT_EQ(movement(first).destination_code, "C00098");
    EXPECT_EQ(movement(held).destination_code, "C00099");

    add_lost_job("BENE98");
    add_lost_job("BENE99");
    int32_t cost_first = add_cost_card({"BENE98"});
    int32_t cost_held = add_cost_card({"BENE99"});
    // Both cards are stored by now. Renaming the jobs leaves their rows with codes that no job
    // has.
    lose_jobs();
    hold_elsewhere(CostCentreMovement::tag, cost_held);
    EXPECT_EQ(db::clean_cost_centre_jobs(), msg::record_in_use);
    EXPECT_EQ(jobs_of(cost_first), std::vector<std::string>{"BENE98"});
    EXPECT_EQ(jobs_of(cost_held), std::vector<std::string>{"BENE99"});
}

TEST_F(Cleanups, CostCentreRowsLoseTheJobsThatAreGone)
{
    Job job{};
    job.code.assign_cut("BENE01");
    ASSERT_GT(db::put(job, 0), 0);
    add_lost_job("BENE99");
    int32_t id = add_cost_card({"BENE01", "BENE99", ""});
    lose_jobs();
    EXPECT_EQ(db::clean_cost_centre_jobs(), 1);
    // The row stays in its place and loses just the job, while the row that was blank from the
    // start is not counted.
    EXPECT_EQ(jobs_of(id), (std::vector<std::string>{"BENE01", "", ""}));
    EXPECT_EQ(db::clean_cost_centre_jobs(), 0) << "a second pass finds nothing";
}

} // namespace
} // namespace velto::testing
