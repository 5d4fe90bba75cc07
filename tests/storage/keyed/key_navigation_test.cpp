/*
 * Compares moves through the trees of a keyed file with a model held in memory. The fixture opens
 * a file with two keys; fill() applies the same random writes and deletions to the file and to a
 * map, from which ordered() works out what each tree should contain. Walk then predicts where a
 * cursor lands, and the tests hold the results of FIReadByKey() against it. Ranges, key lists, key
 * building, the move callback and a rebuilt index are checked on the same file.
 */
#include "keyed_fixture.h"
#include "storage/btree/tree.h"
#include "storage/keyed/keys.h"

#include <algorithm>
#include <map>
#include <random>

namespace velto::testing {
namespace {

constexpr int32_t record_size = 20;
// FIFindKey() takes a key by its number, counted from 1, or by its tag; the two constants use one
// way each.
constexpr KeyName code_key = 1;                 // counted, over the number at 0
constexpr KeyName name_key = Tag("NAME").value; // over the text at 4

using Entry = std::pair<std::string, uint32_t>; // key bytes, record number

// Keeps an open keyed file and a map of the records it should hold. A test that changes one
// without the other makes the comparisons meaningless, so changes go through fill().
class KeyNavigation : public KeyedTest
{
protected:
    void SetUp() override
    {
        // The base class sets up the package and the folder the dictionary is written to, so it
        // has to run first.
        KeyedTest::SetUp();
        // CODE asks for ordinals and NAME does not, so ranks can be tested on the first tree and
        // their refusal on the second. Both accept equal keys, which fill() produces in numbers.
        StoredKey code{int16_t(0x8000 | tree_equal_keys | tree_ordinals), 0, Tag("CODE"), 4, {{0, 4, 3}}};
        StoredKey name{int16_t(0x8000 | tree_equal_keys), 0, Tag("NAME"), 6, {{4, 6, 0}}};
        make_dictionary(dict_entry(record_size, data_has_slots, "voci.dat", {code, name}));
        ASSERT_EQ(FICreateKeyedFile(dictionary_, 1, spec("x"), Tag("VELT"), Tag("DATI"), false), 0);
        ASSERT_EQ(FIOpenKeyedFile(file_, dictionary_, 1, spec("x"), fa_read | fa_write, 0), 0);
    }
    void TearDown() override
    {
        // The file must be closed before the base class closes the dictionary and removes the
        // folder.
        EXPECT_EQ(FICloseKeyedFile(file_, 0), 0);
        KeyedTest::TearDown();
    }
    static Bytes make_record(uint32_t code, std::string_view name)
    {
        // record_of() fills the record with blanks, so a short name is padded: "AB" takes its 6
        // bytes as AB and four blanks.
        Bytes record = record_of(record_size, code);
        std::memcpy(record.data() + 4, name.data(), std::min<size_t>(name.size(), 6));
        return record;
    }
    Bytes random_record(std::mt19937& random)
    {
        // There are 84 possible names and 41 possible codes, so a few hundred records are bound to
        // repeat keys.
        std::string name(std::uniform_int_distribution(1, 3)(random), ' ');
        for (char& c : name)
            c = char('A' + std::uniform_int_distribution(0, 3)(random));
        return make_record(std::uniform_int_distribution(0u, 40u)(random), name);
    }
    // Adds records and deletes some, so that slots are reused and keys repeat.
    void fill(uint32_t seed, int count)
    {
        std::mt19937 random(seed);
        for (int i = 0; i < count; ++i) {
            Bytes record = random_record(random);
            ASSERT_EQ(FIWriteRecord(file_, 0, record), 0);
            // The file picks the slot, so the number is known after the write. When it is a reused
            // one, the old record has already been erased from the model.
            model_[FIGetCurrentRecord(file_)] = record;
            // Each fifth write is followed by a deletion, so 400 writes leave 320 records. The
            // model cannot be empty here, as a record was just added, and the next write takes the
            // freed slot.
            if (i % 5 == 4) {
                auto it = std::next(model_.begin(), random() % model_.size());
                ASSERT_EQ(FIDeleteRecord(file_, it->first), 0);
                model_.erase(it);
            }
        }
    }
    const KeyEntryDesc& entry_of(KeyName key)
    {
        const KeyEntryDesc* entry = nullptr;
        // The key must exist in the file, because the pointer is dereferenced whatever the check
        // says.
        EXPECT_GT(FIFindKey(file_, key, &entry), 0);
        return *entry;
    }
    // The model's keys in tree order: by key bytes, then record number.
    std::vector<Entry> ordered(KeyName key)
    {
        std::vector<Entry> keys;
        for (const auto& [n, record] : model_) {
            std::string bytes;
            EXPECT_TRUE(build_key_bytes(entry_of(key), record, bytes));
            keys.push_back({bytes, uint32_t(n)});
        }
        // Pairs compare the strings first, as unsigned bytes, and then the record numbers, which
        // settles the order among equal keys.
        std::sort(keys.begin(), keys.end());
        return keys;
    }
    // Every entry of a tree, walked from its first key.
    std::vector<Entry> tree_entries(KeyName key)
    {
        std::vector<Entry> found;
        KeyPosition at;
        // Key bytes may contain zeros, so the strings are cut by the key's length and not by a
        // terminator.
        size_t length = entry_of(key).length();
        // The empty record asks for positions alone. Any failure ends the loop, not just the end
        // of the tree, so a walk broken off by an error shows up as a list shorter than the
        // model's.
        for (Result r = FIReadByKey(file_, {}, key, key_first, at, 0); succeeded(r);
             r = FIReadByKey(file_, {}, key, key_next, at, 0))
            found.push_back({std::string(reinterpret_cast<const char*>(at.bytes.data()), length), at.record});
        return found;
    }

    FIKeyedFile file_;
    std::map<int32_t, Bytes> model_;
};

// What a move should give: the index of the entry it lands on, or its error.
struct Expected
{
    // With an error result this is where the cursor comes to rest, which may be -1 or the number
    // of entries, and not an entry to compare.
    int position;
    Result result;
};

// Predicts moves over a sorted list. The cursor c_ ranges from -1, before the first entry, to n(),
// after the last, so a step back from beyond either end lands on an entry again. The list is held
// by reference: it must outlive the walk and stay unchanged. first() and last() need at least one
// entry.
class Walk
{
public:
    Walk(const std::vector<Entry>& keys) : keys_(keys) {}
    int n() const { return int(keys_.size()); }
    Expected first() { return land(0); }
    Expected last() { return land(n() - 1); }
    Expected next() { return c_ + 1 < n() ? land(c_ + 1) : end(n()); }
    Expected previous() { return c_ >= 1 ? land(c_ - 1) : end(-1); }
    // With 10 entries and the cursor at 7, skip(2) lands on 9, while skip(3) runs off the end and
    // leaves the cursor at 10.
    Expected skip(int count) { return c_ + count < n() ? land(c_ + count) : end(n()); }
    Expected search(const std::string& probe)
    {
        int lb = lower_bound(probe);
        if (lb < n() && keys_[lb].first == probe)
            return land(lb);
        // A failed search leaves the cursor just before the place where the key would be. With
        // codes 3, 5, 5, 9 and a probe of 6 the lower bound is 3 and the cursor becomes 2, so
        // next() lands on 9 and previous() on the first 5.
        c_ = lb - 1;
        return {c_, FI_ERR_NOT_FOUND};
    }
    Expected search_ge(const std::string& probe)
    {
        int lb = lower_bound(probe);
        return lb < n() ? land(lb) : end(n());
    }
    // The start is the entry passed in, wherever the cursor was.
    Expected next_after(int i) { return i + 1 < n() ? land(i + 1) : end(n()); }
    Expected ordinal(int rank)
    {
        // Ranks count from 1, so rank 1 is position 0. A rank outside the list leaves the cursor
        // where it was.
        return rank >= 1 && rank <= n() ? land(rank - 1) : Expected{c_, FI_ERR_NOT_FOUND};
    }

private:
    int lower_bound(const std::string& probe) const
    {
        // Record numbers start at 1, so a probe with 0 sorts before the entries with equal bytes
        // and the first of them is found.
        return int(std::lower_bound(keys_.begin(), keys_.end(), Entry{probe, 0}) - keys_.begin());
    }
    Expected land(int position) { return {c_ = position, 0}; }
    Expected end(int position) { return {c_ = position, FI_ERR_END}; }

    const std::vector<Entry>& keys_;
    int c_ = -1;
};

TEST_F(KeyNavigation, SeededMovesAgreeWithAModel)
{
    // Fixed seeds make a failing step repeatable with the same standard library; the distributions
    // may draw other values in another one.
    fill(20260311, 400);
    std::mt19937 random(99);
    for (KeyName key : {code_key, name_key}) {
        std::vector<Entry> keys = ordered(key);
        ASSERT_FALSE(keys.empty());
        Walk walk(keys);
        size_t length = entry_of(key).length();
        bool counted = key == code_key;
        KeyPosition at;
        Bytes record(record_size);
        bool ranks_known = false; // skips, ranks and failed searches leave the tree's counter behind
        for (int step = 0; step < 3000; ++step) {
            // The first move is absolute, to give the tree a current place before a relative move
            // can be drawn.
            int op = step == 0 ? key_first : std::uniform_int_distribution(1, 9)(random);
            int count = 0;
            Expected expected{};
            Bytes probe = random_record(random);
            std::string probe_bytes;
            ASSERT_TRUE(build_key_bytes(entry_of(key), probe, probe_bytes));
            // The probe key is put into the position at each step, whatever the operation. The
            // relative moves must therefore go by the tree's own cursor and not by the bytes they
            // find there.
            if (key == code_key)
                ASSERT_GE(FIMakeKey(file_, at, key, {probe.data()}), 0);
            else
                ASSERT_GE(FIMakeKey(file_, at, key,
                                    {std::string(reinterpret_cast<char*>(probe.data() + 4), 3).c_str()}),
                          0);
            switch (op) {
            case key_first:
                expected = walk.first();
                break;
            case key_last:
                expected = walk.last();
                break;
            case key_next:
                expected = walk.next();
                break;
            case key_previous:
                expected = walk.previous();
                break;
            case key_skip:
                count = std::uniform_int_distribution(1, 6)(random);
                expected = walk.skip(count);
                break;
            case key_search:
                expected = walk.search(probe_bytes);
                break;
            case key_search_ge:
                expected = walk.search_ge(probe_bytes);
                break;
            case key_next_after: {
                int i = std::uniform_int_distribution(0, walk.n() - 1)(random);
                // Bytes and record number together pick out one entry among equal keys; the bytes
                // alone would not say after which of them to continue.
                std::memcpy(at.bytes.data(), keys[i].first.data(), length);
                at.record = keys[i].second;
                expected = walk.next_after(i);
                break;
            }
            case key_ordinal:
                // The range takes in 0 and one past the last rank, so both failures are drawn as
                // well.
                count = std::uniform_int_distribution(0, walk.n() + 1)(random);
                if (!counted) {
                    EXPECT_EQ(FIReadByKey(file_, record, key, op, at, count), GEN_ERR_BAD_PARAM);
                    // The refused call moves neither the tree nor the model, so the two still
                    // agree at the next step.
                    continue;
                }
                expected = walk.ordinal(count);
                break;
            }
            Result got = FIReadByKey(file_, record, key, op, at, count);
            ASSERT_EQ(got, expected.result) << "step " << step << " op " << op;
            bool sets_rank = op == key_first || op == key_last || op == key_search_ge || op == key_search ||
                             op == key_next_after;
            bool keeps_rank = op == key_next || op == key_previous;
            // A successful absolute move makes the rank reliable, and single steps keep it so,
            // even one that runs off an end. After a skip it is not compared again until the next
            // successful absolute move; key_ordinal is checked on its own answer.
            ranks_known = (got == 0 && sets_rank) || (ranks_known && keeps_rank);
            // After an error there is no entry to compare; the model's cursor has already moved to
            // where the tree's should be.
            if (got != 0)
                continue;
            const Entry& want = keys[size_t(expected.position)];
            ASSERT_EQ(std::string(reinterpret_cast<const char*>(at.bytes.data()), length), want.first)
                << "step " << step << " op " << op;
            ASSERT_EQ(at.record, want.second) << "step " << step << " op " << op;
            // The record read through the index must be the one the model holds under that number,
            // which ties the tree to the data file.
            ASSERT_EQ(record, model_[int32_t(want.second)]);
            if (counted && (ranks_known || op == key_ordinal)) {
                ASSERT_EQ(at.ordinal, uint32_t(expected.position + 1)) << "step " << step << " op " << op;
            }
        }
    }
}

TEST_F(KeyNavigation, RangesAndKeyListsAreTheModelsSlices)
{
    fill(5, 300);
    std::vector<Entry> keys = ordered(code_key);
    // Codes run from 0 to 40, so the range from 39 to 44 lies partly beyond them and the one from
    // 41 is empty.
    for (uint32_t low : {0u, 7u, 20u, 39u, 41u}) {
        uint32_t high = low + 5;
        KeyPosition at;
        ASSERT_GE(FIMakeKey(file_, at, code_key, {&low}), 0);
        std::vector<uint32_t> found;
        // With key_move_unflip the key bytes come back in the machine's order, so they can be
        // copied straight into a number.
        for (Result r = FIReadByKey(file_, {}, code_key, key_search_ge | key_move_unflip, at, 0);
             succeeded(r); r = FIReadByKey(file_, {}, code_key, key_next | key_move_unflip, at, 0)) {
            uint32_t code;
            std::memcpy(&code, at.bytes.data(), 4);
            // Codes rise along the tree, so the first one above the range ends it.
            if (code > high)
                break;
            found.push_back(at.record);
        }
        // Sorting by the numbers themselves, without build_key_bytes(), checks independently that
        // the byte order of the keys is the order of the codes.
        std::vector<std::pair<uint32_t, uint32_t>> in_range; // code, record number
        for (const auto& [n, record] : model_) {
            uint32_t code;
            std::memcpy(&code, record.data(), 4);
            if (code >= low && code <= high)
                in_range.push_back({code, uint32_t(n)});
        }
        std::sort(in_range.begin(), in_range.end());
        std::vector<uint32_t> expected;
        for (const auto& [code, n] : in_range)
            expected.push_back(n);
        EXPECT_EQ(found, expected) << "from " << low;
    }
    // A key list starts after the entry it is given.
    std::vector<KeyPosition> list(10);
    KeyPosition start;
    std::memcpy(start.bytes.data(), keys[3].first.data(), 4);
    start.record = keys[3].second;
    // The list starts from keys[3], so its ten entries are keys[4] to keys[13].
    ASSERT_EQ(FIReadKeyList(file_, code_key, &start, list), 10);
    for (size_t i = 0; i < list.size(); ++i)
        EXPECT_EQ(list[i].record, keys[4 + i].second);
}

TEST_F(KeyNavigation, KeysAreNamedByNumberOrTagAndDescribed)
{
    fill(3, 20);
    EXPECT_EQ(FIFindKey(file_, name_key, nullptr), 2);
    EXPECT_EQ(FIFindKey(file_, 2, nullptr), 2);
    EXPECT_EQ(FIFindKey(file_, 3, nullptr), GEN_ERR_BAD_PARAM);
    EXPECT_EQ(FIFindKey(file_, Tag("NONE").value, nullptr), GEN_ERR_BAD_PARAM);
    EXPECT_EQ(FIFindKey(file_, 0, nullptr), GEN_ERR_BAD_PARAM);

    KeyedFileInfo info;
    EXPECT_EQ(FIGetKeyedFileInfo(file_, name_key, info), 0);
    EXPECT_EQ(info.record_size, record_size);
    EXPECT_EQ(info.tree_count, 2);
    // The key count is one per record, as equal keys are stored as separate entries.
    EXPECT_EQ(info.key_count, int32_t(model_.size()));
    EXPECT_EQ(FIGetKeyedFileInfo(file_, 0, info), GEN_ERR_BAD_PARAM);

    Bytes record = make_record(258, "ABC");
    std::array<std::byte, 8> segments{};
    // The result is the key's length, and the segment bytes come from the record, blanks included.
    EXPECT_EQ(FIGetKeyLength(file_, name_key, record, segments), 6);
    EXPECT_EQ(std::memcmp(segments.data(), "ABC   ", 6), 0);

    // Values, a text fitted into the first segment and a record all give the same key.
    KeyPosition from_value, from_text;
    ASSERT_GE(FIMakeKey(file_, from_value, name_key, {"ABC"}), 0);
    ASSERT_GE(FIMakeKeyFromText(file_, from_text, name_key, "ABC"), 0);
    std::string built;
    ASSERT_TRUE(build_key_bytes(entry_of(name_key), record, built));
    // Six bytes are the whole of this key; the position has room for more, so the built string is
    // not compared beyond its own length.
    EXPECT_EQ(std::memcmp(from_value.bytes.data(), built.data(), 6), 0);
    EXPECT_EQ(from_value.bytes, from_text.bytes);
    // A part of a key: the segments not given are zero; raw flags leave the number as it is.
    uint32_t code = 258;
    KeyPosition part, raw;
    ASSERT_GE(FIMakeKeyPart(file_, part, 0, 0, code_key, {&code}), 0);
    // 258 is 0x0102, so the key bytes are 00 00 01 02 and the third of them is 1.
    EXPECT_EQ(std::to_integer<int>(part.bytes[2]), 1);
    ASSERT_GE(FIMakeKeyPart(file_, raw, 8, 0, code_key, {&code}), 0);
    EXPECT_EQ(std::memcmp(raw.bytes.data(), &code, 4), 0);
    ASSERT_EQ(FIUnflipKey(file_, code_key, 0, part), 0);
    EXPECT_EQ(part.bytes, raw.bytes);
    // With key_leave_numbers the number is not turned a second time, so the part stays equal to
    // the raw one.
    ASSERT_EQ(FIUnflipKey(file_, code_key, key_leave_numbers, part), 0);
    EXPECT_EQ(part.bytes, raw.bytes);
}

// Logs each call in the vector whose address travels in the first parameter, and refuses in phase
// 2. The caller must keep that vector alive during the move.
Result refuse_after_read(int phase, Param first, Param, FIKeyedFile&, int32_t record)
{
    reinterpret_cast<std::vector<std::pair<int, int32_t>>*>(first)->push_back({phase, record});
    return phase == 2 ? -5 : 0;
}

TEST_F(KeyNavigation, TheCallbackSurroundsTheReadAndItsRefusalIsTheResult)
{
    fill(4, 10);
    std::vector<std::pair<int, int32_t>> calls;
    KeyPosition at;
    Bytes record(record_size);
    KeyMoveHook hook{refuse_after_read, Param(&calls), 0};
    EXPECT_EQ(FIMoveOnKey(file_, record, code_key, key_first, at, 0, hook, true), -5);
    int32_t first = int32_t(at.record);
    // The refusal in phase 2 comes after the read, so the record is filled although the result is
    // an error.
    EXPECT_EQ(record, model_[first]);
    EXPECT_EQ(calls, (std::vector<std::pair<int, int32_t>>{{1, first}, {2, first}}));
    EXPECT_EQ(FIMoveOnKey(file_, {}, code_key, 0x7F, at, 0, hook, false), 0)
        << "an operation that does not move";
    // The callback was not run for an operation that moves nothing, so the two earlier calls
    // remain the only ones.
    EXPECT_EQ(calls.size(), 2u);
}

TEST_F(KeyNavigation, AnIndexRebuiltFromTheDataFileEqualsTheKeptOne)
{
    fill(77, 500);
    std::vector<Entry> codes = tree_entries(code_key), names = tree_entries(name_key);
    // The kept index is compared with the model first; otherwise two equally wrong indexes would
    // pass as equal.
    ASSERT_EQ(codes, ordered(code_key));
    ASSERT_EQ(names, ordered(name_key));

    ASSERT_EQ(FIRebuildIndex(dictionary_, file_, 0), 0);
    KeyedFileInfo info;
    ASSERT_EQ(FIGetKeyedFileInfo(file_, code_key, info), 0);
    // FIRebuildIndex() leaves the trees empty, and the loop below adds the keys record by record.
    EXPECT_EQ(info.key_count, 0);
    Bytes record(record_size);
    for (int32_t n = 1, count = FICountRecords(file_); n <= count; ++n)
        if (FIReadFixedRecord(file_, n, record) == 0) {
            ASSERT_EQ(FIAddRecordKeys(file_, n, record), 0);
        }

    EXPECT_EQ(tree_entries(code_key), codes);
    EXPECT_EQ(tree_entries(name_key), names);
    ASSERT_EQ(FICloseKeyedFile(file_, 0), 0);
    // Reopening shows that the rebuilt trees were stored and did not exist just in memory.
    ASSERT_EQ(FIOpenKeyedFile(file_, dictionary_, 1, spec("x"), fa_read | fa_write, 0), 0);
    EXPECT_EQ(tree_entries(code_key), codes);
    EXPECT_EQ(tree_entries(name_key), names);
}

} // namespace
} // namespace velto::testing
