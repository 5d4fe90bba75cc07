// A new year counts one more year in the store and writes no journal record:
// every way a row or an entry leaves the store shows its year rolled, every
// search by a key that holds the year finds it by the year shown, and what is
// written afterwards is stored against the new count.
#include "database/explode.h"
#include "database/server_detail.h"
#include "journal_fixture.h"

#include <future>
#include <map>

namespace velto::testing {
namespace {

constexpr std::string_view cash = "03.01.001", sales = "08.01.001";

class RolledYears : public JournalTest
{
protected:
    // The rows of an entry by key 1, with their ids.
    std::vector<std::pair<int32_t, JournalRow>> rows_by_master(int32_t master)
    {
        std::vector<std::pair<int32_t, JournalRow>> out;
        EXPECT_EQ(db::each_with_id<JournalRow>(1, db::key_bytes(master),
                                               [&](int32_t id, const JournalRow& row) {
                                                   if (row.master_id != master)
                                                       return false;
                                                   out.emplace_back(id, row);
                                                   return true;
                                               }),
                  0);
        return out;
    }

    // Key 2's search form: the account, the year, the date, the entry.
    static std::string by_account(std::string_view account, int16_t year)
    {
        JournalRow::keys::by_account key{};
        key.debit_account.assign_cut(account);
        key.year_selector = year;
        std::span<const unsigned char> bytes = key.first(2);
        return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
    }
};

TEST_F(RolledYears, EveryPathOutOfTheStoreShowsTheYearRolled)
{
    int32_t older = post(general_entry("GIRO", jan(10), {{cash, sales, "100"}}));
    ASSERT_EQ(db::find_by_id<JournalEntry>(older)->fiscal_year, 1) << "read once, kept by the read cache";
    ASSERT_EQ(db::roll_years(), 0);
    int32_t newer = post(general_entry("GIRO", jan(20), {{cash, sales, "40"}}));
    std::map<int32_t, int16_t> row_years; // by master: 1 previous, 0 current
    row_years[older] = 1;
    row_years[newer] = 0;
    auto expect_row = [&](const JournalRow& row, std::string_view path) {
        ASSERT_TRUE(row_years.contains(row.master_id)) << path;
        int16_t year = row_years[row.master_id];
        EXPECT_EQ(row.year_selector, year) << path << ", entry " << row.master_id;
        EXPECT_EQ(row.flags.has(JournalRow::Flags::previous_year), year == 1) << path;
    };
    auto expect_entry = [&](const JournalEntry& entry, int32_t id, std::string_view path) {
        int16_t year = id == older ? 2 : 1;
        EXPECT_EQ(entry.fiscal_year, year) << path << ", entry " << id;
        EXPECT_EQ(entry.flags.has(JournalEntry::Flags::previous_year), year == 2) << path;
    };

    // By id, one at a time and many together.
    for (int32_t id : {older, newer})
        expect_entry(*db::find_by_id<JournalEntry>(id), id, "by id");
    std::vector<std::optional<JournalEntry>> both;
    ASSERT_EQ(db::find_each_by_id(std::vector<int32_t>{older, newer}, both), 0);
    expect_entry(*both[0], older, "read each");
    expect_entry(*both[1], newer, "read each");

    // A scan by a key that reads the record (key 1) and by one that carries it (key 3).
    std::vector<std::pair<int32_t, JournalRow>> rows = rows_by_master(older);
    ASSERT_EQ(rows.size(), 1u) << "one row, a debit and a credit";
    for (const auto& [id, row] : rows)
        expect_row(row, "scan by key 1");
    ASSERT_EQ(db::each<JournalRow>(3, [&](const JournalRow& row) { expect_row(row, "scan by key 3"); }), 0);
    ASSERT_EQ(db::each<JournalEntry>(2,
                                     [&](const JournalEntry& entry) {
                                         expect_entry(entry, entry.header.id, "scan of the entries");
                                     }),
              0);

    // The walk of a key that carries the record, as the trial balance reads the rows by date.
    db::Bytes resume;
    int carried = 0;
    ASSERT_EQ(db::Server::instance().walk_records(JournalRow::tag, 3, {}, resume, 10,
                                                  [&](std::span<const unsigned char> bytes) {
                                                      JournalRow row{};
                                                      std::memcpy(&row, bytes.data(), sizeof row);
                                                      expect_row(row, "walk of records");
                                                      ++carried;
                                                      return true;
                                                  }),
              0);
    EXPECT_EQ(carried, 2);

    // Key 2 holds the year: a search by the year shown finds the rows of that year.
    for (auto [master, year] : {std::pair{older, int16_t{1}}, std::pair{newer, int16_t{0}}}) {
        std::string search = by_account(cash, year);
        db::Found<JournalRow> found = db::find<JournalRow>(2, db::key_bytes(search));
        ASSERT_TRUE(found) << "year " << year;
        EXPECT_EQ(found->master_id, master);
        expect_row(*found, "read by key 2");
        int seen = 0;
        ASSERT_EQ(db::each<JournalRow>(2, db::key_bytes(search),
                                       [&](const JournalRow& row) {
                                           if (row.debit_account.str() != cash || row.year_selector != year)
                                               return false;
                                           expect_row(row, "walk of key 2");
                                           ++seen;
                                           return true;
                                       }),
                  0);
        EXPECT_EQ(seen, 1) << "year " << year;
        ListEntry entry;
        EXPECT_EQ(
            VDXKey2RecSpec(JournalRow::tag, 2, search.data(), static_cast<int32_t>(search.size()), &entry),
            1);
    }
    // Keys read back give the year shown, and keep the order of the years shown:
    // this year's rows (stored below zero) before the previous year's.
    std::vector<int32_t> listed;
    ASSERT_EQ(db::walk_keys(JournalRow::tag, 2, db::key_bytes(by_account(cash, 0)),
                            [&](int32_t, std::span<const unsigned char> key) {
                                JournalRow::keys::by_account read{};
                                std::memcpy(&read, key.data(), std::min(key.size(), sizeof read));
                                if (read.debit_account.str() != cash)
                                    return false;
                                EXPECT_EQ(read.year_selector, read.master_id == older ? 1 : 0) << "walk_keys";
                                listed.push_back(read.master_id);
                                return true;
                            }),
              0);
    EXPECT_EQ(listed, (std::vector<int32_t>{newer, older}));
    // Positions in the list: the key handed back, and the records a window's cache reads.
    KeyPosition position{};
    JournalRow first{};
    ASSERT_EQ(VDXGetData(JournalRow::tag, 2, static_cast<int32_t>(db::GetMode::first), 0, &position, &first,
                         sizeof first),
              0);
    expect_row(first, "position");
    JournalRow::keys::by_account positioned{};
    std::memcpy(&positioned, position.key, sizeof positioned);
    EXPECT_EQ(positioned.year_selector, first.year_selector) << "the position's key";
    std::vector<JournalRow> cached(4);
    Result read = VDXGetCache(JournalRow::tag, 2, 1, &position, cached.data(), sizeof(JournalRow),
                              static_cast<int32_t>(cached.size()));
    ASSERT_EQ(read, 4) << "each row twice, once a side";
    for (const JournalRow& row : cached)
        expect_row(row, "list cache");

    // A rewrite of the archive is handed the records as shown, and stores them so.
    ASSERT_EQ(db::rewrite_each<JournalRow>([&](JournalRow& row) {
                  expect_row(row, "rewrite");
                  row.description.assign_cut("seen");
                  return Result{0};
              }),
              0);
    for (const auto& [id, row] : rows_by_master(newer))
        expect_row(row, "after the rewrite");

    // The whole archive read out, as the table export reads it.
    int walked = 0;
    ASSERT_EQ(db::Server::instance().each_record(JournalRow::tag, 1,
                                                 [&](int32_t, const db::Bytes& record) {
                                                     JournalRow row{};
                                                     std::memcpy(&row, record.data(), sizeof row);
                                                     expect_row(row, "each record");
                                                     ++walked;
                                                     return Result{0};
                                                 }),
              0);
    EXPECT_EQ(walked, 2);

    // Another year: the previous one's rows read two years back, this year's as the previous.
    ASSERT_EQ(db::roll_years(), 0);
    EXPECT_EQ(db::find_by_id<JournalEntry>(newer)->fiscal_year, 2);
    EXPECT_EQ(db::find_by_id<JournalEntry>(older)->fiscal_year, 3);
    db::Found<JournalRow> previous = db::find<JournalRow>(2, db::key_bytes(by_account(cash, 1)));
    ASSERT_TRUE(previous);
    EXPECT_EQ(previous->master_id, newer);
}

// An entry changed after a roll carries its new parts to its rows' key 2
// entries, which stay listed under the year shown, once each.
TEST_F(RolledYears, AnEntryChangedAfterARollKeepsItsRowsUnderTheirYear)
{
    int32_t older = post(general_entry("GIRO", jan(10), {{cash, sales, "100"}}));
    ASSERT_EQ(db::roll_years(), 0);
    int32_t newer = post(general_entry("GIRO", jan(20), {{cash, sales, "40"}}));
    JournalEntry header{};
    ASSERT_EQ(VDXGetRecordFromRecID(JournalEntry::tag, older, &header, sizeof header), 0);
    header.document_number.assign_cut("FT 7");
    ASSERT_EQ(VDXPutRecordFromRecID(JournalEntry::tag, older, &header, sizeof header), 1);

    std::vector<std::pair<int32_t, int16_t>> listed; // master, year shown
    ASSERT_EQ(db::walk_keys(JournalRow::tag, 2, db::key_bytes(by_account(cash, 0)),
                            [&](int32_t, std::span<const unsigned char> key) {
                                JournalRow::keys::by_account read{};
                                std::memcpy(&read, key.data(), std::min(key.size(), sizeof read));
                                if (read.debit_account.str() != cash)
                                    return false;
                                listed.emplace_back(read.master_id, read.year_selector);
                                return true;
                            }),
              0);
    EXPECT_EQ(listed, (std::vector<std::pair<int32_t, int16_t>>{{newer, 0}, {older, 1}}));
    db::Found<JournalRow> previous = db::find<JournalRow>(2, db::key_bytes(by_account(cash, 1)));
    ASSERT_TRUE(previous);
    EXPECT_EQ(previous->master_id, older);
    EXPECT_EQ(previous->year_selector, 1);
}

// Another thread reads the years of the last commit; a roll rolled back leaves them as they were.
TEST_F(RolledYears, ARollIsSeenOnceItsTransactionCommits)
{
    int32_t entry = post(general_entry("GIRO", jan(10), {{cash, sales, "100"}}));
    auto year_elsewhere = [&] {
        return std::async(std::launch::async,
                          [&] {
                              int16_t year = -1;
                              if (VDXInternalLogin(0, 0, 0, nullptr) > 0 &&
                                  VDXClientSetCurrentAzienda(1) == 0)
                                  if (db::Found<JournalEntry> found = db::find_by_id<JournalEntry>(entry))
                                      year = found->fiscal_year;
                              (void)VDXLogout();
                              return year;
                          })
            .get();
    };
    {
        db::Transaction transaction;
        ASSERT_EQ(transaction.status(), 0);
        ASSERT_EQ(db::roll_years(), 0);
        EXPECT_EQ(db::find_by_id<JournalEntry>(entry)->fiscal_year, 2);
        EXPECT_EQ(year_elsewhere(), 1) << "not committed yet";
    }
    EXPECT_EQ(db::find_by_id<JournalEntry>(entry)->fiscal_year, 1);
    db::Found<JournalRow> row = db::find<JournalRow>(2, db::key_bytes(by_account(cash, 0)));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->year_selector, 0);
    EXPECT_FALSE(row->flags.has(JournalRow::Flags::previous_year));

    {
        db::Transaction transaction;
        ASSERT_EQ(db::roll_years(), 0);
        ASSERT_EQ(transaction.commit(), 0);
    }
    EXPECT_EQ(year_elsewhere(), 2);
}

// The count lies in the file: an archive taken to pieces and built again keeps its years.
TEST_F(RolledYears, TheCountTravelsWithTheFile)
{
    int32_t entry = post(general_entry("GIRO", jan(10), {{cash, sales, "100"}}));
    ASSERT_EQ(db::roll_years(), 0);
    std::string file = (folder_ / "prova.vtqm").string(), pieces = (folder_ / "pieces").string();
    db::Server::instance().unload();
    db::ExplodedArchive exploded;
    ASSERT_EQ(db::explode_archive(file, pieces, exploded), 0);
    ASSERT_EQ(db::implode_archive(pieces, file, exploded), 0);
    ASSERT_EQ(VDXServerLoadCompanyEx(file.c_str(), 0, 0, 0), 0);
    int32_t client = 0;
    ASSERT_GT(VDXInternalLogin(0, 0, 0, &client), 0);
    ASSERT_EQ(VDXClientSetCurrentAzienda(1), 0);
    EXPECT_EQ(db::find_by_id<JournalEntry>(entry)->fiscal_year, 2);
    db::Found<JournalRow> row = db::find<JournalRow>(2, db::key_bytes(by_account(cash, 1)));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->master_id, entry);
}

// The index made again from the rows, and a row taken away, go by the year as stored.
TEST_F(RolledYears, ARebuiltIndexAndADeleteKeepToTheYearStored)
{
    int32_t older = post(general_entry("GIRO", jan(10), {{cash, sales, "100"}}));
    ASSERT_EQ(db::roll_years(), 0);
    int32_t newer = post(general_entry("GIRO", jan(20), {{cash, sales, "40"}}));
    ASSERT_EQ(db::Server::instance().rebuild_indexes({JournalEntry::tag, JournalRow::tag}, true), 0);
    for (auto [master, year] : {std::pair{older, int16_t{1}}, std::pair{newer, int16_t{0}}}) {
        db::Found<JournalRow> found = db::find<JournalRow>(2, db::key_bytes(by_account(cash, year)));
        ASSERT_TRUE(found) << "year " << year << " after the rebuild";
        EXPECT_EQ(found->master_id, master);
        EXPECT_EQ(found->year_selector, year);
    }

    std::vector<std::pair<int32_t, JournalRow>> rows = rows_by_master(older);
    ASSERT_EQ(rows.size(), 1u);
    ASSERT_EQ(VDXDeleteArc(JournalRow::tag, rows[0].first), 0);
    int listed = 0;
    ASSERT_EQ(db::walk_keys(JournalRow::tag, 2, {},
                            [&](int32_t id, std::span<const unsigned char>) {
                                EXPECT_NE(id, rows[0].first) << "the deleted row is listed still";
                                ++listed;
                                return true;
                            }),
              0);
    EXPECT_EQ(listed, 2) << "the newer row, once a side";
    EXPECT_FALSE(db::find<JournalRow>(2, db::key_bytes(by_account(cash, 1))));
}

} // namespace
} // namespace velto::testing
