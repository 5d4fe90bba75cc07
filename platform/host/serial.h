#pragma once
// Serial and parallel devices of the system: a line opened by path, its
// framing and flow control, and reads and writes that wait in the system for
// at most a given time. A pseudo-terminal, a FIFO or a plain file serves as
// well: what only a terminal has is then left out.

#include "platform/core/error.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace velto::host {

enum class SerialDevice : int32_t
{
    none = -1
};

enum class Parity : uint8_t
{
    none,
    odd,
    even,
};

struct SerialLine
{
    int32_t baud = 9600;
    int32_t data_bits = 8; // 5..8; fewer are taken as 5
    Parity parity = Parity::none;
    bool two_stop_bits = false;
    bool xon_xoff_out = false; // stop sending on XOFF
    bool xon_xoff_in = false;  // send XOFF when the input fills
    unsigned char xon = 17, xoff = 19;
    bool rts_cts = false;
    bool dtr_dsr = false; // the system has no such flow: writers pass needs_dsr
    bool check_parity = false;
};

// Exclusive: a second open of the same device fails with sys_sharing_violation.
[[nodiscard]] Result serial_open(const std::string& path, SerialDevice* out);
void serial_close(SerialDevice device);
[[nodiscard]] Result serial_apply(SerialDevice device, const SerialLine& line);
// Bytes pass as they are, at the line's own speed: a terminal standing in for
// a printer line would otherwise turn a line feed into two bytes.
[[nodiscard]] Result serial_pass_bytes_through(SerialDevice device);
// The bytes written, waiting at most `milliseconds` for room (negative: for
// ever); with `needs_dsr` nothing is written while the peer holds DSR low.
[[nodiscard]] Result serial_write(SerialDevice device, std::span<const unsigned char> bytes,
                                  int32_t milliseconds, bool needs_dsr = false);
// The bytes read: what has come within `milliseconds` (0: only what waits;
// negative: until every byte asked for has come). A quiet line reads 0.
[[nodiscard]] Result serial_read(SerialDevice device, std::span<unsigned char> buffer, int32_t milliseconds);
int32_t serial_input_count(SerialDevice device);
// Sleeps until the device has input or `milliseconds` have passed.
void serial_wait_input(SerialDevice device, int32_t milliseconds);
int32_t serial_output_pending(SerialDevice device);
[[nodiscard]] Result serial_purge_input(SerialDevice device);

} // namespace velto::host
