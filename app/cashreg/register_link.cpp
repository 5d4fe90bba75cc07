#include "app/cashreg/register_link.h"

#include <algorithm>

namespace velto::cashreg {

// Only what already waits is read, so no read blocks on the port's own
// time-outs, which run on the system's clock.
int32_t read_bytes_within(AsynSerialPort* port, unsigned char* buffer, int32_t length, int32_t ticks)
{
    Ticks start = TMGetTicks();
    int32_t got = 0;
    while (got < length) {
        int32_t waiting = AsynSerialGetInputCount(port);
        if (waiting > 0) {
            int32_t asked = std::min(waiting, length - got);
            if (AsynSerialReceive(port, buffer + got, asked, false) != 0 || port->read.done <= 0)
                return got;
            got += port->read.done;
            continue;
        }
        if (ticks_passed(start, ticks))
            return got;
        (void)AsynSerialWaitInput(port, tick_ms);
    }
    return got;
}

int32_t read_byte_within(AsynSerialPort* port, int32_t ticks)
{
    unsigned char byte = 0;
    return read_bytes_within(port, &byte, 1, ticks) == 1 ? byte : -1;
}

} // namespace velto::cashreg
