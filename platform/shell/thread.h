#pragma once
// Worker threads of the Thread package. A thread cannot be killed safely here:
// workers end through their own stop flags, and the record waits for them.

#include "platform/core/error.h"

#include <cstdint>
#include <thread>

namespace velto {

inline constexpr Result TH_ERR_NO_RESOURCES = package_error(Package::thread, -1);
inline constexpr Result TH_ERR_BAD_ARGUMENT = package_error(Package::thread, -2);

using ThreadProcedure = void (*)(Param argument);

struct ThreadRecord
{
    std::thread thread;
    uint64_t id = 0;
    ~ThreadRecord()
    {
        if (thread.joinable())
            thread.join();
    }
};

[[nodiscard]] Result THStartThread(ThreadRecord* record, ThreadProcedure procedure, Param argument);
// Nothing calls it; ending a thread from outside would leave its locks held.
[[nodiscard]] Result THKillThread(ThreadRecord* record);

} // namespace velto
