#include "platform/dates/clock.h"

#include <atomic>
#include <chrono>
#include <ctime>
#include <mutex>

namespace velto {

namespace {

CalendarTime read_system_clock()
{
    auto now = std::chrono::system_clock::now();
    std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    // localtime fills one shared record: only one thread at a time may read it.
    static std::mutex guard;
    std::lock_guard lock(guard);
    const std::tm* local = std::localtime(&seconds);
    CalendarTime time;
    time.year = static_cast<int16_t>(local->tm_year + 1900);
    time.month = static_cast<int16_t>(local->tm_mon + 1);
    time.weekday = static_cast<int16_t>(local->tm_wday);
    time.day = static_cast<int16_t>(local->tm_mday);
    time.hour = static_cast<int16_t>(local->tm_hour);
    time.minute = static_cast<int16_t>(local->tm_min);
    time.second = static_cast<int16_t>(local->tm_sec);
    time.millisecond = static_cast<int16_t>(millis);
    return time;
}

std::atomic<LocalClock> current_clock{read_system_clock};

} // namespace

void set_local_clock(LocalClock clock)
{
    current_clock = clock ? clock : read_system_clock;
}

CalendarTime read_local_clock()
{
    return current_clock.load()();
}

} // namespace velto
