/*
 * Answers questions about the machine, the user and the clock from Linux calls, and passes
 * launching and pending input on to the desktop object. The functions are independent and keep no
 * state here. Without a desktop, a launch reports not ready and no input is pending.
 */
#include "platform/host/system.h"

#include "platform/host/desktop.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <pwd.h>
#include <string>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace velto {
namespace {

// Answers the length copied, not the full length: "alice" into a buffer of 4 gives "ali" and 3.
// Clearing the whole buffer first also supplies the closing zero.
int32_t copy_name(std::string_view name, char* buffer, size_t size)
{
    if (!buffer || size == 0)
        return -1;
    std::memset(buffer, 0, size);
    size_t length = name.size() < size - 1 ? name.size() : size - 1;
    std::memcpy(buffer, name.data(), length);
    return static_cast<int32_t>(length);
}

} // namespace

Result OSLaunchFile(std::string_view path)
{
    host::Desktop* desktop = host::desktop();
    return desktop ? desktop->launch_file(path) : GEN_ERR_NOT_READY;
}

int32_t OSGetSystemVersion(int32_t* kind, int32_t* major, int32_t* minor)
{
    // Parsed into locals so that a failure leaves the caller's values alone. A release of
    // "6.8.0-generic" gives 6 and 8, the rest being ignored; each output pointer may be null.
    utsname name{};
    int parsed_major = 0, parsed_minor = 0;
    if (uname(&name) != 0 || std::sscanf(name.release, "%d.%d", &parsed_major, &parsed_minor) != 2)
        return -1;
    if (kind)
        *kind = -1;
    if (major)
        *major = parsed_major;
    if (minor)
        *minor = parsed_minor;
    return 0;
}

int32_t OSSetProcessAffinity(uint32_t /*mask*/)
{
    return 0;
}

int32_t OSGetUserName(char* buffer, size_t size)
{
    // The effective user counts, not the one who started the program. The record belongs to the C
    // library and a later lookup may overwrite it, so the name is copied out at once.
    const passwd* entry = getpwuid(geteuid());
    if (!entry || !entry->pw_name)
        return -1;
    return copy_name(entry->pw_name, buffer, size);
}

int32_t OSGetComputerName(char* buffer, size_t size)
{
    // One byte is held back from gethostname, so the name ends in a zero even when it fills the
    // rest.
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0)
        return -1;
    return copy_name(name, buffer, size);
}

void OSGetMemoryStatus(uint64_t* total, uint64_t* available, uint64_t* available_again)
{
    // The keyword `struct` is required, because the function sysinfo hides the type of the same
    // name.
    struct sysinfo info
    {};
    if (sysinfo(&info) != 0)
        info = {};
    // The system counts memory in units of mem_unit bytes. After a failed call everything is zero,
    // and all the answers are then 0.
    uint64_t unit = info.mem_unit ? info.mem_unit : 1;
    if (total)
        *total = info.totalram * unit;
    if (available)
        *available = info.freeram * unit;
    // Gets the same figure as `available`: free memory, without what the system could reclaim from
    // its caches.
    if (available_again)
        *available_again = info.freeram * unit;
}

int32_t OSHasPendingEvents(int32_t flags)
{
    host::Desktop* desktop = host::desktop();
    return desktop && desktop->has_pending_input(flags) ? 1 : 0;
}

bool host_local_time(int64_t seconds, LocalTimeFields& out)
{
    // The reentrant form: no shared record, and no rereading of the zone file on every call.
    std::time_t when = static_cast<std::time_t>(seconds);
    std::tm local{};
    if (!localtime_r(&when, &local))
        return false;
    // tm counts years from 1900 and months from 0, so 124 and 0 become 2024 and 1. The weekday
    // stays as it is, with 0 for Sunday.
    out = {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_wday,
           local.tm_hour,        local.tm_min,     local.tm_sec};
    return true;
}

} // namespace velto
