#pragma once
// What every benchmark prints: one line per figure, its name (with the unit at
// its end), the measured value, the target, and "ok" or "short". A figure kept
// for information has "-" as its target.

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <unistd.h>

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

// A fresh folder of this run's own, so that two runs at once do not clear each other's files.
inline std::filesystem::path scratch_folder(std::string_view name)
{
    auto folder =
        std::filesystem::temp_directory_path() / (std::string(name) + "-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

// Ends a benchmark whose setup or measured work failed, saying which.
inline int stopped(std::string_view bench, std::string_view step)
{
    std::printf("%.*s: %.*s failed\n", static_cast<int>(bench.size()), bench.data(),
                static_cast<int>(step.size()), step.data());
    return 1;
}

inline void report_figure(std::string_view name, double measured)
{
    std::printf("%-44.*s %12.3f %12s ok\n", static_cast<int>(name.size()), name.data(), measured, "-");
}

} // namespace velto::bench
