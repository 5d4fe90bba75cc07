/*
 * Fills two bounded in-memory caches until they empty themselves, then checks what they answer
 * once filled again. RecentReads is asked by an id and a slot, RecentMap by a single key, and each
 * test learns of the emptying by watching an early entry vanish.
 */
#include "database/recent_reads.h"

#include <gtest/gtest.h>
#include <string>

namespace velto::db {
namespace {

using Reads = RecentReads<int, std::string>;

// Filled up, the cache empties and fills its old nodes again: an id kept
// there anew answers its own value and slots only.
TEST(RecentReads, AnIdKeptInANodeLetGoAnswersOnlyWhatItWasGiven)
{
    Reads reads;
    ASSERT_NE(reads.keep(1, 10, "first"), nullptr);
    ASSERT_NE(reads.keep(1, 20, "second slot"), nullptr);
    // Ends only when a keep has emptied the cache and id 1 no longer answers. The fillers start at
    // 2, so none of them can stand in for id 1.
    for (int id = 2; reads.find(1, 10); ++id)
        reads.keep(id, 10, "filler " + std::to_string(id));
    EXPECT_EQ(reads.find(1, 20), nullptr) << "the whole cache went";
    // Half of most_kept, so that these ids fit without another emptying.
    for (int id = 5000; id < 5000 + static_cast<int>(Reads::most_kept) / 2; ++id)
        reads.keep(id, 30, std::to_string(id));
    for (int id = 5000; id < 5000 + static_cast<int>(Reads::most_kept) / 2; ++id) {
        ASSERT_NE(reads.find(id, 30), nullptr);
        EXPECT_EQ(*reads.find(id, 30), std::to_string(id));
        EXPECT_EQ(reads.find(id, 10), nullptr);
        EXPECT_EQ(reads.find(id, 20), nullptr);
    }
}

TEST(RecentMap, KeepsTheLatestValueOfAKeyAndEmptiesWholeWhenFull)
{
    RecentMap<std::string, int> map;
    map.keep("a", 1);
    map.keep("a", 2);
    ASSERT_NE(map.find("a"), map.end());
    EXPECT_EQ(map.find("a")->second, 2);
    for (size_t n = 0; map.find("a") != map.end(); ++n)
        map.keep("key " + std::to_string(n), static_cast<int>(n));
    for (int n = 0; n < 100; ++n)
        map.keep("again " + std::to_string(n), n);
    for (int n = 0; n < 100; ++n) {
        auto found = map.find("again " + std::to_string(n));
        ASSERT_NE(found, map.end());
        EXPECT_EQ(found->first, "again " + std::to_string(n));
        EXPECT_EQ(found->second, n);
    }
}

} // namespace
} // namespace velto::db
