#include "archive_fixture.h"
#include "database/compact_bytes.h"
#include "database/db.h"
#include "database/entry_blocks.h"
#include "database/entry_keys.h"
#include "database/server_detail.h"
#include "raw_sql.h"

#include <ranges>
#include <sqlite3.h>

namespace velto::testing {
namespace {

using db::compact_bytes;
using db::expand_bytes;

std::span<const unsigned char> span_of(const std::string& bytes)
{
    return {reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()};
}

std::string run(char c, size_t length)
{
    return std::string(length, c);
}

// Every kind of value the store meets, and the lengths where the stored form
// changes shape: a run too short to count, the longest run of one control byte,
// of two, and a run that must be split.
std::vector<std::string> values()
{
    std::vector<std::string> all = {"", "a", run('\0', 392), run(' ', 954), run('x', 300)};
    std::string every_byte;
    for (int c = 0; c < 256; ++c)
        every_byte += static_cast<char>(c);
    all.push_back(every_byte);
    all.push_back(every_byte + every_byte.substr(128) + run('\x80', 5) + run('\xFF', 200));
    all.push_back(std::string("\0 \0 \0  \0\0 ", 11));
    std::string short_pieces, long_literals; // the stored forms that grow the most
    for (int i = 0; i < 50; ++i) {
        short_pieces += "a" + run('\0', 3);
        long_literals += run('y', 129) + run(' ', 3);
    }
    all.insert(all.end(), {short_pieces, long_literals, long_literals + "z"});
    for (size_t length : {1, 2, 3, 4, 65, 66, 67, 68, 320, 321, 322, 323, 324, 325, 642, 643, 644, 1000})
        for (char blank : {'\0', ' '}) {
            all.push_back(run(blank, length));
            all.push_back("AB" + run(blank, length) + "C");
            all.push_back(run(blank, length) + "Z" + run(blank == ' ' ? '\0' : ' ', length));
        }
    return all;
}

TEST(CompactBytes, EveryValueComesBackAsItWas)
{
    std::string stored, back;
    for (const std::string& value : values()) {
        compact_bytes(value, stored);
        ASSERT_EQ(expand_bytes(span_of(stored), back), 0) << value.size();
        EXPECT_EQ(back, value) << "a value of " << value.size() << " bytes";
        EXPECT_LE(stored.size(), value.size() + (value.size() + 127) / 128);
    }
}

// Records of mixed pieces: blanks of both kinds and text, in runs of every length.
std::vector<std::string> mixed_records()
{
    std::vector<std::string> records;
    uint32_t seed = 12345;
    auto next = [&seed](uint32_t below) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % below;
    };
    for (int r = 0; r < 300; ++r) {
        std::string record;
        size_t size = next(1500);
        while (record.size() < size)
            record += run("\0 a\x80"[next(4)], 1 + next(next(3) == 0 ? 400 : 9));
        records.push_back(record);
    }
    return records;
}

// What an archive already holds must read the same: the stored forms never change.
TEST(CompactBytes, TheStoredFormStaysAsArchivesHoldIt)
{
    uint64_t digest = 14695981039346656037u;
    std::string stored, back;
    auto all = values();
    for (const std::string& record : mixed_records())
        all.push_back(record);
    for (const std::string& value : all) {
        compact_bytes(value, stored);
        ASSERT_EQ(expand_bytes(span_of(stored), back), 0);
        EXPECT_EQ(back, value);
        for (char c : stored + '|')
            digest = (digest ^ static_cast<unsigned char>(c)) * 1099511628211u;
    }
    EXPECT_EQ(digest, 2750005458678279330u);
}

TEST(CompactBytes, BlankRecordsTakeAFewBytes)
{
    EXPECT_LE(compact_bytes(run('\0', 392)).size(), 4u);
    EXPECT_LE(compact_bytes(run(' ', 954)).size(), 8u);
    std::string record = "0000123" + run(' ', 33) + run('\0', 100) + "ROSSI" + run(' ', 35);
    EXPECT_LE(compact_bytes(record).size(), 20u);
}

// A damaged archive is outside input: a value cut anywhere either reads as a
// shorter value or is refused, and never reads past its end.
TEST(CompactBytes, ADamagedValueIsRefused)
{
    std::string value = "AB" + run('\0', 400) + "CDEFG" + run(' ', 70) + "H";
    std::string stored = compact_bytes(value);
    std::string back = "left over";
    for (size_t cut = 0; cut < stored.size(); ++cut) {
        Result expanded = expand_bytes(span_of(stored.substr(0, cut)), back);
        if (failed(expanded)) {
            EXPECT_EQ(expanded, db::not_an_archive);
            EXPECT_TRUE(back.empty()) << "cut at " << cut;
        } else {
            EXPECT_EQ(back, value.substr(0, back.size())) << "cut at " << cut;
        }
    }
    for (std::string damaged : {std::string("\x05"
                                            "ABC"),
                                std::string("\xBF"), std::string("A\xFF", 2)})
        EXPECT_EQ(expand_bytes(span_of(damaged), back), db::not_an_archive);
}

using CompactRecords = ArchiveTest;

// Damages what the store keeps of every bank, or of the one with the id, and
// the records its entries carry.
void damage_banks(const std::string& file, int32_t only = 0)
{
    merge_entry_log(file);
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &raw), SQLITE_OK);
    sqlite3_stmt* step = nullptr;
    auto [first, last] =
        only != 0 ? db::row_keys_of_all_companies(Bank::tag, only) : db::rows_of_archive(Bank::tag);
    std::string damage = "UPDATE " + db::records_table(db::archive_of_row(first)) +
                         " SET data = x'0541' WHERE rid BETWEEN ?1 AND ?2";
    ASSERT_EQ(sqlite3_prepare_v2(raw, damage.c_str(), -1, &step, nullptr), SQLITE_OK);
    sqlite3_bind_int64(step, 1, first);
    sqlite3_bind_int64(step, 2, last);
    EXPECT_EQ(sqlite3_step(step), SQLITE_DONE);
    sqlite3_finalize(step);
    {
        db::EntryBlocks entries(raw, false);
        auto [from, end] = db::archive_entries(Bank::tag);
        std::vector<std::string> carrying;
        EXPECT_EQ(entries.walk(from, end,
                               [&](std::string_view key, std::string_view data) {
                                   if (!data.empty() && (only == 0 || db::stored_entry_id(key) == only))
                                       carrying.emplace_back(key);
                                   return true;
                               }),
                  0);
        EXPECT_FALSE(carrying.empty());
        for (const std::string& key : carrying) {
            EXPECT_EQ(entries.remove(key), 0);
            EXPECT_EQ(entries.add(key, "\x05"
                                       "A"),
                      0);
        }
    }
    sqlite3_close(raw);
}

TEST_F(CompactRecords, ADamagedRecordFailsItsReadAndTheScanThatMeetsIt)
{
    int32_t id = add(bank("B00001", "Prima", "03069"));
    db::Server::instance().unload();
    damage_banks(file_);
    load();
    Bank read = bank("XXXXXX");
    EXPECT_EQ(VDXGetRecordFromRecID(Bank::tag, id, &read, sizeof read), db::damaged_record);
    for (int32_t key_number : {1, 3}) { // read by id, and carried by the entry
        int32_t scan = VDXScanOpen(Bank::tag, key_number);
        ASSERT_GT(scan, 0);
        KeyPosition position{};
        EXPECT_TRUE(db::is_damage(VDXScanNextKey(Bank::tag, scan, &read, sizeof read, &position)))
            << "key " << key_number;
        EXPECT_EQ(VDXScanClose(scan), 0);
    }
    EXPECT_EQ(std::string_view(read.code, 6), "XXXXXX");
}

// Puts a stock row of sound figures under `rid`, as the file keeps it.
void put_stock_row(const std::string& file, int64_t rid, int64_t slot = db::rule_aside_slot)
{
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &raw), SQLITE_OK);
    const std::string& figures = db::checked_compacted(std::string(24, '\0'));
    sqlite3_stmt* put = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(raw, "INSERT INTO stock(rid, warehouse, data) VALUES (?1, ?2, ?3)", -1, &put,
                                 nullptr),
              SQLITE_OK);
    sqlite3_bind_int64(put, 1, rid);
    sqlite3_bind_int64(put, 2, slot);
    sqlite3_bind_blob(put, 3, figures.data(), int(figures.size()), SQLITE_TRANSIENT);
    EXPECT_EQ(sqlite3_step(put), SQLITE_DONE);
    sqlite3_finalize(put);
    sqlite3_close(raw);
}

// A stock row whose record id names an archive the file has no table for, as
// a flipped bit of its key may give: the check of the stock rows finds no
// record for it and names the damage, where the read failed as a plain error
// of the store.
TEST_F(CompactRecords, AStockRowOfAnArchiveWithoutItsTableIsDamage)
{
    int32_t id = add(bank("B00001", "Prima", "03069"));
    uint64_t unknown = (uint64_t{1} << (63 - db::archive_shift)) - 1; // a code no archive has
    db::Server::instance().unload();
    put_stock_row(file_, db::row_keys_of_all_companies(Bank::tag, id).first);
    load();
    EXPECT_EQ(db::check_stock_rows(), 0) << "the bank's own row";
    db::Server::instance().unload();
    put_stock_row(file_, static_cast<int64_t>(unknown << db::archive_shift | uint64_t(id)));
    load();
    EXPECT_EQ(db::check_stock_rows(), db::damaged_record);
}

// A bank's row where a flipped bit of its key or slot moved it, though the
// bank's record is there: in the slot of a warehouse, and banks keep no stock;
// under a company that the archive does not have, where the company reading
// it would find zeros.
TEST_F(CompactRecords, AStockRowWhereItsArchiveKeepsNoneIsDamage)
{
    int32_t id = add(bank("B00001", "Prima", "03069"));
    int64_t own = db::row_keys_of_all_companies(Bank::tag, id).first;
    db::Server::instance().unload();
    for (auto [rid, slot] : {std::pair{own, int64_t{1}}, std::pair{own | 92, db::rule_aside_slot}}) {
        SCOPED_TRACE(rid - own);
        put_stock_row(file_, rid, slot);
        load();
        EXPECT_EQ(db::check_stock_rows(), db::damaged_record);
        db::Server::instance().unload();
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(file_.c_str(), &raw), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(raw, "DELETE FROM stock", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(raw);
    }
}

// Among the banks' own rows, one whose id names no bank is damage too, in
// every slot: a row of what a rule keeps aside without its record is how a
// record gone from its place in the table shows. A report that reads other
// archives' figures leaves out what is kept aside beside the banks.
TEST_F(CompactRecords, AStockRowOfNoRecordIsDamage)
{
    int32_t id = add(bank("B00001", "Prima", "03069"));
    db::Server::instance().unload();
    put_stock_row(file_, db::row_keys_of_all_companies(Bank::tag, id).first);
    int64_t stray = db::row_keys_of_all_companies(Bank::tag, id + 7).first;
    for (int64_t slot : {int64_t{1}, db::company_figures_slot, db::rule_aside_slot}) {
        SCOPED_TRACE(slot);
        put_stock_row(file_, stray, slot);
        load();
        EXPECT_EQ(db::check_stock_rows(), db::damaged_record);
        constexpr Tag banks[] = {Bank::tag}, others[] = {Tag("DBCF")};
        EXPECT_EQ(db::check_stock_rows(banks), db::damaged_record);
        EXPECT_EQ(db::check_stock_rows(others), slot == db::rule_aside_slot ? Result{0} : db::damaged_record);
        db::Server::instance().unload();
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(file_.c_str(), &raw), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(raw, ("DELETE FROM stock WHERE rid = " + std::to_string(stray)).c_str(),
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(raw);
    }
    load();
    EXPECT_EQ(db::check_stock_rows(), 0) << "the bank's own row";
}

// The scan reads records ahead in batches: one it cannot read fails the step
// to it, and only that one.
TEST_F(CompactRecords, ADamagedRecordFailsTheScanOnlyWhereItIsMet)
{
    add(bank("B00001", "Prima", "03069"));
    add(bank("B00002", "Seconda", "03069"));
    int32_t last = add(bank("B00003", "Terza", "03069"));
    db::Server::instance().unload();
    damage_banks(file_, last);
    load();
    for (int32_t key_number : {1, 3}) {
        int32_t scan = VDXScanOpen(Bank::tag, key_number);
        ASSERT_GT(scan, 0);
        Bank read = bank("XXXXXX");
        KeyPosition position{};
        for (std::string_view code : {"B00001", "B00002"}) {
            ASSERT_EQ(VDXScanNextKey(Bank::tag, scan, &read, sizeof read, &position), 0)
                << "key " << key_number;
            EXPECT_EQ(std::string_view(read.code, 6), code);
        }
        for (int again = 0; again < 2; ++again)
            EXPECT_TRUE(db::is_damage(VDXScanNextKey(Bank::tag, scan, &read, sizeof read, &position)))
                << "key " << key_number;
        EXPECT_EQ(VDXScanClose(scan), 0);
    }
}

// A scan made in a loop's head, whose failure no one could ask, does not compile.
template <class R>
concept WalkedAsATemporary = std::ranges::range<db::Scan<R>> || requires
{
    db::Scan<R>(1).records();
};
static_assert(!WalkedAsATemporary<Bank>);

// The typed walks answer the damage they meet, after the records before it.
TEST_F(CompactRecords, ATypedWalkAnswersTheDamageItMeets)
{
    add(bank("B00001", "Prima", "03069"));
    int32_t last = add(bank("B00002", "Seconda", "03069"));
    db::Server::instance().unload();
    damage_banks(file_, last);
    load();
    std::vector<std::string> seen;
    EXPECT_TRUE(db::is_damage(db::each<Bank>(1, [&](const Bank& b) { seen.emplace_back(b.code, 6); })));
    EXPECT_EQ(seen, std::vector<std::string>{"B00001"});
    db::Scan<Bank> banks(1);
    int walked = 0;
    for (const Bank& b : banks.records())
        walked += b.code[0] == 'B';
    EXPECT_EQ(walked, 1);
    EXPECT_TRUE(db::is_damage(banks.error()));
}

} // namespace
} // namespace velto::testing
