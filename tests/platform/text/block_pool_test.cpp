/*
 * Takes blocks from fixed pools and gives them back, checking the order, the free count and the
 * refusals. Free blocks form a queue, so a block given back waits behind those already free.
 * Success is 0 throughout, also for UTPoolOwns, which therefore cannot be read as a boolean.
 */
#include "platform/text/block_pool.h"

#include <gtest/gtest.h>
#include <set>

namespace velto {
namespace {

TEST(BlockPool, TakeAndGiveInQueueOrder)
{
    BlockPool pool;
    ASSERT_EQ(UTPoolInit(&pool, 3, 10), 0);
    EXPECT_EQ(UTPoolFreeCount(&pool), 3u);
    auto* a = static_cast<std::byte*>(UTPoolTake(&pool));
    auto* b = static_cast<std::byte*>(UTPoolTake(&pool));
    auto* c = static_cast<std::byte*>(UTPoolTake(&pool));
    // Neighbouring blocks lie exactly 10 bytes apart, with no padding between them.
    EXPECT_EQ(b - a, 10);
    EXPECT_EQ(c - b, 10);
    EXPECT_EQ(UTPoolTake(&pool), nullptr);
    EXPECT_EQ(UTPoolFreeCount(&pool), 0u);

    EXPECT_EQ(UTPoolGive(&pool, b), 0);
    EXPECT_EQ(UTPoolGive(&pool, a), 0);
    EXPECT_EQ(UTPoolTake(&pool), b); // first given, first taken
    EXPECT_EQ(UTPoolTake(&pool), a);
    EXPECT_EQ(UTPoolOwns(&pool, c), 0);
    UTPoolRelease(&pool);
    EXPECT_EQ(UTPoolFreeCount(&pool), 0u);
}

TEST(BlockPool, RefusesWhatIsNotABlock)
{
    BlockPool pool;
    // A block of 5 bytes is too small, while EveryBlockOnce shows that 6 are enough.
    EXPECT_EQ(UTPoolInit(&pool, 4, 5), GEN_ERR_BUFFER_TOO_SMALL);
    ASSERT_EQ(UTPoolInit(&pool, 4, 8), 0);
    auto* first = static_cast<std::byte*>(UTPoolTake(&pool));
    EXPECT_EQ(UTPoolGive(&pool, first + 4 * 8), GEN_ERR_BAD_PARAM); // just past the last block
    // An address inside a block is refused too; it has to be the start of one.
    EXPECT_EQ(UTPoolGive(&pool, first + 3), GEN_ERR_BAD_PARAM);
    EXPECT_EQ(UTPoolGive(&pool, first - 8), GEN_ERR_BAD_PARAM);
    EXPECT_EQ(UTPoolGive(&pool, nullptr), GEN_ERR_BAD_PARAM);
    // Ownership is about the address alone: the second block was never taken, yet it belongs to
    // the pool.
    EXPECT_EQ(UTPoolOwns(&pool, first + 8), 0);
    // One of four blocks is out, and the refused gives have left the count alone.
    EXPECT_EQ(UTPoolFreeCount(&pool), 3u);

    BlockPool empty;
    ASSERT_EQ(UTPoolInit(&empty, 0, 8), 0);
    EXPECT_EQ(UTPoolTake(&empty), nullptr);
    EXPECT_EQ(UTPoolOwns(&empty, first), GEN_ERR_BAD_PARAM);
}

TEST(BlockPool, ABlockGivenTwiceIsRefused)
{
    // A second give would queue the block twice and hand it to two takers.
    BlockPool pool;
    ASSERT_EQ(UTPoolInit(&pool, 2, 8), 0);
    void* a = UTPoolTake(&pool);
    EXPECT_EQ(UTPoolGive(&pool, a), 0);
    EXPECT_EQ(UTPoolGive(&pool, a), GEN_ERR_BAD_PARAM);
    // After this the queue holds a and then the other block, so the two takes below must differ.
    EXPECT_EQ(UTPoolGive(&pool, UTPoolTake(&pool)), 0); // the block never taken is still free
    EXPECT_EQ(UTPoolFreeCount(&pool), 2u);
    void* first = UTPoolTake(&pool);
    EXPECT_NE(UTPoolTake(&pool), first);
    EXPECT_EQ(UTPoolTake(&pool), nullptr);
}

TEST(BlockPool, EveryBlockOnce)
{
    BlockPool pool;
    ASSERT_EQ(UTPoolInit(&pool, 100, 6), 0);
    std::set<void*> seen;
    while (void* block = UTPoolTake(&pool))
        EXPECT_TRUE(seen.insert(block).second);
    EXPECT_EQ(seen.size(), 100u);
    for (void* block : seen)
        EXPECT_EQ(UTPoolGive(&pool, block), 0);
    EXPECT_EQ(UTPoolFreeCount(&pool), 100u);
}

} // namespace
} // namespace velto
