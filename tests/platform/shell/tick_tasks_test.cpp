/*
 * Drives tick tasks through hand-made passes on a fake clock and checks which callbacks ran and in
 * what order. The callbacks capture nothing, so they report through the static vector runs, which
 * SetUp clears and several tests clear again between passes. A typical test installs tasks, calls
 * TMRunTickTasks with a pass mask and compares runs with the expected numbers. A task must outlive
 * its place in the lists, because TearDown empties them after the test body has returned. The busy
 * flag tests at the end use neither lists nor fake clock.
 */
#include "platform/shell/fake_clock.h"
#include "platform/shell/tick_tasks.h"

#include <atomic>
#include <chrono>
#include <ctime>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace velto {
namespace {

struct TickTasks : ::testing::Test
{
    void SetUp() override
    {
        TMInitTickTasks();
        runs.clear();
    }
    void TearDown() override { TMRemoveAllTickTasks(); }

    static void record(TickTask* task, Param data, int32_t)
    {
        runs.push_back(static_cast<int>(data));
        (void)task;
    }
    void install(TickTask& task, int name, int32_t interval = 0, int32_t flags = 0, int32_t required = 0,
                 int32_t excluded = 0, int32_t list = 1)
    {
        ASSERT_EQ(TMInstallTickTask(&task, list, interval, flags, required, excluded, record, name), 0);
    }

    test::FakeClock clock;
    TickTask tasks[3]; // outlive the lists, which TearDown empties
    static inline std::vector<int> runs;
    static inline TickTask* tasks_of_test = nullptr;
};

TEST_F(TickTasks, IntervalsFallDueAcrossTheWrapOf32BitMilliseconds)
{
    auto& [every_pass, half_second, at_once] = tasks;
    install(every_pass, 0);
    // Intervals count tenths of a second, so 5 means 500 ms. This task waits out its first
    // interval, while tick_no_first_due lets the next one run at once; hence the first pass gives
    // 0 and 6 but no 5.
    install(half_second, 5, 5);
    install(at_once, 6, 5, tick_no_first_due);

    EXPECT_EQ(TMRunTickTasks(tick_pass_pump), 0);
    EXPECT_EQ(runs, (std::vector<int>{0, 6}));
    // 0.5 s later the clock has passed 2^32 ms; the tasks keep falling due.
    for (int step = 0; step < 3; ++step) {
        runs.clear();
        // 520 ms is 20 ms more than the interval, so both timed tasks are due once in each step.
        clock.advance(520);
        (void)TMRunTickTasks(tick_pass_pump);
        EXPECT_EQ(runs, (std::vector<int>{0, 5, 6})) << "pass " << step;
    }
    EXPECT_GT(test::fake_now, 0xFFFF'FFFFull);
}

TEST_F(TickTasks, MasksChooseThePasses)
{
    auto& [needs_two, not_on_pump, only_flagged_on_eight] = tasks;
    // The last two arguments of install are the required and the excluded bits of the pass mask.
    // This task needs bit 2 and the next one refuses bit 1; a pump pass carries both bits, so it
    // runs 1 and 3 and leaves out 2.
    install(needs_two, 1, 0, 0, 2);
    install(not_on_pump, 2, 0, 0, 0, 1);
    install(only_flagged_on_eight, 3, 0, tick_on_event_8);
    struct Case
    {
        int32_t mask;
        std::vector<int> ran;
    } cases[] = {{tick_pass_pump, {1, 3}}, {tick_pass_yield, {1, 2, 3}}, {tick_pass_event_8, {3}}};
    for (const Case& c : cases) {
        runs.clear();
        (void)TMRunTickTasks(c.mask);
        EXPECT_EQ(runs, c.ran) << "mask " << c.mask;
    }
}

// A global, since a lambda that becomes a plain callback cannot capture the test's local task.
TickTask* other_task = nullptr;

TEST_F(TickTasks, CallbacksMayRemoveAndYieldWithoutRunningTheListsAgain)
{
    // Static, as yielding is still listed when the body ends and TearDown must find it alive.
    static TickTask self_removing, yielding;
    TickTask& later = tasks[0];
    ASSERT_EQ(TMInstallTickTask(
                  &yielding, 1, 0, 0, 0, 0,
                  [](TickTask*, Param, int32_t) {
                      runs.push_back(10);
                      TMYieldToTickTasks(); // nested: nothing runs twice
                      // The result 1, against 0 for an ordinary pass, reports that a pass was
                      // already running.
                      EXPECT_EQ(TMRunTickTasks(tick_pass_yield), 1);
                  },
                  0),
              0);
    ASSERT_EQ(TMInstallTickTask(
                  &self_removing, 1, 0, 0, 0, 0,
                  [](TickTask* task, Param, int32_t) {
                      runs.push_back(11);
                      EXPECT_EQ(TMGetRunningTickTask(), task);
                      EXPECT_EQ(TMRemoveTickTask(task), 0);
                      EXPECT_EQ(TMRemoveTickTask(other_task), 0); // still waiting for its turn
                  },
                  0),
              0);
    install(later, 12);
    // Must be set before the pass, because the callback reads it. The task is removed before its
    // turn, so 12 is never recorded.
    other_task = &later;

    (void)TMRunTickTasks(tick_pass_pump);
    EXPECT_EQ(runs, (std::vector<int>{10, 11}));
    EXPECT_EQ(TMGetRunningTickTask(), nullptr);
    runs.clear();
    (void)TMRunTickTasks(tick_pass_pump);
    EXPECT_EQ(runs, (std::vector<int>{10})) << "removed tasks stay removed";
    EXPECT_EQ(TMRemoveTickTask(&later), GEN_ERR_BAD_PARAM);
}

TEST_F(TickTasks, ATaskInstalledAgainInItsOwnRunIsListedOnce)
{
    static TickTask again;
    ASSERT_EQ(TMInstallTickTask(
                  &again, 1, 0, 0, 0, 0,
                  [](TickTask* task, Param, int32_t) {
                      runs.push_back(1);
                      // Moves the running task to list 2 and replaces its callback and data, so
                      // the same pass reaches it again and records 2.
                      EXPECT_EQ(TMInstallTickTask(task, 2, 0, 0, 0, 0, record, 2), 0);
                  },
                  0),
              0);
    (void)TMRunTickTasks(tick_pass_pump);
    EXPECT_EQ(runs, (std::vector<int>{1, 2})) << "list 2 runs after list 1";
    runs.clear();
    (void)TMRunTickTasks(tick_pass_pump);
    EXPECT_EQ(runs, (std::vector<int>{2}));
}

// Installed again while listed, waiting in the running pass, or by another task's callback:
// each time it is listed once, and the tasks behind it stay listed.
TEST_F(TickTasks, ATaskInstalledAgainWhileListedIsListedOnce)
{
    tasks_of_test = tasks;
    install(tasks[0], 0);
    install(tasks[1], 1);
    install(tasks[2], 2);
    // The second install puts the task behind the others, which gives 0, 2, 1 instead of 0, 1, 2.
    install(tasks[1], 1);
    (void)TMRunTickTasks(tick_pass_pump);
    EXPECT_EQ(runs, (std::vector<int>{0, 2, 1}));

    TMRemoveAllTickTasks();
    static TickTask first;
    runs.clear();
    ASSERT_EQ(TMInstallTickTask(
                  &first, 1, 0, 0, 0, 0,
                  [](TickTask*, Param, int32_t) {
                      runs.push_back(0);
                      // Moves the waiting task from list 1 to list 2 with data 2, so the 1 it is
                      // installed with below is never recorded. The second pass repeats the move,
                      // and the task still runs once.
                      EXPECT_EQ(TMInstallTickTask(&tasks_of_test[2], 2, 0, 0, 0, 0, record, 2), 0);
                  },
                  0),
              0);
    install(tasks[2], 1);
    (void)TMRunTickTasks(tick_pass_pump);
    (void)TMRunTickTasks(tick_pass_pump);
    EXPECT_EQ(runs, (std::vector<int>{0, 2, 0, 2}));
    TMRemoveAllTickTasks();
}

TEST_F(TickTasks, ErrorsPausesAndStepControl)
{
    TickTask& task = tasks[0];
    EXPECT_EQ(TMInstallTickTask(&task, 3, 0, 0, 0, 0, record, 0), GEN_ERR_OUT_OF_RANGE);
    install(task, 7);
    TMPauseTickTask(&task);
    (void)TMRunTickTasks(tick_pass_pump);
    EXPECT_TRUE(runs.empty());
    TMResumeTickTask(&task);
    (void)TMRunTickTasks(tick_pass_pump);
    EXPECT_EQ(runs.size(), 1u);

    task.step = 5;
    // A task in the middle of its steps refuses to start and keeps its step; one that has finished
    // goes back to tick_step_start.
    EXPECT_EQ(TMStartTickTask(&task), -1);
    EXPECT_EQ(task.step, 5);
    task.step = tick_step_finished;
    EXPECT_EQ(TMStartTickTask(&task), 0);
    EXPECT_EQ(task.step, tick_step_start);
    EXPECT_EQ(TMAcknowledgeTickTask(&task), -1);

    // 10 tenths are 1,000 ms, so the advance below lands exactly on the limit, which already
    // counts as expired.
    TMStartTickTaskTimeout(&task, 10);
    clock.advance(1000);
    EXPECT_EQ(TMCheckTickTaskTimeout(&task, nullptr), -1);
    EXPECT_TRUE(TMIsTickTaskTimedOut(&task));
    EXPECT_EQ(TMRemoveTickTask(&task), 0);
    EXPECT_EQ(TMRemoveTickTask(&task), GEN_ERR_BAD_PARAM);
}

TEST(BusyFlag, TakenOnceUntilReleased)
{
    BusyFlag flag;
    TMInitBusyFlag(&flag);
    EXPECT_EQ(TMTryTakeBusyFlag(&flag), 1);
    EXPECT_EQ(TMTryTakeBusyFlag(&flag), GEN_ERR_BUSY);
    EXPECT_EQ(TMTakeBusyFlag(&flag, false), GEN_ERR_BUSY);
    TMReleaseBusyFlag(&flag);
    EXPECT_EQ(TMTryTakeBusyFlag(&flag), 1);
}

// A thread that waits for the flag sleeps until it is released; it does not spin.
TEST(BusyFlag, AWaitForTheFlagSleepsUntilItIsReleased)
{
    BusyFlag flag;
    TMInitBusyFlag(&flag);
    ASSERT_EQ(TMTryTakeBusyFlag(&flag), 1);
    std::atomic<int64_t> waiter_cpu_ns{-1};
    std::thread waiter([&] {
        Result taken = TMTakeBusyFlag(&flag, true);
        timespec used{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &used);
        waiter_cpu_ns = used.tv_sec * 1'000'000'000LL + used.tv_nsec;
        EXPECT_EQ(taken, 1);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    TMReleaseBusyFlag(&flag);
    waiter.join();
    // A spinning thread would use close to the 300 ms of the sleep; the limit is 60 ms of its own
    // processor time.
    EXPECT_LT(waiter_cpu_ns.load(), 60'000'000) << "the waiting thread used the processor meanwhile";
    EXPECT_EQ(TMTryTakeBusyFlag(&flag), GEN_ERR_BUSY) << "the waiter holds it";
}

} // namespace
} // namespace velto
