#include "archive_fixture.h"
#include "database/compact_bytes.h"
#include "database/key_entries.h"
#include "database/maintenance.h"
#include "database/server_detail.h"
#include "database/vdx.h"
#include "raw_sql.h"

#include <algorithm>
#include <functional>
#include <future>

namespace velto::testing {
namespace {

using RowLog = ArchiveTest;

std::string bank_table()
{
    return db::records_table(db::archive_of_row(db::rows_of_archive(Bank::tag).first));
}

std::string description_of(int32_t id)
{
    Bank read;
    Result got = VDXGetRecordFromRecID(Bank::tag, id, &read, sizeof read);
    return failed(got) ? "failed " + std::to_string(got) : std::string(read.description, 5);
}

std::vector<int32_t> walked_ids()
{
    std::vector<int32_t> ids;
    EXPECT_EQ(db::Server::instance().each_record(Bank::tag, 1,
                                                 [&](int32_t id, const db::Bytes&) {
                                                     ids.push_back(id);
                                                     return Result{0};
                                                 }),
              0);
    return ids;
}

// Another client's thread, which reads the committed state through the reader's connection.
template <typename Read>
auto from_another_thread(Read read)
{
    return std::async(std::launch::async,
                      [&] {
                          EXPECT_GT(VDXInternalLogin(0, 0, 0, nullptr), 0);
                          auto answer = read();
                          (void)VDXLogout();
                          return answer;
                      })
        .get();
}

// Records, their count and the last id of small durable writes lie in the
// log, not in their tables, and every read sees them: by id, by key, a walk
// of the table, the next id, the reader's connection, and the next opening.
TEST_F(RowLog, ADurableWritesRowsLieInTheLogAndEveryReadSeesThem)
{
    for (int i = 1; i <= 3; ++i)
        add(bank("B0000" + std::to_string(i), "Old " + std::to_string(i)));
    Bank changed = bank("B00002", "New 2");
    ASSERT_EQ(VDXPutRecordFromRecID(Bank::tag, 2, &changed, sizeof changed), 2);
    for (int opening = 0; opening < 2; ++opening) {
        SCOPED_TRACE(opening);
        EXPECT_EQ(run_raw(file_, "SELECT count(*) FROM " + bank_table()), "0");
        EXPECT_NE(run_raw(file_, "SELECT count(*) FROM row_log"), "0");
        EXPECT_EQ(description_of(2), "New 2");
        EXPECT_EQ(VDXKey2RecID(Bank::tag, 1, "B00003", 6), 3);
        EXPECT_EQ(count(Bank::tag), 3);
        EXPECT_EQ(walked_ids(), (std::vector<int32_t>{1, 2, 3}));
        ASSERT_EQ(VDXBeginTransaction(), 0);
        changed = bank("B00001", "Unco");
        ASSERT_EQ(VDXPutRecordFromRecID(Bank::tag, 1, &changed, sizeof changed), 1);
        EXPECT_EQ(from_another_thread([] { return description_of(1) + description_of(3); }), "Old 1Old 3")
            << "the committed state";
        ASSERT_EQ(VDXRollbackTransaction(), 0);
        EXPECT_EQ(description_of(1), "Old 1");
        db::Server::instance().unload();
        load();
    }
    EXPECT_EQ(add(bank("B00004")), 4) << "the last id is the logged one";
}

// A row removed that the log holds, and a pass that writes the tables
// themselves, take the log to the tables first, in the same transaction.
TEST_F(RowLog, WhatRemovesOrRewritesTheTablesRowsMergesTheLogFirst)
{
    for (int i = 1; i <= 4; ++i)
        add(bank("B0000" + std::to_string(i), "Bank " + std::to_string(i)));
    ASSERT_EQ(VDXDeleteArc(Bank::tag, 2), 0);
    EXPECT_EQ(run_raw(file_, "SELECT count(*) FROM " + bank_table()), "3");
    EXPECT_EQ(walked_ids(), (std::vector<int32_t>{1, 3, 4}));
    EXPECT_EQ(count(Bank::tag), 3);
    EXPECT_EQ(description_of(2).substr(0, 6), "failed");

    add(bank("B00005", "Bank 5"));
    constexpr uint32_t banks = 1u << 2;
    ASSERT_EQ(db::rebuild_indexes(banks, true, 1), 0);
    EXPECT_EQ(run_raw(file_, "SELECT count(*) FROM " + bank_table()), "4");
    EXPECT_EQ(count(Bank::tag), 4);
    EXPECT_EQ(VDXKey2RecID(Bank::tag, 1, "B00005", 6), 5);
}

// A log row whose check fails held acknowledged writes: the reads the log
// answers fail as a damaged record, sent to a backup, and so do the writes;
// the rebuild keeps it and the rows after it, and no id is handed out again.
TEST_F(RowLog, ADamagedLogRowIsADamagedRecordThatTheRebuildKeeps)
{
    add(bank("B00001", "First"));
    db::Server::instance().unload();
    merge_entry_log(file_);
    load();
    Bank changed = bank("B00001", "Later");
    ASSERT_EQ(VDXPutRecordFromRecID(Bank::tag, 1, &changed, sizeof changed), 1);
    EXPECT_EQ(add(bank("B00002", "Last")), 2);
    db::Server::instance().unload();
    run_raw(file_, "UPDATE row_log SET data = data || x'00' WHERE seq = (SELECT min(seq) FROM row_log)");
    load();
    auto reads = [&] {
        Bank read;
        EXPECT_EQ(VDXGetRecordFromRecID(Bank::tag, 1, &read, sizeof read), db::damaged_record);
        EXPECT_EQ(VDXGetRecordFromRecID(Bank::tag, 2, &read, sizeof read), db::damaged_record);
        DBStatus status;
        EXPECT_EQ(VDXGetDBStatus(Bank::tag, 0, &status), db::damaged_record);
        Bank next = bank("B00003");
        EXPECT_EQ(VDXPutRecordFromRecID(Bank::tag, 0, &next, sizeof next), db::damaged_record);
    };
    reads();
    constexpr uint32_t banks = 1u << 2;
    EXPECT_EQ(db::rebuild_indexes(banks, true, 1), db::damaged_record);
    EXPECT_EQ(run_raw(file_, "SELECT count(*) FROM row_log"), "2");
    reads();
}

// The log as two connections see it: rows logged under a savepoint that is
// undone are read again as the store kept them, and a merge writes each row
// to its table once, a count's change added once, and empties the log.
TEST_F(RowLog, ALogUndoneBySavepointReadsAsStoredAndAMergeWritesEachRowOnce)
{
    db::Server::instance().unload();
    sqlite3* writer = nullptr;
    sqlite3* reader = nullptr;
    ASSERT_EQ(sqlite3_open(file_.c_str(), &writer), SQLITE_OK);
    ASSERT_EQ(sqlite3_open(file_.c_str(), &reader), SQLITE_OK);
    auto run = [&](const char* sql) { return sqlite3_exec(writer, sql, nullptr, nullptr, nullptr); };
    using Slot = db::WriteBack::Slot;
    using Table = db::WriteBack::Table;
    Slot stock{Table::stock, 77, 1}, count{Table::counts, Bank::tag.value, 0}, undone{Table::stock, 78, 1};
    std::vector<std::pair<Slot, db::TableRow>> rows{{stock, {0, db::checked_compacted("stock")}},
                                                    {count, {5, {}}}};
    // Enough of one table for the merge to write them in runs, and some left over.
    for (int64_t rid = 100; rid < 140; ++rid)
        rows.push_back({{Table::stock, rid, 1}, {0, db::checked_compacted("run " + std::to_string(rid))}});
    {
        db::KeyEntries logged(writer, true), read(reader, false);
        for (int commit = 0; commit < 2; ++commit) {
            ASSERT_EQ(run("BEGIN"), SQLITE_OK);
            ASSERT_EQ(logged.log_rows(rows), 0);
            logged.set_savepoint();
            ASSERT_EQ(run("SAVEPOINT s"), SQLITE_OK);
            std::vector<std::pair<Slot, db::TableRow>> later{{undone, {0, db::checked_compacted("gone")}}};
            ASSERT_EQ(logged.log_rows(later), 0);
            ASSERT_EQ(run("ROLLBACK TO s; RELEASE s"), SQLITE_OK);
            logged.undo_savepoint();
            const db::TableRow* row = nullptr;
            ASSERT_EQ(logged.logged_row(undone, row), 0);
            EXPECT_EQ(row, nullptr) << "undone with the savepoint";
            ASSERT_EQ(run("COMMIT"), SQLITE_OK);
            logged.ended();
        }
        const db::TableRow* row = nullptr;
        ASSERT_EQ(read.logged_row(count, row), 0);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->number, 10) << "two commits' changes";
        ASSERT_EQ(read.logged_row(stock, row), 0);
        ASSERT_NE(row, nullptr);
        db::Bytes expanded;
        EXPECT_EQ(db::expand_checked(db::bytes_of(row->stored), expanded), 0);
        EXPECT_EQ(expanded, "stock");
        EXPECT_EQ(logged.merge_rows(), 0) << "in a transaction of its own";
        ASSERT_EQ(read.logged_row(count, row), 0);
        EXPECT_EQ(row, nullptr) << "the reader follows the merge";
    }
    sqlite3_close(reader);
    sqlite3_close(writer);
    EXPECT_EQ(run_raw(file_, "SELECT count(*) FROM row_log"), "0");
    EXPECT_EQ(run_raw(file_, "SELECT value FROM tallies WHERE kind = 1 AND archive = " +
                                 std::to_string(Bank::tag.value) + " AND company = 0"),
              "10");
    EXPECT_EQ(run_raw(file_, "SELECT count(*) FROM stock WHERE rid = 77"), "1");
    EXPECT_EQ(run_raw(file_, "SELECT count(*) FROM stock WHERE rid BETWEEN 100 AND 139"), "40");
    for (int64_t rid : {100, 115, 116, 139}) {
        std::string hex;
        for (unsigned char byte : db::checked_compacted("run " + std::to_string(rid))) {
            static constexpr char digits[] = "0123456789ABCDEF";
            hex += digits[byte >> 4];
            hex += digits[byte & 15];
        }
        EXPECT_EQ(run_raw(file_, "SELECT hex(data) FROM stock WHERE rid = " + std::to_string(rid)), hex)
            << rid;
    }
    load();
}

// A slot rewritten at every commit, a counter or a balance, adds a stored
// row each time and no slot: the log is due for its tables all the same, on
// the writer and on a connection that reads it afresh.
TEST_F(RowLog, ASlotRewrittenAtEveryCommitStillBringsTheLogToItsTables)
{
    db::Server::instance().unload();
    sqlite3* writer = nullptr;
    sqlite3* reader = nullptr;
    ASSERT_EQ(sqlite3_open(file_.c_str(), &writer), SQLITE_OK);
    ASSERT_EQ(sqlite3_open(file_.c_str(), &reader), SQLITE_OK);
    using Slot = db::WriteBack::Slot;
    std::vector<std::pair<Slot, db::TableRow>> rows{
        {{db::WriteBack::Table::sequences, Bank::tag.value, 0}, {0, {}}}};
    {
        db::KeyEntries logged(writer, true), read(reader, false);
        ASSERT_EQ(sqlite3_exec(writer, "BEGIN", nullptr, nullptr, nullptr), SQLITE_OK);
        int commits = 0;
        for (; commits < 1 << 20 && !logged.rows_due(); ++commits) {
            ++rows[0].second.number;
            ASSERT_EQ(logged.log_rows(rows), 0);
        }
        ASSERT_EQ(sqlite3_exec(writer, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
        logged.ended();
        EXPECT_LT(commits, 1 << 20) << "never due";
        EXPECT_EQ(logged.logged_row_count(), 1u);
        const db::TableRow* row = nullptr;
        ASSERT_EQ(read.logged_row(rows[0].first, row), 0);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->number, commits);
        EXPECT_TRUE(read.rows_due()) << "as read from the store";
        ASSERT_EQ(logged.merge_rows(), 0);
        EXPECT_FALSE(logged.rows_due());
    }
    sqlite3_close(reader);
    sqlite3_close(writer);
    load();
}

// The check of the stock rows walks the table with the log laid over it: a
// logged row whose id names no record is damage as a stored one is, and a
// row both logged and stored is met once.
TEST_F(RowLog, TheCheckOfTheStockRowsMeetsTheLoggedOnes)
{
    int32_t id = add(bank("B00001", "Prima", "03069"));
    int64_t own = db::row_keys_of_all_companies(Bank::tag, id).first;
    int64_t stray = db::row_keys_of_all_companies(Bank::tag, id + 7).first;
    db::Server::instance().unload();
    merge_entry_log(file_);
    auto log_stock = [&](std::vector<int64_t> rids) {
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(file_.c_str(), &raw), SQLITE_OK);
        {
            db::KeyEntries entries(raw, true);
            std::vector<std::pair<db::WriteBack::Slot, db::TableRow>> rows;
            for (int64_t rid : rids)
                rows.push_back({{db::WriteBack::Table::stock, rid, db::rule_aside_slot},
                                {0, db::checked_compacted(std::string(24, '\0'))}});
            ASSERT_EQ(sqlite3_exec(raw, "BEGIN", nullptr, nullptr, nullptr), SQLITE_OK);
            ASSERT_EQ(entries.log_rows(rows), 0);
            ASSERT_EQ(sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
        }
        sqlite3_close(raw);
    };
    log_stock({own});
    load();
    EXPECT_EQ(db::check_stock_rows(), 0) << "logged alone";
    db::Server::instance().unload();
    merge_entry_log(file_);
    log_stock({own});
    load();
    EXPECT_EQ(db::check_stock_rows(), 0) << "logged and stored";
    db::Server::instance().unload();
    log_stock({stray});
    load();
    EXPECT_EQ(db::check_stock_rows(), db::damaged_record) << "a logged row of no record";
}

// A merge outside a transaction takes one of its own and ends it: what
// another connection logs after it is read, not the log as the merge left it.
TEST_F(RowLog, AfterAMergeInItsOwnTransactionAnotherConnectionsRowsAreRead)
{
    db::Server::instance().unload();
    sqlite3* first = nullptr;
    sqlite3* second = nullptr;
    ASSERT_EQ(sqlite3_open(file_.c_str(), &first), SQLITE_OK);
    ASSERT_EQ(sqlite3_open(file_.c_str(), &second), SQLITE_OK);
    using Slot = db::WriteBack::Slot;
    Slot merged{db::WriteBack::Table::stock, 77, 1}, later{db::WriteBack::Table::stock, 78, 1};
    auto log = [](sqlite3* connection, db::KeyEntries& entries, Slot slot) {
        std::vector<std::pair<Slot, db::TableRow>> rows{{slot, {0, db::checked_compacted("stock")}}};
        ASSERT_EQ(sqlite3_exec(connection, "BEGIN", nullptr, nullptr, nullptr), SQLITE_OK);
        ASSERT_EQ(entries.log_rows(rows), 0);
        ASSERT_EQ(sqlite3_exec(connection, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
        entries.ended();
    };
    {
        db::KeyEntries one(first, true), other(second, true);
        log(first, one, merged);
        ASSERT_EQ(one.merge_rows(), 0);
        log(second, other, later);
        const db::TableRow* row = nullptr;
        ASSERT_EQ(one.logged_row(later, row), 0);
        EXPECT_NE(row, nullptr) << "the other connection's commit";
    }
    sqlite3_close(second);
    sqlite3_close(first);
    load();
}

// A connection that follows the rows' log reads only the rows past the last it
// holds, and afresh once a merge took them: a count merged into its table and
// read again from the log would count twice. Between two of its reads the
// writer adds rows, merges, merges and logs the next row, or rolls back.
TEST_F(RowLog, AFollowerReadsTheRowsAddedAndAfreshAfterAMerge)
{
    db::Server::instance().unload();
    sqlite3* writer = nullptr;
    sqlite3* reader = nullptr;
    ASSERT_EQ(sqlite3_open(file_.c_str(), &writer), SQLITE_OK);
    ASSERT_EQ(sqlite3_open(file_.c_str(), &reader), SQLITE_OK);
    auto run = [&](const char* sql) { return sqlite3_exec(writer, sql, nullptr, nullptr, nullptr); };
    using Slot = db::WriteBack::Slot;
    const Slot count{db::WriteBack::Table::counts, Bank::tag.value, 0};
    // What the log holds of the count, none when it holds no row of it.
    std::optional<int64_t> logged;
    auto log = [&](db::KeyEntries& entries, int64_t added) {
        std::vector<std::pair<Slot, db::TableRow>> rows{{count, {added, {}}}};
        ASSERT_EQ(entries.log_rows(rows), 0);
        logged = logged.value_or(0) + added;
    };
    auto commit = [&](db::KeyEntries& entries, int64_t added) {
        ASSERT_EQ(run("BEGIN"), SQLITE_OK);
        log(entries, added);
        ASSERT_EQ(run("COMMIT"), SQLITE_OK);
        entries.ended();
    };
    auto merge = [&](db::KeyEntries& entries) {
        ASSERT_EQ(entries.merge_rows(), 0);
        logged.reset();
    };
    struct Case
    {
        const char* what;
        std::function<void(db::KeyEntries&)> between;
    };
    const Case cases[] = {
        {"rows added", [&](db::KeyEntries& entries) { commit(entries, 3), commit(entries, 4); }},
        {"a merge", merge},
        {"a merge and new rows", [&](db::KeyEntries& entries) { merge(entries), commit(entries, 3); }},
        {"a rollback",
         [&](db::KeyEntries& entries) {
             ASSERT_EQ(run("BEGIN"), SQLITE_OK);
             std::optional<int64_t> before = logged;
             log(entries, 100);
             ASSERT_EQ(run("ROLLBACK"), SQLITE_OK);
             entries.clear();
             logged = before;
             commit(entries, 3);
         }},
        {"a savepoint undone",
         [&](db::KeyEntries& entries) {
             ASSERT_EQ(run("BEGIN"), SQLITE_OK);
             log(entries, 3);
             std::optional<int64_t> before = logged;
             entries.set_savepoint();
             ASSERT_EQ(run("SAVEPOINT s"), SQLITE_OK);
             log(entries, 100);
             ASSERT_EQ(run("ROLLBACK TO s; RELEASE s"), SQLITE_OK);
             entries.undo_savepoint();
             logged = before;
             ASSERT_EQ(run("COMMIT"), SQLITE_OK);
             entries.ended();
             commit(entries, 4);
         }},
    };
    auto holds = [&](db::KeyEntries& entries) {
        const db::TableRow* row = nullptr;
        EXPECT_EQ(entries.logged_row(count, row), 0);
        return row ? std::optional(row->number) : std::nullopt;
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        db::KeyEntries entries(writer, true), follower(reader, false);
        merge(entries);
        for (int n = 0; n < 3; ++n)
            commit(entries, 5);
        ASSERT_EQ(holds(follower), logged);
        test.between(entries);
        EXPECT_EQ(holds(follower), logged);
        EXPECT_EQ(holds(entries), logged);
        db::KeyEntries fresh(reader, false);
        EXPECT_EQ(holds(fresh), logged);
    }
    sqlite3_close(reader);
    sqlite3_close(writer);
    load();
}

} // namespace
} // namespace velto::testing
