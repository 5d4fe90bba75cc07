#pragma once
// The timer thread: one background thread, started on first use, that wakes
// every 10 ms and fires high-resolution timers measured on the counter of
// clock.h. Callbacks run on that thread with the timer lock held, so they
// must not wait for the GUI thread.

#include "platform/core/error.h"
#include "platform/shell/queue.h"

#include <cstdint>
#include <mutex>

namespace velto {

struct HiResTimer;
using TimerCallback = void (*)(HiResTimer* timer, Param argument);

struct HiResTimer : QueueLink
{
    int64_t remaining = 0; // counter units until it fires
    Param argument = 0;
    int32_t kind = 0;
    TimerCallback callback = nullptr;
    int32_t interval_us = 0;
};

// Interval in milliseconds, or in microseconds when negative.
Result TMAddTimer(HiResTimer* timer, int32_t kind, int32_t interval, TimerCallback callback, Param argument);
Result TMRemoveTimer(HiResTimer* timer);
void TMStartTimerThread();
// From now on the thread's steps do nothing.
void TMStopTimerSteps();
// One step of the thread's work, run from the calling thread.
Result TMTimerStep();

// Ends the thread and waits for it; the program's teardown calls it.
void stop_timer_thread();
std::recursive_mutex& timer_lock();

} // namespace velto
