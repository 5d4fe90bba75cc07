/*
 * Keeps timed records in a queue and runs those whose interval has passed. A pass takes one time
 * stamp, walks from the head and calls the record's own callback or the runner it was given.
 * Removal is refused during a pass, which keeps the walk's links intact; the pass itself unlinks
 * run-once records.
 */
#include "platform/shell/periodic.h"

#include "platform/shell/app.h"
#include "platform/shell/window_table.h"

namespace velto {
namespace {

// One mark for every periodic-task queue: removal is refused while any runs.
// A count, since a task's callback may wait and run the tasks again inside.
int running_tasks = 0;

bool is_due(const PeriodicTask* task, Ticks now)
{
    // With last_run 100 and interval 60 a task is due from tick 160 on, not at 159. The running
    // test keeps a pass started inside a callback from entering the same task again.
    return !task->running && task->last_run + task->interval <= now;
}

void call_task(PeriodicTask* task, PeriodicCallback runner)
{
    // A task of this kind without a callback falls through to the runner, as do those from
    // SHAddPeriodicTask, which passes none.
    if (task->kind == periodic_own_callback && task->callback)
        task->callback(task);
    else if (task->kind != periodic_nothing && runner)
        runner(task);
}

// Runs one task; answers the element to visit next (the task may leave the queue).
QueueLink* run_task(QueueHeader* queue, PeriodicTask* task, Ticks now, PeriodicCallback runner)
{
    task->running = true;
    task->last_run = now;
    call_task(task, runner);
    // Read after the call, so that tasks the callback appended are still visited, and before
    // OSDequeue, which clears the link.
    QueueLink* next = task->next;
    if (task->flags & periodic_run_once) {
        (void)OSDequeue(queue, task);
        if (task->flags & periodic_shell_allocated)
            delete task;
        return next;
    }
    task->running = false;
    // The interval counts from the start of the pass: with now 1000, interval 60 and a callback
    // lasting 100 ticks, the task is due again at 1060.
    task->last_run = now;
    return next;
}

} // namespace

// A record passed in must not be in a queue already: resetting it clears its link and would cut
// the list there.
PeriodicTask* TMAddPeriodicTask(QueueHeader* queue, PeriodicTask* task, Tag tag, int16_t kind,
                                int32_t interval, bool run_once, PeriodicCallback callback, Param user_value,
                                Param window)
{
    uint16_t flags = run_once ? periodic_run_once : 0;
    if (!task) {
        task = new (std::nothrow) PeriodicTask;
        if (!task)
            return nullptr;
        flags |= periodic_shell_allocated;
    }
    *task = PeriodicTask{};
    task->tag = tag;
    task->last_run = TMGetTicks();
    task->interval = static_cast<Ticks>(interval);
    task->kind = kind;
    task->flags = flags;
    task->callback = callback;
    task->user_value = user_value;
    task->window = window;
    OSEnqueue(queue, task);
    return task;
}

PeriodicTask* SHAddPeriodicTask(WindowId window, PeriodicTask* task, Tag tag, int16_t kind, int32_t interval,
                                bool run_once, Param user_value)
{
    return TMAddPeriodicTask(&app_record().periodic_tasks, task, tag, kind, interval, run_once, nullptr,
                             user_value, static_cast<Param>(window));
}

Result TMRemovePeriodicTask(QueueHeader* queue, PeriodicTask* task)
{
    if (running_tasks > 0)
        return GEN_ERR_IN_USE;
    return OSDequeue(queue, task);
}

Result SHRemovePeriodicTask(PeriodicTask* task)
{
    return TMRemovePeriodicTask(&app_record().periodic_tasks, task);
}

PeriodicTask* TMFindPeriodicTask(QueueHeader* queue, Tag tag)
{
    std::lock_guard guard(queue_lock());
    for (QueueLink* at = queue->first; at; at = at->next)
        if (static_cast<PeriodicTask*>(at)->tag == tag)
            return static_cast<PeriodicTask*>(at);
    return nullptr;
}

void TMRunPeriodicTasks(QueueHeader* queue, PeriodicCallback runner, int32_t budget)
{
    Ticks now = TMGetTicks();
    Ticks deadline = budget > 0 ? now + static_cast<Ticks>(budget) : 0;
    ++running_tasks;
    QueueLink* at = OSGetQueueHead(queue);
    // The budget is checked between tasks only: from 1000 with budget 50, a task may still start
    // at 1050 and run past it.
    while (at && (deadline == 0 || TMGetTicks() <= deadline)) {
        auto* task = static_cast<PeriodicTask*>(at);
        at = is_due(task, now) ? run_task(queue, task, now, runner) : at->next;
    }
    --running_tasks;
}

void send_periodic_window_event(PeriodicTask* task)
{
    if (task->kind == periodic_window_timer)
        (void)SHSendWindowEvent(static_cast<WindowId>(task->window), window_event_timer,
                                static_cast<Param>(task->tag.value), param_of(task));
}

} // namespace velto
