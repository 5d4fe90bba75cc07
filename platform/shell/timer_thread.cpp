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
    std::atomic<bool> enabled{true};
    std::once_flag started;
    QueueHeader timers;
    QueueHeader pending; // timers still to be visited by the running step
    std::thread thread;
    bool stop = false;
    std::condition_variable_any wake;
    uint64_t last_reading = 0;

    ~TimerThread() { stop_timer_thread(); }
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

void thread_loop()
{
    TimerThread& self = state();
    std::unique_lock lock(timer_lock());
    while (!self.stop) {
        self.wake.wait_for(lock, std::chrono::milliseconds(10));
        if (!self.stop)
            (void)TMTimerStep();
    }
}

} // namespace

std::recursive_mutex& timer_lock()
{
    static std::recursive_mutex lock;
    return lock;
}

void TMStartTimerThread()
{
    TimerThread& self = state();
    std::call_once(self.started, [&self] {
        OSInitQueue(&self.timers, 0);
        self.last_reading = perf_counter();
        self.thread = std::thread(thread_loop);
    });
}

void stop_timer_thread()
{
    TimerThread& self = state();
    {
        Guard guard(timer_lock());
        self.stop = true;
    }
    self.wake.notify_all();
    if (self.thread.joinable() && self.thread.get_id() != std::this_thread::get_id())
        self.thread.join();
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
