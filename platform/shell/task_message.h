#pragma once
// Task messages: small records, taken from a port's pool, that carry data to a
// callback either at once or after a time-out fired by the timer thread.

#include "platform/core/error.h"
#include "platform/shell/queue.h"
#include "platform/shell/timer_thread.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace velto {

struct TaskMessage;
struct TaskPort;
using TaskCallback = void (*)(TaskMessage* message, const void* data);

enum TaskMessageFlags : uint32_t
{
    task_from_pool = 0x10000,
    task_taken_by_send = 0x20000,
    task_cancelled = 0x40000,
    task_mode_bits = 0xE0000000,
};

// Modes: below 0x20000000 delivers at once; the top byte's 0x20 or 0x40 calls
// back at once through the port; 0x80000000 waits for the time-out.
inline constexpr uint32_t task_mode_queued = 0x20000000;
inline constexpr uint32_t task_mode_immediate = 0x40000000;
inline constexpr uint32_t task_mode_timed = 0x80000000;
inline constexpr size_t task_data_capacity = 32;

struct TaskMessage : QueueLink
{
    int32_t state = 0; // 1 while it waits for its time-out
    uint32_t flags = 0;
    TaskPort* port = nullptr;
    TaskCallback callback = nullptr;
    bool waiting = false;
    uint32_t send_time = 0; // milliseconds
    HiResTimer timer;
    std::array<std::byte, task_data_capacity> data{};
};

struct TaskPort
{
    enum : uint32_t
    {
        initialised = 0x10000,
        owns_pool = 0x20000,
    };
    struct Pool
    {
        QueueHeader free;
        size_t element_size = 0;
        int32_t count = 0;
        std::vector<std::byte> buffer;
    };
    Pool own_pool;
    uint32_t flags = 0;
    QueueHeader waiting;
    int32_t in_flight = 0;
    TaskPort* pool_port = nullptr; // whose pool this port takes its messages from
};

[[nodiscard]] Result TMInitTaskPort(TaskPort* port, int32_t count, int32_t extra_size);
[[nodiscard]] Result TMInitTaskPortShared(TaskPort* port, TaskPort* other);
Result TMDisposeTaskPort(TaskPort* port);
// 0 delivered, 1 queued or timed; an error otherwise.
[[nodiscard]] Result TMSendTaskMessage(TaskPort* port, TaskMessage* message, TaskCallback callback,
                                       int32_t timeout_ms, uint32_t mode, const void* data, size_t length);
Result TMCancelTaskMessage(TaskPort* port, TaskMessage* message);
int32_t TMFlushTaskPort(TaskPort* port);
int32_t TMTaskMessagesInFlight(const TaskPort* port);
int32_t TMIsTaskMessageDone(const TaskMessage* message);
void TMReleaseTaskMessage(TaskMessage* message);
void TMPrepareTaskMessage(TaskPort* port, TaskMessage* message);

} // namespace velto

namespace velto {
// The port's extra bytes that follow a pooled message.
inline std::byte* task_message_extra(TaskMessage* message)
{
    return reinterpret_cast<std::byte*>(message + 1);
}
} // namespace velto
