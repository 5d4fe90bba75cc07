#pragma once
// The plain port: a blocking serial (COM1..COM8) or parallel (LPT1..LPT8)
// port with a one-character look-ahead, its line and flow settings, and a
// current port that every call given a null port uses. Direct printers
// print through it.
//
//     CPPort* port = CPInitPort(nullptr);           // the current port, COM1
//     CPSetLine(port, false, 'B', 19200, 8, 'N', 1); // COM2
//     if (succeeded(CPOpenPort(port)))
//         CPWriteString(port, "\x1b@");

#include "platform/core/error.h"
#include "platform/host/serial.h"

#include <cstdint>
#include <string_view>

namespace velto {

#pragma pack(push, 1)
struct CPFlowSettings
{
    uint8_t xon_xoff_out = 0; // stop sending on XOFF
    uint8_t rts_cts = 0;
    uint8_t xon = 17;
    uint8_t xoff = 19;
    uint8_t reserved[2]{};
    uint8_t xon_xoff_in = 0; // send XOFF when the input fills
    uint8_t dtr_dsr = 0;
};
#pragma pack(pop)
static_assert(sizeof(CPFlowSettings) == 8);

// What the flow setters take.
enum CPFlowBits : int32_t
{
    cp_xon_xoff_in = 0x1,
    cp_xon_xoff_out = 0x2,
    cp_dtr_dsr = 0x4,
    cp_rts_cts = 0x8,
};

inline constexpr int16_t cp_first_com = 1;
inline constexpr int16_t cp_first_lpt = 64;

enum CPParity : int32_t
{
    cp_parity_none = 0,
    cp_parity_odd = 1,
    cp_parity_even = 2,
};

enum CPStopBits : int32_t
{
    cp_stop_one = 0,
    cp_stop_one_and_half = 1, // the system has none: two are sent
    cp_stop_two = 2,
};

struct CPPort
{
    int16_t port_number = 0; // 1..8 COM1..COM8, 64..71 LPT1..LPT8
    host::SerialDevice handle = host::SerialDevice::none;
    char device_name[6]{};
    int16_t held = -1; // a byte read ahead, -1 none
    bool ready_check = false;
    int32_t baud = 9600;
    int32_t data_bits = 8;
    int32_t parity = cp_parity_none;
    int32_t stop_bits = cp_stop_one;
    CPFlowSettings flow;

    bool is_lpt() const { return port_number >= cp_first_lpt; }
    bool is_open() const { return handle != host::SerialDevice::none; }
};

CPPort* CPAllocPort();
void CPFreePort(CPPort* port);
// Null allocates a record and makes it the current port (null when it cannot).
CPPort* CPInitPort(CPPort* port);
CPPort* CPSetDefaults(CPPort* port, int16_t port_number);
void CPDisposeCurrentPort();

// Letter A..H: COM1..COM8; digit 1..8: LPT1..LPT8; anything else keeps the
// port. Only values that make sense are taken: baud above 0, data bits 4..8,
// parity and stop bits above 0 ('N', 'O', anything else even; 1, 2, anything
// else one and a half).
void CPSetLine(CPPort* port, bool apply, int32_t port_letter, int32_t baud, int32_t data_bits, int32_t parity,
               int32_t stop_bits);
int32_t CPGetBaud(const CPPort* port);
int32_t CPSetXonXoff(CPPort* port, int32_t bits);
int32_t CPSetHandshake(CPPort* port, int32_t bits);
int32_t CPSetFlowControl(CPPort* port, int32_t ignored, int32_t bits);
void CPGetFlowSettings(const CPPort* port, CPFlowSettings* out);
Result CPSetFlowSettings(CPPort* port, const CPFlowSettings* settings);
void CPSetReadyCheck(CPPort* port, bool check);
int32_t CPIsReady(const CPPort* port);
int32_t CPHasHandle(const CPPort* port);

[[nodiscard]] Result CPOpenPort(CPPort* port);
CPPort* CPClosePort(CPPort* port);
void CPApplyLine(CPPort* port);
// Non-zero when the line took the flow settings; LPT ports keep them stored.
int32_t CPApplyFlow(CPPort* port);

int32_t CPWrite(CPPort* port, const void* data, int32_t length);
int32_t CPWriteBuffer(CPPort* port, const void* data, int32_t length);
int32_t CPWriteString(CPPort* port, std::string_view text);
// The character when it was written, GEN_ERR_INCOMPLETE when not.
Result CPPutChar(CPPort* port, int32_t character);
// Tries again while the line is full; a limit of 0 tenths waits for ever.
Result CPPutCharWait(CPPort* port, int32_t character, int32_t tenths);
// A held byte, a byte that waits, GEN_ERR_INCOMPLETE when none, or a system error.
Result CPGetChar(CPPort* port);
// -1 when no byte comes within the limit (0: for ever).
Result CPGetCharWait(CPPort* port, int32_t tenths);
Result CPPeekChar(CPPort* port);
// Non-zero when the read succeeded.
int32_t CPRead(CPPort* port, void* buffer, int32_t length);
int32_t CPInputCount(CPPort* port);
int32_t CPOutputPending(CPPort* port);
int32_t CPPurgeInput(CPPort* port);

} // namespace velto
