/*
 * Exercises timers that fire on a background thread, the task messages sent through a port, and
 * the starting of plain threads. Callbacks capture nothing and may run on another thread, so they
 * report through static atomics, which the test thread polls with wait_until. A timer or message
 * that lives on the test's stack has to be removed or cancelled before the test returns, as the
 * background thread could otherwise still reach it.
 */
#include "platform/shell/task_message.h"
#include "platform/shell/thread.h"
#include "platform/shell/timer_thread.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace velto {
namespace {

using namespace std::chrono_literals;

// Polls up to 200 times at 5 ms, about one second, and asks once more at the end so that a late
// success still counts.
template <typename Done>
bool wait_until(Done done)
{
    for (int i = 0; i < 200 && !done(); ++i)
        std::this_thread::sleep_for(5ms);
    return done();
}

TEST(TimerThread, TimersFireOnItsOwnThreadUntilRemoved)
{
    static std::atomic<int> fired{0};
    static std::atomic<std::thread::id> where;
    HiResTimer timer;
    ASSERT_EQ(TMAddTimer(
                  &timer, 0, 20, [](HiResTimer*, Param) { ++fired, where = std::this_thread::get_id(); }, 0),
              0);
    ASSERT_TRUE(wait_until([] { return fired >= 3; }));
    EXPECT_NE(where.load(), std::this_thread::get_id());
    ASSERT_EQ(TMRemoveTimer(&timer), 0);
    // Read after the removal has returned; from then on the count may not move.
    int after = fired;
    std::this_thread::sleep_for(60ms);
    EXPECT_EQ(fired, after);
}

TEST(TimerThread, AShortTimerFiresAtMostOncePerStep)
{
    static std::atomic<int> fired{0};
    HiResTimer timer;
    ASSERT_EQ(TMAddTimer(
                  &timer, 0, -500, [](HiResTimer*, Param) { ++fired; }, 0),
              0);
    {
        // With the lock held, the count restarts at zero and just one step is made by hand. The 2
        // ms sleep leaves the short timer overdue, yet that step fires it once and does not catch
        // up on missed periods.
        std::lock_guard hold(timer_lock()); // no step of the thread in between
        fired = 0;
        std::this_thread::sleep_for(2ms);
        (void)TMTimerStep();
        EXPECT_EQ(fired, 1);
        ASSERT_EQ(TMRemoveTimer(&timer), 0);
    }
}

TEST(TimerThread, StartsAgainAfterAStop)
{
    // Makes sure no timer thread is running, so that adding the timer has to start one.
    stop_timer_thread();
    static std::atomic<int> fired{0};
    HiResTimer timer;
    ASSERT_EQ(TMAddTimer(
                  &timer, 0, 10, [](HiResTimer*, Param) { ++fired; }, 0),
              0);
    EXPECT_TRUE(wait_until([] { return fired > 0; }));
    ASSERT_EQ(TMRemoveTimer(&timer), 0);
}

struct TaskMessages : ::testing::Test
{
    // Two message slots, which RefusedSends fills up.
    void SetUp() override { ASSERT_EQ(TMInitTaskPort(&port, 2, 8), 0); }
    void TearDown() override { (void)TMDisposeTaskPort(&port); }
    TaskPort port;
    static inline std::atomic<int> delivered{0};
    static void count(TaskMessage*, const void* data) { delivered += *static_cast<const int*>(data); }
};

TEST_F(TaskMessages, ImmediateAndTimedDeliveries)
{
    delivered = 0;
    int one = 1;
    EXPECT_EQ(TMSendTaskMessage(&port, nullptr, count, 0, 0, &one, sizeof one), 0);
    EXPECT_EQ(TMSendTaskMessage(&port, nullptr, count, 0, task_mode_immediate | 0x20000000, &one, sizeof one),
              1);
    // Read without waiting: both callbacks ran before their sends returned.
    EXPECT_EQ(delivered, 2);
    EXPECT_EQ(TMTaskMessagesInFlight(&port), 0);

    int ten = 10;
    EXPECT_EQ(TMSendTaskMessage(&port, nullptr, count, 20, task_mode_timed, &ten, sizeof ten), 1);
    EXPECT_EQ(TMTaskMessagesInFlight(&port), 1);
    ASSERT_TRUE(wait_until([] { return delivered == 12; }));
    // Waited for separately, because the callback can raise delivered before the message stops
    // counting as in flight.
    ASSERT_TRUE(wait_until([this] { return TMTaskMessagesInFlight(&port) == 0; }));
}

TEST_F(TaskMessages, ACancelledMessageIsNeverCalledBack)
{
    delivered = 0;
    int hundred = 100;
    TaskMessage own;
    TMPrepareTaskMessage(&port, &own);
    ASSERT_EQ(TMSendTaskMessage(&port, &own, count, 30, task_mode_timed, &hundred, sizeof hundred), 1);
    EXPECT_EQ(TMIsTaskMessageDone(&own), 0);
    EXPECT_EQ(TMCancelTaskMessage(&port, &own), 1);
    EXPECT_EQ(TMCancelTaskMessage(&port, &own), GEN_ERR_NOT_OPEN);
    // The second message uses a slot of the port, so the flush below finds two: this one and the
    // cancelled one.
    ASSERT_EQ(TMSendTaskMessage(&port, nullptr, count, 30, task_mode_timed, &hundred, sizeof hundred), 1);
    EXPECT_EQ(TMFlushTaskPort(&port), 2) << "cancelled messages are still counted in flight";
    std::this_thread::sleep_for(80ms);
    EXPECT_EQ(delivered, 0);
}

TEST_F(TaskMessages, RefusedSends)
{
    char long_data[33] = {};
    EXPECT_EQ(TMSendTaskMessage(&port, nullptr, count, 0, task_mode_timed, long_data, sizeof long_data),
              GEN_ERR_TOO_LONG);
    int zero = 0;
    // The long delay keeps both slots occupied while the third send is tried.
    ASSERT_EQ(TMSendTaskMessage(&port, nullptr, count, 5'000, task_mode_timed, &zero, 4), 1);
    ASSERT_EQ(TMSendTaskMessage(&port, nullptr, count, 5'000, task_mode_timed, &zero, 4), 1);
    EXPECT_EQ(TMSendTaskMessage(&port, nullptr, count, 5'000, task_mode_timed, &zero, 4),
              GEN_ERR_NO_FREE_SLOT);
    TaskPort bad;
    EXPECT_EQ(TMInitTaskPort(&bad, 1, -1), GEN_ERR_BAD_PARAM);
}

TEST(Threads, StartAndRefuseABadArgument)
{
    static std::atomic<intptr_t> seen{0};
    ThreadRecord record;
    ASSERT_EQ(THStartThread(
                  &record, [](Param argument) { seen = argument; }, 77),
              0);
    // Joining first guarantees that the thread has stored its argument before it is compared with
    // 77.
    record.thread.join();
    EXPECT_EQ(seen, 77);
    EXPECT_EQ(THStartThread(&record, nullptr, 0), TH_ERR_BAD_ARGUMENT);
}

} // namespace
} // namespace velto
