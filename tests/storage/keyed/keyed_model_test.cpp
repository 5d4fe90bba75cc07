/*
 * Random adds, changes and deletes run against a keyed file and a std::map side by side, and the
 * two are then compared. churn drives both and regularly closes and reopens the file;
 * expect_matches checks the slots and hands over to expect_index_matches for the tree. churn
 * leaves the file closed, so a test can copy the data file on disk between two runs. The journal
 * test depends on that: it restores an older copy, replays the log and expects the final model.
 */
#include "keyed_fixture.h"
#include "storage/btree/tree.h"
#include "storage/keyed/keyed_journal.h"

#include <map>
#include <random>
#include <set>

namespace velto::testing {
namespace {

constexpr int32_t record_size = 24;
constexpr uint32_t owner = Tag("CLIE").value;

class KeyedModel : public KeyedTest
{
protected:
    void SetUp() override
    {
        KeyedTest::SetUp();
        // One tree with equal keys over the record's first number.
        StoredKey code{int16_t(0x8000 | tree_equal_keys), 0, Tag("CODE"), 4, {{0, 4, 3}}};
        make_dictionary(dict_entry(record_size, data_has_slots, "clienti.dat", {code}));
        ASSERT_EQ(FICreateKeyedFile(dictionary_, 1, spec("x"), Tag("VELT"), Tag("DATI"), false), 0);
    }
    void open(FIKeyedFile& file)
    {
        ASSERT_EQ(FIOpenKeyedFile(file, dictionary_, 1, spec("x"), fa_read | fa_write, 0), 0);
        ASSERT_EQ(FISetKeyedFileOwner(file, owner, 1), 0);
    }
    // Every slot in use holds what the model says; every other slot is free.
    void expect_matches(FIKeyedFile& file, const std::map<int32_t, Bytes>& model)
    {
        // The count covers free slots as well as records, so the free ones must be the difference:
        // 10 slots with 7 records in the model leave 3 free.
        Result count = FICountRecords(file);
        ASSERT_GE(count, 0);
        Bytes read(record_size);
        for (int32_t n = 1; n <= count; ++n) {
            // A read gives 0 for a record and 1 for a free slot, so a deleted number has to answer
            // 1 here rather than an error.
            Result got = FIReadFixedRecord(file, n, read);
            auto it = model.find(n);
            ASSERT_EQ(got, it == model.end() ? 1 : 0) << "slot " << n;
            if (it != model.end()) {
                EXPECT_EQ(read, it->second) << "slot " << n;
            }
        }
        EXPECT_EQ(FICountFreeSlots(file, nullptr), count - int32_t(model.size()));
        expect_index_matches(file, model);
    }
    // The tree holds exactly one entry per record, with the record's key bytes.
    void expect_index_matches(FIKeyedFile& file, const std::map<int32_t, Bytes>& model)
    {
        // Each entry pairs the key bytes with the record number, because the tree allows equal
        // keys and the bytes alone would merge two records into one.
        std::set<std::pair<std::string, uint32_t>> expected, found;
        for (const auto& [n, record] : model) {
            std::string bytes;
            // The expected bytes come from the file's own key definition, applied to the model's
            // record.
            ASSERT_TRUE(build_key_bytes(file.entry.keys.entries[0], record, bytes));
            expected.insert({bytes, uint32_t(n)});
        }
        ASSERT_EQ(file.trees.size(), 1u);
        KeyPosition key;
        ASSERT_EQ(FISeekStart(file.trees[0]), 0);
        while (succeeded(FINextKey(file.trees[0], key)))
            found.insert({std::string(reinterpret_cast<const char*>(key.bytes.data()), 4), key.record});
        EXPECT_EQ(found, expected);
    }
    // Seeded adds, changes and deletes, with the file reopened now and then.
    void churn(std::map<int32_t, Bytes>& model, uint32_t seed, int steps)
    {
        // The engine gives the same numbers for a seed everywhere, but the standard leaves the
        // distributions' algorithm open, so another library may run other steps.
        std::mt19937 random(seed);
        auto file = std::make_unique<FIKeyedFile>();
        open(*file);
        for (int step = 0; step < steps; ++step) {
            int what = std::uniform_int_distribution(0, 9)(random);
            Bytes record = record_of(record_size, random());
            // 0 to 3 adds, 4 to 6 changes and 7 to 9 deletes. An empty model forces an add, which
            // also keeps model.size() - 1 below from wrapping round.
            if (model.empty() || what < 4) {
                // Record number 0 asks for a new record; the file chooses the number, which must
                // be fetched before another operation moves the current record.
                ASSERT_EQ(FIWriteRecord(*file, 0, record), 0);
                model[FIGetCurrentRecord(*file)] = record;
            } else {
                auto it = std::next(model.begin(),
                                    std::uniform_int_distribution<size_t>(0, model.size() - 1)(random));
                if (what < 7) {
                    ASSERT_EQ(FIWriteRecord(*file, it->first, record), 0);
                    it->second = record;
                } else {
                    ASSERT_EQ(FIDeleteRecord(*file, it->first), 0);
                    model.erase(it);
                }
            }
            // Step 0 counts too, so a file is already reopened after its first operation; 200
            // steps reopen at 0, 97 and 194.
            if (step % 97 == 0) {
                ASSERT_EQ(FICloseKeyedFile(*file, 0), 0);
                open(*file);
                expect_matches(*file, model);
            }
        }
        expect_matches(*file, model);
        ASSERT_EQ(FICloseKeyedFile(*file, 0), 0);
    }
};

TEST_F(KeyedModel, RecordsFollowAModelThroughChangesAndReopening)
{
    std::map<int32_t, Bytes> model;
    churn(model, 20260310, 1500);
}

TEST_F(KeyedModel, ReplayingTheJournalGivesTheSameRecords)
{
    std::map<int32_t, Bytes> model;
    churn(model, 7, 200); // a file with records and free slots before the journal starts
    std::filesystem::copy_file(path("clienti.dat"), path("at-start.dat"));

    FileSpec log_spec = spec("giornale.log");
    ASSERT_EQ(LGCreateFile(&log_spec, 0, "giornale", Tag("VELT"), Tag("LOGF"), 0), 0);
    LogFile log;
    ASSERT_EQ(LGOpenFile(&log, &log_spec), 0);
    ASSERT_EQ(FIInitKeyedFiles(&log), 0);
    ASSERT_GT(FIBeginJournalUnit(), 0);
    // The same model carries on from the first churn, so it ends up describing all 800 steps while
    // the journal covers just the last 600.
    churn(model, 8, 600);
    ASSERT_EQ(FIMarkJournalUnit(log_unit_mark, FIGetJournalUnit()), 0);

    // The data file goes back to its state after 200 steps. Without overwrite_existing the copy
    // would fail, since the target exists.
    std::filesystem::copy_file(path("at-start.dat"), path("clienti.dat"),
                               std::filesystem::copy_options::overwrite_existing);
    FIKeyedFile file;
    open(file);
    auto size_before = std::filesystem::file_size(path("giornale.log"));
    EXPECT_EQ(FIReplayJournal(nullptr), 1); // walked past the last entry
    EXPECT_EQ(std::filesystem::file_size(path("giornale.log")), size_before) << "a replay journals nothing";
    // The model already holds the final state, so a change the replay loses or applies twice as a
    // new record shows up here.
    expect_matches(file, model);
    ASSERT_EQ(FICloseKeyedFile(file, 0), 0);
    EXPECT_EQ(LGCloseFile(&log), 0);
}

} // namespace
} // namespace velto::testing
