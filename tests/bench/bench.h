#pragma once
// What every benchmark prints: one line per figure, its name (with the unit at
// its end), the measured value, the target, and "ok" or "short". A figure kept
// for information has "-" as its target.

#include <chrono>
#include <cstdio>
#include <string_view>

namespace velto::bench {

inline double seconds_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Lower is better; answers whether the figure met its target.
inline bool report(std::string_view name, double measured, double target)
{
    bool met = measured <= target;
    std::printf("%-44.*s %12.3f %12.3f %s\n", static_cast<int>(name.size()), name.data(), measured, target,
                met ? "ok" : "short");
    return met;
}

inline void report_figure(std::string_view name, double measured)
{
    std::printf("%-44.*s %12.3f %12s ok\n", static_cast<int>(name.size()), name.data(), measured, "-");
}

} // namespace velto::bench
