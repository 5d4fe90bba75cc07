/*
 * Drives a serial or printer port from a CPPort record, which keeps the settings while the host
 * serial functions move the bytes. Calls that go through chosen() fall back to current_port when
 * given null; the others work on the pointer as passed. Settings are stored in the record first
 * and reach an open COM line through CPApplyLine or CPApplyFlow, so those made before CPOpenPort
 * take effect when it opens the line. The reading calls share the one-byte `held` slot, which has
 * to be emptied before the device is read, or bytes would change order.
 */
#include "platform/ports/plain_port.h"

#include "platform/ports/port_devices.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>

namespace velto {

namespace {

// CPInitPort fills this when it allocates a record itself; CPFreePort empties it when that record
// is freed.
CPPort* current_port = nullptr;

// Null comes back when there is no current port either, so the result has to be tested before use.
CPPort* chosen(CPPort* port)
{
    return port ? port : current_port;
}

// Printer numbers start at 64, so 65 gives 65 - 64 + 1 = 2 and the name "LPT2", while 3 gives
// "COM3". CPOpenPort finds the device by this name, so it has to follow port_number.
void name_device(CPPort& port)
{
    bool lpt = port.is_lpt();
    int number = lpt ? port.port_number - cp_first_lpt + 1 : port.port_number;
    std::snprintf(port.device_name, sizeof port.device_name, "%s%d", lpt ? "LPT" : "COM", number % 10);
}

host::SerialLine line_of(const CPPort& port)
{
    host::SerialLine line;
    line.baud = port.baud;
    line.data_bits = port.data_bits;
    // A stored value that is neither odd nor even is sent as no parity.
    line.parity = port.parity == cp_parity_odd    ? host::Parity::odd
                  : port.parity == cp_parity_even ? host::Parity::even
                                                  : host::Parity::none;
    line.two_stop_bits = port.stop_bits != cp_stop_one;
    line.xon_xoff_out = port.flow.xon_xoff_out != 0;
    line.xon_xoff_in = port.flow.xon_xoff_in != 0;
    line.xon = port.flow.xon;
    line.xoff = port.flow.xoff;
    line.rts_cts = port.flow.rts_cts != 0;
    line.dtr_dsr = port.flow.dtr_dsr != 0;
    return line;
}

// Printer ports and closed ports keep their settings in the record only. Null is accepted, which
// lets CPApplyFlow answer 0 for it.
bool applies_to_line(const CPPort* port)
{
    return port && !port->is_lpt() && port->is_open();
}

// `mask` picks the settings to change and `bits` gives their new values. With bits 0x1 and mask
// 0x3, xon_xoff_in goes on, xon_xoff_out goes off, and the two handshakes stay as they were.
void set_flow_bits(CPPort& port, int32_t bits, int32_t mask)
{
    if (mask & cp_xon_xoff_in)
        port.flow.xon_xoff_in = (bits & cp_xon_xoff_in) != 0;
    if (mask & cp_xon_xoff_out)
        port.flow.xon_xoff_out = (bits & cp_xon_xoff_out) != 0;
    if (mask & cp_dtr_dsr)
        port.flow.dtr_dsr = (bits & cp_dtr_dsr) != 0;
    if (mask & cp_rts_cts)
        port.flow.rts_cts = (bits & cp_rts_cts) != 0;
}

// Reads on a plain port return at once with what waits; writes wait about a
// millisecond a byte.
Result read_now(CPPort& port, void* buffer, int32_t length)
{
    return host::serial_read(port.handle, {static_cast<unsigned char*>(buffer), static_cast<size_t>(length)},
                             0);
}

} // namespace

// ---- Set-up

CPPort* CPAllocPort()
{
    // A failed allocation gives null instead of throwing; CPInitPort tests for it.
    return new (std::nothrow) CPPort{};
}

void CPFreePort(CPPort* port)
{
    if (port && port->is_open())
        host::serial_close(port->handle);
    // Emptied before the delete, so that later calls with a null port find no port instead of a
    // freed record.
    if (port == current_port)
        current_port = nullptr;
    delete port;
}

// A record passed in is reset in place but does not become the current port. There is then no
// current port, and calls have to name the record.
CPPort* CPInitPort(CPPort* port)
{
    current_port = nullptr;
    if (!port) {
        port = CPAllocPort();
        current_port = port;
        if (!port)
            return nullptr;
    }
    // Nothing is closed here, so a record passed in must not hold an open device.
    port->handle = host::SerialDevice::none;
    return CPSetDefaults(port, 1);
}

// Number 0 keeps the present port, which is how CPClosePort resets a record without moving it to
// another port. Only the record changes: the handle and ready_check stay, and an open line is not
// told until the next apply.
CPPort* CPSetDefaults(CPPort* port, int16_t port_number)
{
    if (port_number != 0)
        port->port_number = port_number;
    port->stop_bits = cp_stop_one;
    port->data_bits = 8;
    port->parity = cp_parity_none;
    port->baud = 9600;
    port->held = -1;
    // This restores the member defaults, so xon and xoff go back to 17 and 19, not to zero.
    port->flow = {};
    name_device(*port);
    return port;
}

void CPDisposeCurrentPort()
{
    CPPort* port = current_port;
    current_port = nullptr;
    // CPFreePort accepts null, so a second call does nothing.
    CPFreePort(port);
}

void CPSetLine(CPPort* port, bool apply, int32_t port_letter, int32_t baud, int32_t data_bits, int32_t parity,
               int32_t stop_bits)
{
    port = chosen(port);
    if (!port)
        return;
    // 'C' gives 1 + 67 - 65 = 3, COM3; '2' gives 64 + 50 - 49 = 65, LPT2. Lower-case letters match
    // neither range and keep the port.
    if (port_letter >= 'A' && port_letter <= 'H')
        port->port_number = static_cast<int16_t>(cp_first_com + port_letter - 'A');
    else if (port_letter >= '1' && port_letter <= '8')
        port->port_number = static_cast<int16_t>(cp_first_lpt + port_letter - '1');
    // Only the name follows the new number: an open handle stays on its device until CPOpenPort
    // runs again.
    name_device(*port);
    if (baud > 0)
        port->baud = baud;
    if (data_bits >= 4 && data_bits <= 8)
        port->data_bits = data_bits;
    if (parity > 0)
        port->parity = parity == 'N' ? cp_parity_none : parity == 'O' ? cp_parity_odd : cp_parity_even;
    if (stop_bits > 0)
        port->stop_bits = stop_bits == 1 ? cp_stop_one : stop_bits == 2 ? cp_stop_two : cp_stop_one_and_half;
    // Applying also drops a held byte, see CPApplyLine.
    if (apply && port->is_open())
        CPApplyLine(port);
}

int32_t CPGetBaud(const CPPort* port)
{
    return port ? port->baud : 0;
}

// The bits are stored even when 0 comes back for a closed port; CPOpenPort sends them to a COM
// line later.
int32_t CPSetXonXoff(CPPort* port, int32_t bits)
{
    set_flow_bits(*port, bits, cp_xon_xoff_in | cp_xon_xoff_out);
    return CPApplyFlow(port);
}

int32_t CPSetHandshake(CPPort* port, int32_t bits)
{
    set_flow_bits(*port, bits, cp_dtr_dsr | cp_rts_cts);
    return CPApplyFlow(port);
}

int32_t CPSetFlowControl(CPPort* port, int32_t, int32_t bits)
{
    // The mask covers all four settings, so a bit missing from `bits` turns its setting off.
    set_flow_bits(*port, bits, cp_xon_xoff_in | cp_xon_xoff_out | cp_dtr_dsr | cp_rts_cts);
    return CPApplyFlow(port);
}

void CPGetFlowSettings(const CPPort* port, CPFlowSettings* out)
{
    if (port && out)
        *out = port->flow;
}

Result CPSetFlowSettings(CPPort* port, const CPFlowSettings* settings)
{
    // Null settings keep the stored ones, which are then sent again. The result is 0 whether or
    // not the line took them; CPApplyFlow tells that.
    if (settings)
        port->flow = *settings;
    (void)CPApplyFlow(port);
    return 0;
}

void CPSetReadyCheck(CPPort* port, bool check)
{
    port->ready_check = check;
}

// With the check off even a closed port counts as ready; with it on, the port needs an open
// handle.
int32_t CPIsReady(const CPPort* port)
{
    return !port->ready_check || CPHasHandle(port);
}

// A closed port has no handle, whatever its record keeps for "closed".
int32_t CPHasHandle(const CPPort* port)
{
    return port && port->is_open() ? 1 : 0;
}

// ---- Opening and closing

Result CPOpenPort(CPPort* port)
{
    port = chosen(port);
    if (!port)
        return GEN_ERR_BAD_PARAM;
    name_device(*port);
    if (port->is_open()) {
        host::serial_close(port->handle);
        // Reset before the look-up and the open, because either can end the call early and a stale
        // handle would still count as open.
        port->handle = host::SerialDevice::none;
    }
    std::string path = port_device_path(port->device_name);
    if (path.empty())
        return GEN_ERR_BAD_PARAM;
    TRY(host::serial_open(path, &port->handle));
    if (port->is_lpt())
        (void)host::serial_pass_bytes_through(port->handle);
    // For a printer port this only drops the held byte, which came from the device used before.
    CPApplyLine(port);
    return 0;
}

// The port number and name survive, but the line and flow settings return to their defaults, so a
// caller who wants 19200 baud again has to set it before reopening.
CPPort* CPClosePort(CPPort* port)
{
    port = chosen(port);
    if (!port)
        return nullptr;
    if (port->is_open())
        host::serial_close(port->handle);
    port->handle = host::SerialDevice::none;
    return CPSetDefaults(port, 0);
}

void CPApplyLine(CPPort* port)
{
    port = chosen(port);
    if (!port)
        return;
    if (applies_to_line(port)) {
        host::SerialLine line = line_of(*port);
        line.check_parity = true;
        (void)host::serial_apply(port->handle, line);
    }
    // A byte read ahead belongs to the line as it was, so it is dropped even when nothing could be
    // applied.
    port->held = -1;
}

int32_t CPApplyFlow(CPPort* port)
{
    if (!applies_to_line(port))
        return 0;
    return succeeded(host::serial_apply(port->handle, line_of(*port))) ? 1 : 0;
}

// ---- Data

int32_t CPWrite(CPPort* port, const void* data, int32_t length)
{
    // A null port is refused here, not replaced; CPWriteBuffer and CPWriteString make that choice
    // before they call.
    if (!port || !port->is_open() || length <= 0)
        return 0;
    Result written = host::serial_write(
        port->handle, {static_cast<const unsigned char*>(data), static_cast<size_t>(length)}, length,
        port->flow.dtr_dsr != 0);
    // Errors become 0, so the caller sees only how many bytes went out, which may be fewer than
    // `length`.
    return written > 0 ? written : Result{0};
}

int32_t CPWriteBuffer(CPPort* port, const void* data, int32_t length)
{
    return CPWrite(chosen(port), data, length);
}

int32_t CPWriteString(CPPort* port, std::string_view text)
{
    return CPWrite(chosen(port), text.data(), static_cast<int32_t>(text.size()));
}

Result CPPutChar(CPPort* port, int32_t character)
{
    // The low byte is what is sent and returned: -1 goes out as 255 and comes back as 255.
    unsigned char byte = static_cast<unsigned char>(character);
    return CPWrite(chosen(port), &byte, 1) == 1 ? Result{byte} : GEN_ERR_INCOMPLETE;
}

Result CPPutCharWait(CPPort* port, int32_t character, int32_t tenths)
{
    port = chosen(port);
    unsigned char byte = static_cast<unsigned char>(character);
    if (!port || !port->is_open())
        return GEN_ERR_INCOMPLETE;
    // The limit is turned into milliseconds, so 5 tenths wait up to 500 ms; a negative limit waits
    // for ever, as 0 does.
    Result written =
        host::serial_write(port->handle, {&byte, 1}, tenths > 0 ? tenths * 100 : -1, port->flow.dtr_dsr != 0);
    return written == 1 ? Result{byte} : GEN_ERR_INCOMPLETE;
}

Result CPGetChar(CPPort* port)
{
    port = chosen(port);
    if (!port)
        return GEN_ERR_BAD_PARAM;
    // The held byte left the line before those still waiting there, so it has to be handed out
    // first.
    if (port->held >= 0) {
        Result held = port->held;
        port->held = -1;
        return held;
    }
    if (!port->is_open())
        return GEN_ERR_INCOMPLETE;
    unsigned char byte = 0;
    Result got = read_now(*port, &byte, 1);
    return failed(got) ? got : got == 1 ? Result{byte} : GEN_ERR_INCOMPLETE;
}

Result CPGetCharWait(CPPort* port, int32_t tenths)
{
    port = chosen(port);
    if (!port)
        return GEN_ERR_BAD_PARAM;
    // Neither case waits: a held byte is returned at once, and a closed port gives the same -1 as
    // a time-out.
    if (port->held >= 0 || !port->is_open())
        return port->held >= 0 ? CPGetChar(port) : Result{-1};
    unsigned char byte = 0;
    Result got = host::serial_read(port->handle, {&byte, 1}, tenths > 0 ? tenths * 100 : -1);
    return failed(got) ? got : got == 1 ? Result{byte} : Result{-1};
}

Result CPPeekChar(CPPort* port)
{
    port = chosen(port);
    if (!port)
        return GEN_ERR_BAD_PARAM;
    if (port->held >= 0)
        return port->held;
    // Asking first makes an empty line answer -1 instead of CPGetChar's GEN_ERR_INCOMPLETE.
    if (CPInputCount(port) == 0)
        return -1;
    Result got = CPGetChar(port);
    // CPGetChar has taken the byte off the line, so it is kept for the next read. After peeking at
    // a waiting 65, `held` is 65 and CPInputCount still counts it. Errors are not kept.
    if (got >= 0 && got <= 255)
        port->held = static_cast<int16_t>(got);
    return got;
}

int32_t CPRead(CPPort* port, void* buffer, int32_t length)
{
    port = chosen(port);
    if (!port || length <= 0)
        return 0;
    auto* bytes = static_cast<unsigned char*>(buffer);
    // The held byte fills the first place: a request for 4 bytes then reads at most 3 from the
    // line.
    if (port->held >= 0) {
        *bytes++ = static_cast<unsigned char>(port->held);
        port->held = -1;
        --length;
    }
    // A one-byte request met by the held byte succeeds without touching the device. Success does
    // not mean the buffer is full, since read_now takes only what waits.
    return length == 0 || (port->is_open() && succeeded(read_now(*port, bytes, length)));
}

int32_t CPInputCount(CPPort* port)
{
    port = chosen(port);
    if (!port)
        return 0;
    int32_t waiting = port->is_open() ? host::serial_input_count(port->handle) : 0;
    // The held byte is no longer in the device's count, so it is added here.
    return waiting + (port->held >= 0 ? 1 : 0);
}

int32_t CPOutputPending(CPPort* port)
{
    port = chosen(port);
    return port && port->is_open() ? host::serial_output_pending(port->handle) : 0;
}

int32_t CPPurgeInput(CPPort* port)
{
    port = chosen(port);
    return port && port->is_open() && succeeded(host::serial_purge_input(port->handle)) ? 1 : 0;
}

} // namespace velto
