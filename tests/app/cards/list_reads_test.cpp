#include "app/cards/list_fixture.h"
#include "app/cards/list_reads.h"

#include <algorithm>
#include <cstring>

namespace velto::testing {
namespace {

using ListReads = ListTest;

TEST_F(ListReads, EveryPositionReadsWhatAScanFindsThere)
{
    std::vector<int32_t> backwards = forwards();
    std::reverse(backwards.begin(), backwards.end());
    std::vector<int32_t> jumps{7, 60, 3, 59, 61, 1, static_cast<int32_t>(expected.size()), 2};
    for (int32_t capacity : {0, 1, 12, 20}) {
        SCOPED_TRACE(capacity);
        use_cache(capacity);
        expect_agreement(forwards());
        expect_agreement(backwards);
        expect_agreement(jumps);
    }
}

TEST_F(ListReads, MovingBackwardsFillsTheCacheFromHalfItsSizeAbove)
{
    use_cache(20);
    ASSERT_EQ(read_list_record(*desc, 41), 0);
    EXPECT_EQ(desc->cache_first, 41);
    ASSERT_EQ(read_list_record(*desc, 40), 0);
    EXPECT_EQ(desc->cache_first, 30);
    EXPECT_EQ(desc->cache_count, 20);
    EXPECT_TRUE(desc->last_read_valid);
    EXPECT_EQ(desc->last_read_pos, 49);
}

TEST_F(ListReads, PositionsOutsideTheListReadNothing)
{
    int32_t past = static_cast<int32_t>(expected.size()) + 1;
    for (int32_t capacity : {0, 12}) {
        use_cache(capacity);
        EXPECT_EQ(read_list_record(*desc, 0), -1);
        EXPECT_TRUE(failed(read_list_record(*desc, past)));
        EXPECT_FALSE(desc->last_read_valid);
        EXPECT_EQ(get_list_record_id(*desc, 0), 0);
        EXPECT_EQ(get_list_record_id(*desc, past), 0);
    }
}

TEST_F(ListReads, WritesShowOnceTheReadsAreReset)
{
    use_cache(12);
    EXPECT_EQ(count_archive_records(*desc), static_cast<int32_t>(expected.size()));
    ASSERT_EQ(code_at(1), expected[0].code.str());

    LedgerAccount first = blank_record<LedgerAccount>();
    first.code.assign_cut("00");
    first.description.assign_cut("Conto d'ordine");
    first.level = LedgerAccount::Level::master;
    ASSERT_GT(add(first), 0);
    ASSERT_EQ(VDXKillArchFromRecID(LedgerAccount::tag, get_list_record_id(*desc, 10)), 0);

    reset_list_reads(*desc);
    expected = scanned();
    EXPECT_EQ(count_archive_records(*desc), static_cast<int32_t>(expected.size()));
    EXPECT_EQ(code_at(1), "00");
    expect_agreement(forwards());
}

TEST_F(ListReads, ASelectionListsItsOwnRecordsInItsOwnOrder)
{
    int32_t a = get_list_record_id(*desc, 5);
    int32_t b = get_list_record_id(*desc, 9);
    desc->selection = {{b, 0}, {a, 0}};
    desc->sel_count = 2;
    EXPECT_EQ(code_at(1), expected[8].code.str());
    EXPECT_EQ(code_at(2), expected[4].code.str());
    EXPECT_EQ(read_list_record(*desc, 3), -1);
    EXPECT_EQ(get_list_record_id(*desc, 3), 0);

    // The sorted copy holds {id, master} entries and is listed in its own order.
    size_t entry = sorted_entry_size(*desc);
    desc->sorted_rows.assign(2 * entry, 0);
    std::memcpy(desc->sorted_rows.data(), &a, sizeof a);
    std::memcpy(desc->sorted_rows.data() + entry, &b, sizeof b);
    desc->sorted = true;
    EXPECT_EQ(get_selection_record_id(*desc, 1), a);
    desc->list_pos = 2;
    EXPECT_EQ(current_list_record_id(*desc), b);
    EXPECT_EQ(get_selection_record_id(*desc, 0), 0);
}

} // namespace
} // namespace velto::testing
