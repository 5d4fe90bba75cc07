/*
 * Drives the bank archive with long runs of seeded random writes and holds it against a plain map
 * from id to record. Each change goes to the archive first and reaches the model when the archive
 * accepts it; a rollback restores a saved copy of the map. Sorted views of the map then give the
 * order, ranks and counts that scans and key reads must answer. The last tests use small or
 * regular data with results worked out by hand, for scans that run while records change, and for
 * positions and partial finds.
 */
#include "archive_fixture.h"
#include "database/stored_records.h"

#include <map>
#include <random>

namespace velto::testing {
namespace {

// The archive against a plain model: key 4 (town, then code) in order.
class ArchiveModel : public ArchiveTest
{
protected:
    using ModelKey = std::tuple<int32_t, std::string, int32_t>; // town, code, id
    // The model: what the archive should hold at this moment, by id. A test must update it after
    // every accepted change, or the next comparison fails.
    std::map<int32_t, Bank> records_;

    // Sorts by town as a signed number, then by the six code bytes, then by id, so town -20 comes
    // before 0.
    std::vector<ModelKey> ordered() const
    {
        std::vector<ModelKey> keys;
        for (const auto& [id, b] : records_)
            keys.emplace_back(b.town, std::string(b.code, 6), id);
        std::sort(keys.begin(), keys.end());
        return keys;
    }
    // "C" and at most five digits fit the six bytes of the code, and repeats are possible, so some
    // adds are refused. Towns run from -20 to 19.
    Bank random_bank(std::mt19937& random)
    {
        Bank b = bank("C" + std::to_string(random() % 100000));
        b.town = static_cast<int32_t>(random() % 40) - 20;
        return b;
    }
    // The key holds the number's own four bytes, not its digits; the length is given because those
    // bytes may be zero.
    static std::string town_key(int32_t town) { return std::string(reinterpret_cast<char*>(&town), 4); }
};

TEST_F(ArchiveModel, SeededChangesAgreeWithTheModel)
{
    // The generator's sequence for a given seed is fixed by the C++ standard, so a failing step
    // comes back on the next run.
    std::mt19937 random(20260310);
    // This scan stays open through all the changes, so the locates below also test that it copes
    // with them.
    int32_t scan = VDXScanOpen(Bank::tag, 4);
    ASSERT_GT(scan, 0);
    for (int step = 0; step < 1500; ++step) {
        // Of ten draws, 0 to 4 add a bank, 5 to 7 change a town and 8 or 9 delete. An empty model
        // forces an add, since there is no victim to pick.
        int action = static_cast<int>(random() % 10);
        if (action < 5 || records_.empty()) {
            Bank b = random_bank(random);
            Result id = VDXPutRecordFromRecID(Bank::tag, 0, &b, sizeof b);
            // The model has not been touched yet, so this tells whether the code was in use before
            // the put. The archive must refuse exactly those adds.
            bool taken = std::any_of(records_.begin(), records_.end(), [&](const auto& r) {
                return std::memcmp(r.second.code, b.code, 6) == 0;
            });
            ASSERT_EQ(id > 0, !taken) << step;
            if (id > 0)
                records_[id] = b;
        } else {
            auto victim = std::next(records_.begin(), static_cast<ptrdiff_t>(random() % records_.size()));
            if (action < 8) {
                Bank b = victim->second;
                b.town = static_cast<int32_t>(random() % 40) - 20;
                // The code stays the same, so this write cannot collide and must give back its own
                // id.
                ASSERT_EQ(VDXPutRecordFromRecID(Bank::tag, victim->first, &b, sizeof b), victim->first);
                victim->second = b;
            } else {
                ASSERT_EQ(VDXKillArchFromRecID(Bank::tag, victim->first), 0);
                records_.erase(victim);
            }
        }
        // The full comparison runs at every fiftieth step, 30 times in all, to keep the test
        // short.
        if (step % 50 != 0)
            continue;
        auto keys = ordered();
        ASSERT_EQ(count(Bank::tag), static_cast<int32_t>(keys.size()));
        // Reads by position, and the position of a key.
        for (int probe = 0; probe < 5 && !keys.empty(); ++probe) {
            // The index counts from zero and ranks from one, hence at + 1 in the read by position.
            size_t at = random() % keys.size();
            KeyPosition position;
            ASSERT_EQ(VDXGetKey(Bank::tag, 4, 14, static_cast<int32_t>(at + 1), &position), 0);
            EXPECT_EQ(position.id, std::get<2>(keys[at])) << step;
            if (at + 1 < keys.size()) {
                // Goes on from the position the read above left, so it must reach the next key;
                // the last key is skipped because nothing follows it.
                ASSERT_EQ(VDXGetKey(Bank::tag, 4, 17, 0, &position), 0);
                EXPECT_EQ(position.id, std::get<2>(keys[at + 1]));
            }
            std::string key = town_key(std::get<0>(keys[at])) + std::get<1>(keys[at]);
            ListEntry entry;
            // Ten bytes are the whole key: four of town and six of code.
            ASSERT_EQ(VDXKey2RecSpec(Bank::tag, 4, key.data(), 10, &entry), 1);
            // INT32_MIN sorts below any real id, so the search stops at the first entry with this
            // town and code. Its index plus one is the expected rank.
            auto first = std::lower_bound(keys.begin(), keys.end(),
                                          ModelKey{std::get<0>(keys[at]), std::get<1>(keys[at]), INT32_MIN});
            EXPECT_EQ(entry.rank, first - keys.begin() + 1);
        }
        // Locate on the town alone: the first at or after it.
        int32_t town = static_cast<int32_t>(random() % 44) - 22;
        // The empty code sorts before all others, which makes this the first bank of the town or,
        // if it has none, of the next town present.
        auto expected = std::lower_bound(keys.begin(), keys.end(), ModelKey{town, "", INT32_MIN});
        std::string key = town_key(town);
        Bank read;
        Result located = VDXScanLocate(Bank::tag, scan, key.data(), 4, &read, sizeof read);
        if (expected == keys.end())
            EXPECT_EQ(located, db::end_of_scan);
        else
            EXPECT_EQ(read.id, std::get<2>(*expected));
    }
    // A whole walk in key order.
    auto keys = ordered();
    Bank read;
    int32_t walk = VDXScanOpen(Bank::tag, 4);
    for (const ModelKey& key : keys) {
        ASSERT_EQ(VDXScanNext(Bank::tag, walk, &read, sizeof read), 0);
        ASSERT_EQ(read.id, std::get<2>(key));
    }
    EXPECT_EQ(VDXScanNext(Bank::tag, walk, &read, sizeof read), db::end_of_scan);
    EXPECT_EQ(VDXScanClose(walk), 0);
    EXPECT_EQ(VDXScanClose(scan), 0);
}

// Transactions that commit or roll back, code changes that may collide, and
// enough records for the position lists to split their runs: key 2
// (description, folded) in order, and every record by its id.
TEST_F(ArchiveModel, SeededTransactionsAgreeWithTheModel)
{
    // Another fixed seed, so the same batches, collisions and rollbacks repeat on every run.
    std::mt19937 random(20261228);
    // At most 26 descriptions exist, so many banks share a key and their order falls to the id.
    auto description_of = [&] { return "Banca " + std::string(1, char('a' + random() % 26)); };
    // Mirrors the case folding of key 2 over the whole field, padding included. Without it the
    // model would sort small letters after capitals.
    auto folded = [](const Bank& b) {
        std::string text(b.description, sizeof b.description);
        for (char& c : text)
            c = c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
        return text;
    };
    // A bank being rewritten may keep its own code, so its id is left out. New banks pass 0, which
    // is no record's id.
    auto code_taken = [&](const Bank& b, int32_t except) {
        return std::any_of(records_.begin(), records_.end(), [&](const auto& r) {
            return r.first != except && std::memcmp(r.second.code, b.code, 6) == 0;
        });
    };
    int32_t last_id = 0;
    for (int batch = 0; batch < 60; ++batch) {
        // The copy is what the model returns to if this batch is rolled back.
        auto before = records_;
        int32_t last_before = last_id;
        ASSERT_EQ(VDXBeginTransaction(), 0);
        for (int step = 0; step < 40; ++step) {
            // Draws 0 to 5 add, 6 and 7 change the description, 8 changes the code and 9 deletes.
            // With 5000 possible codes, adds and code changes both collide now and then.
            int action = static_cast<int>(random() % 10);
            if (action < 6 || records_.empty()) {
                Bank b = bank("C" + std::to_string(random() % 5000), description_of());
                Result id = VDXPutRecordFromRecID(Bank::tag, 0, &b, sizeof b);
                ASSERT_EQ(id > 0, !code_taken(b, 0)) << batch << " " << step;
                if (id > 0) {
                    ASSERT_GT(id, last_id) << "ids rise and are never reused";
                    records_[last_id = id] = b;
                }
                continue;
            }
            auto victim = std::next(records_.begin(), static_cast<ptrdiff_t>(random() % records_.size()));
            if (action < 9) {
                Bank b = victim->second;
                if (action == 8)
                    set_text(b.code, sizeof b.code, "C" + std::to_string(random() % 5000));
                else
                    set_text(b.description, sizeof b.description, description_of());
                Result written = VDXPutRecordFromRecID(Bank::tag, victim->first, &b, sizeof b);
                ASSERT_EQ(written == victim->first, !code_taken(b, victim->first)) << batch << " " << step;
                // A refused write leaves the stored record as it was, so the model takes the
                // change on success alone.
                if (written == victim->first)
                    victim->second = b;
            } else {
                ASSERT_EQ(VDXKillArchFromRecID(Bank::tag, victim->first), 0);
                records_.erase(victim);
            }
        }
        if (random() % 3 == 0) {
            ASSERT_EQ(VDXRollbackTransaction(), 0);
            records_ = before;
            // The model goes back but last_id does not: ids handed out in the undone batch must
            // not come again, and the next add has to go above them.
            last_id = std::max(last_id, last_before);
        } else {
            ASSERT_EQ(VDXCommitTransaction(), 0);
        }

        ASSERT_EQ(count(Bank::tag), static_cast<int32_t>(records_.size())) << batch;
        std::vector<std::tuple<std::string, int32_t>> keys;
        for (const auto& [id, b] : records_)
            keys.emplace_back(folded(b), id);
        std::sort(keys.begin(), keys.end());
        for (int probe = 0; probe < 8 && !keys.empty(); ++probe) {
            size_t at = random() % keys.size();
            Bank read;
            KeyPosition position;
            // Reads key and record together at a rank; equal descriptions are told apart by id, as
            // in the sorted model.
            ASSERT_EQ(
                VDXGetData(Bank::tag, 2, 27, static_cast<int32_t>(at + 1), &position, &read, sizeof read), 0);
            EXPECT_EQ(read.id, std::get<1>(keys[at])) << batch;
            int32_t id = std::get<1>(keys[at]);
            ASSERT_EQ(VDXGetRecordFromRecID(Bank::tag, id, &read, sizeof read), 0);
            EXPECT_EQ(std::string(read.code, 6), std::string(records_[id].code, 6)) << batch;
        }
        Bank none;
        // The id above the highest one handed out has no record, whether the batch was committed
        // or rolled back.
        EXPECT_EQ(VDXGetRecordFromRecID(Bank::tag, last_id + 1, &none, sizeof none), db::no_record);
    }
    ASSERT_GT(records_.size(), 600u) << "enough for the position lists to split";
    Bank read;
    int32_t walk = VDXScanOpen(Bank::tag, 1);
    // Codes are unique, so a map by code loses no bank and yields them in the order of key 1. The
    // map is a temporary that the loop keeps alive until it ends.
    for (const auto& [code, id] : [&] {
             std::map<std::string, int32_t> by_code;
             for (const auto& [id, b] : records_)
                 by_code[std::string(b.code, 6)] = id;
             return by_code;
         }()) {
        ASSERT_EQ(VDXScanNext(Bank::tag, walk, &read, sizeof read), 0);
        ASSERT_EQ(read.id, id) << code;
    }
    EXPECT_EQ(VDXScanNext(Bank::tag, walk, &read, sizeof read), db::end_of_scan);
    EXPECT_EQ(VDXScanClose(walk), 0);
}

// One long transaction with inner levels that commit or roll back, some of them
// nested in others, over enough banks for the key lists to span many blocks:
// within it the banks by code and by the key that carries the record are those
// of the model, and once committed they are what a fresh load finds.
TEST_F(ArchiveModel, NestedLevelsInOneTransactionAgreeWithTheModel)
{
    // A fixed seed again; the check on the deepest level further down counts on it.
    std::mt19937 random(20261229);
    // The key's bytes first, then the other field: a scan of key 1 reads each
    // record as the transaction left it.
    auto fields = [](int32_t key, const Bank& b) {
        std::string code(b.code, 6), abi(b.abi, 6);
        return key == 1 ? code + abi : abi + code;
    };
    // Reads the whole archive through a key, giving the same pairs of text and id that expected()
    // builds from the model.
    auto listed = [&](int32_t key) {
        std::vector<std::pair<std::string, int32_t>> found;
        for (const Bank& b : testing::stored_records<Bank>(key))
            found.emplace_back(fields(key, b), b.id);
        return found;
    };
    auto expected = [&](int32_t key) {
        std::vector<std::pair<std::string, int32_t>> keys;
        for (const auto& [id, b] : records_)
            keys.emplace_back(fields(key, b), id);
        // Only the first six characters, the key itself, take part in the order, then the id.
        // Sorting on the whole text would let the other field decide between equal keys.
        std::sort(keys.begin(), keys.end(), [&](const auto& a, const auto& b) {
            return std::pair(a.first.substr(0, 6), a.second) < std::pair(b.first.substr(0, 6), b.second);
        });
        return keys;
    };
    // The number just labels a failure; -1 marks the check after reloading. ASSERT leaves this
    // lambda alone, so the caller goes on after a mismatch.
    auto agree = [&](int level) {
        ASSERT_EQ(count(Bank::tag), static_cast<int32_t>(records_.size())) << level;
        ASSERT_EQ(listed(1), expected(1)) << level;
        ASSERT_EQ(listed(3), expected(3)) << level;
    };
    int32_t next_code = 0;
    // Counting from 100000 and cutting the first digit pads with zeros: the first bank gets C00000
    // and 000000, the second C00001 and 000010. Codes and key fields rise together and do not
    // repeat among fresh banks.
    auto fresh = [&] {
        std::string n = std::to_string(100000 + next_code++);
        return bank("C" + n.substr(1), std::string(60, 'x'), n.substr(1) + "0");
    };
    // These 1200 banks are stored before the transaction begins, so it starts over lists that are
    // already long.
    for (int i = 0; i < 1200; ++i) {
        Bank b = fresh();
        records_[add(b)] = b;
    }
    ASSERT_EQ(VDXBeginTransaction(), 0);
    // Holds a copy of the model from the start of each open inner level, innermost last. Its size
    // is the inner depth, not counting the outer transaction.
    std::vector<std::map<int32_t, Bank>> levels;
    size_t deepest = 0;
    for (int level = 0; level < 40; ++level) {
        // At least one inner level is open for each round and at most three. From the second on,
        // each opens by a one-in-three draw.
        while (levels.size() < 3 && (levels.empty() || random() % 3 == 0)) {
            ASSERT_EQ(VDXBeginTransaction(), 0);
            levels.push_back(records_);
        }
        deepest = std::max(deepest, levels.size());
        for (int step = 0; step < 60; ++step) {
            auto victim = std::next(records_.begin(), static_cast<ptrdiff_t>(random() % records_.size()));
            switch (random() % 3) {
            case 0: {
                Bank b = fresh();
                records_[add(b)] = b;
                break;
            }
            case 1: {
                Bank b = victim->second;
                // The last digit is 1 where fresh banks have 0, so a changed field cannot equal a
                // fresh one. Two changed banks may still share a value, which puts the order by id
                // to the test.
                set_text(b.abi, sizeof b.abi, std::to_string(random() % 90000 + 10000) + "1");
                ASSERT_EQ(VDXPutRecordFromRecID(Bank::tag, victim->first, &b, sizeof b), victim->first);
                victim->second = b;
                break;
            }
            default:
                ASSERT_EQ(VDXKillArchFromRecID(Bank::tag, victim->first), 0);
                records_.erase(victim);
            }
        }
        agree(level);
        // A rollback takes the model back to the innermost copy. A commit keeps the changes and
        // drops the copy, yet an outer level that is undone later still removes them, because its
        // own copy is older.
        if (random() % 2) {
            ASSERT_EQ(VDXRollbackTransaction(), 0);
            records_ = levels.back();
        } else {
            ASSERT_EQ(VDXCommitTransaction(), 0);
        }
        levels.pop_back();
        // Checked again after the level ends, since that is where an undo or a merge into the
        // outer level could go wrong.
        agree(level);
    }
    // The levels still open are closed from the inside out, and the outer transaction is committed
    // last.
    while (!levels.empty()) {
        ASSERT_EQ(VDXCommitTransaction(), 0);
        levels.pop_back();
    }
    ASSERT_EQ(VDXCommitTransaction(), 0);
    // Makes sure the random draws did reach three inner levels; otherwise the nesting would go
    // untested unnoticed.
    EXPECT_EQ(deepest, 3u);
    // After a reload the lists come from the file, so they show what the commit wrote.
    db::Server::instance().unload();
    load();
    agree(-1);
}

// Ten banks from A to J carry the same letter in both key fields, so the same steps and the same
// expected string serve both keys. Every step changes the list around the open scan.
TEST_F(ArchiveModel, AScanGoesOnAfterWritesAndDeletesUnderIt)
{
    for (int i = 0; i < 10; ++i)
        add(bank(std::string(1, char('A' + i)), "", std::string(1, char('A' + i))));
    for (int key : {1, 3}) { // stored apart, and covering
        int32_t scan = VDXScanOpen(Bank::tag, key);
        Bank read;
        std::string seen;
        ASSERT_EQ(VDXScanNext(Bank::tag, scan, &read, sizeof read), 0); // A
        seen += read.code[0];
        // C lies ahead of the scan, which stands on A, so it must not turn up later.
        int32_t c = VDXKey2RecID(Bank::tag, 1, "C", 1);
        ASSERT_EQ(VDXKillArchFromRecID(Bank::tag, c), 0);
        ASSERT_EQ(VDXScanNext(Bank::tag, scan, &read, sizeof read), 0); // B
        seen += read.code[0];
        // The scan now stands on a record that is gone and has to go on from where it was.
        ASSERT_EQ(VDXKillArchFromRecID(Bank::tag, read.id), 0); // delete the current one
        Bank moved = bank("Z", "", "Z");
        int32_t d = VDXKey2RecID(Bank::tag, 1, "D", 1);
        // D moves to the end of the order while the scan is before it, so it is met once, as Z.
        ASSERT_EQ(VDXPutRecordFromRecID(Bank::tag, d, &moved, sizeof moved), d);
        ASSERT_EQ(VDXBeginTransaction(), 0);
        int32_t e = VDXKey2RecID(Bank::tag, 1, "E", 1);
        // The delete is undone, so E must still be met.
        ASSERT_EQ(VDXKillArchFromRecID(Bank::tag, e), 0);
        ASSERT_EQ(VDXRollbackTransaction(), 0);
        while (VDXScanNext(Bank::tag, scan, &read, sizeof read) == 0)
            seen += read.code[0];
        // C was deleted and D became Z, which leaves A, B, E to J and Z.
        EXPECT_EQ(seen, "ABEFGHIJZ") << "key " << key;
        ASSERT_EQ(VDXScanClose(scan), 0);
        // Put things back for the next key.
        for (std::string_view code : {"B", "C"})
            add(bank(code, "", code));
        // The moved bank gets its old letter back under the same id, while B and C are added anew.
        // The next key then starts from the same ten letters.
        moved = bank("D", "", "D");
        ASSERT_EQ(VDXPutRecordFromRecID(Bank::tag, d, &moved, sizeof moved), d);
    }
}

// A scan longer than the batches it reads ahead answers each record with its
// own key, stored apart and covering, through a change that drops a batch half-way.
TEST_F(ArchiveModel, AScanOfManyBatchesAnswersEachRecordWithItsOwnKey)
{
    ASSERT_EQ(VDXBeginTransaction(), 0);
    for (int i = 0; i < 1100; ++i) {
        // Both fields rise with the id, C10000 with A1000 up to C11099 with A2099, so in either
        // key the record at place n has id n.
        Bank b = bank("C" + std::to_string(10000 + i), "", "A" + std::to_string(1000 + i));
        ASSERT_GT(VDXPutRecordFromRecID(Bank::tag, 0, &b, sizeof b), 0);
    }
    ASSERT_EQ(VDXCommitTransaction(), 0);
    for (int key : {1, 3}) {
        SCOPED_TRACE(key);
        int32_t scan = VDXScanOpen(Bank::tag, key);
        Bank read;
        KeyPosition position;
        int32_t seen = 0;
        while (VDXScanNextKey(Bank::tag, scan, &read, sizeof read, &position) == 0) {
            // Counting along with the ids catches a skipped record as well as a repeated one, for
            // instance where one batch ends and the next begins.
            ASSERT_EQ(read.id, ++seen) << "in key order, once each";
            EXPECT_EQ(position.id, read.id);
            const char* field = key == 1 ? read.code : read.abi;
            EXPECT_EQ(std::string_view(reinterpret_cast<char*>(position.key), 6), std::string_view(field, 6));
            // The description is in neither of the two keys, so the order stays as it is, and the
            // scan must go on with 701 although a record changed under it.
            if (seen == 700) {
                Bank changed = read;
                set_text(changed.description, sizeof changed.description, "changed");
                ASSERT_EQ(VDXPutRecordFromRecID(Bank::tag, read.id, &changed, sizeof changed), read.id);
            }
        }
        EXPECT_EQ(seen, 1100);
        ASSERT_EQ(VDXScanClose(scan), 0);
    }
}

TEST_F(ArchiveModel, PositionsCachesAndPartialFinds)
{
    // In the order of key 2 the names are Bianchi 1, Brossi 2, Rosa 3, Rossi 4 and Verdi 5; the
    // ranks below refer to this list.
    int code = 0;
    for (std::string_view name : {"Rossi", "Bianchi", "Rosa", "Verdi", "Brossi"})
        add(bank("B" + std::to_string(++code), name));
    KeyPosition position;
    ASSERT_EQ(VDXGetKey(Bank::tag, 2, 44, 0, &position), 0);
    EXPECT_EQ(std::string_view(reinterpret_cast<char*>(position.key), 7), "Bianchi");
    EXPECT_EQ(+position.rank, 1);
    Bank cache[3];
    // Ranks 3 to 5 fill the cache, and the position ends on the last one read.
    EXPECT_EQ(VDXGetCache(Bank::tag, 2, 3, &position, cache, sizeof(Bank), 3), 3);
    EXPECT_EQ(std::string_view(cache[0].description, 4), "Rosa");
    EXPECT_EQ(std::string_view(cache[2].description, 5), "Verdi");
    EXPECT_EQ(+position.rank, 5);
    // Rank 6 lies past the five banks, so there is no record to give.
    EXPECT_EQ(VDXGetData(Bank::tag, 2, 27, 6, &position, cache, sizeof(Bank)), db::no_record);

    DDSBuffer found{};
    // The buffer is set up before the first find, reused by all three and freed after the last.
    ASSERT_EQ(DDSInit(&found), 0);
    ListEntry first;
    // With 1 the text must begin the name: Rosa and Rossi match, while Brossi, which has "ros"
    // inside it, does not.
    EXPECT_EQ(VDXFindPartialKeys(Bank::tag, 2, "ros", 3, 1, &found, &first), 2);
    EXPECT_EQ(+first.rank, 3);
    // With 0 the text may stand anywhere in the name.
    EXPECT_EQ(VDXFindPartialKeys(Bank::tag, 2, "ossi", 4, 0, &found, &first), 2);
    EXPECT_EQ(+first.rank, 2) << "Brossi, then Rossi";
    EXPECT_EQ(VDXFindPartialKeys(Bank::tag, 2, "Neri", 4, 1, &found, &first), 0);
    DDSFree(&found);

    ListEntry entry;
    // No name begins with S, so the locate gives the next one, Verdi. Nothing comes at or after W,
    // which gives 0.
    EXPECT_EQ(VDXKeyLocateRecSpec(Bank::tag, 2, "S", 1, &entry), 1);
    EXPECT_EQ(+entry.rank, 5);
    EXPECT_EQ(VDXKeyLocateRecSpec(Bank::tag, 2, "W", 1, &entry), 0);
}

} // namespace
} // namespace velto::testing
