#pragma once
// What every benchmark prints: one line per figure, its name (with the unit at
// its end), the measured value, the target, and "ok" or "short". A figure kept
// for information has "-" as its target. A figure compared with a counterpart
// (bare SQLite, ledger) is timed in turns with it and ends with the spread of
// its runs, so that a short figure is the program's and not the machine's.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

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

// The median of runs and the lowest and highest of them.
struct Spread
{
    double median = 0, low = 0, high = 0;
};

inline Spread spread_of(std::vector<double> runs)
{
    if (runs.empty())
        return {};
    std::sort(runs.begin(), runs.end());
    size_t middle = runs.size() / 2;
    double median = runs.size() % 2 ? runs[middle] : (runs[middle - 1] + runs[middle]) / 2;
    return {median, runs.front(), runs.back()};
}

// Our time and the counterpart's, run by run, and their ratio in each run.
struct Paired
{
    std::vector<double> ours, theirs;
    bool failed = false;

    Spread our_time() const { return spread_of(ours); }
    Spread their_time() const { return spread_of(theirs); }
    // How many times faster we are than the counterpart.
    Spread times_faster() const
    {
        std::vector<double> ratios;
        for (size_t n = 0; n < ours.size() && n < theirs.size(); ++n)
            ratios.push_back(theirs[n] / ours[n]);
        return spread_of(ratios);
    }
    // How many times the counterpart's time ours takes.
    Spread times_slower() const
    {
        std::vector<double> ratios;
        for (size_t n = 0; n < ours.size() && n < theirs.size(); ++n)
            ratios.push_back(ours[n] / theirs[n]);
        return spread_of(ratios);
    }
};

inline constexpr int interleaved_runs = 5;

// Runs each of the two in turn, `runs` times: a slow moment of the machine
// falls on both alike. Each answers its seconds, negative when it failed.
template <typename Ours, typename Theirs>
Paired interleaved(Ours ours, Theirs theirs, int runs = interleaved_runs)
{
    Paired out;
    for (int n = 0; n < runs && !out.failed; ++n) {
        double their_time = theirs(), our_time = ours();
        out.failed = our_time <= 0 || their_time <= 0;
        out.ours.push_back(our_time);
        out.theirs.push_back(their_time);
    }
    return out;
}

inline void print_line(std::string_view name, const Spread& figure, const char* target, bool met)
{
    std::printf("%-44.*s %12.3f %12s %-5s  %.3f..%.3f\n", static_cast<int>(name.size()), name.data(),
                figure.median, target, met ? "ok" : "short", figure.low, figure.high);
}

// A median that must not exceed its target.
inline bool report_at_most(std::string_view name, const Spread& figure, double target)
{
    bool met = figure.median <= target;
    char shown[24];
    std::snprintf(shown, sizeof shown, "%.3f", target);
    print_line(name, figure, shown, met);
    return met;
}

// A median that must reach its target, as a ratio of times faster.
inline bool report_at_least(std::string_view name, const Spread& figure, double target)
{
    bool met = figure.median >= target;
    char shown[24];
    std::snprintf(shown, sizeof shown, ">=%.3f", target);
    print_line(name, figure, shown, met);
    return met;
}

inline void report_spread(std::string_view name, const Spread& figure)
{
    print_line(name, figure, "-", true);
}

} // namespace velto::bench
