#pragma once
// What every register link does the same way: it reads the line once a tick
// on the program's clock (so that a test's simulated time costs none) and
// gives up when its wait has passed, telling a short read from a whole one.

#include "platform/ports/serial_port.h"
#include "platform/shell/clock.h"

#include <cstdint>

namespace velto::cashreg {

// A tick is 1/60 second; waits look at the line once a tick.
inline constexpr int32_t tick_ms = 17;

inline bool ticks_passed(Ticks start, int32_t ticks)
{
    return TMGetTicks() > start + static_cast<Ticks>(ticks);
}

// Up to `length` bytes within `ticks`: how many came.
int32_t read_bytes_within(AsynSerialPort* port, unsigned char* buffer, int32_t length, int32_t ticks);
// The byte, or -1 when none came within `ticks`.
int32_t read_byte_within(AsynSerialPort* port, int32_t ticks);

} // namespace velto::cashreg
