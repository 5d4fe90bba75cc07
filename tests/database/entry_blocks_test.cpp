#include "database/archive_file.h"
#include "database/entry_blocks.h"
#include "database/packed_entries.h"
#include "database/results.h"
#include "database/stored_check.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <sqlite3.h>

namespace velto::db {
namespace {

using Model = std::map<std::string, std::string>;

class EntryBlocksTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        path_ = (std::filesystem::temp_directory_path() /
                 ("velto-entry-blocks-" + std::to_string(::getpid()) + ".sqlite"))
                    .string();
        std::filesystem::remove(path_);
        ASSERT_EQ(sqlite3_open(path_.c_str(), &writer_), SQLITE_OK);
        ASSERT_EQ(run("PRAGMA journal_mode=WAL"), SQLITE_OK);
        ASSERT_EQ(run(db::entries_table), SQLITE_OK);
        ASSERT_EQ(sqlite3_open(path_.c_str(), &reader_), SQLITE_OK);
    }
    void TearDown() override
    {
        sqlite3_close(reader_);
        sqlite3_close(writer_);
        for (const char* end : {"", "-wal", "-shm"})
            std::filesystem::remove(path_ + end);
    }
    int run(const std::string& sql) { return sqlite3_exec(writer_, sql.c_str(), nullptr, nullptr, nullptr); }

    // Every entry the blocks hold in [low, high), in order.
    static Model listed(EntryBlocks& blocks, std::string_view low = {},
                        std::string_view high = "\xFF\xFF\xFF")
    {
        Model found;
        EXPECT_EQ(blocks.walk(low, high,
                              [&](std::string_view key, std::string_view data) {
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

std::string random_key(std::mt19937& random)
{
    // Few first bytes, so that keys crowd together and split blocks.
    static const std::string firsts("\x00\x01\x7F\xFF", 4);
    std::string key(1, firsts[random() % firsts.size()]);
    size_t length = 1 + random() % 12;
    for (size_t i = 0; i < length; ++i)
        key.push_back(static_cast<char>(random() % 4 == 0 ? random() % 256 : 'a' + random() % 3));
    return key;
}

// One of a few runs of keys that begin alike, ids rising with `id`, as a
// party's entries come: such a run fills blocks of its own.
std::string run_key(std::mt19937& random, uint32_t id)
{
    std::string key("\x01run", 4);
    key.push_back(static_cast<char>('a' + random() % 5));
    for (int shift = 24; shift >= 0; shift -= 8)
        key.push_back(static_cast<char>(id >> shift));
    return key;
}

std::string random_data(std::mt19937& random)
{
    switch (random() % 4) {
    case 0:
        return {};
    case 1:
        return std::string(1200, static_cast<char>(random())); // a block of its own
    default:
        return std::string(random() % 60, static_cast<char>('A' + random() % 26));
    }
}

Model between(const Model& model, const std::string& low, const std::string& high)
{
    return {model.lower_bound(low), model.lower_bound(high)};
}

// A seeded run of adds, removes, ranges removed, reads, writes, savepoints set,
// released and undone, commits and rollbacks, over a budget small enough that
// blocks are written and dropped inside savepoints: the blocks always list what
// a plain map of the same changes holds, and the store, read afresh, what was
// committed. The blocks kept stay from one transaction to the next.
TEST_F(EntryBlocksTest, ListWhatAMapOfTheSameChangesHoldsThroughSavepointsWritesAndCommits)
{
    // A budget of two drops blocks at nearly every change; one of 64 keeps most,
    // so that an undo meets the splits and adds themselves rather than writes.
    for (auto [seed, budget] : {std::pair{1u, 6u}, {2u, 6u}, {3u, 6u}, {4u, 6u}, {5u, 2u}, {6u, 64u}}) {
        SCOPED_TRACE(seed);
        ASSERT_EQ(run("DELETE FROM entries"), SQLITE_OK);
        std::mt19937 random(seed);
        EntryBlocks blocks(writer_, true, budget);
        Model model, committed;
        std::vector<Model> savepoints;
        size_t largest = 0; // enough for blocks of many entries, and many blocks
        ASSERT_EQ(run("BEGIN"), SQLITE_OK);
        for (int step = 0; step < 6000; ++step) {
            largest = std::max(largest, model.size());
            std::string key =
                random() % 3 ? random_key(random) : run_key(random, static_cast<uint32_t>(step));
            switch (random() % 20) {
            case 0:
            case 1:
            case 2:
            case 3:
            case 4:
            case 5:
            case 6: {
                std::string data = random_data(random);
                Result added = blocks.add(key, data);
                if (model.contains(key)) {
                    EXPECT_NE(added, 0) << "a second entry of one key is refused";
                } else {
                    EXPECT_EQ(added, 0);
                    model.emplace(key, data);
                }
                break;
            }
            case 7:
            case 8:
            case 9: {
                // Mostly one that is there.
                auto at = model.lower_bound(key);
                std::string gone = at != model.end() && random() % 4 ? at->first : key;
                EXPECT_EQ(blocks.remove(gone), 0);
                model.erase(gone);
                break;
            }
            case 10: {
                std::string high = random_key(random);
                if (high < key)
                    std::swap(key, high);
                if (random() % 3 == 0) {
                    // From an entry, which may begin a block, to one further on.
                    if (auto from = model.lower_bound(key); from != model.end() && random() % 2) {
                        key = from->first;
                        for (int n = 0; n < 8 && from != model.end(); ++n)
                            ++from;
                        high = from == model.end() ? key + "\x80" : from->first;
                    } else {
                        high = key + "\x80"; // those that begin with the key, mostly
                    }
                    EXPECT_EQ(blocks.remove_range(key, high), 0);
                    model.erase(model.lower_bound(key), model.lower_bound(high));
                } else {
                    ASSERT_EQ(listed(blocks, key, high), between(model, key, high));
                }
                break;
            }
            case 11: {
                std::string high = random_key(random);
                if (high < key)
                    std::swap(key, high);
                std::optional<std::string> last;
                EXPECT_EQ(blocks.last(key, high, last), 0);
                auto expected = model.lower_bound(high);
                bool any = expected != model.begin() && (--expected)->first >= key;
                EXPECT_EQ(last, any ? std::optional(expected->first) : std::nullopt) << step;
                break;
            }
            case 12: {
                // Every change not undone reaches the store, inside the transaction.
                ASSERT_EQ(blocks.write(), 0);
                EntryBlocks stored(writer_, false);
                ASSERT_EQ(listed(stored), model) << step;
                break;
            }
            case 13:
            case 14:
                if (savepoints.size() < 4) {
                    ASSERT_EQ(run("SAVEPOINT s"), SQLITE_OK);
                    blocks.set_savepoint();
                    savepoints.push_back(model);
                }
                break;
            case 15:
                if (!savepoints.empty()) {
                    ASSERT_EQ(run("RELEASE s"), SQLITE_OK);
                    blocks.release_savepoint();
                    savepoints.pop_back();
                }
                break;
            case 16:
                if (!savepoints.empty()) {
                    ASSERT_EQ(run("ROLLBACK TO s; RELEASE s"), SQLITE_OK);
                    blocks.undo_savepoint();
                    model = savepoints.back();
                    savepoints.pop_back();
                    ASSERT_EQ(listed(blocks), model) << step;
                }
                break;
            case 17:
                if (savepoints.empty()) {
                    ASSERT_EQ(blocks.write(), 0);
                    ASSERT_EQ(run("COMMIT"), SQLITE_OK);
                    if (random() % 4 == 0)
                        blocks.forget_unchanged();
                    committed = model;
                    EntryBlocks stored(reader_, false);
                    ASSERT_EQ(listed(stored), committed) << "the store holds what was committed";
                    ASSERT_EQ(run("BEGIN"), SQLITE_OK);
                }
                break;
            case 18:
                if (savepoints.empty() && random() % 6 == 0) {
                    ASSERT_EQ(run("ROLLBACK"), SQLITE_OK);
                    blocks.clear();
                    model = committed;
                    ASSERT_EQ(run("BEGIN"), SQLITE_OK);
                }
                break;
            default:
                ASSERT_EQ(listed(blocks), model) << step;
            }
        }
        while (!savepoints.empty()) {
            ASSERT_EQ(run("ROLLBACK TO s; RELEASE s"), SQLITE_OK);
            blocks.undo_savepoint();
            model = savepoints.back();
            savepoints.pop_back();
        }
        ASSERT_EQ(blocks.write(), 0);
        ASSERT_EQ(run("COMMIT"), SQLITE_OK);
        EntryBlocks stored(reader_, false);
        EXPECT_EQ(listed(stored), model);
        EXPECT_GT(largest, 250u);
    }
}

// The store's rows, each its first and its bytes before their check (its
// entries and link), in order.
std::vector<std::pair<std::string, std::string>> rows_of(sqlite3* store)
{
    std::vector<std::pair<std::string, std::string>> rows;
    sqlite3_stmt* read = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(store, "SELECT k, data FROM entries ORDER BY k", -1, &read, nullptr),
              SQLITE_OK);
    auto column = [&](int at) {
        auto bytes = static_cast<const char*>(sqlite3_column_blob(read, at));
        return bytes ? std::string(bytes, static_cast<size_t>(sqlite3_column_bytes(read, at)))
                     : std::string();
    };
    while (sqlite3_step(read) == SQLITE_ROW) {
        std::string first = column(0), stored = column(1);
        std::string_view bytes;
        EXPECT_TRUE(without_check(stored, bytes, check_of(first))) << "the row's check";
        rows.emplace_back(first, bytes);
    }
    sqlite3_finalize(read);
    return rows;
}

// Each row a run of entries in order, from its first up to the next row's,
// within a block's room unless it is a single entry; none empty but the one
// of the empty first, below them all; each linked to the row after it.
void expect_sound(const std::vector<std::pair<std::string, std::string>>& rows)
{
    ASSERT_TRUE(rows.empty() || rows.front().first.empty());
    for (size_t row = 0; row < rows.size(); ++row) {
        const auto& [first, stored] = rows[row];
        SCOPED_TRACE(row);
        std::string_view bytes, next;
        ASSERT_TRUE(packed::split_link(stored, bytes, next));
        EXPECT_EQ(next, row + 1 < rows.size() ? rows[row + 1].first : std::string()) << "the link";
        size_t entries = 0;
        std::string_view key, data, last;
        for (size_t at = 0; at < bytes.size(); ++entries) {
            ASSERT_TRUE(packed::read_one(bytes, at, key, data));
            EXPECT_TRUE(entries == 0 ? key >= first : key > last);
            last = key;
        }
        EXPECT_TRUE(entries > 0 || first.empty()) << "an empty block is no longer stored";
        if (row + 1 < rows.size()) {
            EXPECT_LT(last, rows[row + 1].first);
        }
        EXPECT_TRUE(bytes.size() <= packed::block_room || entries == 1) << bytes.size() << " in " << entries;
    }
}

// An account's entries of a year, as a journal row's list keys them: the
// account, the year, a rising number.
std::string account_key(int account, char year, uint32_t number)
{
    std::string key("\x02L2acct", 7);
    key += std::to_string(1000 + account);
    key.push_back(year);
    for (int shift = 24; shift >= 0; shift -= 8)
        key.push_back(static_cast<char>(number >> shift));
    return key;
}

// A batch in key order, removals before additions of the same key.
std::vector<EntryBlocks::Change>
in_order(const std::vector<std::pair<std::string, std::optional<std::string>>>& moves)
{
    std::vector<EntryBlocks::Change> changes;
    for (const auto& [key, data] : moves)
        changes.push_back({key, data ? std::string_view(*data) : std::string_view(), data.has_value()});
    std::stable_sort(changes.begin(), changes.end(), [](const auto& a, const auto& b) {
        return a.key != b.key ? a.key < b.key : !a.added && b.added;
    });
    return changes;
}

// The three ways a year's roll moves a list, each as one batch over stored
// blocks, some kept and some not: every entry taking new data where it lies
// (larger, smaller, past a block), every entry of the list moving to the next
// year's keys, and a mix of adds and removes with removals of entries that
// are not there. The blocks list what a map of the same changes holds; the
// store's rows are sound; entries that keep their keys and sizes keep their
// rows; a list moved whole fills its blocks.
TEST_F(EntryBlocksTest, ABatchInKeyOrderLeavesWhatTheSameAddsAndRemovesLeave)
{
    enum class Batch
    {
        new_data,
        new_data_same_size,
        whole_list_moves,
        mixed,
    };
    for (auto [batch, budget] : {std::pair{Batch::new_data, 3u},
                                 {Batch::new_data_same_size, 64u},
                                 {Batch::whole_list_moves, 3u},
                                 {Batch::whole_list_moves, 100000u},
                                 {Batch::mixed, 2u},
                                 {Batch::mixed, 64u}}) {
        SCOPED_TRACE(static_cast<int>(batch));
        SCOPED_TRACE(budget);
        ASSERT_EQ(run("DELETE FROM entries"), SQLITE_OK);
        std::mt19937 random(static_cast<unsigned>(batch) * 100 + budget);
        Model model;
        {
            EntryBlocks blocks(writer_, true, budget);
            ASSERT_EQ(run("BEGIN"), SQLITE_OK);
            // Other lists either side of the one that moves.
            for (uint32_t n = 0; n < 300; ++n)
                for (const std::string& key : {std::string("\x02L1", 3) + std::to_string(n),
                                               std::string("\x02L3", 3) + std::to_string(n)}) {
                    std::string data(random() % 40, 'o');
                    ASSERT_EQ(blocks.add(key, data), 0);
                    model.emplace(key, data);
                }
            for (int account = 0; account < 12; ++account)
                for (uint32_t n = 0; n < 40u + random() % 200; ++n) {
                    std::string key = account_key(account, '0', n), data(20 + random() % 50, 'a');
                    ASSERT_EQ(blocks.add(key, data), 0);
                    model.emplace(key, data);
                }
            ASSERT_EQ(blocks.write(), 0);
            ASSERT_EQ(run("COMMIT"), SQLITE_OK);
        }
        auto before = rows_of(writer_);
        std::vector<std::pair<std::string, std::optional<std::string>>> moves;
        Model expected = model;
        for (const auto& [key, data] : model) {
            if (!key.starts_with("\x02L2"))
                continue;
            switch (batch) {
            case Batch::new_data:
            case Batch::new_data_same_size: {
                std::string changed = batch == Batch::new_data_same_size ? std::string(data.size(), 'b')
                                      : random() % 50 == 0               ? std::string(1200, 'c')
                                                                         : std::string(random() % 90, 'b');
                moves.emplace_back(key, std::nullopt);
                moves.emplace_back(key, changed);
                expected[key] = changed;
                break;
            }
            case Batch::whole_list_moves: {
                std::string moved = key;
                moved[moved.size() - 5] = '1';
                moves.emplace_back(key, std::nullopt);
                moves.emplace_back(moved, data + "y");
                expected.erase(key);
                expected.emplace(moved, data + "y");
                break;
            }
            case Batch::mixed:
                if (random() % 3 == 0) {
                    moves.emplace_back(key, std::nullopt);
                    expected.erase(key);
                }
                if (random() % 3 == 0) {
                    std::string added = key + "+";
                    moves.emplace_back(added, std::string(random() % 100, 'm'));
                    expected.emplace(added, moves.back().second.value());
                }
                if (random() % 5 == 0)
                    moves.emplace_back(key + "-", std::nullopt); // not there
                break;
            }
        }
        {
            EntryBlocks blocks(writer_, true, budget);
            ASSERT_EQ(run("BEGIN"), SQLITE_OK);
            // Some blocks kept already, as a rewrite finds those its reads met.
            EXPECT_EQ(listed(blocks, account_key(3, '0', 0), account_key(5, '0', 0)),
                      between(model, account_key(3, '0', 0), account_key(5, '0', 0)));
            ASSERT_EQ(blocks.apply(in_order(moves)), 0);
            ASSERT_EQ(listed(blocks), expected);
            ASSERT_EQ(blocks.write(), 0);
            ASSERT_EQ(run("COMMIT"), SQLITE_OK);
        }
        EntryBlocks stored(reader_, false);
        EXPECT_EQ(listed(stored), expected);
        auto after = rows_of(writer_);
        expect_sound(after);
        if (batch == Batch::new_data_same_size) {
            ASSERT_EQ(after.size(), before.size());
            for (size_t row = 0; row < after.size(); ++row)
                EXPECT_EQ(after[row].first, before[row].first) << "an entry's new data stays in its block";
        }
        if (batch == Batch::whole_list_moves) {
            size_t moved_bytes = 0, moved_rows = 0;
            for (const auto& [first, bytes] : after)
                if (first.starts_with("\x02L2")) {
                    moved_bytes += bytes.size();
                    ++moved_rows;
                }
            EXPECT_LE(moved_rows, moved_bytes / (packed::block_room * 3 / 4) + 2) << "full blocks";
        }
    }
}

// Inside a savepoint a batch goes one change at a time, and its undo puts back
// every block as it stood.
TEST_F(EntryBlocksTest, ABatchInsideAnUndoneSavepointLeavesTheBlocksAsTheyWere)
{
    EntryBlocks blocks(writer_, true, 4);
    Model model;
    ASSERT_EQ(run("BEGIN"), SQLITE_OK);
    for (uint32_t n = 0; n < 400; ++n) {
        std::string key = account_key(static_cast<int>(n % 5), '0', n), data(n % 70, 'd');
        ASSERT_EQ(blocks.add(key, data), 0);
        model.emplace(key, data);
    }
    ASSERT_EQ(run("SAVEPOINT s"), SQLITE_OK);
    blocks.set_savepoint();
    std::vector<std::pair<std::string, std::optional<std::string>>> moves;
    for (const auto& [key, data] : model) {
        std::string moved = key;
        moved[moved.size() - 5] = '1';
        moves.emplace_back(key, std::nullopt);
        moves.emplace_back(moved, data);
    }
    ASSERT_EQ(blocks.apply(in_order(moves)), 0);
    EXPECT_EQ(listed(blocks).size(), model.size());
    EXPECT_NE(listed(blocks), model);
    ASSERT_EQ(run("ROLLBACK TO s; RELEASE s"), SQLITE_OK);
    blocks.undo_savepoint();
    EXPECT_EQ(listed(blocks), model);
    ASSERT_EQ(blocks.write(), 0);
    ASSERT_EQ(run("COMMIT"), SQLITE_OK);
    EntryBlocks stored(reader_, false);
    EXPECT_EQ(listed(stored), model);
    expect_sound(rows_of(writer_));
}

// A batch that adds an entry that is there, or one key twice, fails.
TEST_F(EntryBlocksTest, ABatchThatAddsAnEntryThatIsThereFails)
{
    EntryBlocks blocks(writer_, true, 8);
    ASSERT_EQ(run("BEGIN"), SQLITE_OK);
    ASSERT_EQ(blocks.add("a", "1"), 0);
    ASSERT_EQ(blocks.add("b", "2"), 0);
    std::vector<EntryBlocks::Change> again{{"a", "3", false}, {"a", "4", true}, {"b", "5", true}};
    EXPECT_NE(blocks.apply(again), 0);
    std::vector<EntryBlocks::Change> twice{{"c", "6", true}, {"c", "7", true}};
    EXPECT_NE(blocks.apply(twice), 0);
}

// An addition that replaces takes the place of its key's entry, whether the
// blocks hold it, the batch put it just before, or there is none; inside a
// savepoint, one change at a time, the same.
TEST_F(EntryBlocksTest, AReplacingAdditionTakesThePlaceOfItsKeysEntry)
{
    EntryBlocks blocks(writer_, true, 8);
    ASSERT_EQ(run("BEGIN"), SQLITE_OK);
    for (std::string prefix : {"p", "s"}) {
        bool in_savepoint = prefix == "s";
        std::string a = prefix + "a", b = prefix + "b", c = prefix + "c", d = prefix + "d";
        ASSERT_EQ(blocks.add(a, "1"), 0);
        ASSERT_EQ(blocks.add(b, "2"), 0);
        if (in_savepoint) {
            ASSERT_EQ(run("SAVEPOINT s"), SQLITE_OK);
            blocks.set_savepoint();
        }
        std::vector<EntryBlocks::Change> batch{
            {a, "3", true, true}, {c, "4", true}, {c, "5", true, true}, {d, "6", true, true}};
        ASSERT_EQ(blocks.apply(batch), 0) << prefix;
        if (in_savepoint) {
            blocks.release_savepoint();
            ASSERT_EQ(run("RELEASE s"), SQLITE_OK);
        }
        EXPECT_EQ(listed(blocks, prefix, prefix + "~"), (Model{{a, "3"}, {b, "2"}, {c, "5"}, {d, "6"}}))
            << prefix;
    }
    ASSERT_EQ(blocks.write(), 0);
    ASSERT_EQ(run("COMMIT"), SQLITE_OK);
    EntryBlocks stored(reader_, false);
    EXPECT_EQ(listed(stored).size(), size_t{8});
    expect_sound(rows_of(writer_));
}

// Runs of keys that begin alike, each taking entries at its end, now and then
// one below its first or among its own, with data from none to more than a
// block, and losing the first entries of some blocks. One writer undoes a
// savepoint of changes now and then, mostly adds at the end of a run just
// after a split there; the other never sees them. Both store the same rows,
// byte for byte, each a sound block.
TEST_F(EntryBlocksTest, SplitsOfGrowingRunsOfLargeEntriesLeaveSoundBlocksThatAnUndoPutsBack)
{
    std::string twin_path = path_ + "-twin";
    std::filesystem::remove(twin_path);
    sqlite3* twin = nullptr;
    ASSERT_EQ(sqlite3_open(twin_path.c_str(), &twin), SQLITE_OK);
    std::unique_ptr<sqlite3, int (*)(sqlite3*)> closed(twin, sqlite3_close);
    ASSERT_EQ(sqlite3_exec(twin, db::entries_table, nullptr, nullptr, nullptr), SQLITE_OK);
    auto both = [&](const char* sql) {
        ASSERT_EQ(run(sql), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(twin, sql, nullptr, nullptr, nullptr), SQLITE_OK);
    };
    // Data sizes: small, above a quarter block, near a block, past it.
    const std::pair<size_t, size_t> sizes[] = {{0, 60}, {230, 450}, {450, 890}, {1000, 1400}};
    // Where blocks are dropped to keep a budget, the two drop different ones, and
    // the range of one emptied and dropped goes to the block before it: their
    // rows are then alike in what they hold, not in where it lies.
    constexpr unsigned every_block = 100000;
    for (auto [seed, budget] : {std::pair{21u, 3u}, {22u, 64u}, {23u, every_block}, {24u, every_block}}) {
        SCOPED_TRACE(seed);
        both("DELETE FROM entries");
        std::mt19937 random(seed);
        EntryBlocks blocks(writer_, true, budget), plain(twin, true, budget);
        std::array<std::pair<uint32_t, uint32_t>, 4> runs; // each run's lowest id and highest
        runs.fill({1u << 20, 1u << 20});
        auto entry = [&](std::string& key, std::string& data) {
            size_t of = random() % runs.size();
            auto& [low, high] = runs[of];
            uint32_t id = random() % 8 ? ++high : random() % 2 ? --low : low + random() % (high - low + 1);
            key = std::string("\x01r") + static_cast<char>('a' + of);
            for (int shift = 24; shift >= 0; shift -= 8)
                key.push_back(static_cast<char>(id >> shift));
            auto [least, most] = sizes[random() % 10 < 5 ? 0 : 1 + random() % 3];
            data.assign(least + random() % (most - least + 1), static_cast<char>('A' + random() % 26));
        };
        Model model;
        both("BEGIN");
        for (int step = 0; step < 3000; ++step) {
            std::string key, data;
            entry(key, data);
            Result added = blocks.add(key, data);
            ASSERT_EQ(added, plain.add(key, data)) << step;
            if (succeeded(added))
                model.emplace(key, data);
            if (random() % 6 == 0) {
                // Some blocks lose their first entries, some every entry.
                auto gone = model.lower_bound(key.substr(0, 3 + random() % 5));
                if (gone != model.end()) {
                    ASSERT_EQ(blocks.remove(gone->first), 0);
                    ASSERT_EQ(plain.remove(gone->first), 0);
                    model.erase(gone);
                }
            }
            if (random() % 10 == 0) {
                ASSERT_EQ(run("SAVEPOINT s"), SQLITE_OK);
                blocks.set_savepoint();
                for (int n = 1 + random() % 3; n > 0; --n) {
                    entry(key, data);
                    (void)blocks.add(key, data);
                }
                if (random() % 2) {
                    ASSERT_EQ(blocks.write(), 0);
                }
                ASSERT_EQ(run("ROLLBACK TO s; RELEASE s"), SQLITE_OK);
                blocks.undo_savepoint();
                // The ids the undone adds took stay taken.
            }
            if (step % 150 == 149) {
                ASSERT_EQ(blocks.write(), 0);
                ASSERT_EQ(plain.write(), 0);
                auto rows = rows_of(writer_);
                if (budget == every_block) {
                    ASSERT_EQ(rows, rows_of(twin)) << step;
                } else {
                    ASSERT_EQ(listed(plain), model) << step;
                }
                expect_sound(rows);
                ASSERT_EQ(listed(blocks), model) << step;
                if (HasFailure())
                    return;
            }
        }
        both("COMMIT");
    }
    closed.reset();
    std::filesystem::remove(twin_path);
}

// A key of one of a few lists that take their keys in order, as a party's
// postings do; or one too long for a one-byte length.
std::string listed_or_long_key(std::mt19937& random, int& next)
{
    if (random() % 8 == 0)
        return random_key(random) + std::string(100 + random() % 200, 'a') + random_key(random);
    next += 1 + static_cast<int>(random() % 2);
    return std::string("\x01p") + static_cast<char>('0' + random() % 3) + std::to_string(100000 + next);
}

// Calls the store refuses half way, each undone at once as the server does;
// the blocks kept unchanged forgotten after an undo, so that they are read
// again from the store; another connection's changes between transactions;
// budgets from one block to every block; last entries asked between them. The blocks list what a map of the
// same changes holds, and a write leaves nothing changed that the store lacks.
TEST_F(EntryBlocksTest, ListWhatAMapHoldsThroughCallsRefusedHalfWayAndAnotherConnectionsCommits)
{
    const std::string far(16, '\xFF'); // above every key, however long
    for (auto [seed, budget] : {std::pair{11u, 1u}, {12u, 3u}, {13u, 8u}, {14u, 64u}, {15u, 100000u}}) {
        SCOPED_TRACE(seed);
        ASSERT_EQ(run("DELETE FROM entries"), SQLITE_OK);
        std::mt19937 random(seed);
        EntryBlocks blocks(writer_, true, budget);
        bool refuse = false;
        blocks.set_guard([&] { return refuse ? storage_failure : Result{0}; });
        Model model, committed;
        std::vector<Model> savepoints;
        int next = 0;
        auto undo = [&] {
            ASSERT_EQ(run("ROLLBACK TO s; RELEASE s"), SQLITE_OK);
            blocks.undo_savepoint();
            model = savepoints.back();
            savepoints.pop_back();
            if (random() % 3 == 0)
                blocks.forget_unchanged();
            ASSERT_EQ(listed(blocks, {}, far), model);
        };
        ASSERT_EQ(run("BEGIN"), SQLITE_OK);
        for (int step = 0; step < 4000; ++step) {
            SCOPED_TRACE(step);
            std::string key = random() % 2 ? random_key(random) : listed_or_long_key(random, next);
            refuse = !savepoints.empty() && random() % 40 == 0;
            Result result = 0;
            switch (random() % 16) {
            case 0:
            case 1:
            case 2:
            case 3:
            case 4:
            case 5: {
                std::string data = random_data(random);
                result = blocks.add(key, data);
                // A second entry of one key is refused as the store refuses it,
                // which fails no call that was not refused.
                if (result != storage_failure || !refuse) {
                    EXPECT_EQ(result == 0, !model.contains(key));
                    model.emplace(key, data);
                    result = 0;
                }
                break;
            }
            case 6:
            case 7:
            case 8: {
                auto at = model.lower_bound(key);
                std::string gone = at != model.end() && random() % 4 ? at->first : key;
                result = blocks.remove(gone);
                if (result != storage_failure) {
                    EXPECT_EQ(result, 0);
                    model.erase(gone);
                }
                break;
            }
            case 9: {
                std::string high = key + "\x80";
                if (auto from = model.lower_bound(key); from != model.end() && random() % 2) {
                    key = from->first;
                    for (int n = 0; n < 8 && from != model.end(); ++n)
                        ++from;
                    high = from == model.end() ? key + "\x80" : from->first;
                }
                result = blocks.remove_range(key, high);
                if (result != storage_failure) {
                    EXPECT_EQ(result, 0);
                    model.erase(model.lower_bound(key), model.lower_bound(high));
                }
                break;
            }
            case 10:
                result = blocks.write();
                if (result != storage_failure) {
                    ASSERT_EQ(result, 0);
                    EXPECT_FALSE(blocks.changed());
                    EntryBlocks stored(writer_, false);
                    ASSERT_EQ(listed(stored, {}, far), model);
                }
                break;
            case 11:
            case 12:
                if (savepoints.size() < 6) {
                    ASSERT_EQ(run("SAVEPOINT s"), SQLITE_OK);
                    blocks.set_savepoint();
                    savepoints.push_back(model);
                }
                break;
            case 13:
                if (!savepoints.empty() && random() % 2) {
                    ASSERT_EQ(run("RELEASE s"), SQLITE_OK);
                    blocks.release_savepoint();
                    savepoints.pop_back();
                } else if (!savepoints.empty()) {
                    undo();
                }
                break;
            case 14:
                if (savepoints.empty()) {
                    ASSERT_EQ(blocks.write(), 0);
                    ASSERT_EQ(run("COMMIT"), SQLITE_OK);
                    blocks.ended();
                    // The other connection adds and removes in blocks this one keeps.
                    EntryBlocks other(reader_, false);
                    for (int n = 0; n < 4; ++n) {
                        std::string theirs = model.empty() || random() % 2 ? random_key(random)
                                                                           : std::prev(model.end())->first;
                        if (model.erase(theirs)) {
                            ASSERT_EQ(other.remove(theirs), 0);
                        } else if (model.emplace(theirs, "theirs").second) {
                            ASSERT_EQ(other.add(theirs, "theirs"), 0);
                        }
                    }
                    committed = model;
                    ASSERT_EQ(run("BEGIN"), SQLITE_OK);
                }
                break;
            default: {
                std::string high = random_key(random);
                if (high < key)
                    std::swap(key, high);
                // A last entry keeps the block it reads, which the next changes,
                // undos and the other connection's commits must not leave stale.
                Model range = between(model, key, high);
                std::optional<std::string> last;
                ASSERT_EQ(blocks.last(key, high, last), 0);
                EXPECT_EQ(last, range.empty() ? std::nullopt : std::optional(range.rbegin()->first));
                ASSERT_EQ(listed(blocks, key, high), range);
            }
            }
            refuse = false;
            if (result == storage_failure) // the call fails, and its savepoint with it
                undo();
            if (HasFatalFailure())
                return;
        }
        while (!savepoints.empty())
            undo();
        ASSERT_EQ(blocks.write(), 0);
        ASSERT_EQ(run("COMMIT"), SQLITE_OK);
        EntryBlocks stored(reader_, false);
        EXPECT_EQ(listed(stored, {}, far), model);
    }
}

// A walk reads kept blocks where they lie; whoever visits an entry may change
// the blocks meanwhile, and the walk goes on from the entry it gave last.
TEST_F(EntryBlocksTest, AWalkGoesOnFromItsLastEntryWhenItsVisitChangesTheBlocks)
{
    EntryBlocks blocks(writer_, true, 4);
    Model model;
    for (int n = 0; n < 300; ++n) {
        std::string key = "k" + std::to_string(1000 + n);
        ASSERT_EQ(blocks.add(key, std::string(n % 7 * 10, 'x')), 0);
        model.emplace(key, std::string(n % 7 * 10, 'x'));
    }
    std::vector<std::string> visited;
    ASSERT_EQ(blocks.walk("k", "l",
                          [&](std::string_view key, std::string_view) {
                              visited.emplace_back(key);
                              EXPECT_EQ(blocks.remove(key), 0);
                              // Below the walk: not met again.
                              EXPECT_EQ(blocks.add("j" + std::string(key), "moved"), 0);
                              return true;
                          }),
              0);
    std::vector<std::string> keys;
    for (const auto& [key, data] : model)
        keys.push_back(key);
    EXPECT_EQ(visited, keys) << "every entry once, in order";
    EXPECT_TRUE(listed(blocks, "k", "l").empty());
    EXPECT_EQ(listed(blocks, "j", "k").size(), 300u);
}

// A visit may add an entry from the data it was given, which lies in the
// block the entry goes into: the entry holds that data as it was.
TEST_F(EntryBlocksTest, AnEntryAddedFromTheDataAWalkGivesHoldsThatData)
{
    EntryBlocks blocks(writer_, true);
    Model model;
    for (int n = 0; n < 20; ++n) {
        std::string key = "k" + std::to_string(1000 + n) + "a", data(20 + n, static_cast<char>('A' + n));
        ASSERT_EQ(blocks.add(key, data), 0);
        model.emplace(key, data);
    }
    ASSERT_EQ(blocks.walk("k", "l",
                          [&](std::string_view key, std::string_view data) {
                              // Just below the one visited, and shorter: not met again.
                              std::string copy(key.substr(0, key.size() - 1));
                              model.emplace(copy, data);
                              EXPECT_EQ(blocks.add(copy, data), 0);
                              return true;
                          }),
              0);
    EXPECT_EQ(model.size(), 40u);
    EXPECT_EQ(listed(blocks), model);
}

// The data a walk gives lies in a kept block, which the budget may write and
// drop to make room for the visit's add elsewhere: the add holds that data.
TEST_F(EntryBlocksTest, DataFromAWalkOutlivesTheRoomItsVisitsAddsMake)
{
    EntryBlocks blocks(writer_, true, 1);
    Model model;
    for (int n = 0; n < 20; ++n) {
        std::string key = "k" + std::to_string(1000 + n), data(20 + n, static_cast<char>('A' + n));
        ASSERT_EQ(blocks.add(key, data), 0);
        model.emplace(key, data);
    }
    ASSERT_EQ(blocks.walk("k", "l",
                          [&](std::string_view key, std::string_view data) {
                              std::string copy = "a" + std::string(key); // another block
                              model.emplace(copy, data);
                              EXPECT_EQ(blocks.add(copy, data), 0);
                              return true;
                          }),
              0);
    EXPECT_EQ(listed(blocks), model);
}

// A walk goes through stored blocks one row after another: a visit that
// changes the store ahead of it is met there, removed entries gone and an
// added one in its place.
TEST_F(EntryBlocksTest, AWalkThroughStoredBlocksMeetsWhatItsVisitChangedAheadOfIt)
{
    EntryBlocks blocks(writer_, true);
    for (int n = 0; n < 400; ++n)
        ASSERT_EQ(blocks.add("k" + std::to_string(1000 + n), std::string(30, 'x')), 0);
    ASSERT_EQ(blocks.write(), 0);
    blocks.forget_unchanged();
    std::vector<std::string> visited, expected;
    for (int n = 0; n < 400; ++n) {
        if (n < 200 || n >= 300)
            expected.push_back("k" + std::to_string(1000 + n));
        if (n == 250)
            expected.push_back("k1250x");
    }
    ASSERT_EQ(blocks.walk("k", "l",
                          [&](std::string_view key, std::string_view) {
                              visited.emplace_back(key);
                              if (key == "k1100") {
                                  EXPECT_EQ(blocks.remove_range("k1200", "k1300"), 0);
                                  EXPECT_EQ(blocks.add("k1250x", "new"), 0);
                              }
                              return true;
                          }),
              0);
    EXPECT_EQ(visited, expected);
}

// A walk steps one statement along the stored blocks and takes the kept ones
// in their place, changed or not, alone or in runs: from anywhere it begins,
// and however often it stops and goes on, it gives what a map holds.
TEST_F(EntryBlocksTest, AWalkAmongKeptAndStoredBlocksGivesEveryEntryOnce)
{
    EntryBlocks blocks(writer_, true);
    Model model;
    auto key_of = [](int n) { return "k" + std::to_string(1000 + n); };
    for (int n = 0; n < 600; ++n) {
        ASSERT_EQ(blocks.add(key_of(n), std::string(30, 'x')), 0);
        model.emplace(key_of(n), std::string(30, 'x'));
    }
    ASSERT_EQ(blocks.write(), 0);
    blocks.forget_unchanged();
    // Kept by reads: one block alone, a run of three, and the last.
    for (int n : {30, 100, 130, 160, 599}) {
        std::optional<Bytes> last;
        ASSERT_EQ(blocks.last("k", key_of(n), last), 0);
    }
    // Kept and changed, not written: one alone, and a run of two.
    for (int n : {300, 400, 425}) {
        std::string added = key_of(n) + "a";
        ASSERT_EQ(blocks.add(added, "new"), 0);
        model.emplace(added, "new");
    }
    ASSERT_EQ(blocks.remove(key_of(430)), 0);
    model.erase(key_of(430));
    EXPECT_EQ(listed(blocks, "k", "l"), model);
    for (int from : {0, 99, 131, 299, 426, 598}) {
        SCOPED_TRACE(from);
        EXPECT_EQ(listed(blocks, key_of(from), "l"), between(model, key_of(from), "l"));
    }
    // Stopped every few entries, and on from the last one given.
    Model given;
    std::string from = "k";
    for (bool stopped = true; stopped;) {
        int left = 7;
        std::string low = from;
        ASSERT_EQ(blocks.walk(low, "l",
                              [&](std::string_view key, std::string_view data) {
                                  if (key == low)
                                      return true; // given already
                                  given.emplace(key, data);
                                  from.assign(key);
                                  return --left > 0;
                              }),
                  0);
        stopped = left == 0;
    }
    EXPECT_EQ(given, model);
}

// Walks reuse their cursor: one inside another's visit must leave the outer
// where it was, through stored blocks and kept ones.
TEST_F(EntryBlocksTest, AWalkInsideAnotherWalksVisitLeavesTheOuterWhereItWas)
{
    EntryBlocks blocks(writer_, true, 4);
    std::vector<std::string> keys;
    for (int n = 0; n < 200; ++n) {
        keys.push_back("k" + std::to_string(1000 + n));
        ASSERT_EQ(blocks.add(keys.back(), std::string(n % 5 * 20, 'x')), 0);
        if (n == 120) {
            ASSERT_EQ(blocks.write(), 0); // the rest stay kept
        }
    }
    std::vector<std::string> visited;
    size_t inner = 0;
    ASSERT_EQ(blocks.walk("k", "l",
                          [&](std::string_view key, std::string_view) {
                              visited.emplace_back(key);
                              inner += listed(blocks, "k1150", "k1160").size();
                              return true;
                          }),
              0);
    EXPECT_EQ(visited, keys);
    EXPECT_EQ(inner, 200u * 10);
}

// Blocks removed in a savepoint come back when it is undone: no block kept
// meanwhile may still claim their entries.
TEST_F(EntryBlocksTest, BlocksRemovedInAnUndoneSavepointListTheirEntriesAgain)
{
    EntryBlocks blocks(writer_, true);
    Model model;
    for (int n = 0; n < 200; ++n) {
        std::string key = "k" + std::to_string(1000 + n);
        ASSERT_EQ(blocks.add(key, std::string(30, 'x')), 0);
        model.emplace(key, std::string(30, 'x'));
    }
    ASSERT_EQ(blocks.write(), 0);
    blocks.forget_unchanged();
    std::vector<std::string> firsts;
    sqlite3_stmt* rows = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(writer_, "SELECT k FROM entries ORDER BY k", -1, &rows, nullptr), SQLITE_OK);
    while (sqlite3_step(rows) == SQLITE_ROW)
        firsts.emplace_back(reinterpret_cast<const char*>(sqlite3_column_blob(rows, 0)),
                            sqlite3_column_bytes(rows, 0));
    sqlite3_finalize(rows);
    ASSERT_GE(firsts.size(), 4u);
    // From a block's first, so that the block before it is not touched.
    ASSERT_EQ(run("BEGIN; SAVEPOINT s"), SQLITE_OK);
    blocks.set_savepoint();
    ASSERT_EQ(blocks.remove_range(firsts[1], firsts[3]), 0);
    ASSERT_EQ(blocks.add(firsts[2], "back"), 0) << "kept in the block before the range";
    ASSERT_EQ(blocks.add(firsts[1] + "0", "again"), 0);
    ASSERT_EQ(run("ROLLBACK TO s; RELEASE s"), SQLITE_OK);
    blocks.undo_savepoint();
    EXPECT_EQ(listed(blocks), model);
    EXPECT_NE(blocks.add(firsts[2], "twice"), 0) << "the entry is found where it lies";
    ASSERT_EQ(run("COMMIT"), SQLITE_OK);
}

// The store refuses the writes that would make room for a savepoint's changes:
// its undo leaves the blocks changed before it, unwritten, for the commit.
TEST_F(EntryBlocksTest, BlocksChangedBeforeASavepointWhoseWritesFailAreWrittenAtTheCommit)
{
    EntryBlocks blocks(writer_, true, 8);
    bool refuse = false;
    blocks.set_guard([&] { return refuse ? storage_failure : Result{0}; });
    Model model;
    ASSERT_EQ(run("BEGIN"), SQLITE_OK);
    for (int n = 0; n < 400; ++n) {
        std::string key = "k" + std::to_string(1000 + n);
        ASSERT_EQ(blocks.add(key, std::string(40, 'x')), 0);
        model.emplace(key, std::string(40, 'x'));
    }
    ASSERT_EQ(run("SAVEPOINT s"), SQLITE_OK);
    blocks.set_savepoint();
    refuse = true;
    Result added = 0;
    for (int n = 0; n < 400 && succeeded(added); ++n)
        added = blocks.add("m" + std::to_string(1000 + n), std::string(40, 'y'));
    EXPECT_EQ(added, storage_failure);
    ASSERT_EQ(run("ROLLBACK TO s; RELEASE s"), SQLITE_OK);
    blocks.undo_savepoint();
    refuse = false;
    ASSERT_EQ(blocks.write(), 0);
    ASSERT_EQ(run("COMMIT"), SQLITE_OK);
    EntryBlocks stored(reader_, false);
    EXPECT_EQ(listed(stored), model);
}

// A load's shape: many lists, each looked into and then given an entry now
// and again, their tails among blocks that one busy list fills and leaves
// behind. Room made between calls writes those left behind, every block the
// transaction changes reaches the store once, and what a look kept of a block
// takes the entry added after it.
TEST_F(EntryBlocksTest, ALongTransactionWritesEachBlockItChangesOnceWhileTheBudgetHoldsTheTails)
{
    auto key = [](int list, int id) {
        char out[16];
        std::snprintf(out, sizeof out, "L%02d.%05d", list, id);
        return std::string(out);
    };
    const std::string data(100, 'd');
    constexpr int lists = 30, busy = lists;
    Model model;
    {
        EntryBlocks seeding(writer_, true);
        ASSERT_EQ(run("BEGIN"), SQLITE_OK);
        for (int list = 0; list <= busy; ++list)
            for (int id = 0; id < 20; ++id) {
                ASSERT_EQ(seeding.add(key(list, id), data), 0);
                model.emplace(key(list, id), data);
            }
        ASSERT_EQ(seeding.write(), 0);
        ASSERT_EQ(run("COMMIT"), SQLITE_OK);
    }
    ASSERT_EQ(run("CREATE TEMP TABLE written(k TEXT);"
                  "CREATE TEMP TRIGGER put AFTER INSERT ON main.entries BEGIN INSERT INTO written "
                  "VALUES(new.k); END;"
                  "CREATE TEMP TRIGGER updated AFTER UPDATE ON main.entries BEGIN INSERT INTO written "
                  "VALUES(new.k); END;"),
              SQLITE_OK);
    EntryBlocks blocks(writer_, true, 64);
    ASSERT_EQ(run("BEGIN"), SQLITE_OK);
    for (int round = 0, id = 20, busy_id = 20; round < 12; ++round) {
        for (int list = 0; round % 3 == 0 && list < lists; ++list, ++id) {
            // As a check that the entry is new, or a look for the list's last.
            if (list % 2 == 0) {
                EXPECT_TRUE(listed(blocks, key(list, id), key(list + 1, 0)).empty());
            } else {
                std::optional<Bytes> last;
                ASSERT_EQ(blocks.last(key(list, 0), key(list + 1, 0), last), 0);
                ASSERT_TRUE(last.has_value());
            }
            ASSERT_EQ(blocks.add(key(list, id), data), 0);
            model.emplace(key(list, id), data);
            ASSERT_EQ(blocks.make_room_ahead(), 0);
        }
        for (int n = 0; n < 100; ++n, ++busy_id) {
            ASSERT_EQ(blocks.add(key(busy, busy_id), data), 0);
            model.emplace(key(busy, busy_id), data);
            ASSERT_EQ(blocks.make_room_ahead(), 0);
        }
    }
    EXPECT_EQ(listed(blocks), model);
    ASSERT_EQ(blocks.write(), 0);
    sqlite3_stmt* again = nullptr;
    ASSERT_EQ(
        sqlite3_prepare_v2(writer_, "SELECT count(*), count(DISTINCT k) FROM written", -1, &again, nullptr),
        SQLITE_OK);
    ASSERT_EQ(sqlite3_step(again), SQLITE_ROW);
    EXPECT_GT(sqlite3_column_int(again, 0), 64) << "room was made";
    EXPECT_EQ(sqlite3_column_int(again, 0), sqlite3_column_int(again, 1));
    sqlite3_finalize(again);
    ASSERT_EQ(run("COMMIT"), SQLITE_OK);
    EntryBlocks stored(reader_, false);
    EXPECT_EQ(listed(stored), model);
}

// The blocks kept stay from one transaction to the next, but not past a write
// of another connection.
TEST_F(EntryBlocksTest, BlocksKeptAfterACommitGoWhenAnotherConnectionWritesTheStore)
{
    EntryBlocks blocks(writer_, true);
    ASSERT_EQ(blocks.add("a1", "one"), 0);
    ASSERT_EQ(blocks.write(), 0);
    EXPECT_EQ(listed(blocks), (Model{{"a1", "one"}}));
    ASSERT_EQ(blocks.add("a3", "three"), 0);
    ASSERT_EQ(blocks.write(), 0);
    EntryBlocks other(reader_, false);
    ASSERT_EQ(other.add("a2", "two"), 0); // in the block the writer keeps
    EXPECT_EQ(listed(blocks), (Model{{"a1", "one"}, {"a2", "two"}, {"a3", "three"}}));
    EXPECT_EQ(blocks.add("a2", "again"), sql::result_of(SQLITE_CONSTRAINT_PRIMARYKEY));
}

// A kept block's row is updated by its id: rows renumbered since on the same
// connection (as a rewrite of the table may leave them) must not take another
// block's entries, and each block is still written in place.
TEST_F(EntryBlocksTest, BlocksKeptOverRowsRenumberedSinceAreWrittenUnderTheirOwnFirsts)
{
    EntryBlocks blocks(writer_, true);
    Model model;
    const std::string data(300, 'd');
    for (int n = 0; n < 60; n += 2) {
        std::string key = "k" + std::to_string(100 + n);
        ASSERT_EQ(blocks.add(key, data), 0);
        model.emplace(key, data);
    }
    ASSERT_EQ(blocks.write(), 0);
    // The ids in reverse: each kept block's old id now names another row.
    ASSERT_EQ(run("UPDATE entries SET rowid = -rowid; "
                  "UPDATE entries SET rowid = (SELECT count(*) FROM entries) + 1 + rowid"),
              SQLITE_OK);
    for (int n = 1; n < 60; n += 2) {
        std::string key = "k" + std::to_string(100 + n);
        ASSERT_EQ(blocks.add(key, "new"), 0);
        model.emplace(key, "new");
    }
    ASSERT_EQ(blocks.write(), 0);
    EntryBlocks stored(reader_, false);
    EXPECT_EQ(listed(stored), model);
    sqlite3_stmt* rows = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(writer_, "SELECT count(*) FROM entries", -1, &rows, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(rows), SQLITE_ROW);
    EXPECT_GT(sqlite3_column_int(rows, 0), 2) << "the entries fill several blocks";
    sqlite3_finalize(rows);
}

// A write transaction begun after another connection's commit must not trust
// what was kept before it: a duplicate would pass, and the block's write lose
// the other's entry.
TEST_F(EntryBlocksTest, BlocksKeptBeforeAWriteTransactionGoWhenAnotherConnectionWroteFirst)
{
    EntryBlocks blocks(writer_, true);
    ASSERT_EQ(blocks.add("a1", "one"), 0);
    ASSERT_EQ(blocks.write(), 0);
    for (int round = 0; round < 2; ++round) {
        std::string key = round == 0 ? "a2" : "a3";
        EntryBlocks other(reader_, false);
        ASSERT_EQ(other.add(key, "theirs"), 0);
        ASSERT_EQ(run("BEGIN IMMEDIATE"), SQLITE_OK);
        EXPECT_EQ(blocks.add(key, "ours"), sql::result_of(SQLITE_CONSTRAINT_PRIMARYKEY)) << key;
        ASSERT_EQ(blocks.add("b" + key, "ours"), 0);
        ASSERT_EQ(blocks.write(), 0);
        ASSERT_EQ(run("COMMIT"), SQLITE_OK);
        blocks.ended();
    }
    EntryBlocks stored(reader_, false);
    EXPECT_EQ(listed(stored),
              (Model{{"a1", "one"}, {"a2", "theirs"}, {"a3", "theirs"}, {"ba2", "ours"}, {"ba3", "ours"}}));
}

TEST_F(EntryBlocksTest, ARollbackLeavesTheStoreAsItWasOnceTheKeptBlocksAreCleared)
{
    EntryBlocks blocks(writer_, true, 2);
    ASSERT_EQ(run("BEGIN"), SQLITE_OK);
    for (int n = 0; n < 200; ++n)
        ASSERT_EQ(blocks.add("k" + std::to_string(1000 + n), std::string(40, 'x')), 0);
    ASSERT_EQ(run("ROLLBACK"), SQLITE_OK);
    blocks.clear();
    EXPECT_TRUE(listed(blocks).empty());
    EXPECT_EQ(blocks.add("k1000", "again"), 0) << "nothing of the undone transaction is left";
    EXPECT_EQ(blocks.write(), 0);
    EntryBlocks stored(reader_, false);
    EXPECT_EQ(listed(stored), (Model{{"k1000", "again"}}));
}

// A block read inside a savepoint learns that none follows it, since the one
// after was emptied and written there; the undo brings that one back, and once
// it is dropped as unchanged its entries must still be found.
TEST_F(EntryBlocksTest, ABlockReadInAnUndoneSavepointDoesNotReachOverTheBlockItBringsBack)
{
    EntryBlocks blocks(writer_, true);
    ASSERT_EQ(blocks.add("d1", "one"), 0);
    ASSERT_EQ(blocks.add("e1", std::string(1200, 'x')), 0); // a block of its own
    ASSERT_EQ(blocks.write(), 0);
    blocks.clear();

    ASSERT_EQ(run("BEGIN; SAVEPOINT s"), SQLITE_OK);
    blocks.set_savepoint();
    ASSERT_EQ(blocks.remove("e1"), 0);
    ASSERT_EQ(blocks.write(), 0);
    ASSERT_EQ(blocks.remove("d9"), 0); // not there: the block of d1 is only read
    ASSERT_EQ(run("ROLLBACK TO s; RELEASE s"), SQLITE_OK);
    blocks.undo_savepoint();

    ASSERT_EQ(blocks.add("d2", "two"), 0);
    blocks.forget_unchanged(); // as when the blocks kept outgrow their budget
    Model expected{{"d1", "one"}, {"d2", "two"}, {"e1", std::string(1200, 'x')}};
    EXPECT_EQ(listed(blocks), expected);
    std::optional<std::string> last;
    EXPECT_EQ(blocks.last("e", "f", last), 0);
    EXPECT_EQ(last, std::optional<std::string>("e1"));
    EXPECT_EQ(blocks.add("e1", "again"), sql::result_of(SQLITE_CONSTRAINT_PRIMARYKEY)) << "kept once";
    ASSERT_EQ(blocks.write(), 0);
    ASSERT_EQ(run("COMMIT"), SQLITE_OK);
    EntryBlocks stored(reader_, false);
    EXPECT_EQ(listed(stored), expected);
}

TEST_F(EntryBlocksTest, ADamagedBlockFailsTheReadsAndChangesThatMeetIt)
{
    EntryBlocks blocks(writer_, false);
    ASSERT_EQ(blocks.add("a1", "one"), 0);
    ASSERT_EQ(blocks.add("b1", "two"), 0);
    ASSERT_EQ(run("UPDATE entries SET data = x'05410a'"), SQLITE_OK);
    EntryBlocks stored(reader_, false);
    EXPECT_EQ(stored.walk("a", "c", [](std::string_view, std::string_view) { return true; }), damaged_index);
    std::optional<std::string> last;
    EXPECT_EQ(stored.last("a", "c", last), damaged_index);
    EntryBlocks changing(writer_, true);
    EXPECT_EQ(changing.add("a2", "three"), damaged_index) << "nor is an entry added to it";
    EXPECT_EQ(changing.remove("a1"), damaged_index);
}

// A block the store's index no longer finds, as a damaged page of the index
// hides it (here its row is gone): the blocks either side are sound and in
// order, and only the link of the one before tells. Every read across its
// place, and an add there, fails with damaged_index, naming the block missed.
TEST_F(EntryBlocksTest, ABlockTheStoreNoLongerFindsFailsTheReadsAndAddsThatCrossItsPlace)
{
    const std::string large(1200, 'x'); // each entry a block of its own
    struct Missing
    {
        const char* first;
        std::string named;             // what the damage hook hears
        std::vector<const char*> lows; // walks that cross its place
        const char* above;             // a last entry below it asks for the one missed
    } cases[] = {{"c1", "c1", {"a", "b5", "c", "c5"}, "d1"}, {"", "b1", {"a"}, "b1"}};
    for (const Missing& missing : cases) {
        SCOPED_TRACE(missing.first);
        ASSERT_EQ(run("DELETE FROM entries"), SQLITE_OK);
        {
            EntryBlocks blocks(writer_, false);
            for (const char* key : {"a1", "b1", "c1", "d1"})
                ASSERT_EQ(blocks.add(key, large), 0);
        }
        ASSERT_EQ(run(std::string("DELETE FROM entries WHERE k = '") + missing.first + "'"), SQLITE_OK);
        EntryBlocks stored(reader_, false);
        std::string heard;
        stored.set_damage_hook([&](std::string_view first) { heard = first; });
        for (const char* low : missing.lows) {
            SCOPED_TRACE(low);
            heard.clear();
            std::vector<std::string> given;
            EXPECT_EQ(stored.walk(low, "z",
                                  [&](std::string_view key, std::string_view) {
                                      given.emplace_back(key);
                                      return true;
                                  }),
                      damaged_index);
            EXPECT_EQ(heard, missing.named);
            EXPECT_TRUE(std::find(given.begin(), given.end(), "d1") == given.end()) << "nothing past the gap";
        }
        std::optional<std::string> last;
        EXPECT_EQ(stored.last("a", missing.above, last), damaged_index);
        EntryBlocks changing(writer_, true);
        EXPECT_EQ(changing.add(missing.first[0] ? "c5" : "a5", "d"), damaged_index);
    }
}

// Only the first block damaged: a read that begins inside it, past its first,
// fails rather than going on to the next block as though the first held nothing.
TEST_F(EntryBlocksTest, AReadThatBeginsInsideADamagedBlockFails)
{
    EntryBlocks blocks(writer_, false);
    ASSERT_EQ(blocks.add("a1", "one"), 0);
    ASSERT_EQ(blocks.add("b1", std::string(1200, 'x')), 0);                        // a block of its own
    ASSERT_EQ(run("UPDATE entries SET data = x'05410a' WHERE k = ''"), SQLITE_OK); // the block of a1
    EntryBlocks stored(reader_, false);
    size_t visited = 0;
    EXPECT_EQ(stored.walk("a2", "c",
                          [&](std::string_view, std::string_view) {
                              ++visited;
                              return true;
                          }),
              damaged_index);
    EXPECT_EQ(visited, 0u);
}

// One flipped bit anywhere in a block's row, or a block whose check holds but
// whose entries step back, as a damaged store or a fault of the writer would
// leave it: every walk that meets it stops with damaged_index, naming the
// block, before giving anything past the damage.
// A block's bytes: the keys in the order given, each with the data "d".
std::string packed_of(std::initializer_list<std::string_view> keys)
{
    std::string bytes;
    for (std::string_view key : keys) {
        size_t at = bytes.size();
        bytes.resize(at + packed::entry_size(key, "d"));
        packed::put_one(bytes.data() + at, key, "d");
    }
    return bytes;
}

TEST_F(EntryBlocksTest, AFlippedBitOrAnEntryOutOfOrderStopsTheWalkThatMeetsIt)
{
    auto store = [&](std::string_view first, const std::string& bytes, std::string_view next,
                     uint64_t seed_of_first, size_t flipped_bit = SIZE_MAX) {
        std::string row = bytes;
        packed::put_link(row, next);
        append_check(row, row, seed_of_first);
        if (flipped_bit != SIZE_MAX)
            row[flipped_bit / 8] ^= static_cast<char>(1 << flipped_bit % 8);
        sqlite3_stmt* put = nullptr;
        ASSERT_EQ(
            sqlite3_prepare_v2(writer_, "INSERT INTO entries(k, data) VALUES(?1, ?2)", -1, &put, nullptr),
            SQLITE_OK);
        sqlite3_bind_text(put, 1, first.data(), static_cast<int>(first.size()), SQLITE_TRANSIENT);
        sqlite3_bind_blob(put, 2, row.data(), static_cast<int>(row.size()), SQLITE_TRANSIENT);
        EXPECT_EQ(sqlite3_step(put), SQLITE_DONE);
        sqlite3_finalize(put);
    };
    struct Damage
    {
        const char* what;
        std::string bytes;
        bool check_of_another_first = false;                // the first's bit flipped after its check
        size_t flipped_bit = SIZE_MAX;                      // in the row, after its check was taken
        std::string before = packed_of({"a1", "a5", "a9"}); // the block under "a1"
    };
    const Damage damages[] = {
        // Each entry is its key's length, the key, the data's length and the data.
        {"a bit of a key", packed_of({"b1", "b2", "b3"}), false, 8 * 7},
        {"a bit of an entry's data", packed_of({"b1", "b2", "b3"}), false, 8 * 4 + 3},
        {"a bit of the block's first", packed_of({"b1", "b2", "b3"}), true},
        {"an entry that steps back", packed_of({"b1", "b3", "b2"})},
        {"an entry below the block's first", packed_of({"a7", "b2", "b3"})},
        {"a block reaching past the next one's first", packed_of({"b1", "b2", "b3"}), false, SIZE_MAX,
         packed_of({"a1", "a5", "b5"})},
    };
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.what);
        ASSERT_EQ(run("DELETE FROM entries"), SQLITE_OK);
        store("", "", "a1", check_of(""));
        store("a1", damage.before, "b1", check_of("a1"));
        store("b1", damage.bytes, "", check_of(damage.check_of_another_first ? "c1" : "b1"),
              damage.flipped_bit);
        EntryBlocks stored(reader_, false);
        std::string heard;
        stored.set_damage_hook([&](std::string_view first) { heard = first; });
        std::vector<std::string> given;
        EXPECT_EQ(stored.walk("a", "z",
                              [&](std::string_view key, std::string_view) {
                                  given.emplace_back(key);
                                  return true;
                              }),
                  damaged_index);
        EXPECT_EQ(heard, "b1");
        EXPECT_EQ(std::adjacent_find(given.begin(), given.end(), std::greater_equal<>()), given.end())
            << "every entry given lies above the one before";
        std::optional<std::string> last;
        if (damage.flipped_bit != SIZE_MAX || damage.check_of_another_first) {
            EXPECT_EQ(stored.last("a", "z", last), damaged_index);
        }
    }
}

} // namespace
} // namespace velto::db
