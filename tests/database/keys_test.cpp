/*
 * Stores journal rows and open items, then checks which bytes their keys list them under, in what
 * order, and how the keys describe themselves. The fixture describes the stored archives to the
 * server before a test writes to them, and walk() turns a whole scan into a vector of ids and key
 * bytes. Tests compare that vector with a hand-worked order, change or delete a record, and walk
 * again to see the listings follow.
 */
#include "archive_fixture.h"
#include "records/archive_catalog.h"
#include "records/journal_entry.h"
#include "records/journal_entry_forms.h"
#include "records/journal_row.h"
#include "records/open_item.h"

namespace velto::testing {
namespace {

class DeclaredKeys : public ArchiveTest
{
protected:
    void SetUp() override
    {
        ArchiveTest::SetUp();
        for (const ArchiveLayout* layout : stored_archives())
            EXPECT_EQ(db::Server::instance().describe(db::archive_desc(*layout)), 0);
    }
    // The records of a key in order, as a scan gives them, with the key each was listed under.
    template <typename R>
    std::vector<std::pair<int32_t, std::string>> walk(int32_t key_number)
    {
        std::vector<std::pair<int32_t, std::string>> out;
        Result scan = VDXScanOpen(R::tag, key_number);
        EXPECT_GT(scan, 0);
        R record{};
        KeyPosition position;
        // Any non-zero answer ends the loop, and the explicit length of 20 keeps zero bytes inside
        // the key, which the checks on its last two bytes rely on.
        while (VDXScanNextKey(R::tag, scan, &record, sizeof record, &position) == 0)
            out.emplace_back(position.id, std::string(reinterpret_cast<char*>(position.key), 20));
        EXPECT_EQ(VDXScanClose(scan), 0);
        return out;
    }
};

TEST_F(DeclaredKeys, EveryJournalRowIsListedUnderBothItsAccounts)
{
    auto add_row = [](int32_t master, std::string_view debit, std::string_view credit) {
        JournalRow row{};
        row.master_id = master;
        row.debit_account.assign_cut(debit);
        row.credit_account.assign_cut(credit);
        return VDXPutRecordFromRecID(JournalRow::tag, 0, &row, sizeof row);
    };
    // Two rows give four listings. In byte order "#" comes before digits and digits before
    // letters, so they run "#", 0501000001 twice, C00001.
    int32_t first = add_row(1, "0501000001", "#");
    int32_t second = add_row(2, "C00001", "0501000001");
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);

    auto listed = walk<JournalRow>(2);
    ASSERT_EQ(listed.size(), 4u) << "each row once per side, the no-account mark too";
    EXPECT_EQ(listed[0].first, first);
    EXPECT_EQ(listed[0].second.substr(0, 10), "#         ");
    // The length is given because a plain literal would stop at its zero byte. The credit side
    // ends in 1 and the debit side in 0, low byte first.
    EXPECT_EQ(listed[0].second.substr(18, 2), std::string("\1\0", 2)) << "the side ends the key";
    EXPECT_EQ(listed[1].first, first);
    EXPECT_EQ(listed[1].second.substr(18, 2), std::string("\0\0", 2));
    EXPECT_EQ(listed[2].first, second);
    EXPECT_EQ(listed[2].second.substr(0, 10), "0501000001");
    EXPECT_EQ(listed[2].second.substr(18, 2), std::string("\1\0", 2));
    EXPECT_EQ(listed[3].second.substr(0, 6), "C00001");

    // The first six bytes of the key are enough to find the row.
    EXPECT_EQ(VDXKey2RecID(JournalRow::tag, 2, "C00001", 6), second);
    JournalRow row{};
    ASSERT_EQ(VDXGetRecordFromRecID(JournalRow::tag, second, &row, sizeof row), 0);
    row.credit_account.assign_cut("0601000001");
    ASSERT_EQ(VDXPutRecordFromRecID(JournalRow::tag, second, &row, sizeof row), second);
    listed = walk<JournalRow>(2);
    ASSERT_EQ(listed.size(), 4u);
    EXPECT_EQ(listed[1].first, first) << "the first row's debit side, 0501000001, is the only one left there";
    EXPECT_EQ(listed[2].second.substr(0, 10), "0601000001") << "the changed side moved";
    EXPECT_EQ(listed[2].first, second);
    // Removing one row takes both its listings away, so four become two.
    ASSERT_EQ(VDXKillArchFromRecID(JournalRow::tag, first), 0);
    EXPECT_EQ(walk<JournalRow>(2).size(), 2u);
}

TEST_F(DeclaredKeys, OpenItemsAreListedByTheValueOfTheirBalance)
{
    // The order is by number, with the comma as decimal sign: -5,00 < -0,01 < 0 < 1,5 < 2,000 <
    // 10. Sorted as text, "10" would come before "2,000".
    struct Case
    {
        const char* balance;
        int order;
    } cases[] = {{"10", 5}, {"-5,00", 0}, {"1,5", 3}, {"0", 2}, {"2,000", 4}, {"-0,01", 1}};
    std::map<int32_t, int> order_of;
    for (const Case& c : cases) {
        OpenItem item{};
        item.balance.euro = Amount::from_text(c.balance);
        // Lire run opposite to the expected order, so a key that read them would list the items
        // backwards.
        item.balance.lire = Amount::from_text(std::to_string(-c.order)); // ignored by the key
        item.document_number.assign_cut(c.balance);
        Result id = VDXPutRecordFromRecID(OpenItem::tag, 0, &item, sizeof item);
        ASSERT_GT(id, 0) << c.balance;
        order_of[id] = c.order;
    }
    auto listed = walk<OpenItem>(4);
    ASSERT_EQ(listed.size(), std::size(cases));
    for (size_t i = 0; i < listed.size(); ++i)
        EXPECT_EQ(order_of[listed[i].first], static_cast<int>(i));

    Amount two = Amount::from_text("2");
    ListEntry entry;
    ASSERT_EQ(VDXKeyLocateRecSpec(OpenItem::tag, 4, &two, sizeof two, &entry), 1);
    EXPECT_EQ(order_of[entry.id], 4) << "2 at scale 0 finds 2,000";
}

TEST_F(DeclaredKeys, KeyInfoDescribesEachKey)
{
    KeyInfo keys[8]{};
    int32_t length = 0;
    ASSERT_EQ(VDXGetKeyInfo(JournalRow::tag, keys, sizeof keys, &length), 3);
    EXPECT_EQ(length, 3 * static_cast<int32_t>(sizeof(KeyInfo)));
    EXPECT_EQ(keys[0].length, 6);
    EXPECT_TRUE(keys[0].flags & KeyInfo::unique);
    // keys[] counts from zero while key numbers count from one, so this is key 2, whose 20 bytes
    // walk() copies.
    EXPECT_EQ(keys[1].length, 20);
    EXPECT_EQ(keys[1].segments, 5);
    EXPECT_TRUE(keys[1].flags & KeyInfo::listed_again);
    EXPECT_FALSE(keys[1].flags & KeyInfo::unique);

    KeyInfo one{};
    // The answer is still the number of keys, 3, although the buffer has room for one.
    ASSERT_EQ(VDXGetKeyInfo(JournalRow::tag, &one, sizeof one, &length), 3)
        << "a short buffer takes what fits";
    EXPECT_EQ(+one.length, 6);
    EXPECT_EQ(VDXGetKeyInfo(Tag("DBZZ"), keys, sizeof keys, &length), db::no_archive);
}

} // namespace
} // namespace velto::testing

namespace velto::testing {
namespace {

// The typed calls take only what the archive keeps: a card's form of an entry is no stored record.
static_assert(db::StoredRecord<JournalEntry> && !db::StoredRecord<GeneralEntryHeader>);

} // namespace
} // namespace velto::testing
