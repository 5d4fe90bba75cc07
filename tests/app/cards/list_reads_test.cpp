/*
 * Checks that reading the list by position agrees with a plain key scan, whatever the cache size
 * or the order of reading. The fixture opens the chart of accounts and keeps the scan in expected.
 * The tests then drive the descriptor's cache, selection and sorted copy directly and look at the
 * records, ids and cache fields that result. After a write, reset_list_reads has to come before
 * the list is compared again.
 */
#include "app/cards/list_reads.h"
#include "app/shell/starter_fixture.h"
#include "records/ledger_account.h"

#include <algorithm>
#include <cstring>

namespace velto::testing {
namespace {

Result describe_only(ArchiveDesc&, CardEvent, Param, Param)
{
    return 0;
}

// The new company's chart of accounts listed by code, as its list window sees it.
class ListReadsTest : public StarterTest
{
protected:
    void SetUp() override
    {
        StarterTest::SetUp();
        register_archive_proc(LedgerAccount::tag, describe_only);
        ASSERT_EQ(unload_archive(), 0);
        ASSERT_EQ(open(), 0);
        desc = get_archive_desc(LedgerAccount::tag);
        ASSERT_NE(desc, nullptr);
        expected = scanned();
        // The jumps below go as far as position 61, so at least 61 accounts are needed.
        ASSERT_GT(expected.size(), 60u);
    }

    static std::vector<LedgerAccount> scanned()
    {
        std::vector<LedgerAccount> accounts;
        for (const LedgerAccount& account : db::scan<LedgerAccount>(LedgerAccount::by_code.number))
            accounts.push_back(account);
        return accounts;
    }

    void use_cache(int32_t capacity)
    {
        desc->cache_capacity = capacity;
        // One record beyond the capacity is reserved, so a capacity of 0 still has a place to read
        // into.
        desc->cache_buf.assign(static_cast<size_t>(desc->max_master_len) * (capacity + 1), 0);
        reset_list_reads(*desc);
    }

    std::string code_at(int32_t position)
    {
        const auto* account = reinterpret_cast<const LedgerAccount*>(list_record(*desc));
        EXPECT_EQ(read_list_record(*desc, position), 0) << position;
        return account->code.str();
    }

    // Every position in the given order reads the record a scan finds there.
    void expect_agreement(const std::vector<int32_t>& positions)
    {
        for (int32_t position : positions) {
            ASSERT_EQ(read_list_record(*desc, position), 0) << position;
            // The whole record is compared byte by byte, so a neighbour's data or a partly filled
            // buffer shows up even if the code matches.
            EXPECT_EQ(std::memcmp(list_record(*desc), &expected[position - 1], sizeof(LedgerAccount)), 0)
                << position;
            auto by_id = db::find_by_id<LedgerAccount>(get_list_record_id(*desc, position));
            ASSERT_TRUE(by_id) << position;
            EXPECT_EQ(by_id->code.str(), expected[position - 1].code.str()) << position;
        }
    }

    std::vector<int32_t> forwards() const
    {
        std::vector<int32_t> positions;
        for (int32_t p = 1; p <= static_cast<int32_t>(expected.size()); ++p)
            positions.push_back(p);
        return positions;
    }

    ArchiveDesc* desc = nullptr;
    std::vector<LedgerAccount> expected;
};

TEST_F(ListReadsTest, EveryPositionReadsWhatAScanFindsThere)
{
    std::vector<int32_t> backwards = forwards();
    std::reverse(backwards.begin(), backwards.end());
    // Far jumps in both directions alternate with near ones, so that a read cannot count on the
    // previous position being next to it.
    std::vector<int32_t> jumps{7, 60, 3, 59, 61, 1, static_cast<int32_t>(expected.size()), 2};
    // Capacity 0 reads without a cache, and 1 makes nearly each move leave it.
    for (int32_t capacity : {0, 1, 12, 20}) {
        SCOPED_TRACE(capacity);
        use_cache(capacity);
        expect_agreement(forwards());
        expect_agreement(backwards);
        expect_agreement(jumps);
    }
}

TEST_F(ListReadsTest, MovingBackwardsFillsTheCacheFromHalfItsSizeAbove)
{
    use_cache(20);
    ASSERT_EQ(read_list_record(*desc, 41), 0);
    EXPECT_EQ(desc->cache_first, 41);
    ASSERT_EQ(read_list_record(*desc, 40), 0);
    // Stepping back from 41 to 40 starts the fill at 40 - 20 / 2 = 30. The cache then holds 30 to
    // 49, so a further walk back to 30 stays inside it, and the last record read is 30 + 20 - 1 =
    // 49.
    EXPECT_EQ(desc->cache_first, 30);
    EXPECT_EQ(desc->cache_count, 20);
    EXPECT_TRUE(desc->last_read_valid);
    EXPECT_EQ(desc->last_read_pos, 49);
}

TEST_F(ListReadsTest, PositionsOutsideTheListReadNothing)
{
    int32_t past = static_cast<int32_t>(expected.size()) + 1;
    for (int32_t capacity : {0, 12}) {
        use_cache(capacity);
        EXPECT_EQ(read_list_record(*desc, 0), -1);
        EXPECT_TRUE(failed(read_list_record(*desc, past)));
        // A failed read also drops the remembered position, so a later read cannot continue from
        // it.
        EXPECT_FALSE(desc->last_read_valid);
        // The id lookup has no error code: 0 stands for no record.
        EXPECT_EQ(get_list_record_id(*desc, 0), 0);
        EXPECT_EQ(get_list_record_id(*desc, past), 0);
    }
}

TEST_F(ListReadsTest, WritesShowOnceTheReadsAreReset)
{
    use_cache(12);
    EXPECT_EQ(count_archive_records(*desc), static_cast<int32_t>(expected.size()));
    // This read fills the cache with the old first record, so the check after the reset would
    // notice if it were still served.
    ASSERT_EQ(code_at(1), expected[0].code.str());

    LedgerAccount first = blank_record<LedgerAccount>();
    // "00" sorts before the first code, so the new account moves the others down by one.
    first.code.assign_cut("00");
    first.description.assign_cut("Conto d'ordine");
    first.level = LedgerAccount::Level::master;
    ASSERT_GT(add(first), 0);
    ASSERT_EQ(VDXKillArchFromRecID(LedgerAccount::tag, get_list_record_id(*desc, 10)), 0);

    reset_list_reads(*desc);
    expected = scanned();
    // One record is added and one deleted, so the total alone need not move; the first code and
    // the full comparison show the change.
    EXPECT_EQ(count_archive_records(*desc), static_cast<int32_t>(expected.size()));
    EXPECT_EQ(code_at(1), "00");
    expect_agreement(forwards());
}

TEST_F(ListReadsTest, ASelectionListsItsOwnRecordsInItsOwnOrder)
{
    // Both ids are fetched before the selection is set, because afterwards positions count within
    // the selection.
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
    // Entries lie back to back in a byte buffer, each with its id first. They are written with
    // memcpy because an entry's offset need not be aligned for an int32_t.
    desc->sorted_rows.assign(2 * entry, 0);
    std::memcpy(desc->sorted_rows.data(), &a, sizeof a);
    std::memcpy(desc->sorted_rows.data() + entry, &b, sizeof b);
    desc->sorted = true;
    // The selection still begins with b, so getting a shows that the sorted copy is now the one
    // read.
    EXPECT_EQ(get_selection_record_id(*desc, 1), a);
    desc->list_pos = 2;
    EXPECT_EQ(current_list_record_id(*desc), b);
    EXPECT_EQ(get_selection_record_id(*desc, 0), 0);
}

} // namespace
} // namespace velto::testing
