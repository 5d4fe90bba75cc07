#include "platform/shell/thread.h"

#include <cerrno>
#include <functional>
#include <system_error>

namespace velto {

Result THStartThread(ThreadRecord* record, ThreadProcedure procedure, Param argument)
{
    if (!record || !procedure || record->thread.joinable())
        return TH_ERR_BAD_ARGUMENT;
    try {
        record->thread = std::thread(procedure, argument);
    } catch (const std::system_error& error) {
        return error.code() == std::errc::resource_unavailable_try_again ? TH_ERR_NO_RESOURCES
                                                                         : Result{-error.code().value()};
    }
    record->id = std::hash<std::thread::id>{}(record->thread.get_id());
    return 0;
}

Result THKillThread(ThreadRecord* /*record*/)
{
    return -ENOSYS;
}

} // namespace velto
