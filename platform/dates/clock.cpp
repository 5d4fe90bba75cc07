/*
 * Reads the local time as calendar fields through a replaceable clock function. The default one
 * takes seconds and milliseconds from a single reading of the system clock and caches the fields
 * per thread, so the cache needs no lock. The function pointer is atomic, so it can be swapped
 * while other threads read.
 */
#include "platform/dates/clock.h"

#include "platform/host/system.h"

#include <atomic>
#include <chrono>

namespace velto {

namespace {

CalendarTime read_system_clock()
{
    auto now = std::chrono::system_clock::now();
    std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    // A server stamps several records a posting, mostly within one second:
    // the local fields of that second are worked out once.
    thread_local std::time_t known_second = -1;
    thread_local LocalTimeFields known{1970, 1, 1, 4, 0, 0, 0};
    if (seconds != known_second) {
        LocalTimeFields local{1970, 1, 1, 4, 0, 0, 0};
        bool read = host_local_time(seconds, local);
        known = local;
        // After a failed read the marker goes back to -1, so the next call asks the host again
        // instead of reusing these fields.
        known_second = read ? seconds : -1;
    }
    const LocalTimeFields& local = known;
    CalendarTime time;
    time.year = static_cast<int16_t>(local.year);
    time.month = static_cast<int16_t>(local.month);
    time.weekday = static_cast<int16_t>(local.weekday);
    time.day = static_cast<int16_t>(local.day);
    time.hour = static_cast<int16_t>(local.hour);
    time.minute = static_cast<int16_t>(local.minute);
    time.second = static_cast<int16_t>(local.second);
    time.millisecond = static_cast<int16_t>(millis);
    return time;
}

std::atomic<LocalClock> current_clock{read_system_clock};

} // namespace

void set_local_clock(LocalClock clock)
{
    // Null brings the system clock back.
    current_clock = clock ? clock : read_system_clock;
}

CalendarTime read_local_clock()
{
    return current_clock.load()();
}

} // namespace velto
