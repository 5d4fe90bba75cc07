/*
 * Exercises the upkeep of the database: backup date, double year, company dumps, index rebuilds,
 * the status report and data upgrades. The fixture stores a system status, a company and its fixed
 * codes, which the maintenance calls then read or change. Several tests spoil or alter data on
 * purpose, run the maintenance call and compare what is stored with what was there before. Where
 * the file itself matters, the server is unloaded and loaded again so that nothing is answered
 * from memory.
 */
#include "archive_fixture.h"
#include "database/maintenance.h"
#include "database/stored_records.h"
#include "database/vdx.h"
#include "platform/dates/clock.h"
#include "raw_sql.h"
#include "records/common_data.h"
#include "records/company.h"
#include "records/fixed_codes.h"
#include "records/system_status.h"

#include <fstream>

namespace velto::testing {
namespace {

namespace fs = std::filesystem;

// The weekday stands between month and day: weekday 1 is Monday, and the day is 2 March 2026,
// which the backup test expects.
CalendarTime a_monday()
{
    return CalendarTime{2026, 3, 1, 2, 9, 0, 0, 0};
}

// Binary mode keeps line ends and all other bytes as they are, which both the damaged dump and the
// "\r\n" check need.
std::string read_file(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class Maintenance : public ArchiveTest
{
protected:
    // The archives are described before anything is put in them. Putting to id 0 adds a record and
    // must give id 1, the id the tests later read by.
    void SetUp() override
    {
        ArchiveTest::SetUp();
        EXPECT_EQ(db::Server::instance().describe(db::archive_desc_of<Company>()), 0);
        EXPECT_EQ(db::Server::instance().describe(db::archive_desc_of<FixedCodes>()), 0);
        SystemStatus status;
        status.vat_year = 2026;
        ASSERT_EQ(db::put(status, 0), 1);
        Company company;
        company.code.assign_cut("AZ01");
        ASSERT_EQ(db::put(company, 0), 1);
        FixedCodes codes; // the company came with its own: made blank here
        ASSERT_EQ(db::put(codes, 1), 1);
    }
    // The replaced clock is not part of the fixture and would stay in force for later tests.
    void TearDown() override
    {
        set_local_clock(nullptr);
        ArchiveTest::TearDown();
    }
};

TEST_F(Maintenance, TheBackupDayAndTheDoubleYearAreWrittenToTheArchive)
{
    set_local_clock(a_monday);
    ASSERT_EQ(db::record_backup_done(), 0);
    auto common = db::find_by_id<CommonData>(1);
    ASSERT_TRUE(common);
    EXPECT_EQ(common->last_backup_date, DayNumber::from_date(2, 3, 2026));

    // -1 opens the double year and 0 closes it.
    ASSERT_EQ(db::set_double_year(-1), 0);
    EXPECT_TRUE(db::find_by_id<SystemStatus>(1)->flags.has(SystemStatus::Flags::two_years_open));
    ASSERT_EQ(db::set_double_year(0), 0);
    auto status = db::find_by_id<SystemStatus>(1);
    EXPECT_FALSE(status->flags.has(SystemStatus::Flags::two_years_open));
    EXPECT_EQ(status->vat_year, 2026) << "the rest of the status stays";
}

TEST_F(Maintenance, CompanyDumpsComeBackWholeAndADamagedOneChangesNothing)
{
    fs::path dumps = folder_ / "dumps";
    ASSERT_EQ(db::dump_company_tables(dumps.string()), 0);
    // The year changes after the dump, so 2030 means the dumps were not read in and 2026 means
    // they were.
    SystemStatus later = *db::find_by_id<SystemStatus>(1);
    later.vat_year = 2030;
    ASSERT_EQ(db::put(later, 1), 1);

    std::string good = read_file(dumps / "cofix.dump");
    std::string damaged = good;
    // Flipping one bit keeps the file's length, so the damage can be noticed by its content alone.
    // The other dumps in the folder are intact, yet none of them may be written either.
    damaged[damaged.size() - 1] ^= 1;
    std::ofstream(dumps / "cofix.dump", std::ios::binary | std::ios::trunc) << damaged;
    EXPECT_EQ(db::read_company_dumps(dumps.string()), db::not_an_archive);
    EXPECT_EQ(db::find_by_id<SystemStatus>(1)->vat_year, 2030) << "nothing was written";

    // The temporary stream closes at the end of the statement, so the whole file is on disk before
    // it is read.
    std::ofstream(dumps / "cofix.dump", std::ios::binary | std::ios::trunc) << good;
    ASSERT_EQ(db::read_company_dumps(dumps.string()), 0);
    EXPECT_EQ(db::find_by_id<SystemStatus>(1)->vat_year, 2026);
    EXPECT_EQ(db::find_by_id<Company>(1)->code, "AZ01");
}

TEST_F(Maintenance, ARebuildListsAndCountsTheRecordsAgain)
{
    db::CardOf<Bank, BankRow> card{bank("B00001", "Banca di Prova"), {BankRow{}, BankRow{}}};
    ASSERT_GT(db::add_card(card), 0);
    add(bank("B00002"));
    // The server lets go of the file before raw SQL changes it, and load() makes it read the
    // spoilt tables.
    db::Server::instance().unload();
    merge_entry_log(file_); // the keys, counts and last ids lie in their tables
    run_raw(
        file_,
        "DELETE FROM entries; DELETE FROM tallies WHERE kind=0; UPDATE tallies SET value=99 WHERE kind=1");
    load();
    // The count comes from the stored tally and not from the records, hence 99 for two banks; this
    // proves the damage took hold before the rebuild.
    ASSERT_EQ(count(Bank::tag), 99) << "spoilt";
    constexpr uint32_t banks = 1u << 2;
    ASSERT_EQ(db::rebuild_indexes(banks, true, 1), 0);
    EXPECT_EQ(count(Bank::tag), 2);
    EXPECT_EQ(count(BankRow::tag), 2) << "a master's rows are rebuilt with it";
    // The search text is in capitals because key 2 folds the case of the description.
    EXPECT_EQ(VDXKeyExists(Bank::tag, 2, "BANCA DI PROVA", 14), 1);
    BankRow second;
    EXPECT_EQ(VDXGetNthDetail(BankRow::tag, 1, 2, &second, sizeof second), 0);
    // Banks 1 and 2 exist, so a rebuilt last id gives 3; the status report below then counts three
    // cards.
    EXPECT_EQ(add(bank("B00003")), 3) << "ids go on above those in use";

    ASSERT_EQ(db::dump_db_status(folder_.string()), 0);
    std::string status = read_file(folder_ / "_status.txt");
    EXPECT_NE(status.find("DBBA          3 schede"), std::string::npos) << status;
}

// The list of the archives hands out the station's next message once: the status keeps it.
TEST_F(Maintenance, TheStatusKeepsTheMessageItsListOfArchivesHandsOut)
{
    ASSERT_EQ(VDXSendMessage("Salvataggio alle 13", -1), 0);
    ASSERT_EQ(db::dump_db_status(folder_.string()), 0);
    std::string status = read_file(folder_ / "_status.txt");
    EXPECT_NE(status.find("Messaggio: Salvataggio alle 13\r\n"), std::string::npos) << status;
}

// A rebuild inside a transaction, after calls whose entries wait in memory and
// in an inner level that is undone: every key lists the banks of the moment,
// and the rollback leaves those committed before.
TEST_F(Maintenance, ARebuildInsideATransactionListsWhatTheTransactionHolds)
{
    // Puts each code and a space into one string, seven characters a bank, which is why the
    // expected count is the length divided by 7.
    auto codes = [](int32_t key) {
        std::string listed;
        for (const Bank& b : testing::stored_records<Bank>(key))
            listed += std::string(b.code, 6) + " ";
        return listed;
    };
    auto expect_banks = [&](const std::string& listed, const char* when) {
        SCOPED_TRACE(when);
        EXPECT_EQ(codes(1), listed);
        EXPECT_EQ(codes(3), listed) << "the key that carries the record";
        EXPECT_EQ(count(Bank::tag), static_cast<int32_t>(listed.size() / 7));
    };
    constexpr uint32_t banks = 1u << 2;
    std::string before, during;
    for (int i = 0; i < 300; ++i) {
        // Code and bank key field hold the same text, so keys 1 and 3 must give the same order.
        // The later prefixes B, C and D sort after A, so appending to the string keeps it sorted.
        std::string code = "A" + std::to_string(10000 + i);
        add(bank(code, std::string(40, 'x'), code));
        before += code + " ";
    }
    ASSERT_EQ(VDXBeginTransaction(), 0);
    during = before;
    for (int i = 0; i < 300; ++i) {
        std::string code = "B" + std::to_string(10000 + i);
        add(bank(code, std::string(40, 'y'), code));
        during += code + " ";
    }
    ASSERT_EQ(db::rebuild_indexes(banks, true, 1), 0);
    expect_banks(during, "rebuilt");
    ASSERT_EQ(VDXBeginTransaction(), 0);
    add(bank("C10000", "", "C10000"));
    // One bank is added before this rebuild and one after it, so the inner level holds both
    // rebuilt entries and newer ones when it is undone.
    ASSERT_EQ(db::rebuild_indexes(banks, true, 1), 0);
    add(bank("C10001", "", "C10001"));
    expect_banks(during + "C10000 C10001 ", "rebuilt in the inner level");
    ASSERT_EQ(VDXRollbackTransaction(), 0);
    expect_banks(during, "the inner level undone");
    add(bank("D10000", "", "D10000"));
    expect_banks(during + "D10000 ", "added after");
    ASSERT_EQ(VDXRollbackTransaction(), 0);
    expect_banks(before, "rolled back");
    // Loading again checks that the file, and not just the server's memory, is back to the first
    // 300 banks.
    db::Server::instance().unload();
    load();
    expect_banks(before, "loaded again");
}

TEST_F(Maintenance, EachDataUpgradeRunsOnceAndARefusalEndsTheOpen)
{
    static int runs = 0; // the list of upgrades outlives the test
    runs = 0;
    db::register_data_upgrade({0x4, Tag("CE76"), [] {
                                   ++runs;
                                   return Result{0};
                               }});
    // An answer of 1 refuses the upgrade: the open ends with -1 and the upgrade does not run.
    EXPECT_EQ(db::apply_data_upgrades([](Tag) { return 1; }), -1);
    EXPECT_EQ(runs, 0);
    // Zero is answered for this upgrade's own question alone; a question from any other would be
    // refused and fail the test.
    ASSERT_EQ(db::apply_data_upgrades([](Tag question) { return question == Tag("CE76") ? 0 : 1; }), 0);
    ASSERT_EQ(db::apply_data_upgrades([](Tag) { return 1; }), 0) << "marked: not asked again";
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(db::find_by_id<CommonData>(1)->upgrades_done.bits() & 0x4, 0x4u);

    // The fourth member tells whether there is anything to apply. It reads a static because the
    // registered upgrade stays in the list after the test has returned.
    static bool there = false;
    db::register_data_upgrade({0x8, Tag("CE77"), [] { return Result{0}; }, [] { return there; }});
    ASSERT_EQ(db::apply_data_upgrades([](Tag) { return 1; }), 0) << "nothing to apply: not asked";
    EXPECT_EQ(db::find_by_id<CommonData>(1)->upgrades_done.bits() & 0x8, 0u) << "nor marked";
    there = true;
    EXPECT_EQ(db::apply_data_upgrades([](Tag) { return 1; }), -1) << "asked once there is";
    // Left true, the refused upgrade would still be waiting and would ask its question in a later
    // run.
    there = false;
}

} // namespace
} // namespace velto::testing
