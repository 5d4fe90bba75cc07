/*
 * Links and unlinks records in singly linked queues, each operation under the one lock that
 * queue_lock() hands out. The lock is recursive, so a caller may hold it across several calls and
 * operations may call each other. The queues store only links and never allocate or free a record.
 */
#include "platform/shell/queue.h"

#include <atomic>

namespace velto {
namespace {

// Atomic because queue_lock() writes it before the caller holds the lock. Every queue operation
// sets it again, even after OSDeleteQueueLock.
std::atomic<bool> lock_created{false};

using Guard = std::lock_guard<std::recursive_mutex>;

} // namespace

std::recursive_mutex& queue_lock()
{
    // Created on first use; it outlives every caller, so "deleting" it only clears the mark.
    static std::recursive_mutex lock;
    lock_created = true;
    return lock;
}

void OSInitQueue(QueueHeader* queue, uint16_t flags)
{
    Guard guard(queue_lock());
    *queue = QueueHeader{flags, nullptr, nullptr, 0};
}

// The element must not be in a queue already, since its link is overwritten.
void OSEnqueue(QueueHeader* queue, QueueLink* element)
{
    Guard guard(queue_lock());
    element->next = nullptr;
    if (queue->last)
        queue->last->next = element;
    else
        queue->first = element;
    queue->last = element;
    ++queue->count;
}

void OSEnqueueFirst(QueueHeader* queue, QueueLink* element)
{
    Guard guard(queue_lock());
    element->next = queue->first;
    queue->first = element;
    if (!queue->last)
        queue->last = element;
    ++queue->count;
}

Result OSDequeue(QueueHeader* queue, QueueLink* element)
{
    Guard guard(queue_lock());
    QueueLink* previous = nullptr;
    for (QueueLink* at = queue->first; at; previous = at, at = at->next) {
        if (at != element)
            continue;
        (previous ? previous->next : queue->first) = at->next;
        // Removing the tail makes its predecessor the tail, or null when it was the only element.
        if (queue->last == at)
            queue->last = previous;
        // Whoever walks the queue while removing must read the next link first.
        at->next = nullptr;
        --queue->count;
        return 0;
    }
    return GEN_ERR_NOT_FOUND;
}

QueueLink* OSDequeueFirst(QueueHeader* queue)
{
    Guard guard(queue_lock());
    QueueLink* head = queue->first;
    if (head)
        (void)OSDequeue(queue, head);
    return head;
}

QueueLink* OSGetQueueHead(QueueHeader* queue)
{
    Guard guard(queue_lock());
    // The lock is released on return, so the answer stays the head for certain only while the
    // caller holds the lock itself.
    return queue->first;
}

QueueLink* OSGetNextQueueElement(QueueHeader* queue, QueueLink* element)
{
    Guard guard(queue_lock());
    return element ? element->next : queue->first;
}

QueueLink* OSMoveQueue(QueueHeader* to, QueueHeader* from)
{
    Guard guard(queue_lock());
    to->first = from->first;
    to->last = from->last;
    to->count = from->count;
    from->first = from->last = nullptr;
    from->count = 0;
    return to->first;
}

void OSLockQueues()
{
    queue_lock().lock();
}
void OSUnlockQueues()
{
    queue_lock().unlock();
}
void OSInitQueueLock()
{
    (void)queue_lock();
}
void OSDeleteQueueLock()
{
    lock_created = false;
}
bool OSQueueLockExists()
{
    return lock_created;
}

} // namespace velto
