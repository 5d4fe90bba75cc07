#pragma once
// Time-outs counted in ticks, an elapsed-time change detector for running
// clocks, and stopwatches over the high-resolution counter.

#include "platform/core/error.h"
#include "platform/shell/clock.h"

#include <cstdint>

namespace velto {

struct TickTimeout
{
    Ticks start = 0;
    bool started = false;
    Ticks interval = 0;
    int64_t last_seen = -1; // elapsed tenths at the last change check; -1 none yet
};

Result TMStartTimeout(TickTimeout* timeout, int32_t tenths);
Result TMRestartTimeout(TickTimeout* timeout);
// -1 when started and the interval has passed, else 0.
int32_t TMIsTimeoutExpired(const TickTimeout* timeout);
int32_t TMElapsedTenths(const TickTimeout* timeout);
int32_t TMRemainingTenths(const TickTimeout* timeout);

// What changed in the elapsed time since the last call, as bits.
enum ElapsedChange : int32_t
{
    elapsed_changed = 0x01,
    elapsed_second = 0x02,
    elapsed_minute = 0x04,
    elapsed_hour = 0x08,
    elapsed_day = 0x10,
    elapsed_first_at_zero = 0x20,
    elapsed_later = 0x40,
};
int32_t TMElapsedChange(TickTimeout* timeout, int32_t* elapsed_tenths);

struct PerfStopwatch
{
    Result status = 0;
    bool running = false;
    bool microseconds = false;
    uint64_t start = 0;
    uint64_t frequency = 0;
};

Result TMInitPerfTimer(PerfStopwatch* watch, bool microseconds);
Result TMStartPerfTimer(PerfStopwatch* watch);
// The elapsed time in the stopwatch's unit; -1 when it was not running.
int32_t TMStopPerfTimer(PerfStopwatch* watch);
int32_t TMReadPerfTimer(const PerfStopwatch* watch);

// Colour drawing is always available: 0xC000. Records the colour depth in colour_depth().
int32_t OSGetColorCapabilities();
int32_t colour_depth();

} // namespace velto
