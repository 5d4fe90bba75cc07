#pragma once
// The Fasy link. The register leads: it sends a packet (or a busy byte) and
// the PC answers every packet it accepts with exactly one packet, the empty
// one when it has nothing to say. A packet is
//
//     0x03, length + 32, number, payload (0..58 printable bytes), two checksum characters, 0x04
//
// and a reply carries the number of the packet it answers.

#include "app/cashreg/driver_log.h"
#include "platform/ports/serial_port.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string_view>

namespace velto::cashreg::fasy {

enum FasyByte : unsigned char
{
    packet_start = 0x03,
    packet_end = 0x04,
    ENQ = 0x05,  // the PC's poll
    BELL = 0x07, // the register is busy
    SYN = 0x16,  // the same
};

inline constexpr int32_t max_payload = 58;
inline constexpr int32_t packet_overhead = 6;
inline constexpr int32_t max_packet = max_payload + packet_overhead;
// The register's idle poll: a packet of ten payload characters.
inline constexpr int32_t idle_poll_length = 16;
// What a read reports for a lone busy byte.
inline constexpr int32_t busy_length = 1;
inline constexpr int32_t port_timeout_ms = 6000;
inline constexpr int32_t read_attempts = 6;
inline constexpr int32_t attempt_pause_ms = 1000;

enum FasyError : int32_t
{
    FASY_ERR_NO_PACKET = -1,
    FASY_ERR_MODE_REFUSED = -4,
    FASY_ERR_TIMEOUT_IN_CMD = -9001,
};

struct FasyLink
{
    AsynSerialPort port;
    bool port_open = false;
    unsigned char received[max_packet]{};
    int32_t received_length = 0;
    unsigned char outgoing[max_packet]{};
    int32_t outgoing_length = 0;
    // The number of the last packet received; every packet sent carries it. Kept over reopenings.
    int16_t last_number = -1;
    DriverLog log{"fasy"}; // lines come from both of the driver's threads

    // The payload of the packet last received.
    std::string_view payload() const
    {
        return received_length >= packet_overhead
                   ? std::string_view(reinterpret_cast<const char*>(received) + 3,
                                      static_cast<size_t>(received_length - packet_overhead))
                   : std::string_view{};
    }
};

// The running sum over a packet's bytes before its checksum, and its two characters.
int32_t fasy_checksum(const unsigned char* bytes, int32_t count);
void fasy_checksum_characters(int32_t sum, unsigned char* high, unsigned char* low);

[[nodiscard]] Result fasy_open_port(FasyLink& link, const AsynSerialSettings& settings);
Result fasy_close_port(FasyLink& link);
// Builds the packet into `outgoing`; a payload longer than the packet allows is refused.
[[nodiscard]] Result fasy_prepare_packet(FasyLink& link, std::string_view payload);
[[nodiscard]] Result fasy_send_packet(FasyLink& link);
[[nodiscard]] Result fasy_std_reply(FasyLink& link);
[[nodiscard]] Result fasy_send_poll(FasyLink& link);
// One attempt: 0 with `received_length` set (busy_length for a busy byte), or
// FASY_ERR_NO_PACKET when nothing usable came.
[[nodiscard]] Result fasy_try_read_one_packet(FasyLink& link);
// Six attempts a second apart, a busy register acknowledged for as long as it stays busy.
[[nodiscard]] Result fasy_receive_packet(FasyLink& link);

} // namespace velto::cashreg::fasy
