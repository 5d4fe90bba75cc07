#pragma once
// Periodic tasks: records in a queue that the shell's idle step runs once
// their interval has passed. A window task sends its window the timer event.

#include "platform/core/error.h"
#include "platform/core/tag.h"
#include "platform/host/window.h"
#include "platform/shell/clock.h"
#include "platform/shell/queue.h"

#include <cstdint>

namespace velto {

struct PeriodicTask;
using PeriodicCallback = void (*)(PeriodicTask* task);

enum PeriodicKind : int16_t
{
    periodic_nothing = 0,
    periodic_own_callback = 1,
    periodic_window_timer = 3, // the window gets event 15 (p1 the tag, p2 the task)
};

enum PeriodicFlags : uint16_t
{
    periodic_run_once = 1,
    periodic_shell_allocated = 2,
};

struct PeriodicTask : QueueLink
{
    Tag tag;
    Ticks last_run = 0;
    Ticks interval = 0;
    bool running = false;
    int16_t kind = periodic_nothing;
    uint16_t flags = 0;
    PeriodicCallback callback = nullptr;
    Param user_value = 0;
    Param window = 0; // the window of a kind-3 task (a WindowId), or a user value
};

// The shell's own queue; its kind-3 tasks reach their windows through the idle step.
PeriodicTask* SHAddPeriodicTask(WindowId window, PeriodicTask* task, Tag tag, int16_t kind, int32_t interval,
                                bool run_once, Param user_value);
PeriodicTask* TMAddPeriodicTask(QueueHeader* queue, PeriodicTask* task, Tag tag, int16_t kind,
                                int32_t interval, bool run_once, PeriodicCallback callback, Param user_value,
                                Param window);
[[nodiscard]] Result SHRemovePeriodicTask(PeriodicTask* task);
[[nodiscard]] Result TMRemovePeriodicTask(QueueHeader* queue, PeriodicTask* task);
PeriodicTask* TMFindPeriodicTask(QueueHeader* queue, Tag tag);

// Runs the due tasks; `runner` is called for kinds other than 0 and 1. A budget
// above 0 (ticks) stops the walk once it is spent.
void TMRunPeriodicTasks(QueueHeader* queue, PeriodicCallback runner, int32_t budget);

// The shell's runner: a kind-3 task sends its window the timer event.
void send_periodic_window_event(PeriodicTask* task);

} // namespace velto
