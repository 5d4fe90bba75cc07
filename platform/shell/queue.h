#pragma once
// Framework queues: singly linked lists of caller-owned records whose first
// member is the link. One re-entrant lock guards every queue of the process,
// so queue operations may nest and may come from any thread.

#include "platform/core/error.h"

#include <cstdint>
#include <mutex>

namespace velto {

// The first member of every queued record (records derive from it).
struct QueueLink
{
    QueueLink* next = nullptr;
};

struct QueueHeader
{
    uint16_t flags = 0;
    QueueLink* first = nullptr;
    QueueLink* last = nullptr;
    uint16_t count = 0;
};

std::recursive_mutex& queue_lock();

void OSInitQueue(QueueHeader* queue, uint16_t flags);
void OSEnqueue(QueueHeader* queue, QueueLink* element);
void OSEnqueueFirst(QueueHeader* queue, QueueLink* element);
[[nodiscard]] Result OSDequeue(QueueHeader* queue, QueueLink* element);
QueueLink* OSDequeueFirst(QueueHeader* queue);
inline QueueLink* OSDequeueHead(QueueHeader* queue)
{
    return OSDequeueFirst(queue);
}
QueueLink* OSGetQueueHead(QueueHeader* queue);
// The element after `element`; the head when it is null.
QueueLink* OSGetNextQueueElement(QueueHeader* queue, QueueLink* element);
// Moves every element of `from` into `to`, which is emptied first; returns the head.
QueueLink* OSMoveQueue(QueueHeader* to, QueueHeader* from);

void OSLockQueues();
void OSUnlockQueues();
void OSInitQueueLock();
void OSDeleteQueueLock();
bool OSQueueLockExists();

} // namespace velto
