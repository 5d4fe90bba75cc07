#pragma once
// A millisecond clock that tests move by hand; it starts just short of
// 2^32 ms (49.7 days), where a 32-bit tick count would wrap.

#include "platform/shell/clock.h"

namespace velto::test {

inline uint64_t fake_now = 0;

class FakeClock
{
public:
    static constexpr uint64_t near_wrap = 0xFFFF'FFFFull - 1'000;
    explicit FakeClock(uint64_t start = near_wrap) : previous_(set_millisecond_clock([] { return fake_now; }))
    {
        fake_now = start;
    }
    ~FakeClock() { set_millisecond_clock(previous_); }
    FakeClock(const FakeClock&) = delete;
    FakeClock& operator=(const FakeClock&) = delete;
    void advance(uint64_t milliseconds) { fake_now += milliseconds; }

private:
    MillisecondClock previous_;
};

} // namespace velto::test
