#pragma once
// The framework's clocks. Ticks are 1/60 second, derived from a millisecond
// count as (ms / 10) x 6 / 10. The count is 64-bit, so tick times never wrap
// and a due time compares with a plain <=. Tests and scripted runs replace
// the millisecond source.

#include <cstdint>

namespace velto {

using Ticks = uint64_t;
using MillisecondClock = uint64_t (*)();

// Installs a millisecond source (null restores the steady system clock); returns the previous one.
MillisecondClock set_millisecond_clock(MillisecondClock clock);
uint64_t clock_milliseconds();

constexpr Ticks ticks_from_milliseconds(uint64_t ms)
{
    return ms / 10 * 6 / 10;
}
constexpr Ticks ticks_from_tenths(int64_t tenths)
{
    return static_cast<Ticks>(tenths * 6);
}

// The current tick time.
Ticks TMGetTicks();

// A high-resolution counter in nanoseconds; its frequency is fixed.
uint64_t perf_counter();
inline constexpr uint64_t perf_frequency = 1'000'000'000;

} // namespace velto
