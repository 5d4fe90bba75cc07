#include "database/archive_file.h"
#include "database/key_entries.h"
#include "database/results.h"
#include "database/stored_check.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <random>
#include <sqlite3.h>

namespace velto::db {
namespace {

using Model = std::map<std::string, std::string>;

const std::string far(16, '\xFF'); // above every key

class KeyEntriesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        path_ = (std::filesystem::temp_directory_path() /
                 ("velto-key-entries-" + std::to_string(::getpid()) + ".sqlite"))
                    .string();
        remove_files();
        ASSERT_EQ(sqlite3_open(path_.c_str(), &writer_), SQLITE_OK);
        ASSERT_EQ(run("PRAGMA journal_mode=WAL"), SQLITE_OK);
        ASSERT_EQ(run(db::entries_table), SQLITE_OK);
        ASSERT_EQ(run(db::entry_log_table), SQLITE_OK);
        ASSERT_EQ(sqlite3_open(path_.c_str(), &reader_), SQLITE_OK);
    }
    void TearDown() override
    {
        sqlite3_close(reader_);
        sqlite3_close(writer_);
        remove_files();
    }
    void remove_files()
    {
        for (const char* end : {"", "-wal", "-shm"})
            std::filesystem::remove(path_ + end);
    }
    int run(const std::string& sql) { return sqlite3_exec(writer_, sql.c_str(), nullptr, nullptr, nullptr); }
    int64_t count(const char* table)
    {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(writer_, (std::string("SELECT count(*) FROM ") + table).c_str(), -1, &statement,
                           nullptr);
        sqlite3_step(statement);
        int64_t rows = sqlite3_column_int64(statement, 0);
        sqlite3_finalize(statement);
        return rows;
    }

    template <typename Entries>
    static Model listed(Entries& entries, std::string_view low = {}, std::string_view high = far)
    {
        Model found;
        EXPECT_EQ(entries.walk(low, high,
                               [&](std::string_view key, std::string_view data) {
                                   EXPECT_TRUE(found.empty() || key > found.rbegin()->first) << "in order";
                                   found.emplace(key, data);
                                   return true;
                               }),
                  0);
        return found;
    }

    std::string path_;
    sqlite3* writer_ = nullptr;
    sqlite3* reader_ = nullptr;
};

Model between(const Model& model, const std::string& low, const std::string& high)
{
    return {model.lower_bound(low), model.lower_bound(high)};
}

std::string some_key(std::mt19937& random)
{
    // A few lists of a few dozen keys: blocks fill, and the log lies among them.
    std::string key(1, static_cast<char>('a' + random() % 4));
    key += std::to_string(random() % 60);
    return key;
}

// A seeded run of adds, removes, ranges, reads, savepoints, writes, commits and
// rollbacks, the log merged every few dozen rows, or so few that transactions
// go on in the blocks themselves: the writer lists what a map of the same
// changes holds; the reader and a fresh connection list what was committed,
// log and blocks as one.
TEST_F(KeyEntriesTest, ListWhatAMapHoldsAsTheLogGrowsAndIsMergedThroughSavepointsAndRollbacks)
{
    for (auto [seed, merge_rows] : {std::pair{1u, 24u}, {2u, 24u}, {3u, 4u}, {4u, 4u}}) {
        SCOPED_TRACE(seed);
        ASSERT_EQ(run("DELETE FROM entries; DELETE FROM entry_log"), SQLITE_OK);
        std::mt19937 random(seed);
        KeyEntries entries(writer_, true, merge_rows);
        KeyEntries committed_view(reader_, false);
        Model model, committed;
        std::vector<Model> savepoints;
        bool open = false;
        int merges_seen = 0;
        for (int step = 0; step < 5000; ++step) {
            SCOPED_TRACE(step);
            if (!open) {
                ASSERT_EQ(run("BEGIN"), SQLITE_OK);
                open = true;
            }
            std::string key = some_key(random);
            switch (random() % 20) {
            case 0:
            case 1:
            case 2:
            case 3:
            case 4:
            case 5: {
                std::string data(random() % 40, static_cast<char>('A' + random() % 26));
                Result added = entries.add(key, data);
                EXPECT_EQ(added == 0, !model.contains(key));
                model.emplace(key, data);
                break;
            }
            case 6:
            case 7:
            case 8:
                EXPECT_EQ(entries.remove(key), 0);
                model.erase(key);
                break;
            case 9:
                if (random() % 4 == 0) {
                    std::string high = key + "5";
                    EXPECT_EQ(entries.remove_range(key, high), 0);
                    model.erase(model.lower_bound(key), model.lower_bound(high));
                }
                break;
            case 10:
            case 11: {
                std::string high = some_key(random);
                if (high < key)
                    std::swap(key, high);
                ASSERT_EQ(listed(entries, key, high), between(model, key, high));
                std::optional<std::string> last;
                EXPECT_EQ(entries.last(key, high, last), 0);
                Model range = between(model, key, high);
                EXPECT_EQ(last, range.empty() ? std::nullopt : std::optional(range.rbegin()->first));
                break;
            }
            case 12:
            case 13:
                if (savepoints.size() < 3) {
                    ASSERT_EQ(run("SAVEPOINT s"), SQLITE_OK);
                    entries.set_savepoint();
                    savepoints.push_back(model);
                }
                break;
            case 14:
                if (!savepoints.empty()) {
                    ASSERT_EQ(run("ROLLBACK TO s; RELEASE s"), SQLITE_OK);
                    entries.undo_savepoint();
                    model = savepoints.back();
                    savepoints.pop_back();
                    ASSERT_EQ(listed(entries), model);
                } else {
                    ASSERT_EQ(entries.write(), 0);
                }
                break;
            case 15:
                if (!savepoints.empty()) {
                    ASSERT_EQ(run("RELEASE s"), SQLITE_OK);
                    entries.release_savepoint();
                    savepoints.pop_back();
                }
                break;
            case 16:
            case 17:
                while (!savepoints.empty()) {
                    ASSERT_EQ(run("RELEASE s"), SQLITE_OK);
                    entries.release_savepoint();
                    savepoints.pop_back();
                }
                ASSERT_EQ(entries.write(), 0);
                ASSERT_EQ(run("COMMIT"), SQLITE_OK);
                entries.ended();
                open = false;
                committed = model;
                merges_seen += count("entry_log") == 0;
                ASSERT_EQ(listed(committed_view), committed) << "the reader sees the commit";
                break;
            case 18:
                if (random() % 3 == 0) {
                    ASSERT_EQ(run("ROLLBACK"), SQLITE_OK);
                    entries.clear();
                    savepoints.clear();
                    open = false;
                    model = committed;
                    ASSERT_EQ(listed(entries), model);
                }
                break;
            default: {
                // A fresh connection to the same file reads what was committed.
                KeyEntries fresh(reader_, false);
                ASSERT_EQ(listed(fresh), committed);
                break;
            }
            }
        }
        if (open) {
            ASSERT_EQ(run("ROLLBACK"), SQLITE_OK);
            entries.clear();
        }
        EXPECT_GT(merges_seen, 3) << "the log was merged now and then";
    }
}

// A closing leaves the log as it is: each opening's commits add to what the
// last one left, and the commit that brings it to the merge's size merges it,
// so that the log does not grow from one opening to the next.
TEST_F(KeyEntriesTest, ALogLeftByEarlierOpeningsIsMergedOnceTheyFillIt)
{
    Model model;
    int merged_at = 0;
    for (int opening = 1; opening <= 6 && merged_at == 0; ++opening) {
        KeyEntries entries(writer_, true, 100);
        for (int commit = 0; commit < 2; ++commit) {
            ASSERT_EQ(run("BEGIN"), SQLITE_OK);
            for (int n = 0; n < 10; ++n) {
                std::string key = "k" + std::to_string(n) + "." + std::to_string(opening * 10 + commit);
                ASSERT_EQ(entries.add(key, key), 0);
                model.emplace(key, key);
            }
            ASSERT_EQ(entries.write(), 0);
            ASSERT_EQ(run("COMMIT"), SQLITE_OK);
            entries.ended();
        }
        if (count("entry_log") == 0)
            merged_at = opening;
        KeyEntries fresh(reader_, false);
        ASSERT_EQ(listed(fresh), model) << "after opening " << opening;
    }
    EXPECT_EQ(merged_at, 5) << "at the hundredth change: four openings' and the fifth's";
}

// The merge and the rows it removes are one transaction: a crash before its
// commit leaves the log and the blocks as the last commit left them, and a
// crash after it the blocks alone, with the same entries.
TEST_F(KeyEntriesTest, AMergeCutShortLeavesTheLogAndTheBlocksReadingAsBefore)
{
    Model model;
    {
        KeyEntries entries(writer_, true, 1000);
        ASSERT_EQ(run("BEGIN"), SQLITE_OK);
        for (int n = 0; n < 300; ++n) {
            std::string key = "k" + std::to_string(n % 7) + "." + std::to_string(1000 + n);
            ASSERT_EQ(entries.add(key, std::to_string(n)), 0);
            model.emplace(key, std::to_string(n));
        }
        ASSERT_EQ(entries.write(), 0);
        ASSERT_EQ(run("COMMIT"), SQLITE_OK);
        entries.ended();
        ASSERT_EQ(count("entry_log"), 1) << "all of it in one row of the log, none in the blocks";
        // A second transaction changes logged entries and entries of the blocks.
        ASSERT_EQ(run("BEGIN"), SQLITE_OK);
        ASSERT_EQ(entries.merge(), 0);
        ASSERT_EQ(run("COMMIT"), SQLITE_OK);
        entries.ended();
        ASSERT_EQ(run("BEGIN"), SQLITE_OK);
        for (int n = 0; n < 300; n += 3) {
            std::string key = "k" + std::to_string(n % 7) + "." + std::to_string(1000 + n);
            ASSERT_EQ(entries.remove(key), 0);
            model.erase(key);
        }
        ASSERT_EQ(entries.add("k3.0500", "new"), 0);
        model.emplace("k3.0500", "new");
        ASSERT_EQ(entries.write(), 0);
        ASSERT_EQ(run("COMMIT"), SQLITE_OK);
        entries.ended();
    }
    ASSERT_GT(count("entry_log"), 0);
    // The merge written but not committed: the process dies.
    {
        KeyEntries entries(writer_, true, 1000);
        ASSERT_EQ(run("BEGIN"), SQLITE_OK);
        ASSERT_EQ(entries.merge(), 0);
        EXPECT_EQ(count("entry_log"), 0);
        ASSERT_EQ(listed(entries), model);
        ASSERT_EQ(run("ROLLBACK"), SQLITE_OK);
    }
    {
        KeyEntries after(reader_, false);
        EXPECT_EQ(listed(after), model) << "the log and the blocks as one, as committed";
        std::optional<std::string> last;
        ASSERT_EQ(after.last("k3", "k4", last), 0);
        EXPECT_EQ(last, between(model, "k3", "k4").rbegin()->first);
    }
    // Merged and committed: the blocks alone read the same.
    {
        KeyEntries entries(writer_, true, 1000);
        ASSERT_EQ(run("BEGIN"), SQLITE_OK);
        ASSERT_EQ(entries.merge(), 0);
        ASSERT_EQ(run("COMMIT"), SQLITE_OK);
        EXPECT_EQ(count("entry_log"), 0);
        EntryBlocks blocks(reader_, false);
        Model alone;
        ASSERT_EQ(blocks.walk({}, far,
                              [&](std::string_view key, std::string_view data) {
                                  alone.emplace(key, data);
                                  return true;
                              }),
                  0);
        EXPECT_EQ(alone, model);
    }
}

// A walk's visit that adds and removes entries ahead of it meets them as the
// blocks' walk would: the log's entries and the blocks' in one order.
TEST_F(KeyEntriesTest, AWalkMeetsWhatItsVisitLogsAheadOfIt)
{
    KeyEntries entries(writer_, true, 1000);
    ASSERT_EQ(run("BEGIN"), SQLITE_OK);
    for (const char* key : {"a1", "a3", "a5", "a7"})
        ASSERT_EQ(entries.add(key, "stored"), 0);
    ASSERT_EQ(entries.merge(), 0); // these in the blocks
    std::vector<std::string> met;
    ASSERT_EQ(entries.walk("a", "b",
                           [&](std::string_view key, std::string_view) {
                               met.emplace_back(key);
                               if (key == "a1") {
                                   EXPECT_EQ(entries.add("a2", "logged"), 0);
                                   EXPECT_EQ(entries.remove("a5"), 0);
                                   EXPECT_EQ(entries.add("a6", "logged"), 0);
                                   EXPECT_EQ(entries.add("a0", "behind"), 0);
                               }
                               return true;
                           }),
              0);
    EXPECT_EQ(met, (std::vector<std::string>{"a1", "a2", "a3", "a6", "a7"}));
    EXPECT_NE(entries.add("a6", "again"), 0) << "a logged entry is there";
    EXPECT_NE(entries.add("a3", "again"), 0) << "so is one of the blocks";
    EXPECT_EQ(entries.add("a5", "back"), 0) << "a removed one may come back";
    ASSERT_EQ(run("ROLLBACK"), SQLITE_OK);
}

// The walks inside one Reading see one state of the store, though another
// connection commits meanwhile; the next Reading sees that commit, whether it
// went to the log or was merged into the blocks the writer keeps.
TEST_F(KeyEntriesTest, AReadingWalksOneStateAndTheNextSeesAnotherConnectionsCommit)
{
    KeyEntries entries(writer_, true, 1000);
    ASSERT_EQ(run("BEGIN"), SQLITE_OK);
    for (int n = 0; n < 60; ++n)
        ASSERT_EQ(entries.add("a" + std::to_string(n), "stored"), 0);
    ASSERT_EQ(entries.merge(), 0); // in the blocks, which the writer keeps
    ASSERT_EQ(entries.add("b", "logged"), 0);
    ASSERT_EQ(entries.write(), 0);
    ASSERT_EQ(run("COMMIT"), SQLITE_OK);
    entries.ended();
    Model model = listed(entries);
    ASSERT_EQ(model.size(), 61u);
    for (bool merged : {false, true}) {
        SCOPED_TRACE(merged);
        Model before = model;
        {
            KeyEntries::Reading reading(entries);
            ASSERT_EQ(listed(entries), before);
            KeyEntries other(reader_, true, 1000);
            ASSERT_EQ(sqlite3_exec(reader_, "BEGIN", nullptr, nullptr, nullptr), SQLITE_OK);
            std::string key = merged ? "a30" : "a7";
            ASSERT_EQ(other.remove(key), 0);
            ASSERT_EQ(other.add(key + "x", "other"), 0);
            ASSERT_EQ(merged ? other.merge() : other.write(), 0);
            ASSERT_EQ(sqlite3_exec(reader_, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
            model.erase(key);
            model.emplace(key + "x", "other");
            EXPECT_EQ(listed(entries), before) << "one state of the store";
            std::optional<std::string> last;
            EXPECT_EQ(entries.last("a", "b", last), 0);
            EXPECT_EQ(last, between(before, "a", "b").rbegin()->first);
        }
        KeyEntries::Reading reading(entries);
        EXPECT_EQ(listed(entries), model);
        EXPECT_EQ(listed(entries, "a3", "a4"), between(model, "a3", "a4"));
    }
}

// A log row whose bytes fail their check fails the reads; dropping the damage
// takes it out and merges the rest.
TEST_F(KeyEntriesTest, ADamagedLogRowFailsTheReadsUntilItIsDropped)
{
    {
        KeyEntries entries(writer_, true, 1000);
        for (const char* key : {"a1", "a2", "a3"}) {
            ASSERT_EQ(run("BEGIN"), SQLITE_OK);
            ASSERT_EQ(entries.add(key, "data"), 0);
            ASSERT_EQ(entries.write(), 0);
            ASSERT_EQ(run("COMMIT"), SQLITE_OK);
            entries.ended();
        }
    }
    ASSERT_EQ(run("UPDATE entry_log SET data = CAST('x' AS BLOB) || substr(data, 2) WHERE k = 'a2'"),
              SQLITE_OK);
    KeyEntries entries(writer_, true, 1000);
    std::string damaged;
    entries.set_damage_hook([&](std::string_view key) { damaged = key; });
    EXPECT_EQ(entries.walk({}, far, [](std::string_view, std::string_view) { return true; }), damaged_index);
    EXPECT_EQ(damaged, "a2");
    size_t dropped = 0;
    ASSERT_EQ(run("BEGIN"), SQLITE_OK);
    ASSERT_EQ(entries.drop_damaged(dropped), 0);
    ASSERT_EQ(run("COMMIT"), SQLITE_OK);
    entries.ended();
    EXPECT_EQ(dropped, 1u);
    EXPECT_EQ(listed(entries), (Model{{"a1", "data"}, {"a3", "data"}}));
}

// An entry added as never stored is not looked for in the blocks. Should damage
// have put it there, it reads once, with its new data, and the merge keeps one
// copy; the log itself still refuses it twice, and an ordinary add still asks.
TEST_F(KeyEntriesTest, AnEntryAddedAsNeverStoredThatTheBlocksHoldReadsOnceAndMerges)
{
    using Stored = KeyEntries::Stored;
    KeyEntries entries(writer_, true, 1000);
    ASSERT_EQ(run("BEGIN"), SQLITE_OK);
    ASSERT_EQ(entries.add("a1", "old"), 0);
    ASSERT_EQ(entries.add("a2", "kept"), 0);
    ASSERT_EQ(entries.merge(), 0);
    ASSERT_EQ(run("COMMIT"), SQLITE_OK);
    entries.ended();
    ASSERT_EQ(count("entry_log"), 0);

    ASSERT_EQ(run("BEGIN"), SQLITE_OK);
    EXPECT_NE(entries.add("a1", "refused"), 0) << "an ordinary add asks the blocks";
    ASSERT_EQ(entries.add("a1", "new", Stored::never), 0);
    EXPECT_NE(entries.add("a1", "twice", Stored::never), 0) << "the log holds it";
    ASSERT_EQ(entries.write(), 0);
    ASSERT_EQ(run("COMMIT"), SQLITE_OK);
    entries.ended();
    const Model expected{{"a1", "new"}, {"a2", "kept"}};
    EXPECT_EQ(listed(entries), expected);
    KeyEntries reader(reader_, false);
    EXPECT_EQ(listed(reader), expected);
    bool found = false;
    Bytes last;
    ASSERT_EQ(entries.last("a1", "a1\x01", found, last), 0);
    EXPECT_TRUE(found);
    EXPECT_EQ(last, "a1");

    ASSERT_EQ(run("BEGIN"), SQLITE_OK);
    ASSERT_EQ(entries.merge(), 0);
    ASSERT_EQ(run("COMMIT"), SQLITE_OK);
    entries.ended();
    EXPECT_EQ(count("entry_log"), 0);
    EXPECT_EQ(listed(entries), expected);
    KeyEntries after(reader_, false);
    EXPECT_EQ(listed(after), expected);
}

// A log of the earlier layout, a row for each change, reads as it did once put
// in one row: a later change of a key still wins, and a damaged row stays and
// fails the reads until it is dropped.
TEST_F(KeyEntriesTest, AnEarlierLogOfARowForEachChangeReadsAsItDidInOneRow)
{
    struct Case
    {
        const char* what;
        bool damaged;
        int64_t rows_after;
    };
    for (const Case& test : {Case{"sound", false, 1}, Case{"with a damaged row", true, 2}}) {
        SCOPED_TRACE(test.what);
        ASSERT_EQ(run("DELETE FROM entries; DELETE FROM entry_log"), SQLITE_OK);
        sqlite3_stmt* put = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(writer_, "INSERT INTO entry_log(seq, k, data) VALUES(?1, ?2, ?3)", -1,
                                     &put, nullptr),
                  SQLITE_OK);
        int64_t seq = 0;
        auto log = [&](const std::string& key, std::optional<std::string> data, bool sound = true) {
            std::string stored(1, data ? '\1' : '\0');
            stored += data.value_or("");
            append_check(stored, stored, check_of(sound ? key : key + "?"));
            sqlite3_bind_int64(put, 1, ++seq);
            sqlite3_bind_text(put, 2, key.data(), int(key.size()), SQLITE_TRANSIENT);
            sqlite3_bind_blob(put, 3, stored.data(), int(stored.size()), SQLITE_TRANSIENT);
            EXPECT_EQ(sqlite3_step(put), SQLITE_DONE);
            sqlite3_reset(put);
        };
        log("a1", "one");
        log("a2", "two");
        log("a1", std::nullopt);
        log("a3", "three");
        if (test.damaged)
            log("a4", "four", false);
        log("a3", "three again");
        sqlite3_finalize(put);
        ASSERT_EQ(run("BEGIN"), SQLITE_OK);
        ASSERT_EQ(KeyEntries::pack_earlier_log(writer_), 0);
        ASSERT_EQ(run("COMMIT"), SQLITE_OK);
        EXPECT_EQ(count("entry_log"), test.rows_after);

        Model expected{{"a2", "two"}, {"a3", "three again"}};
        KeyEntries entries(writer_, true, 1000);
        if (test.damaged) {
            EXPECT_EQ(entries.walk({}, far, [](std::string_view, std::string_view) { return true; }),
                      damaged_index);
            size_t dropped = 0;
            ASSERT_EQ(run("BEGIN"), SQLITE_OK);
            ASSERT_EQ(entries.drop_damaged(dropped), 0);
            ASSERT_EQ(run("COMMIT"), SQLITE_OK);
            entries.ended();
            EXPECT_EQ(dropped, 1u);
        }
        EXPECT_EQ(listed(entries), expected);
        KeyEntries fresh(reader_, false);
        EXPECT_EQ(listed(fresh), expected);
    }
}

// A connection that follows the log reads only the rows past the last it
// holds, and afresh once a merge took them: between two of its reads the
// writer adds rows, merges and changes the blocks, merges and logs the next
// row, rolls back, or a writer of its own numbers an emptied log again. Each
// time it lists what a fresh connection does.
TEST_F(KeyEntriesTest, AFollowerReadsTheRowsAddedAndAfreshAfterAMerge)
{
    sqlite3* third = nullptr;
    ASSERT_EQ(sqlite3_open(path_.c_str(), &third), SQLITE_OK);
    struct Case
    {
        const char* what;
        std::function<void(KeyEntries& entries, Model& model)> between;
    };
    auto commit = [&](KeyEntries& entries, auto change) {
        ASSERT_EQ(run("BEGIN"), SQLITE_OK);
        change();
        ASSERT_EQ(entries.write(), 0);
        ASSERT_EQ(run("COMMIT"), SQLITE_OK);
        entries.ended();
    };
    auto add = [&](KeyEntries& entries, Model& model, const std::string& key) {
        commit(entries, [&] {
            ASSERT_EQ(entries.add(key, "new"), 0);
            model.insert_or_assign(key, "new");
        });
    };
    auto merge_and_cut = [&](KeyEntries& entries, Model& model) {
        commit(entries, [&] {
            ASSERT_EQ(entries.remove_range("a2", "a4"), 0); // merges, then changes the blocks
            model.erase(model.lower_bound("a2"), model.lower_bound("a4"));
        });
    };
    const Case cases[] = {
        {"rows added",
         [&](KeyEntries& entries, Model& model) {
             add(entries, model, "b1");
             commit(entries, [&] {
                 ASSERT_EQ(entries.remove("a1"), 0);
                 model.erase("a1");
             });
         }},
        {"a merge", merge_and_cut},
        {"a merge and new rows",
         [&](KeyEntries& entries, Model& model) {
             merge_and_cut(entries, model);
             add(entries, model, "a3x"); // numbered next after the last row the follower holds
         }},
        {"a rollback",
         [&](KeyEntries& entries, Model& model) {
             ASSERT_EQ(run("BEGIN"), SQLITE_OK);
             ASSERT_EQ(entries.add("gone", "gone"), 0);
             ASSERT_EQ(entries.write(), 0);
             ASSERT_EQ(run("ROLLBACK"), SQLITE_OK);
             entries.clear();
             add(entries, model, "b2");
         }},
        {"another writer on an emptied log",
         [&](KeyEntries&, Model& model) {
             auto commit_there = [&](KeyEntries& there, auto change) {
                 ASSERT_EQ(sqlite3_exec(third, "BEGIN", nullptr, nullptr, nullptr), SQLITE_OK);
                 change(there);
                 ASSERT_EQ(there.write(), 0);
                 ASSERT_EQ(sqlite3_exec(third, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
                 there.ended();
             };
             {
                 KeyEntries other(third, true, 1000);
                 commit_there(other, [](KeyEntries& there) { ASSERT_EQ(there.merge(), 0); });
             }
             KeyEntries again(third, true, 1000); // numbers the log's rows from the first again
             for (const char* key : {"c1", "c2", "c3", "c4", "c5"})
                 commit_there(again, [&](KeyEntries& there) {
                     ASSERT_EQ(there.remove(std::string("a") + key[1]), 0);
                     ASSERT_EQ(there.add(key, "again"), 0);
                     model.erase(std::string("a") + key[1]);
                     model.emplace(key, "again");
                 });
         }},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        ASSERT_EQ(run("DELETE FROM entries; DELETE FROM entry_log"), SQLITE_OK);
        Model model;
        KeyEntries entries(writer_, true, 1000);
        for (int n = 1; n <= 5; ++n)
            add(entries, model, "a" + std::to_string(n));
        KeyEntries follower(reader_, false);
        ASSERT_EQ(listed(follower), model);
        test.between(entries, model);
        EXPECT_EQ(listed(follower), model);
        KeyEntries fresh(reader_, false);
        EXPECT_EQ(listed(fresh), model);
        std::optional<std::string> last;
        ASSERT_EQ(follower.last("a", "b", last), 0);
        Model listed_a = between(model, "a", "b");
        EXPECT_EQ(last, listed_a.empty() ? std::nullopt : std::optional(listed_a.rbegin()->first));
    }
    sqlite3_close(third);
}

// The rows it holds are not read again: one of them damaged since leaves the
// follower reading the new rows, while an opening refuses it.
TEST_F(KeyEntriesTest, AFollowerDoesNotReadAgainTheRowsItHolds)
{
    KeyEntries entries(writer_, true, 1000);
    KeyEntries follower(reader_, false);
    Model model;
    for (const char* key : {"a1", "a2", "a3"}) {
        ASSERT_EQ(run("BEGIN"), SQLITE_OK);
        ASSERT_EQ(entries.add(key, "data"), 0);
        ASSERT_EQ(entries.write(), 0);
        ASSERT_EQ(run("COMMIT"), SQLITE_OK);
        entries.ended();
        model.emplace(key, "data");
        ASSERT_EQ(listed(follower), model);
    }
    ASSERT_EQ(run("UPDATE entry_log SET data = CAST('x' AS BLOB) || substr(data, 2) WHERE k = 'a1'"),
              SQLITE_OK);
    EXPECT_EQ(listed(follower), model) << "the store moved, the rows held are as read";
    KeyEntries opening(reader_, false);
    EXPECT_EQ(opening.walk({}, far, [](std::string_view, std::string_view) { return true; }), damaged_index);
}

} // namespace
} // namespace velto::db
