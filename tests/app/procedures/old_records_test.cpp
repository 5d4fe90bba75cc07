// The deletion of old records takes from the chosen archive only what is
// settled and dated up to the day, or of the year asked; what is still tied
// to an entry stays unless forced.
#include "app/procedures/old_records.h"
#include "app/procedures/unlinking.h"
#include "procedures_fixture.h"
#include "records/cost_centre_movement.h"
#include "records/deferred_vat.h"
#include "records/fee_or_payment.h"
#include "records/open_item.h"
#include "resources/procedures/year_end.h"

namespace velto {
namespace {

using namespace velto::testing;

using OldRecordsDeletion = ProceduresTest;

// Each document a number of its own: the party and number are unique.
std::string next_number()
{
    // The counter runs on for the life of the process and is never reset, so cards made by
    // deferred_vat and by the open items test cannot share a number, whichever tests ran before.
    static int number = 0;
    return std::to_string(++number);
}

// The record type cannot be deduced from an id, so the caller names it, and with it the archive
// that is searched.
template <class Record>
bool kept(int32_t id)
{
    return bool(db::find_by_id<Record>(id));
}

// Lire and euro are given apart so that a card can be settled in one and open in the other. Entry
// 0 stands for a card tied to no entry. The failed put is caught with EXPECT because ASSERT can
// only leave a function that returns void.
int32_t deferred_vat(DayNumber date, std::string_view lire, std::string_view euro, int32_t entry = 0)
{
    DeferredVat card{};
    card.party_code.assign_cut("C00001");
    card.document_number.assign_cut(next_number());
    card.document_date = date;
    card.balance = {eur(lire), eur(euro)};
    card.journal_entry_number = entry;
    Result id = db::put(card, 0);
    EXPECT_GT(id, 0);
    return id;
}

int32_t movement(DayNumber date, int32_t entry = 0)
{
    CostCentreMovement record{};
    record.registration_date = date;
    record.journal_entry_number = entry;
    Result id = db::put(record, 0);
    EXPECT_GT(id, 0);
    return id;
}

int32_t fee(int16_t year)
{
    FeeOrPayment record{};
    record.certification_year = year;
    Result id = db::put(record, 0);
    EXPECT_GT(id, 0);
    return id;
}

TEST_F(OldRecordsDeletion, SettledDeferredVatGoesUpToTheDate)
{
    DayNumber cut_off = day(30, 6);
    // Four cards, one reason each: dated on the last day, dated one day later, zero in lire but 10
    // open in euro, and settled but tied to entry 7. Only the first may go without force, hence
    // the count of 1.
    int32_t on_the_day = deferred_vat(cut_off, "0", "0");
    int32_t after = deferred_vat(day(1, 7), "0", "0");
    int32_t open_in_euro = deferred_vat(day(1, 3), "0", "10");
    int32_t linked = deferred_vat(day(1, 3), "0", "0", 7);
    int32_t fee_kept = fee(2025);
    EXPECT_EQ(delete_old_records({.archive = OldRecords::deferred_vat, .up_to = cut_off}), 1);
    EXPECT_FALSE(kept<DeferredVat>(on_the_day));
    EXPECT_TRUE(kept<DeferredVat>(after));
    EXPECT_TRUE(kept<DeferredVat>(open_in_euro));
    EXPECT_TRUE(kept<DeferredVat>(linked));
    EXPECT_TRUE(kept<FeeOrPayment>(fee_kept)) << "another archive is not touched";
    // Force lifts the tie to the entry and nothing else: three cards are left, and the count is
    // again 1, so the later card and the one open in euro still stay.
    EXPECT_EQ(delete_old_records({.archive = OldRecords::deferred_vat, .up_to = cut_off, .force = true}), 1);
    EXPECT_FALSE(kept<DeferredVat>(linked));
}

TEST_F(OldRecordsDeletion, FeesGoByTheirYearAndLinkedMovementsOnlyWhenForced)
{
    int32_t old_fee = fee(2024), new_fee = fee(2025);
    EXPECT_EQ(delete_old_records({.archive = OldRecords::fees, .certification_year = 2024}), 1);
    EXPECT_FALSE(kept<FeeOrPayment>(old_fee));
    EXPECT_TRUE(kept<FeeOrPayment>(new_fee));
    int32_t uncertified = fee(0);
    EXPECT_EQ(delete_old_records({.archive = OldRecords::fees}), msg::old_records_year_missing)
        << "no year asked is not the year 0 of the uncertified fees";
    // The refusal is both returned and shown. The list holds just this one message, so the
    // deletion that succeeded before it showed none.
    EXPECT_EQ(messages(), std::vector<Result>{msg::old_records_year_missing});
    EXPECT_TRUE(kept<FeeOrPayment>(uncertified));

    // Two movements share a date within the limit and differ only in entry 5; the third, of 10
    // September, falls after 30 June. The first call can therefore take just the untied one, and
    // the forced call the tied one.
    int32_t typed = movement(day(10, 1)), linked = movement(day(10, 1), 5), later = movement(day(10, 9));
    EXPECT_EQ(delete_old_records({.archive = OldRecords::cost_centre_movements, .up_to = day(30, 6)}), 1);
    EXPECT_FALSE(kept<CostCentreMovement>(typed));
    EXPECT_TRUE(kept<CostCentreMovement>(linked));
    EXPECT_EQ(delete_old_records(
                  {.archive = OldRecords::cost_centre_movements, .up_to = day(30, 6), .force = true}),
              1);
    EXPECT_FALSE(kept<CostCentreMovement>(linked));
    // Force does not reach past the date: the September movement outlives both calls.
    EXPECT_TRUE(kept<CostCentreMovement>(later));
}

// Each card is judged by its own date; one already unlinked is not written again.
TEST_F(OldRecordsDeletion, OpenItemsWithinTheRangeNoLongerFollowTheirEntries)
{
    auto item = [](DayNumber date, int32_t entry) {
        OpenItem record{};
        record.party_code.assign_cut("C00001");
        record.document_number.assign_cut(next_number());
        record.document_date = date;
        record.journal_entry_number = entry;
        Result id = db::put(record, 0);
        EXPECT_GT(id, 0);
        return id;
    };
    // The range below runs from 1 to 30 June with both ends included: the item of the 30th is
    // unlinked, the one of 1 July keeps entry 12. The third lies inside the range but already has
    // entry 0.
    int32_t last_day = item(day(30, 6), 11), day_after = item(day(1, 7), 12), unlinked = item(day(2, 6), 0);
    int writes = 0;
    // The put is counted and then passed on to the real one, so the lookups further down read what
    // was truly stored.
    RecordPut counted = [&](Tag tag, int32_t id, void* record, int32_t size) {
        ++writes;
        return VDXPutRecordFromRecID(tag, id, record, size);
    };
    EXPECT_EQ(unlink_from_journal(JournalLinks::open_items, day(1, 6), day(30, 6), counted), 1);
    // The item that was already unlinked reads 0 whether or not it is rewritten, so only this
    // count can tell the difference.
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(db::find_by_id<OpenItem>(last_day)->journal_entry_number, 0);
    EXPECT_EQ(db::find_by_id<OpenItem>(day_after)->journal_entry_number, 12);
    EXPECT_EQ(db::find_by_id<OpenItem>(unlinked)->journal_entry_number, 0);
}

} // namespace
} // namespace velto
