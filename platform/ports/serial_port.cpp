/*
 * Runs a read and a write on each port as transfers whose state stays 1 until they end. A send or
 * receive fills its SerialTransfer and tries once without waiting, then returns for polling or
 * loops until the end; both ways go through advance_write and advance_read. The caller's buffer is
 * kept by pointer, so it has to live until the transfer ends. Transfer time-outs run on the steady
 * clock, whereas AsynSerialWaitInput and AsynSerialPause use clock_milliseconds and the
 * replaceable installed_wait.
 */
#include "platform/ports/serial_port.h"

#include "platform/ports/port_devices.h"
#include "platform/shell/clock.h"

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>

namespace velto {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// 'B' gives '1' + 1, "COM2". A letter past 'I' gives a name without a default path, such as "COM:"
// for 'J'.
std::string device_name(int16_t port_letter)
{
    return "COM" + std::string(1, static_cast<char>('1' + port_letter - 'A'));
}

int32_t ms_since(Clock::time_point then)
{
    return static_cast<int32_t>(std::chrono::duration_cast<milliseconds>(Clock::now() - then).count());
}

// Milliseconds left before a transfer of `length` bytes started at `start`
// runs out of `timeout` (plus a millisecond a byte); -1 when it never does.
int32_t left_of(const SerialTransfer& transfer, int32_t timeout)
{
    if (timeout == 0)
        return -1;
    // With a time-out of 500 and 20 bytes, 120 ms after the start 500 + 20 - 120 = 400 ms are
    // left. The result stops at 0, because a negative one would mean no limit.
    return std::max(0, timeout + transfer.length - ms_since(transfer.started));
}

void start(SerialTransfer& transfer, int32_t length)
{
    transfer.state = 1;
    // A negative length counts as 0, which keeps the size_t cast of length - done from becoming
    // huge.
    transfer.length = std::max(length, 0);
    transfer.done = 0;
    transfer.started = transfer.last_byte = Clock::now();
}

// Moves what the line takes within `wait` ms, then says where the write stands.
Result advance_write(AsynSerialPort& port, int32_t wait)
{
    SerialTransfer& write = port.write;
    // A finished write repeats its result at each poll and leaves the line alone.
    if (write.state != 1)
        return write.state;
    Result sent = host::serial_write(
        port.handle, {write.data + write.done, size_t(write.length - write.done)}, wait, port.line.dtr_dsr);
    if (failed(sent))
        return write.state = sent;
    write.done += sent;
    // Completion is tested before the time-out, so a write whose last byte goes out right at the
    // limit still succeeds.
    if (write.done == write.length)
        write.state = 0;
    else if (left_of(write, port.write_timeout) == 0)
        write.state = GEN_ERR_INCOMPLETE;
    return write.state;
}

bool read_ran_out(const AsynSerialPort& port)
{
    const SerialTransfer& read = port.read;
    if (port.read_timeout == 0)
        return false;
    // The gap between bytes counts only after the first one. With a time-out of 100 and 10 bytes
    // asked for, silence ends the read at 110 ms, but one byte at 5 ms and then silence ends it at
    // 105.
    bool quiet = read.done > 0 && ms_since(read.last_byte) >= port.read_timeout;
    return quiet || left_of(read, port.read_timeout) == 0;
}

Result advance_read(AsynSerialPort& port, int32_t wait)
{
    SerialTransfer& read = port.read;
    if (read.state != 1)
        return read.state;
    Result got =
        host::serial_read(port.handle, {read.buffer + read.done, size_t(read.length - read.done)}, wait);
    if (failed(got))
        return read.state = got;
    if (got > 0)
        read.last_byte = Clock::now();
    read.done += got;
    // Nothing after waiting without limit: the line has ended (a plain file, a closed peer).
    bool ended = got == 0 && wait < 0;
    // A full buffer, an ended line and a time-out all give state 0; only `done` tells how many
    // bytes came.
    if (read.done == read.length || ended || read_ran_out(port))
        read.state = 0;
    return read.state;
}

// How long a waiting read may sleep before it must look at its time-outs.
int32_t read_wait(const AsynSerialPort& port)
{
    if (port.read_timeout == 0)
        return -1;
    int32_t total = left_of(port.read, port.read_timeout);
    // Once a byte has come, the sleep is cut to the gap limit: with 180 ms left in all and a
    // time-out of 100, it lasts at most 100, so read_ran_out can notice the silence in time.
    return port.read.done > 0 ? std::min(total, port.read_timeout) : total;
}

host::Parity parity_of(int16_t letter, host::Parity kept)
{
    switch (letter) {
    case 'N':
        return host::Parity::none;
    case 'O':
        return host::Parity::odd;
    case 'E':
        return host::Parity::even;
    default:
        return kept;
    }
}

void system_wait(host::SerialDevice device, int32_t ms, bool until_input)
{
    // Without a device there is no input to wait for, so the time is slept away.
    if (until_input && device != host::SerialDevice::none)
        host::serial_wait_input(device, ms);
    else
        std::this_thread::sleep_for(milliseconds(ms));
}

// Atomic because ports on several threads may load it during a replacement. It is never null,
// since set_serial_wait puts system_wait in place of null.
std::atomic<SerialWait> installed_wait{&system_wait};

} // namespace

SerialWait set_serial_wait(SerialWait wait)
{
    return installed_wait.exchange(wait ? wait : &system_wait);
}

int32_t AsynSerialWaitInput(AsynSerialPort* port, int32_t milliseconds)
{
    uint64_t end = clock_milliseconds() + static_cast<uint64_t>(std::max(milliseconds, 0));
    for (;;) {
        // Input is counted before the clock is read, so a wait of 0 ms still reports bytes that
        // are already there.
        if (int32_t waiting = AsynSerialGetInputCount(port); waiting > 0)
            return waiting;
        uint64_t now = clock_milliseconds();
        if (now >= end)
            return 0;
        // The wait may return early; the loop then counts again and waits only for the time left.
        installed_wait.load()(port->handle, static_cast<int32_t>(end - now), true);
    }
}

void AsynSerialPause(AsynSerialPort* port, int32_t milliseconds)
{
    uint64_t end = clock_milliseconds() + static_cast<uint64_t>(std::max(milliseconds, 0));
    // The loop ends only when the clock reaches `end`, so an installed wait has to let that clock
    // advance.
    for (uint64_t now = clock_milliseconds(); now < end; now = clock_milliseconds())
        installed_wait.load()(port->handle, static_cast<int32_t>(end - now), false);
}

// The record is wiped first, handle included, so an open port has to be closed before it is opened
// again.
Result AsynSerialOpen(AsynSerialPort* port, const AsynSerialSettings* settings)
{
    *port = {};
    port->settings = *settings;
    std::string path = port_device_path(device_name(settings->port_letter));
    if (path.empty())
        return GEN_ERR_BAD_PARAM;
    TRY(host::serial_open(path, &port->handle));
    (void)AsynSerialSetTimeouts(port, 0, 0);
    // When this fails the handle stays open until AsynSerialClose.
    return AsynSerialSetLine(port);
}

int32_t AsynSerialSetTimeouts(AsynSerialPort* port, int32_t read_ms, int32_t write_ms)
{
    port->read_timeout = std::max(read_ms, 0);
    port->write_timeout = std::max(write_ms, 0);
    return 1;
}

Result AsynSerialSetLine(AsynSerialPort* port)
{
    const AsynSerialSettings& settings = port->settings;
    host::SerialLine& line = port->line;
    line.baud = settings.baud;
    line.data_bits = settings.data_bits & 0xFF;
    line.parity = parity_of(settings.parity, line.parity);
    line.two_stop_bits = settings.stop_bits != 1; // one and a half is sent as two
    line.xon_xoff_in = line.xon_xoff_out = false;
    line.xon = line.xoff = 0;
    line.rts_cts = line.dtr_dsr = line.check_parity = false;
    return host::serial_apply(port->handle, line);
}

Result AsynSerialClose(AsynSerialPort* port)
{
    if (port->handle != host::SerialDevice::none)
        host::serial_close(port->handle);
    port->handle = host::SerialDevice::none;
    return 0;
}

Result AsynSerialSend(AsynSerialPort* port, const void* data, int32_t length, bool async)
{
    start(port->write, length);
    port->write.data = static_cast<const unsigned char*>(data);
    Result state = advance_write(*port, 0);
    // A time-out is not returned here: an async caller learns of it from the next poll, others
    // from the last line.
    if (failed(state) && state != GEN_ERR_INCOMPLETE)
        return state;
    // The answer is 1 even if the first try sent everything; the next poll then gives 0.
    if (async)
        return 1;
    while (port->write.state == 1)
        (void)advance_write(*port, left_of(port->write, port->write_timeout));
    return port->write.state;
}

Result AsynSerialPollSend(AsynSerialPort* port)
{
    return advance_write(*port, 0);
}

Result AsynSerialReceive(AsynSerialPort* port, void* buffer, int32_t length, bool async)
{
    start(port->read, length);
    port->read.buffer = static_cast<unsigned char*>(buffer);
    Result state = advance_read(*port, 0);
    if (failed(state))
        return state;
    if (async)
        return 1;
    // With no read time-out read_wait gives -1, and a read that still brings nothing ends the
    // transfer.
    while (port->read.state == 1)
        (void)advance_read(*port, read_wait(*port));
    return port->read.state;
}

Result AsynSerialPollReceive(AsynSerialPort* port)
{
    return advance_read(*port, 0);
}

int32_t AsynSerialGetInputCount(AsynSerialPort* port)
{
    return port->handle == host::SerialDevice::none ? 0 : host::serial_input_count(port->handle);
}

int32_t AsynSerialReadByte(AsynSerialPort* port)
{
    unsigned char byte = 0;
    Result read = AsynSerialReceive(port, &byte, 1, false);
    // State 0 also covers a read that ended without a byte, so `done` has to be tested too.
    return read == 0 && port->read.done == 1 ? byte : -1;
}

// A failure at the start is not returned here; the state keeps it for AsynSerialPollReceive.
// `byte` has to stay valid until then.
Result AsynSerialStartReadByte(AsynSerialPort* port, unsigned char* byte)
{
    *byte = 0;
    (void)AsynSerialReceive(port, byte, 1, true);
    return 0;
}

} // namespace velto
