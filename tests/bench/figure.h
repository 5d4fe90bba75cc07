#pragma once
// The one line a benchmark prints for each figure: name, measured, target, ok or short.

#include <chrono>
#include <cstdio>

namespace velto::bench {

inline double seconds_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A figure that should stay at or below its target.
inline void figure(const char* name, double measured, double target)
{
    std::printf("%s %.3f %.3f %s\n", name, measured, target, measured <= target ? "ok" : "short");
}

} // namespace velto::bench
