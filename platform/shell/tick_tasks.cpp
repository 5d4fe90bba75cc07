#include "platform/shell/tick_tasks.h"

#include "platform/host/desktop.h"
#include "platform/shell/app.h"

#include <chrono>
#include <thread>

namespace velto {
namespace {

struct TickManager
{
    QueueHeader lists[2];
    QueueHeader pending; // the tasks of the list being run that still wait for their turn
    TickTask* running = nullptr;
    bool in_run = false;
    bool pump_started = false;
};

TickManager manager;

QueueHeader* list_of(int32_t list)
{
    return list == 1 || list == 2 ? &manager.lists[list - 1] : nullptr;
}

Ticks due_after(Ticks now, int32_t interval)
{
    return now + ticks_from_tenths(interval);
}

bool is_due(const TickTask* task, Ticks now, int32_t mask)
{
    if (task->flags & tick_paused)
        return false;
    if (task->due != 0 && now < task->due)
        return false;
    if ((mask & tick_pass_event_8) && !(task->flags & tick_on_event_8))
        return false;
    return (mask & task->required_mask) == task->required_mask && (mask & task->excluded_mask) == 0;
}

void run_task(TickTask* task, Ticks now, int32_t mask)
{
    task->previous_mask = task->current_mask;
    task->current_mask = mask;
    manager.running = task;
    task->callback(task, task->data, mask);
    manager.running = nullptr;
    if (task->interval != 0)
        task->due = due_after(task->flags & tick_from_end_of_run ? TMGetTicks() : now, task->interval);
}

void run_list(QueueHeader* list, int32_t mask)
{
    Ticks now = TMGetTicks();
    OSMoveQueue(&manager.pending, list);
    while (QueueLink* link = OSDequeueFirst(&manager.pending)) {
        auto* task = static_cast<TickTask*>(link);
        if (is_due(task, now, mask))
            run_task(task, now, mask);
        // Put back right after its turn, so that the list keeps its order; a task
        // removed by a callback during its own run stays removed, and one installed
        // again goes to the list it names now.
        if (QueueHeader* home = list_of(task->list))
            OSEnqueue(home, task);
    }
}

void pump_callback()
{
    TMRunTickTasks(tick_pass_pump);
}

} // namespace

void TMInitTickTasks()
{
    OSInitQueue(&manager.lists[0], 0);
    OSInitQueue(&manager.lists[1], 0);
    manager.running = nullptr;
}

Result TMStartTickPump()
{
    host::Desktop* desktop = host::desktop();
    if (!desktop || !desktop->start_tick_timer(16, &pump_callback))
        return GEN_ERR_NOT_READY;
    manager.pump_started = true;
    SHSetMessageCallback(&pump_callback);
    SHSetMessageCallback2(&pump_callback);
    set_message_hook(&pump_callback);
    return 0;
}

Result TMStopTickPump()
{
    if (!manager.pump_started)
        return 0;
    set_message_hook(nullptr);
    SHSetMessageCallback(nullptr);
    SHSetMessageCallback2(nullptr);
    if (host::Desktop* desktop = host::desktop())
        desktop->stop_tick_timer();
    manager.pump_started = false;
    return 0;
}

bool tick_pump_started()
{
    return manager.pump_started;
}

Result TMInstallTickTask(TickTask* task, int32_t list, int32_t interval, int32_t flags, int32_t required_mask,
                         int32_t excluded_mask, TickCallback callback, Param data)
{
    QueueHeader* queue = list_of(list);
    if (!queue)
        return GEN_ERR_OUT_OF_RANGE;
    // Installed again while listed: clearing its link in place would cut off the tasks behind it.
    if (task != manager.running && list_of(task->list))
        (void)TMRemoveTickTask(task);
    *task = TickTask{};
    task->list = list;
    task->interval = interval;
    task->flags = flags;
    task->required_mask = required_mask & 0xFFFF;
    task->excluded_mask = excluded_mask & 0xFFFF;
    task->callback = callback;
    task->data = data;
    task->due = interval != 0 && !(flags & tick_no_first_due) ? due_after(TMGetTicks(), interval) : 0;
    // Installed again during its own run: the run puts it back, so it is listed once.
    if (task != manager.running)
        OSEnqueue(queue, task);
    return 0;
}

Result TMRemoveTickTask(TickTask* task)
{
    QueueHeader* queue = list_of(task->list);
    if (!queue)
        return GEN_ERR_BAD_PARAM;
    if (task == manager.running) {
        // Removed during its own run: it is on no list now; the run will not put it back.
        task->list = 0;
        return 0;
    }
    // A task that still waits for its turn in the current pass sits in the pending queue.
    Result result = OSDequeue(queue, task);
    if (failed(result) && manager.in_run)
        result = OSDequeue(&manager.pending, task);
    if (succeeded(result))
        task->list = 0;
    return result;
}

void TMRemoveAllTickTasks()
{
    for (QueueHeader& list : manager.lists)
        while (QueueLink* link = OSDequeueFirst(&list))
            static_cast<TickTask*>(link)->list = 0;
}

void TMSetTickTaskInterval(TickTask* task, int32_t interval, int32_t flags)
{
    task->interval = interval;
    task->due = interval == 0 || (flags & tick_no_first_due) ? 0 : due_after(TMGetTicks(), interval);
}

void TMRestartTickTask(TickTask* task)
{
    task->due = task->interval == 0 ? 0 : due_after(TMGetTicks(), task->interval);
}

void TMPauseTickTask(TickTask* task)
{
    task->flags |= tick_paused;
}

void TMResumeTickTask(TickTask* task)
{
    task->flags &= ~tick_paused;
}

int32_t TMRunTickTasks(int32_t event_mask)
{
    if (manager.in_run)
        return 1;
    manager.in_run = true;
    run_list(&manager.lists[0], event_mask);
    run_list(&manager.lists[1], event_mask);
    manager.in_run = false;
    return 0;
}

void TMYieldToTickTasks()
{
    TMRunTickTasks(tick_pass_yield);
}

TickTask* TMGetRunningTickTask()
{
    return manager.running;
}

int32_t TMStartTickTask(TickTask* task)
{
    if (task->step != tick_step_idle && task->step != tick_step_finished)
        return -1;
    task->result = 0;
    task->timer_state = 0;
    task->step = tick_step_start;
    return 0;
}

void TMStopTickTask(TickTask* task)
{
    task->step = tick_step_stop;
}

bool TMIsTickTaskRunning(const TickTask* task)
{
    return task->step != tick_step_idle && task->step != tick_step_finished;
}

bool TMIsTickTaskFinished(const TickTask* task)
{
    return task->step == tick_step_finished;
}

bool TMIsTickTaskIdle(const TickTask* task)
{
    return task->step == tick_step_idle;
}

int32_t TMAcknowledgeTickTask(TickTask* task)
{
    if (task->step != tick_step_finished)
        return -1;
    task->step = tick_step_idle;
    return 0;
}

int32_t TMGetTickTaskResult(const TickTask* task)
{
    return task->result;
}

int32_t TMSetTickTaskResult(TickTask* task, int32_t value)
{
    int32_t previous = task->result;
    task->result = value;
    return previous;
}

bool TMIsTickTaskTimedOut(const TickTask* task)
{
    return task->timer_state < 0;
}

void TMStartTickTaskTimeout(TickTask* task, int32_t tenths)
{
    (void)TMStartTimeout(&task->timeout, tenths);
    task->timer_state = 1;
}

int32_t TMCheckTickTaskTimeout(TickTask* task, int32_t* elapsed)
{
    if (task->timer_state == 0)
        return 0;
    if (elapsed)
        *elapsed = TMElapsedTenths(&task->timeout);
    int32_t expired = TMIsTimeoutExpired(&task->timeout);
    if (expired)
        task->timer_state = -1;
    return expired;
}

Result OSDelayTicks(int32_t ticks)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<int64_t>(ticks) * 100 / 6));
    return 0;
}

// Freeing the flag wakes the threads that wait for it.
void TMInitBusyFlag(BusyFlag* flag)
{
    flag->store(-1);
    flag->notify_all();
}

void TMReleaseBusyFlag(BusyFlag* flag)
{
    flag->store(-1);
    flag->notify_all();
}

Result TMTryTakeBusyFlag(BusyFlag* flag)
{
    if (flag->fetch_add(1) + 1 == 0)
        return 1;
    flag->fetch_sub(1);
    return GEN_ERR_BUSY;
}

Result TMTakeBusyFlag(BusyFlag* flag, bool wait)
{
    Result result = TMTryTakeBusyFlag(flag);
    while (wait && result == GEN_ERR_BUSY) {
        // Sleeps until the value changes; a release always does.
        if (int32_t seen = flag->load(); seen != -1)
            flag->wait(seen);
        result = TMTryTakeBusyFlag(flag);
    }
    return result;
}

Result TMInitCriticalSectionProbe()
{
    return 0;
}

void TMFreeCriticalSectionProbe() {}

void TMProbeCriticalSection(std::recursive_mutex* section)
{
    if (section->try_lock())
        section->unlock();
}

} // namespace velto
