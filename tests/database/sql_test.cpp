#include "database/sql.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <numeric>
#include <sqlite3.h>
#include <thread>
#include <vector>

namespace velto::db::sql {
namespace {

class Statements : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(connection.open(":memory:", true), SQLITE_OK);
        ASSERT_EQ(connection.run("CREATE TABLE t(n INTEGER PRIMARY KEY, a, b)"), SQLITE_OK);
    }
    // How the row stands, as SQL literals.
    std::string row(int64_t n)
    {
        Statement get(connection.handle(), "SELECT quote(a), quote(b) FROM t WHERE n=?1");
        Use use(get);
        if (!use->bind(1, n).step())
            return "none";
        return use->bytes(0) + "," + use->bytes(1);
    }
    Connection connection;
};

TEST_F(Statements, AParameterAUseLeavesUnboundIsNullWhateverEarlierUsesBound)
{
    Statement put(connection.handle(), "INSERT INTO t(n, a, b) VALUES(?1, ?2, ?3)");
    std::string a = "A", b = "B";
    {
        Use use(put);
        use->bind(1, int64_t{1}).bind(2, a).bind(3, b).step();
    }
    {
        Use use(put); // binds no ?3
        use->bind(1, int64_t{2}).bind(2, a).step();
    }
    {
        Use use(put); // bound, then never stepped: the next use must not see it
        use->bind(1, int64_t{99}).bind(3, b);
    }
    {
        Use use(put);
        use->bind(1, int64_t{3}).step();
    }
    {
        Use use(put);
        use->bind(1, int64_t{4}).bind(3, b).step();
    }
    EXPECT_EQ(row(1), "X'41',X'42'");
    EXPECT_EQ(row(2), "X'41',NULL");
    EXPECT_EQ(row(3), "NULL,NULL");
    EXPECT_EQ(row(4), "NULL,X'42'");
    EXPECT_EQ(row(99), "none");
}

TEST_F(Statements, AUseStartsAfreshWhereTheLastOneStoppedMidRead)
{
    ASSERT_EQ(connection.run("INSERT INTO t(n) VALUES(1),(2),(3)"), SQLITE_OK);
    Statement walk(connection.handle(), "SELECT n FROM t WHERE n>=?1 ORDER BY n");
    walk.bind(1, int64_t{2});
    ASSERT_TRUE(walk.step()); // left open, outside any use
    Use use(walk);
    use->bind(1, int64_t{1});
    ASSERT_TRUE(use->step());
    EXPECT_EQ(use->integer(0), 1);
}

// SQLite's blocks keep their bytes as they grow across sizes, and a block may
// be given back by a thread other than the one that took it, before or after
// either ends.
TEST_F(Statements, SqlitesBlocksKeepTheirBytesWhateverThreadGivesThemBack)
{
    std::vector<unsigned char> pattern(5000);
    std::iota(pattern.begin(), pattern.end(), 0);
    auto* block = static_cast<unsigned char*>(sqlite3_malloc(20));
    ASSERT_NE(block, nullptr);
    std::memcpy(block, pattern.data(), 20);
    for (int size : {20, 100, 1000, 1024, 1025, 5000}) {
        block = static_cast<unsigned char*>(sqlite3_realloc(block, size));
        ASSERT_NE(block, nullptr) << size;
        EXPECT_GE(sqlite3_msize(block), static_cast<sqlite3_uint64>(size));
        EXPECT_EQ(std::memcmp(block, pattern.data(), 20), 0) << size;
        std::memcpy(block, pattern.data(), static_cast<size_t>(size));
    }
    EXPECT_EQ(std::memcmp(block, pattern.data(), 5000), 0);
    sqlite3_free(block);

    std::vector<void*> taken;
    std::thread taker([&] {
        for (int i = 0; i < 500; ++i)
            taken.push_back(sqlite3_malloc(16 + i % 1100));
        for (int i = 0; i < 250; ++i)
            sqlite3_free(taken[static_cast<size_t>(i)]);
    });
    taker.join();
    std::thread giver([&] {
        for (size_t i = 250; i < taken.size(); ++i)
            sqlite3_free(taken[i]);
        std::vector<void*> again;
        for (int i = 0; i < 300; ++i)
            again.push_back(sqlite3_malloc(16 + i % 1100));
        for (void* each : again)
            sqlite3_free(each);
    });
    giver.join();
    Statement check(connection.handle(), "SELECT count(*) FROM t");
    EXPECT_FALSE(!check.step());
}

// Large blocks given back serve later ones of about their size: never one
// smaller than asked for, nor one still in use, whose bytes stay its own.
TEST_F(Statements, LargeBlocksGivenBackServeOnlyWhatTheyHold)
{
    struct Taken
    {
        unsigned char* block;
        int size;
        unsigned char mark;
    };
    std::vector<Taken> live;
    auto take = [&](int size) {
        auto* block = static_cast<unsigned char*>(sqlite3_malloc(size));
        ASSERT_NE(block, nullptr);
        EXPECT_GE(sqlite3_msize(block), static_cast<sqlite3_uint64>(size));
        auto mark = static_cast<unsigned char>(live.size() * 7 + 1);
        std::memset(block, mark, static_cast<size_t>(size));
        live.push_back({block, size, mark});
    };
    auto intact = [](const Taken& taken) {
        return std::all_of(taken.block, taken.block + taken.size,
                           [&](unsigned char byte) { return byte == taken.mark; });
    };
    for (int round = 0; round < 60; ++round) {
        int size = 1025 + round * 1777 % 9000;
        take(size);
        take(size + round % 5 * 300);
        if (round % 3 == 2)
            for (int give = 0; give < 3; ++give) {
                ASSERT_TRUE(intact(live.front())) << round;
                sqlite3_free(live.front().block);
                live.erase(live.begin());
            }
    }
    for (const Taken& taken : live)
        EXPECT_TRUE(intact(taken)) << taken.size;
    // A block grown keeps its bytes, whichever kept block it moves to.
    Taken& grown = live.back();
    grown.block = static_cast<unsigned char*>(sqlite3_realloc(grown.block, grown.size + 4000));
    ASSERT_NE(grown.block, nullptr);
    EXPECT_TRUE(intact(grown));
    for (const Taken& taken : live)
        sqlite3_free(taken.block);
}

} // namespace
} // namespace velto::db::sql
