/*
 * Reads milliseconds through a replaceable function held in an atomic, so a swap and a read may
 * come from different threads; ticks follow that source, while perf_counter stays on the steady
 * clock.
 */
#include "platform/shell/clock.h"

#include <atomic>
#include <chrono>

namespace velto {
namespace {

uint64_t steady_milliseconds()
{
    using namespace std::chrono;
    return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

std::atomic<MillisecondClock> installed_clock{&steady_milliseconds};

} // namespace

MillisecondClock set_millisecond_clock(MillisecondClock clock)
{
    return installed_clock.exchange(clock ? clock : &steady_milliseconds);
}

uint64_t clock_milliseconds()
{
    return installed_clock.load()();
}

Ticks TMGetTicks()
{
    // 1,234 ms gives 123 * 6 / 10 = 73 ticks.
    return ticks_from_milliseconds(clock_milliseconds());
}

uint64_t perf_counter()
{
    using namespace std::chrono;
    return static_cast<uint64_t>(duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count());
}

} // namespace velto
