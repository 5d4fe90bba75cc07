/*
 * Gives list tests an open chart of accounts, its descriptor and a reference copy of its records.
 * SetUp fills expected from a key scan, and the helpers compare what the list reads return with
 * it. List positions count from 1 while expected counts from 0, so position p matches expected[p -
 * 1]. Tests change the shared descriptor directly, and use_cache must run before the reads it is
 * meant to affect.
 */
#pragma once
// The new company's chart of accounts with a card handler, so that it has a
// descriptor: listed by code, as its list window sees it.

#include "app/cards/list_reads.h"
#include "app/shell/starter_fixture.h"
#include "database/stored_records.h"
#include "records/ledger_account.h"

#include <algorithm>
#include <cstring>

namespace velto::testing {

inline Result describe_only(ArchiveDesc&, CardEvent, Param, Param)
{
    return 0;
}

class ListTest : public StarterTest
{
protected:
    void SetUp() override
    {
        StarterTest::SetUp();
        // The handler is registered before the archive is unloaded and opened again, so that the
        // descriptor fetched afterwards comes from an opening that knew it.
        register_archive_proc(LedgerAccount::tag, describe_only);
        ASSERT_EQ(unload_archive(), 0);
        ASSERT_EQ(open(), 0);
        desc = get_archive_desc(LedgerAccount::tag);
        ASSERT_NE(desc, nullptr);
        expected = scanned();
        // Tests read fixed positions such as 37, so a shorter chart must fail here and not as an
        // index past the end of expected.
        ASSERT_GT(expected.size(), 60u);
    }

    static std::vector<LedgerAccount> scanned()
    {
        std::vector<LedgerAccount> accounts;
        for (const LedgerAccount& account :
             testing::stored_records<LedgerAccount>(LedgerAccount::by_code.number))
            accounts.push_back(account);
        return accounts;
    }

    void use_cache(int32_t capacity)
    {
        desc->cache_capacity = capacity;
        // The buffer has room for one record more than the capacity: 20 gives 21 records, and 0
        // still leaves one.
        desc->cache_buf.assign(static_cast<size_t>(desc->max_master_len) * (capacity + 1), 0);
        // The buffer has just been replaced by zeros, so positions remembered from earlier reads
        // no longer describe it.
        reset_list_reads(*desc);
    }

    std::string code_at(int32_t position)
    {
        // The pointer is taken before the read and used after it, which relies on the read filling
        // the same buffer. EXPECT is used because a fatal ASSERT cannot stand in a function that
        // returns a value.
        const auto* account = reinterpret_cast<const LedgerAccount*>(list_record(*desc));
        EXPECT_EQ(read_list_record(*desc, position), 0) << position;
        return account->code.str();
    }

    // Every position in the given order reads the record a scan finds there.
    void expect_agreement(const std::vector<int32_t>& positions)
    {
        for (int32_t position : positions) {
            ASSERT_EQ(read_list_record(*desc, position), 0) << position;
            EXPECT_EQ(std::memcmp(list_record(*desc), &expected[position - 1], sizeof(LedgerAccount)), 0)
                << position;
            // The id lookup is checked apart from the record read, since get_list_record_id could
            // go wrong while the buffer is right.
            auto by_id = db::find_by_id<LedgerAccount>(get_list_record_id(*desc, position));
            ASSERT_TRUE(by_id) << position;
            EXPECT_EQ(by_id->code.str(), expected[position - 1].code.str()) << position;
        }
    }

    std::vector<LedgerAccount> expected_by_description() const
    {
        std::vector<LedgerAccount> accounts = expected;
        // A stable sort keeps accounts with equal descriptions in code order.
        std::stable_sort(accounts.begin(), accounts.end(),
                         [](const LedgerAccount& a, const LedgerAccount& b) {
                             return a.description.str() < b.description.str();
                         });
        return accounts;
    }

    std::vector<int32_t> forwards() const
    {
        std::vector<int32_t> positions;
        for (int32_t p = 1; p <= static_cast<int32_t>(expected.size()); ++p)
            positions.push_back(p);
        return positions;
    }

    // Columns of the code and the description, as a user may choose them.
    void show_code_and_description()
    {
        desc->columns.clear();
        for (const FieldDesc& field : desc->master_layout[0])
            if (field.tag == Tag("PCCD") || field.tag == Tag("PCDE"))
                desc->columns.push_back(
                    column_of(field, field.size, field.tag == Tag("PCCD") ? "Codice" : "Descrizione"));
    }

    static ListColumn column_of(const FieldDesc& field, int32_t width, std::string_view caption = "")
    {
        ListColumn column;
        // At most 31 characters of the caption are copied; a longer one is cut.
        std::copy_n(caption.begin(), std::min<size_t>(caption.size(), 31), column.caption.begin());
        column.field = field;
        column.format = width;
        column.path = {1, {static_cast<int32_t>(field.tag.value)}};
        return column;
    }

    ArchiveDesc* desc = nullptr;
    std::vector<LedgerAccount> expected;
};

} // namespace velto::testing
