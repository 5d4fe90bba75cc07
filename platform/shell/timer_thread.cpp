#include "platform/shell/timer_thread.h"

#include "platform/shell/clock.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <thread>

namespace velto {
namespace {

using Guard = std::lock_guard<std::recursive_mutex>;

struct TimerThread
{
    std::recursive_mutex lock; // a member, so that it outlives the thread that uses it
    std::atomic<bool> enabled{true};
    bool started = false;
    QueueHeader timers;
    QueueHeader pending; // timers still to be visited by the running step
    std::thread thread;
    uint64_t run = 0; // the thread of this run goes on; a stop or a new run ends older ones
    std::condition_variable_any wake;
    uint64_t last_reading = 0;

    void stop();
    ~TimerThread() { stop(); }
};

TimerThread& state()
{
    static TimerThread timer_thread;
    return timer_thread;
}

int64_t units_of_microseconds(int64_t microseconds)
{
    return microseconds * static_cast<int64_t>(perf_frequency / 1'000'000);
}

void fire_due(HiResTimer* timer, int64_t delta)
{
    if (timer->remaining > delta) {
        timer->remaining -= delta;
        return;
    }
    timer->remaining = units_of_microseconds(timer->interval_us);
    if (timer->callback)
        timer->callback(timer, timer->argument);
}

void thread_loop(uint64_t run)
{
    TimerThread& self = state();
    std::unique_lock lock(self.lock);
    while (self.run == run) {
        self.wake.wait_for(lock, std::chrono::milliseconds(10));
        if (self.run == run)
            (void)TMTimerStep();
    }
}

} // namespace

std::recursive_mutex& timer_lock()
{
    return state().lock;
}

// Once per run of the program: a program started again in the same process
// (as tests do) gets a thread again, and keeps the timers it had.
void TMStartTimerThread()
{
    TimerThread& self = state();
    Guard guard(self.lock);
    if (self.started)
        return;
    self.started = true;
    self.last_reading = perf_counter();
    self.thread = std::thread(thread_loop, ++self.run);
}

void TimerThread::stop()
{
    std::thread ending;
    {
        Guard guard(lock);
        if (!started)
            return;
        ++run;
        started = false;
        ending = std::move(thread);
    }
    wake.notify_all();
    if (ending.joinable() && ending.get_id() != std::this_thread::get_id())
        ending.join();
    else if (ending.joinable())
        ending.detach(); // stopped from a timer callback: the loop ends by itself
}

void stop_timer_thread()
{
    state().stop();
}

void TMStopTimerSteps()
{
    state().enabled = false;
}

Result TMAddTimer(HiResTimer* timer, int32_t kind, int32_t interval, TimerCallback callback, Param argument)
{
    TMStartTimerThread();
    Guard guard(timer_lock());
    timer->kind = kind;
    timer->callback = callback;
    timer->argument = argument;
    timer->interval_us = interval < 0 ? -interval : interval * 1000;
    timer->remaining = units_of_microseconds(timer->interval_us);
    OSEnqueue(&state().timers, timer);
    return 0;
}

Result TMRemoveTimer(HiResTimer* timer)
{
    TMStartTimerThread();
    Guard guard(timer_lock());
    // A callback may remove a timer that the running step has not reached yet.
    if (failed(OSDequeue(&state().timers, timer)))
        (void)OSDequeue(&state().pending, timer);
    return 0;
}

Result TMTimerStep()
{
    TimerThread& self = state();
    if (!self.enabled)
        return 0;
    Guard guard(timer_lock());
    uint64_t reading = perf_counter();
    auto delta = self.last_reading ? static_cast<int64_t>(reading - self.last_reading) : 0;
    self.last_reading = reading;
    OSMoveQueue(&self.pending, &self.timers);
    while (QueueLink* link = OSDequeueFirst(&self.pending)) {
        auto* timer = static_cast<HiResTimer*>(link);
        OSEnqueue(&self.timers, timer);
        fire_due(timer, delta);
    }
    return 0;
}

} // namespace velto
