/*
 * Checks timeouts counted in tenths of a second against a fake clock, and a stopwatch against real
 * time. The timeout tests move the clock by hand, so they can stop 10 ms short of the limit and
 * then step onto it. The stopwatch test has to sleep, so it accepts a wide range of readings.
 */
#include "platform/shell/fake_clock.h"
#include "platform/shell/timeout.h"

#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace velto {
namespace {

TEST(Timeout, SixHundredTenthsExpireAfterSixtySecondsAcrossTheWrap)
{
    test::FakeClock clock;
    TickTimeout never;
    EXPECT_EQ(TMIsTimeoutExpired(&never), 0);

    TickTimeout timeout;
    ASSERT_EQ(TMStartTimeout(&timeout, 600), 0);
    clock.advance(59'990);
    EXPECT_EQ(TMIsTimeoutExpired(&timeout), 0);
    // 600 tenths are 60,000 ms. The 10 ms still left round down to 0 tenths, so a remainder of
    // zero does not yet mean expired.
    EXPECT_EQ(TMRemainingTenths(&timeout), 0);
    clock.advance(10);
    EXPECT_EQ(TMIsTimeoutExpired(&timeout), -1);
    EXPECT_EQ(TMElapsedTenths(&timeout), 600);
    ASSERT_EQ(TMRestartTimeout(&timeout), 0);
    EXPECT_EQ(TMIsTimeoutExpired(&timeout), 0);
}

TEST(Timeout, ElapsedChangeSaysWhichUnitsMoved)
{
    test::FakeClock clock;
    TickTimeout timeout;
    ASSERT_EQ(TMStartTimeout(&timeout, 0), 0);
    struct Step
    {
        uint64_t at_ms;
        int32_t bits;
    } steps[] = {{0, 0x21}, {500, 0x41}, {500, 0}, {1'000, 0x43}, {60'000, 0x47}, {3'600'000, 0x4F}};
    uint64_t start = test::fake_now;
    for (const Step& step : steps) {
        test::fake_now = start + step.at_ms;
        int32_t tenths = -1;
        EXPECT_EQ(TMElapsedChange(&timeout, &tenths), step.bits) << "at " << step.at_ms << " ms";
        EXPECT_EQ(tenths, static_cast<int32_t>(step.at_ms / 100));
    }
}

TEST(Stopwatch, MeasuresInItsUnitAndRefusesWhenStopped)
{
    PerfStopwatch watch;
    ASSERT_EQ(TMInitPerfTimer(&watch, false), 0);
    EXPECT_EQ(TMReadPerfTimer(&watch), -1);
    ASSERT_EQ(TMStartPerfTimer(&watch), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    int32_t read = TMReadPerfTimer(&watch);
    EXPECT_GE(read, 30);
    EXPECT_LT(read, 2'000);
    EXPECT_GE(TMStopPerfTimer(&watch), read);
    EXPECT_EQ(TMStopPerfTimer(&watch), -1);
    EXPECT_EQ(OSGetColorCapabilities() & 0x4000, 0x4000);
}

} // namespace
} // namespace velto
