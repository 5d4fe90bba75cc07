#pragma once
// The asynchronous serial port: a read and a write that a caller may start
// and poll, or wait for, on COM1..COM9. Cash-register drivers use it, each
// port from one thread at a time.
//
//     AsynSerialSettings settings{'A', 9600, 8, 'N', 1};
//     AsynSerialPort port;
//     if (succeeded(AsynSerialOpen(&port, &settings)) &&
//         AsynSerialSend(&port, command, length, false) == 0)
//         ...
//     (void)AsynSerialClose(&port);

#include "platform/core/error.h"
#include "platform/host/serial.h"

#include <chrono>
#include <cstdint>

namespace velto {

#pragma pack(push, 1)
// The caller's description of a line; the port keeps a copy of the whole record.
struct AsynSerialSettings
{
    int16_t port_letter = 'A'; // 'A' COM1, 'B' COM2...
    int16_t baud = 9600;       // so no rate above 32767
    uint16_t data_bits = 8;    // the low byte
    int16_t parity = 'N';      // 'N', 'O', 'E'; anything else keeps the line's
    int16_t stop_bits = 1;     // 1, 2, anything else one and a half
    unsigned char caller_data[130]{};
};
#pragma pack(pop)
static_assert(sizeof(AsynSerialSettings) == 140);

// One direction's transfer in progress.
struct SerialTransfer
{
    int32_t state = 0;  // 1 pending, 0 done, GEN_ERR_INCOMPLETE short, or a system error
    int32_t length = 0; // asked for
    int32_t done = 0;   // moved so far
    unsigned char* buffer = nullptr;
    const unsigned char* data = nullptr;
    std::chrono::steady_clock::time_point started{};
    std::chrono::steady_clock::time_point last_byte{};
};

struct AsynSerialPort
{
    AsynSerialSettings settings;
    host::SerialDevice handle = host::SerialDevice::none;
    host::SerialLine line;
    SerialTransfer read;
    SerialTransfer write;
    int32_t read_timeout = 0;  // ms; 0 none: a read waits for every byte
    int32_t write_timeout = 0; // ms; 0 none
};

[[nodiscard]] Result AsynSerialOpen(AsynSerialPort* port, const AsynSerialSettings* settings);
// Non-zero when taken. A read time-out r waits at most r between bytes and
// r plus a millisecond a byte in all; a write time-out w, w plus a millisecond a byte.
int32_t AsynSerialSetTimeouts(AsynSerialPort* port, int32_t read_ms, int32_t write_ms);
[[nodiscard]] Result AsynSerialSetLine(AsynSerialPort* port);
Result AsynSerialClose(AsynSerialPort* port);

// 1 started (poll it), or with `async` false the end: 0 all written,
// GEN_ERR_INCOMPLETE fewer, or a system error.
Result AsynSerialSend(AsynSerialPort* port, const void* data, int32_t length, bool async);
Result AsynSerialPollSend(AsynSerialPort* port);
// As sending; a read that ends by its time-out is complete however few bytes came.
Result AsynSerialReceive(AsynSerialPort* port, void* buffer, int32_t length, bool async);
Result AsynSerialPollReceive(AsynSerialPort* port);
int32_t AsynSerialGetInputCount(AsynSerialPort* port);
// The byte, or -1 when none could be read.
int32_t AsynSerialReadByte(AsynSerialPort* port);
Result AsynSerialStartReadByte(AsynSerialPort* port, unsigned char* byte);

// Waits that drivers make on the program's clock (clock.h): tests that run
// the clock themselves replace how the time passes, so that a wait of
// seconds costs none.
//
// How a port passes at most `milliseconds` of the clock: until input
// comes when `until_input`, else the whole time.
using SerialWait = void (*)(host::SerialDevice device, int32_t milliseconds, bool until_input);
// Null puts the system's waits back; returns the previous one.
SerialWait set_serial_wait(SerialWait wait);
// The bytes waiting once some have come or `milliseconds` have passed (then 0).
int32_t AsynSerialWaitInput(AsynSerialPort* port, int32_t milliseconds);
// Lets `milliseconds` of the clock pass.
void AsynSerialPause(AsynSerialPort* port, int32_t milliseconds);

} // namespace velto
