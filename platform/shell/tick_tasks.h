#pragma once
// Cooperative tasks on the GUI thread, run from two tick lists. The lists are
// pumped by a 16 ms timer, by a hook on every event the thread takes (inside
// dialogs too) and by the shell's per-message callback; long operations let
// them run by yielding. Also the interlocked busy flag and the tick delay.

#include "platform/core/error.h"
#include "platform/shell/clock.h"
#include "platform/shell/queue.h"
#include "platform/shell/timeout.h"

#include <atomic>
#include <cstdint>

namespace velto {

struct TickTask;
using TickCallback = void (*)(TickTask* task, Param data, int32_t event_mask);

enum TickStep : int32_t
{
    tick_step_idle = 0,
    tick_step_finished = -1,
    tick_step_start = -2,
    tick_step_stop = -4,
};

enum TickFlags : int32_t
{
    tick_no_first_due = 0x10000,
    tick_on_event_8 = 0x20000,
    tick_from_end_of_run = 0x40000,
    tick_paused = 0x80000,
};

// Pass masks: the pump runs with 3, a yield with 2; bit 8 passes run only flagged tasks.
enum TickPass : int32_t
{
    tick_pass_pump = 3,
    tick_pass_yield = 2,
    tick_pass_event_8 = 8,
};

struct TickTask : QueueLink
{
    int32_t result = 0;
    int32_t step = tick_step_idle;
    int32_t timer_state = 0; // 1 while the timeout runs, negative once it expired
    int32_t list = 0;
    Ticks due = 0; // 0: due at every pass
    int32_t interval = 0;
    int32_t required_mask = 0;
    int32_t excluded_mask = 0;
    int32_t flags = 0;
    int32_t current_mask = 0;
    int32_t previous_mask = 0;
    TickTimeout timeout;
    TickCallback callback = nullptr;
    Param data = 0;
};

void TMInitTickTasks();
[[nodiscard]] Result TMStartTickPump();
Result TMStopTickPump();
bool tick_pump_started();

[[nodiscard]] Result TMInstallTickTask(TickTask* task, int32_t list, int32_t interval, int32_t flags,
                                       int32_t required_mask, int32_t excluded_mask, TickCallback callback,
                                       Param data);
[[nodiscard]] Result TMRemoveTickTask(TickTask* task);
void TMRemoveAllTickTasks();
void TMSetTickTaskInterval(TickTask* task, int32_t interval, int32_t flags);
void TMRestartTickTask(TickTask* task);
void TMPauseTickTask(TickTask* task);
void TMResumeTickTask(TickTask* task);

// 1 when a run was already in progress (then nothing ran), else 0.
int32_t TMRunTickTasks(int32_t event_mask);
void TMYieldToTickTasks();
// The task whose callback is running, or null.
TickTask* TMGetRunningTickTask();

// A task's own step machine.
int32_t TMStartTickTask(TickTask* task);
void TMStopTickTask(TickTask* task);
bool TMIsTickTaskRunning(const TickTask* task);
bool TMIsTickTaskFinished(const TickTask* task);
bool TMIsTickTaskIdle(const TickTask* task);
int32_t TMAcknowledgeTickTask(TickTask* task);
int32_t TMGetTickTaskResult(const TickTask* task);
int32_t TMSetTickTaskResult(TickTask* task, int32_t value);
bool TMIsTickTaskTimedOut(const TickTask* task);
void TMStartTickTaskTimeout(TickTask* task, int32_t tenths);
// The timeout's check when the timer state is set, else 0; `elapsed` receives the elapsed tenths.
int32_t TMCheckTickTaskTimeout(TickTask* task, int32_t* elapsed);

Result OSDelayTicks(int32_t ticks);

// An interlocked flag, -1 when free.
using BusyFlag = std::atomic<int32_t>;
void TMInitBusyFlag(BusyFlag* flag);
void TMReleaseBusyFlag(BusyFlag* flag);
[[nodiscard]] Result TMTryTakeBusyFlag(BusyFlag* flag);
[[nodiscard]] Result TMTakeBusyFlag(BusyFlag* flag, bool wait);

// Old systems needed a run-time look-up to try a lock; this one has none to make.
Result TMInitCriticalSectionProbe();
void TMFreeCriticalSectionProbe();
void TMProbeCriticalSection(std::recursive_mutex* section);

} // namespace velto
