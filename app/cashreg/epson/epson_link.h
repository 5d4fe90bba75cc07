#pragma once
// The serial link to the Epson fiscal printers: frames with two-digit decimal
// counters and a two-digit decimal checksum, every good frame acknowledged
// with ACK. Three exchanges: a command with its reply, a command acknowledged
// only, and a frame the printer sends on its own.
//
// There is one link in the program: one port, one pair of counters, one log,
// kept for the program's life (the counters are never reset). The GUI thread
// and the driver's worker both use it; an exchange holds the link whole.

#include "app/cashreg/driver_log.h"
#include "platform/ports/serial_port.h"
#include "platform/shell/clock.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

namespace velto::cashreg::epson {

enum ControlByte : unsigned char
{
    STX = 0x02,
    ETX = 0x03,
    ACK = 0x06,
};

inline constexpr int link_attempts = 5;
inline constexpr int32_t link_timeout_ms = 6000;
inline constexpr int32_t link_timeout_ticks = int32_t(ticks_from_milliseconds(link_timeout_ms));
inline constexpr int receive_buffer_size = 1024;
// No frame from the printer yet: the next one's counter is taken as it comes.
inline constexpr int32_t no_counter = 999;

inline constexpr Result EPSON_ERR_LINK = -100;       // five attempts without a good reply
inline constexpr Result EPSON_ERR_NO_FRAME = -1;     // nothing, or nothing good, from the printer
inline constexpr Result EPSON_ERR_UNNUMBERED = -101; // the printer reported an error without its number
inline constexpr Result EPSON_ERR_ALREADY_OPEN = -102;

// The printer's answer to a command.
struct EpsonReply
{
    char type = 0;
    char command[4]{};
    std::string data;
};

struct EpsonLink
{
    std::recursive_mutex exchange;
    AsynSerialPort port;
    bool open = false;
    int32_t send_counter = 1;
    int32_t receive_counter = no_counter;
    std::string send_buffer;
    unsigned char receive_buffer[receive_buffer_size]{};
    DriverLog log{"epson"};
};

// The program's one link.
EpsonLink& epson_link();

// The daily log of the program's link: opened at every open, whatever the settings say.
[[nodiscard]] Result epson_log_open();
void epson_log(std::string_view text);
void epson_log_close();
// A line of the link's log from a printf format.
void epson_logf(EpsonLink& link, const char* format, ...) __attribute__((format(printf, 2, 3)));

// The sum of the bytes, each as a signed byte, modulo 100, as two digits.
std::string epson_checksum(std::string_view bytes);
// STX, counter, 'E', type, command, data, checksum, ETX.
std::string epson_build_frame(int32_t counter, char type, std::string_view command, std::string_view data);

// Logs "epsonfp_open = %d"; -1 for a null settings record.
[[nodiscard]] Result epsonfp_open(EpsonLink& link, const AsynSerialSettings* settings);
Result epsonfp_close(EpsonLink& link);
[[nodiscard]] Result epson_send_packet(EpsonLink& link, const void* bytes, int32_t length);
// The reply data's length, EPSON_ERR_LINK, or minus the printer's error number.
[[nodiscard]] Result epsonfp_send_receive(EpsonLink& link, char type, std::string_view command,
                                          std::string_view data, EpsonReply* reply = nullptr);
// 0 when the printer acknowledged, or EPSON_ERR_LINK.
[[nodiscard]] Result epsonfp_send(EpsonLink& link, char type, std::string_view command,
                                  std::string_view data);
// 0 and the frame from its type character up to its checksum, or EPSON_ERR_NO_FRAME.
[[nodiscard]] Result epsonfp_receive_frame(EpsonLink& link, std::string* frame);

} // namespace velto::cashreg::epson
