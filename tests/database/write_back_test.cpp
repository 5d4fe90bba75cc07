#include "database/write_back.h"

#include <gtest/gtest.h>
#include <map>
#include <random>
#include <span>

namespace velto::db {
namespace {

using Table = WriteBack::Table;

WriteBack::Slot record(int64_t rid)
{
    return {Table::records, rid, 0};
}

std::string kept(const WriteBack& writes, int64_t rid)
{
    const WriteBack::Value* value = writes.find(record(rid));
    return value ? value->data : "-";
}

// A drain's writer that stores one slot at a time with `write`.
template <typename Write>
auto one_by_one(Write write)
{
    return [write](std::span<const WriteBack::Drained> slots, size_t& written) mutable -> Result {
        for (written = 0; written < slots.size(); ++written)
            TRY(write(slots[written].slot, *slots[written].value));
        return 0;
    };
}

// What reached the store, slot by slot; a cold drain keeps up to `replaced`
// bytes of the rows the store held.
std::map<int64_t, std::string> drained(WriteBack& writes, bool cold_only = false, size_t replaced = 0)
{
    std::map<int64_t, std::string> store;
    auto write = one_by_one([&](const WriteBack::Slot& slot, const WriteBack::Value& value) {
        store[slot.first] = value.data;
        return 0;
    });
    EXPECT_EQ(cold_only ? writes.drain_cold(write, replaced) : writes.drain(write), 0);
    return store;
}

TEST(WriteBack, UndoingASavepointPutsBackWhatItChangedErasedOrWroteToTheStore)
{
    WriteBack writes;
    writes.set(record(1), {0, "a1"});
    writes.set(record(2), {0, "b1"});
    writes.set_savepoint();
    writes.set(record(1), {0, "a2"});
    writes.erase(record(2));
    writes.set(record(3), {0, "c1"});
    // A read that needed the store let them all out; the store undoes its own part.
    EXPECT_EQ(drained(writes), (std::map<int64_t, std::string>{{1, "a2"}, {3, "c1"}}));
    EXPECT_TRUE(writes.empty());
    writes.undo_savepoint();
    EXPECT_EQ(kept(writes, 1), "a1");
    EXPECT_EQ(kept(writes, 2), "b1");
    EXPECT_EQ(kept(writes, 3), "-");
    EXPECT_EQ(writes.bytes(), 4u);
}

TEST(WriteBack, AReleasedSavepointsChangesBelongToTheOneBeneath)
{
    WriteBack writes;
    writes.set_savepoint();
    writes.set(record(1), {0, "a1"});
    writes.set_savepoint();
    writes.set(record(1), {0, "a2"});
    writes.release_savepoint();
    EXPECT_EQ(kept(writes, 1), "a2");
    writes.undo_savepoint();
    EXPECT_EQ(kept(writes, 1), "-");
    EXPECT_EQ(writes.bytes(), 0u);
}

// The undo list keeps its room from one savepoint to the next: what an undo
// puts back is what the slot held, never bytes or numbers an earlier
// savepoint's changes left in that room.
TEST(WriteBack, AnUndoInTheRoomOfAnEarlierSavepointPutsBackOnlyWhatItsSlotsHeld)
{
    WriteBack::Slot count{Table::counts, 9, 1};
    WriteBack writes;
    writes.set(record(1), {0, "a-long-first-value"});
    writes.set(record(2), {0, "b-long-first-value"});
    writes.set(count, {5, {}});
    writes.set_savepoint();
    writes.set(record(1), {0, "a2"});
    writes.set(record(2), {0, "b2"});
    writes.set(count, {6, {}});
    writes.release_savepoint();

    writes.set_savepoint();
    writes.set(record(3), {0, "c1"});
    writes.set(count, {7, "x"});
    writes.set(record(2), {0, ""});
    writes.set(record(1), {0, "a3-longer-than-the-room-it-took"});
    writes.undo_savepoint();
    EXPECT_EQ(kept(writes, 1), "a2");
    EXPECT_EQ(kept(writes, 2), "b2");
    EXPECT_EQ(kept(writes, 3), "-");
    ASSERT_NE(writes.find(count), nullptr);
    EXPECT_EQ(writes.find(count)->number, 6);
    EXPECT_EQ(writes.find(count)->data, "");
    EXPECT_EQ(writes.bytes(), 4u);
}

// However often a slot changes under nested savepoints, and whether it reached
// the store meanwhile, each undo puts back what it was when its savepoint began.
TEST(WriteBack, EachUndoPutsBackWhatASlotChangedOftenWasAtItsSavepoint)
{
    WriteBack writes;
    writes.set(record(1), {0, "a0"});
    writes.set(record(2), {0, "b0"});
    writes.set_savepoint();
    writes.set(record(1), {0, "a1"});
    writes.set(record(1), {0, "a2"});
    writes.set_savepoint();
    writes.set(record(1), {0, "a3"});
    writes.set(record(1), {0, "a4"});
    writes.set(record(2), {0, "b1"});
    EXPECT_EQ(drained(writes), (std::map<int64_t, std::string>{{1, "a4"}, {2, "b1"}}));
    writes.set(record(2), {0, "b2"});
    writes.undo_savepoint();
    EXPECT_EQ(kept(writes, 1), "a2");
    EXPECT_EQ(kept(writes, 2), "b0");
    writes.set_savepoint();
    writes.set(record(1), {0, "a5"});
    writes.release_savepoint();
    writes.set(record(1), {0, "a6"});
    writes.set(record(2), {0, "b3"});
    writes.undo_savepoint();
    EXPECT_EQ(kept(writes, 1), "a0");
    EXPECT_EQ(kept(writes, 2), "b0");
    EXPECT_EQ(writes.bytes(), 4u);
}

TEST(WriteBack, ADrainOfTheColdSlotsKeepsWhatIsSetAgainUntilItRests)
{
    using Store = std::map<int64_t, std::string>;
    WriteBack writes;
    writes.set(record(1), {0, "a1"});
    writes.set(record(1), {0, "a2"});
    writes.set(record(2), {0, "b1"});
    writes.set(record(6), {0, "f1"});
    writes.set(record(6), {0, "f2"});
    EXPECT_EQ(drained(writes, true), (Store{{2, "b1"}}));
    EXPECT_EQ(kept(writes, 1), "a2");
    EXPECT_EQ(writes.grown(), 0u);
    // Set once since, or left alone since, it goes.
    writes.set(record(1), {0, "a3"});
    writes.set(record(3), {0, "c1"});
    EXPECT_EQ(writes.grown(), 2u);
    EXPECT_EQ(drained(writes, true), (Store{{1, "a3"}, {3, "c1"}, {6, "f2"}}));
    EXPECT_TRUE(writes.empty());

    // A savepoint undone after such a drain puts back both kinds.
    writes.set(record(4), {0, "d1"});
    writes.set_savepoint();
    writes.set(record(4), {0, "d2"});
    writes.set(record(4), {0, "d3"});
    writes.set(record(5), {0, "e1"});
    EXPECT_EQ(drained(writes, true), (Store{{5, "e1"}}));
    writes.undo_savepoint();
    EXPECT_EQ(kept(writes, 4), "d1");
    EXPECT_EQ(kept(writes, 5), "-");
    EXPECT_EQ(drained(writes), (Store{{4, "d1"}}));
    EXPECT_EQ(writes.grown(), 0u);
}

// Rows that replace what the store holds wait in the cold drains, those set
// most recently first, as long as they fit their room; a row the transaction
// added stays new to the store however it is set again.
TEST(WriteBack, ReplacedRowsWaitInTheColdDrainsTheLatestSetFirst)
{
    using Store = std::map<int64_t, std::string>;
    using Row = WriteBack::Row;
    WriteBack writes;
    writes.set(record(1), {0, "a1"}, Row::replaced);
    writes.set(record(2), {0, "b1"});
    EXPECT_EQ(drained(writes, true, 4), (Store{{2, "b1"}}));
    writes.set(record(3), {0, "c1"}, Row::replaced);
    writes.set(record(4), {0, "d1"}, Row::replaced);
    EXPECT_EQ(drained(writes, true, 4), (Store{{1, "a1"}})) << "the oldest no longer fits";
    writes.set(record(3), {0, "c2"}, Row::replaced);
    writes.set(record(5), {0, "e1"});
    writes.set(record(5), {0, "e2"}, Row::replaced);
    EXPECT_EQ(drained(writes, true, 2), (Store{{4, "d1"}})) << "the one set twice waits as ever";
    EXPECT_EQ(drained(writes, true, 2), (Store{{5, "e2"}}));
    EXPECT_EQ(kept(writes, 3), "c2");
    EXPECT_EQ(drained(writes, true), (Store{{3, "c2"}})) << "with no room every replaced row goes";
    EXPECT_TRUE(writes.empty());
}

// A write the store refuses stops the drain: what reached the store is
// forgotten, the rest stays kept for the next one.
TEST(WriteBack, AFailedWriteKeepsWhatItDidNotWrite)
{
    WriteBack writes;
    for (int64_t rid : {3, 1, 2})
        writes.set(record(rid), {0, "v" + std::to_string(rid)});
    std::vector<int64_t> tried;
    auto refuse_two = one_by_one([&](const WriteBack::Slot& slot, const WriteBack::Value&) -> Result {
        tried.push_back(slot.first);
        return slot.first == 2 ? -1 : 0;
    });
    EXPECT_TRUE(failed(writes.drain_cold(refuse_two)));
    EXPECT_EQ(tried, (std::vector<int64_t>{1, 2}));
    EXPECT_EQ(kept(writes, 1), "-");
    EXPECT_EQ(kept(writes, 2), "v2");
    EXPECT_EQ(drained(writes), (std::map<int64_t, std::string>{{2, "v2"}, {3, "v3"}}));
}

TEST(WriteBack, ARangeErasesOnlyItsTablesSlotsWithinIt)
{
    WriteBack writes;
    for (int64_t rid : {10, 11, 12})
        for (int64_t slot : {-3, -1, 1})
            writes.set({Table::stock, rid, slot}, {0, "x"});
    writes.set(record(11), {0, "r"});
    writes.erase_range(Table::stock, 11, 11);
    EXPECT_EQ(writes.find({Table::stock, 11, -3}), nullptr);
    EXPECT_EQ(writes.find({Table::stock, 11, 1}), nullptr);
    EXPECT_NE(writes.find({Table::stock, 10, 1}), nullptr);
    EXPECT_NE(writes.find({Table::stock, 12, -3}), nullptr);
    EXPECT_EQ(kept(writes, 11), "r");
}

// Random sets, erasures, drains, failed ones too, and savepoints against a map
// of what each slot should hold: the table grows, its entries move as others
// are erased, and every undo puts back what stood at its savepoint.
TEST(WriteBack, KeepsWhatAMapOfItsSlotsKeepsThroughDrainsAndSavepoints)
{
    using Slot = WriteBack::Slot;
    WriteBack writes;
    std::map<Slot, std::string> model;
    std::vector<std::map<Slot, std::string>> at_savepoints;
    std::mt19937 random(7);
    auto pick = [&](int below) { return static_cast<int>(random() % static_cast<unsigned>(below)); };
    auto slot_of = [&](int key) {
        return key % 4 == 0 ? Slot{Table::stock, key / 4 % 50, key % 3 - 1}
                            : record(int64_t{key} << 40 | key);
    };
    auto same = [&](const Slot& slot) {
        auto expected = model.find(slot);
        const WriteBack::Value* found = writes.find(slot);
        ASSERT_EQ(found != nullptr, expected != model.end()) << slot.first;
        if (found) {
            ASSERT_EQ(found->data, expected->second) << slot.first;
        }
    };
    auto forget_one = [&](const Slot& slot, const WriteBack::Value& value) {
        EXPECT_EQ(model[slot], value.data);
        model.erase(slot);
    };
    auto forget_drained = [&](std::span<const WriteBack::Drained> slots, size_t& written) -> Result {
        for (const WriteBack::Drained& drained : slots)
            forget_one(drained.slot, *drained.value);
        written = slots.size();
        return 0;
    };
    for (int step = 0; step < 30000; ++step) {
        int keys = step < 15000 ? 3000 : 200, op = pick(100);
        Slot slot = slot_of(pick(keys));
        if (op < 60) {
            // Past a dozen bytes a value takes room of its own, which the undo list reuses.
            std::string data(static_cast<size_t>(pick(4) * 9), static_cast<char>('a' + pick(26)));
            writes.set(slot, {0, data}, pick(2) ? WriteBack::Row::replaced : WriteBack::Row::added);
            model[slot] = data;
        } else if (op < 75) {
            writes.erase(slot);
            model.erase(slot);
        } else if (op < 76) {
            int64_t low = pick(50);
            writes.erase_range(Table::stock, low, low + 3);
            std::erase_if(model, [&](const auto& kept) {
                return kept.first.table == Table::stock && kept.first.first >= low &&
                       kept.first.first <= low + 3;
            });
        } else if (op < 79) {
            ASSERT_EQ(writes.drain_cold(forget_drained, static_cast<size_t>(pick(200))), 0);
        } else if (op < 80 && pick(2)) {
            ASSERT_EQ(writes.drain(forget_drained), 0);
            ASSERT_TRUE(writes.empty());
        } else if (op < 80) {
            // Stored in runs, of which the one refused is stored none of.
            size_t refused = static_cast<size_t>(pick(50)), run = static_cast<size_t>(1 + pick(5));
            auto refuse = [&](std::span<const WriteBack::Drained> slots, size_t& written) -> Result {
                for (written = 0; written < slots.size(); written += run) {
                    auto stored = slots.subspan(written, std::min(run, slots.size() - written));
                    if (refused < written + stored.size())
                        return -1;
                    for (const WriteBack::Drained& drained : stored)
                        forget_one(drained.slot, *drained.value);
                }
                return 0;
            };
            (void)writes.drain(refuse); // refused or not, forget_one kept the model to what was stored
        } else if (op < 83 && at_savepoints.size() < 4) {
            writes.set_savepoint();
            at_savepoints.push_back(model);
        } else if (op < 85 && !at_savepoints.empty()) {
            writes.release_savepoint();
            at_savepoints.pop_back();
        } else if (op < 88 && !at_savepoints.empty()) {
            writes.undo_savepoint();
            model = std::move(at_savepoints.back());
            at_savepoints.pop_back();
        } else if (op < 89 && at_savepoints.empty() && pick(20) == 0) {
            writes.clear();
            model.clear();
        }
        same(slot);
        if (step % 500 == 0 || (op >= 76 && op < 80) || (op >= 85 && op < 88)) {
            size_t bytes = 0;
            for (const auto& [kept, data] : model)
                bytes += data.size();
            ASSERT_EQ(writes.bytes(), bytes) << "step " << step;
            for (int key = 0; key < keys; ++key)
                same(slot_of(key));
        }
        if (HasFatalFailure())
            return;
    }
}

} // namespace
} // namespace velto::db
