/*
 * Sends messages to callbacks, either at once in the caller's thread or later from a timer. A
 * message comes from the caller or from a port's pool, whose free elements form a queue. A delayed
 * one sits in the port's waiting queue until deliver_timed or TMCancelTaskMessage takes it out,
 * and the waiting mark, changed under the queue lock, decides which of them gets it. Where both
 * locks are needed, the timer lock comes before the queue lock.
 */
#include "platform/shell/task_message.h"

#include "platform/shell/clock.h"

#include <cstring>
#include <memory>

namespace velto {
namespace {

using Guard = std::lock_guard<std::recursive_mutex>;

size_t element_size(int32_t extra_size)
{
    size_t size = sizeof(TaskMessage) + static_cast<size_t>(extra_size);
    // Rounded up so that the next element in the buffer is aligned too: with alignment 8, a sum of
    // 205 becomes 208.
    return (size + alignof(TaskMessage) - 1) / alignof(TaskMessage) * alignof(TaskMessage);
}

TaskMessage* element_at(TaskPort::Pool& pool, int32_t index)
{
    return reinterpret_cast<TaskMessage*>(pool.buffer.data() +
                                          pool.element_size * static_cast<size_t>(index));
}

Result make_pool(TaskPort::Pool& pool, int32_t count, int32_t extra_size)
{
    pool.element_size = element_size(extra_size);
    pool.count = count;
    try {
        pool.buffer.assign(pool.element_size * static_cast<size_t>(count), std::byte{0});
    } catch (const std::bad_alloc&) {
        return GEN_ERR_NO_MEMORY;
    }
    OSInitQueue(&pool.free, 0);
    for (int32_t i = 0; i < count; ++i)
        OSEnqueue(&pool.free, new (element_at(pool, i)) TaskMessage);
    return 0;
}

TaskPort::Pool* pool_of(TaskPort* port)
{
    // Follows one step only: a port shared with another that itself borrows its pool finds none.
    TaskPort* owner = port->pool_port ? port->pool_port : port;
    return owner->flags & TaskPort::owns_pool ? &owner->own_pool : nullptr;
}

TaskMessage* take_from_pool(TaskPort* port)
{
    TaskPort::Pool* pool = pool_of(port);
    QueueLink* link = pool ? OSDequeueFirst(&pool->free) : nullptr;
    if (!link)
        return nullptr;
    // Building the record anew wipes the flags and state of its last use. The port noted is the
    // borrowing one, so that finish counts on it while pool_of still finds the owner.
    auto* message = new (link) TaskMessage;
    message->flags = task_from_pool;
    message->port = port;
    return message;
}

// The message has left the port's hands: count it out and give a pooled one back.
void finish(TaskPort* port, TaskMessage* message)
{
    {
        Guard guard(queue_lock());
        --port->in_flight;
    }
    if (message->flags & task_from_pool)
        TMReleaseTaskMessage(message);
}

void deliver_timed(HiResTimer* timer, Param argument)
{
    (void)timer;
    auto* message = reinterpret_cast<TaskMessage*>(argument);
    TaskPort* port = message->port;
    {
        Guard guard(queue_lock());
        // A cancel that got the lock first has cleared the mark, and the callback must not run
        // then.
        if (!message->waiting)
            return;
        (void)OSDequeue(&port->waiting, message);
        message->waiting = false;
        message->state = 0;
    }
    (void)TMRemoveTimer(&message->timer);
    // Called after the queue lock is let go, so a slow callback doesn't block the queues. The
    // state is already 0, so TMIsTaskMessageDone answers 1 while it runs.
    message->callback(message, message->data.data());
    finish(port, message);
}

uint32_t delivery_byte(uint32_t mode)
{
    uint32_t byte = mode >> 24;
    // A top byte of 0x60 becomes 0x40 under task_mode_immediate.
    if (mode & task_mode_immediate)
        byte &= ~0x20u;
    return byte;
}

} // namespace

Result TMInitTaskPort(TaskPort* port, int32_t count, int32_t extra_size)
{
    *port = TaskPort{};
    // Without a pool of its own or a shared one, the port can queue only messages the caller
    // supplies.
    if (count > 0) {
        if (extra_size < 0)
            return GEN_ERR_BAD_PARAM;
        TRY(make_pool(port->own_pool, count, extra_size));
        port->flags |= TaskPort::owns_pool;
    }
    OSInitQueue(&port->waiting, 0);
    port->flags |= TaskPort::initialised;
    return 0;
}

Result TMInitTaskPortShared(TaskPort* port, TaskPort* other)
{
    Result result = TMInitTaskPort(port, 0, 0);
    port->pool_port = other;
    return result;
}

Result TMDisposeTaskPort(TaskPort* port)
{
    if (!(port->flags & TaskPort::initialised))
        return GEN_ERR_NOT_OPEN;
    (void)TMFlushTaskPort(port);
    port->own_pool = TaskPort::Pool{};
    port->flags = 0;
    return 0;
}

Result TMSendTaskMessage(TaskPort* port, TaskMessage* message, TaskCallback callback, int32_t timeout_ms,
                         uint32_t mode, const void* data, size_t length)
{
    if (length > task_data_capacity)
        return GEN_ERR_TOO_LONG;
    if (mode < task_mode_queued) {
        if (message)
            message->state = 0;
        // The direct call hands over the caller's own data pointer, uncopied, and a message that
        // may be null; the port isn't involved.
        callback(message, data);
        return 0;
    }
    if (!message && !(message = take_from_pool(port)))
        return GEN_ERR_NO_FREE_SLOT;
    uint32_t byte = delivery_byte(mode);
    if (!(byte & 0x80) && !(byte & 0x60)) {
        // Unknown delivery: nothing was sent, so the message must not stay out of the pool.
        if (message->flags & task_from_pool)
            TMReleaseTaskMessage(message);
        return GEN_ERR_INVALID_REQUEST;
    }
    // Only the mode bits are replaced, as finish still needs to see task_from_pool.
    message->flags = (message->flags & ~task_mode_bits) | task_taken_by_send | (mode & task_mode_bits);
    message->port = port;
    message->callback = callback;
    if (length)
        std::memcpy(message->data.data(), data, length);
    {
        Guard guard(queue_lock());
        // Counted before the timer or the callback can start, because finish counts down again.
        ++port->in_flight;
    }
    // Bit 0x80 wins over the others: 0xA0 waits for the timer, while 0x20 or 0x40 alone runs the
    // callback here.
    if (byte & 0x80) {
        {
            Guard guard(queue_lock());
            message->state = 1;
            message->send_time = static_cast<uint32_t>(clock_milliseconds());
            // Marked and queued before the timer is added; a timer firing earlier would find the
            // mark clear and drop the delivery.
            message->waiting = true;
            OSEnqueue(&port->waiting, message);
        }
        (void)TMAddTimer(&message->timer, 0, timeout_ms, deliver_timed, param_of(message));
        return 1;
    }
    callback(message, message->data.data());
    finish(port, message);
    return 1;
}

Result TMCancelTaskMessage(TaskPort* port, TaskMessage* message)
{
    // The timer lock first: a delivery on the timer thread holds it while it takes the queue lock.
    std::lock_guard timers(timer_lock());
    Guard guard(queue_lock());
    if (!message->waiting)
        return GEN_ERR_NOT_OPEN;
    // Saved before the reset; a waiting message answers 1, the state its send gave it.
    int32_t state = message->state;
    (void)OSDequeue(&port->waiting, message);
    message->flags |= task_cancelled;
    message->waiting = false;
    message->state = 0;
    (void)TMRemoveTimer(&message->timer);
    return state;
}

int32_t TMFlushTaskPort(TaskPort* port)
{
    std::lock_guard timers(timer_lock());
    Guard guard(queue_lock());
    // Each cancel unlinks the head, which ends the loop. It takes both locks again, in the same
    // order as here.
    while (QueueLink* link = OSGetQueueHead(&port->waiting))
        (void)TMCancelTaskMessage(port, static_cast<TaskMessage*>(link));
    return port->in_flight > 0 ? port->in_flight : 0;
}

int32_t TMTaskMessagesInFlight(const TaskPort* port)
{
    Guard guard(queue_lock());
    return port->in_flight;
}

int32_t TMIsTaskMessageDone(const TaskMessage* message)
{
    Guard guard(queue_lock());
    // Anything but state 1 counts as done, including a cancelled message.
    return message->state == 1 ? 0 : 1;
}

// A pooled message may be released only once per use, as a second enqueue would corrupt the free
// queue; after a delivery finish does it, so a callback must not.
void TMReleaseTaskMessage(TaskMessage* message)
{
    if (!(message->flags & task_from_pool) || !message->port)
        return;
    if (TaskPort::Pool* pool = pool_of(message->port))
        OSEnqueue(&pool->free, message);
}

void TMPrepareTaskMessage(TaskPort* port, TaskMessage* message)
{
    // Clearing the flags drops task_from_pool, so a caller's own record never ends up in a pool.
    message->flags = 0;
    message->port = port;
}

} // namespace velto
