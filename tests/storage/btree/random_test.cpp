// Seeded random inserts and deletes agree with a standard ordered container,
// through splits and merges, and the tree checks clean after reopening.
#include "tree_fixture.h"

#include <algorithm>
#include <map>
#include <random>

namespace velto::testing {
namespace {

// Folds the model's keys as the tree folds its own, so both sort and match alike.
std::string lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](char c) { return char(std::tolower(c)); });
    return text;
}

// Keys ordered as the tree orders them: folded text, then record number.
using Model = std::map<std::pair<std::string, uint32_t>, std::string>;

// Runs the same random operations on a tree and on a standard map, then compares them. The fixed
// seed of random_ makes a failing step come back in the next run; an added draw changes all the
// later ones.
class RandomTree : public TreeTest
{
protected:
    // Only three letters in two cases, from 1 to `longest` of them, so that short texts often fold
    // to the same key.
    std::string random_text(size_t longest)
    {
        static constexpr std::string_view letters = "aAbBcC";
        std::string text(1 + random_() % longest, 'a');
        for (char& c : text)
            c = letters[random_() % letters.size()];
        return text;
    }

    // Walks the whole tree forwards and then backwards beside the model. A failed ASSERT leaves
    // this method but not the test that called it.
    void expect_tree_matches(const Model& model)
    {
        ASSERT_EQ(FIGetEntryCount(tree), Result(model.size()));
        ASSERT_EQ(FISeekStart(tree), 0);
        KeyPosition found;
        uint32_t rank = 0;
        for (const auto& [order, text] : model) {
            ASSERT_EQ(FINextKey(tree, found), 0) << rank;
            ASSERT_EQ(text_of(found), text);
            ASSERT_EQ(found.record, order.second);
            // Ranks start at 1, so the counter goes up before it is compared.
            ASSERT_EQ(found.ordinal, ++rank);
        }
        EXPECT_EQ(FINextKey(tree, found), FI_ERR_END);
        // The forward walk has ended past the last key, so the first step back must give that last
        // key again.
        for (auto it = model.rbegin(); it != model.rend(); ++it) {
            ASSERT_EQ(FIPrevKey(tree, found), 0);
            ASSERT_EQ(text_of(found), it->second);
        }
        EXPECT_EQ(FIPrevKey(tree, found), FI_ERR_END);
        expect_ranks_and_searches(model);
    }

    void expect_ranks_and_searches(const Model& model)
    {
        // Map iterators cannot jump to a position, so they are gathered here by index. Index 0 is
        // ordinal 1 in the tree.
        std::vector<Model::const_iterator> at;
        for (auto it = model.begin(); it != model.end(); ++it)
            at.push_back(it);
        for (int probe = 0; probe < 50 && !at.empty(); ++probe) {
            size_t index = random_() % at.size();
            KeyPosition found;
            ASSERT_EQ(FIGetKeyAtOrdinal(tree, int32_t(index + 1), found), 0);
            EXPECT_EQ(text_of(found), at[index]->second);
            // A search finds the first of the equal keys, with its rank.
            auto first = model.lower_bound({at[index]->first.first, 0});
            // key() leaves the record at 0, as does the lower bound in the model, so the lowest
            // record with this text is expected.
            KeyPosition searched = key(at[index]->second);
            ASSERT_EQ(FISearchKey(tree, searched), 0);
            EXPECT_EQ(searched.record, first->first.second);
            EXPECT_EQ(searched.ordinal, uint32_t(std::distance(model.begin(), first) + 1));
        }
    }

    std::mt19937 random_{20260310};
};

TEST_F(RandomTree, EqualTextKeysWithCountsFollowAnOrderedMap)
{
    open_tree(tree_equal_keys | tree_ordinals, key_type_text_folded, 40);
    Model model;
    for (int step = 0; step < 6000; ++step) {
        unsigned op = random_() % 10;
        // Six steps in ten insert, three delete and one tries a missing key. An empty model forces
        // an insert, because picking a key to delete would divide by zero.
        if (op < 6 || model.empty()) {
            std::string text = random_text(40);
            uint32_t record = random_() % 40;
            ASSERT_EQ(insert(text, record), 0) << step;
            // A pair already present keeps its first spelling, in the tree as in the model: after
            // "aB" with record 3, inserting "Ab" with record 3 succeeds and "aB" stays.
            model.try_emplace({lower(text), record}, text);
        } else if (op < 9) {
            auto it = std::next(model.begin(), ptrdiff_t(random_() % model.size()));
            ASSERT_EQ(remove(it->second, it->first.second), 0) << step;
            model.erase(it);
        } else {
            // No random text contains a z.
            EXPECT_EQ(remove("zz", 1), FI_ERR_NOT_FOUND);
        }
        if (step % 1000 == 999)
            expect_tree_matches(model);
    }
    // Makes sure the run was large enough to split nodes above the leaves too.
    EXPECT_GE(tree.desc.levels, 3);
    reopen();
    expect_tree_matches(model);
    EXPECT_EQ(check(), 0);
}

TEST_F(RandomTree, UniqueKeysWithDataFollowAnOrderedMapDownToEmpty)
{
    open_tree(0, 0, 24, 8);
    std::map<std::string, uint64_t> model;
    // Fills a text up to the key length of 24 with zero bytes.
    auto fixed = [](const std::string& text) { return text + std::string(24 - text.size(), '\0'); };
    for (int step = 0; step < 5000; ++step) {
        // 3000 possible texts over 5000 steps, two thirds of them inserts, bring both duplicates
        // and deletes of missing keys.
        std::string text = std::to_string(random_() % 3000);
        uint64_t data = random_();
        KeyPosition entry;
        ASSERT_GT(FIBuildKeyWithData(tree, entry, text, 7, std::as_bytes(std::span(&data, 1))), 0);
        // Taken before the operation, because it decides which result is right.
        bool present = model.count(text) != 0;
        if (random_() % 3 != 0) {
            ASSERT_EQ(FIInsertKey(tree, entry), present ? FI_ERR_DUPLICATE : Result{0});
            // A refused duplicate must leave the first data in place; try_emplace does the same
            // here, and the loop after reopening compares the two.
            model.try_emplace(text, data);
        } else {
            ASSERT_EQ(FIDeleteKey(tree, entry), present ? Result{0} : FI_ERR_NOT_FOUND);
            model.erase(text);
        }
    }
    reopen();
    EXPECT_EQ(check(), 0);
    ASSERT_EQ(FIGetEntryCount(tree), Result(model.size()));
    for (const auto& [text, data] : model) {
        KeyPosition found = key(fixed(text));
        ASSERT_EQ(FISearchKeyGE(tree, found), 0);
        uint64_t stored = 0;
        // The result is the number of data bytes, the 8 given to open_tree.
        ASSERT_EQ(FIGetEntryData(tree, found, std::as_writable_bytes(std::span(&stored, 1))), 8);
        EXPECT_EQ(stored, data);
        EXPECT_EQ(found.ordinal, 0u); // no counts kept
    }
    // Emptied in random order, the tree is one empty root again.
    std::vector<std::string> order;
    for (const auto& [text, data] : model)
        order.push_back(text);
    // Deleting in sorted order would empty the tree from one end only; the shuffle takes entries
    // from all over it.
    std::shuffle(order.begin(), order.end(), random_);
    for (const std::string& text : order)
        ASSERT_EQ(remove(text, 7), 0) << text;
    EXPECT_EQ(tree.desc.levels, 1);
    EXPECT_EQ(FIGetEntryCount(tree), 0);
    EXPECT_EQ(check(), 0);
}

} // namespace
} // namespace velto::testing
