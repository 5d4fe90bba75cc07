#include "platform/shell/timeout.h"

#include "platform/host/desktop.h"

namespace velto {
namespace {

int64_t elapsed_ticks(const TickTimeout* timeout)
{
    return static_cast<int64_t>(TMGetTicks() - timeout->start);
}

// The bits for a change of whole seconds, by the largest unit that stayed the same.
int32_t second_change(int64_t before, int64_t now)
{
    if (before / 10 == now / 10)
        return 0;
    if (before / 600 == now / 600)
        return elapsed_second;
    if (before / 36000 == now / 36000)
        return elapsed_second | elapsed_minute;
    if (before / 864000 == now / 864000)
        return elapsed_second | elapsed_minute | elapsed_hour;
    return elapsed_second | elapsed_minute | elapsed_hour | elapsed_day;
}

int32_t stopwatch_units(const PerfStopwatch* watch)
{
    uint64_t elapsed = perf_counter() - watch->start;
    uint64_t scale = watch->microseconds ? 1'000'000 : 1'000;
    return static_cast<int32_t>(elapsed / (watch->frequency / scale));
}

thread_local int32_t recorded_depth = 0;

} // namespace

Result TMStartTimeout(TickTimeout* timeout, int32_t tenths)
{
    timeout->start = TMGetTicks();
    timeout->started = true;
    timeout->interval = ticks_from_tenths(tenths);
    timeout->last_seen = -1;
    return 0;
}

Result TMRestartTimeout(TickTimeout* timeout)
{
    return TMStartTimeout(timeout, static_cast<int32_t>(timeout->interval / 6));
}

int32_t TMIsTimeoutExpired(const TickTimeout* timeout)
{
    return timeout->started && TMGetTicks() - timeout->start >= timeout->interval ? -1 : 0;
}

int32_t TMElapsedTenths(const TickTimeout* timeout)
{
    return static_cast<int32_t>(elapsed_ticks(timeout) / 6);
}

int32_t TMRemainingTenths(const TickTimeout* timeout)
{
    return static_cast<int32_t>((static_cast<int64_t>(timeout->interval) - elapsed_ticks(timeout)) / 6);
}

int32_t TMElapsedChange(TickTimeout* timeout, int32_t* elapsed_tenths)
{
    int64_t now = TMElapsedTenths(timeout);
    int64_t before = timeout->last_seen;
    if (elapsed_tenths)
        *elapsed_tenths = static_cast<int32_t>(now);
    if (now == before)
        return 0;
    timeout->last_seen = now;
    if (before < 0)
        return now == 0 ? elapsed_changed | elapsed_first_at_zero : elapsed_changed;
    return elapsed_changed | elapsed_later | second_change(before, now);
}

Result TMInitPerfTimer(PerfStopwatch* watch, bool microseconds)
{
    *watch = PerfStopwatch{0, false, microseconds, 0, perf_frequency};
    return 0;
}

Result TMStartPerfTimer(PerfStopwatch* watch)
{
    watch->start = perf_counter();
    watch->running = true;
    return watch->status;
}

int32_t TMStopPerfTimer(PerfStopwatch* watch)
{
    int32_t elapsed = TMReadPerfTimer(watch);
    watch->running = false;
    return elapsed;
}

int32_t TMReadPerfTimer(const PerfStopwatch* watch)
{
    return watch->running ? stopwatch_units(watch) : -1;
}

int32_t OSGetColorCapabilities()
{
    recorded_depth = host::desktop() ? host::desktop()->colour_depth() : 24;
    return 0xC000;
}

int32_t colour_depth()
{
    return recorded_depth;
}

} // namespace velto
