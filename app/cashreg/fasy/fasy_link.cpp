/*
 * Carries packets between the PC and the register over a serial port. The functions share one
 * FasyLink: a read fills its received buffer and notes the packet's number, and the next packet
 * prepared carries that number back, so the read has to come before the reply. Preparing and
 * sending are separate steps on the outgoing buffer. A packet that fails its checks is reported as
 * no packet, and fasy_receive_packet repeats single attempts until a packet comes or six in a row
 * fail.
 */
#include "app/cashreg/fasy/fasy_link.h"

#include "app/cashreg/register_link.h"
#include "platform/dates/dates.h"
#include "platform/files/file_access.h"
#include "platform/files/folders.h"
#include "platform/text/format.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace velto::cashreg::fasy {

namespace {

constexpr Tag log_creator("VLTO");
constexpr Tag log_type("TEXT");
constexpr int32_t port_timeout_ticks = int32_t(ticks_from_milliseconds(port_timeout_ms));
// The smallest packet, 6 bytes, has the length character 38 and the largest, 64 bytes, has 96.
constexpr int32_t first_length_character = packet_overhead + 32;
constexpr int32_t last_length_character = max_packet + 32;

bool is_busy(int32_t byte)
{
    return byte == BELL || byte == SYN;
}

// A packet is written in one go, so what is missing after the port's time-out is not coming.
bool read_exactly(FasyLink& link, unsigned char* buffer, int32_t length)
{
    return read_bytes_within(&link.port, buffer, length, port_timeout_ticks) == length;
}

} // namespace

int32_t fasy_checksum(const unsigned char* bytes, int32_t count)
{
    // Bytes add as signed values, so 0xFF counts as -1. Taking 4096 off whenever the sum reaches
    // it keeps it small enough for the two characters: 4090 + 10 becomes 4.
    int32_t sum = 0;
    for (int32_t i = 0; i < count; ++i) {
        sum = static_cast<int16_t>(sum + static_cast<int8_t>(bytes[i]));
        if (sum >= 4096)
            sum -= 4096;
    }
    return sum;
}

// The high character takes the upper six bits modulo 63: all six set give 0, as the register counts.
void fasy_checksum_characters(int32_t sum, unsigned char* high, unsigned char* low)
{
    *high = static_cast<unsigned char>(((sum & 0xFC0) % 63) + 32);
    *low = static_cast<unsigned char>((sum & 0x3F) + 32);
}

Result fasy_open_port(FasyLink& link, const AsynSerialSettings& settings)
{
    Result opened = AsynSerialOpen(&link.port, &settings);
    link.port_open = link.port.handle != host::SerialDevice::none;
    link.log.line("fasyecho_open = %d", int(opened));
    return opened;
}

Result fasy_close_port(FasyLink& link)
{
    Result closed = AsynSerialClose(&link.port);
    link.port_open = false;
    link.log.line("fasyecho_close = %d", int(closed));
    return closed;
}

Result fasy_prepare_packet(FasyLink& link, std::string_view payload)
{
    // Checked before anything is written, so a refused payload leaves the outgoing packet as it
    // was.
    if (payload.size() > static_cast<size_t>(max_payload))
        return GEN_ERR_TOO_LONG;
    const int32_t n = static_cast<int32_t>(payload.size());
    unsigned char* packet = link.outgoing;
    packet[0] = packet_start;
    packet[1] = static_cast<unsigned char>(n + first_length_character);
    packet[2] = static_cast<unsigned char>(link.last_number & 0xFF);
    std::memcpy(packet + 3, payload.data(), payload.size());
    // The sum covers start, length, number and payload. An empty reply before any packet has come
    // holds 3, 38 and 0xFF: 3 + 38 - 1 is 40, giving the characters 32 and 72.
    fasy_checksum_characters(fasy_checksum(packet, 3 + n), packet + 3 + n, packet + 4 + n);
    packet[5 + n] = packet_end;
    link.outgoing_length = n + packet_overhead;
    link.log.line("fasy_prepare_packet numpkt = %d", int(link.last_number));
    return 0;
}

Result fasy_send_packet(FasyLink& link)
{
    Result sent = AsynSerialSend(&link.port, link.outgoing, link.outgoing_length, false);
    if (sent != 0)
        link.log.line("fasy_send_packet = %d", int(sent));
    return sent;
}

Result fasy_std_reply(FasyLink& link)
{
    TRY(fasy_prepare_packet(link, {}));
    return fasy_send_packet(link);
}

Result fasy_send_poll(FasyLink& link)
{
    // The poll shares the outgoing buffer, so a packet prepared earlier must be prepared again
    // before it can be sent.
    link.outgoing[0] = ENQ;
    link.outgoing_length = 1;
    Result sent = AsynSerialSend(&link.port, link.outgoing, 1, false);
    if (sent != 0)
        link.log.line("fasy_send_sollecito = %d", int(sent));
    return sent;
}

Result fasy_try_read_one_packet(FasyLink& link)
{
    int32_t waiting = AsynSerialGetInputCount(&link.port);
    if (waiting <= 0)
        return FASY_ERR_NO_PACKET;
    link.log.line("waiting = %d", int(waiting));
    unsigned char* packet = link.received;
    if (!read_exactly(link, packet, 1))
        return FASY_ERR_NO_PACKET;
    int32_t first = packet[0];
    // Fewer than six bytes cannot hold a whole packet, so in this branch a busy byte is the one
    // thing accepted.
    if (waiting < packet_overhead) {
        if (is_busy(first)) {
            link.log.line("BELL || SYN");
            link.received_length = busy_length;
            return 0;
        }
        link.log.line("discarded one char = %c (0x%x)\n", first, unsigned(first));
        return FASY_ERR_NO_PACKET;
    }
    if (is_busy(first)) {
        link.log.line("xBELL || xSYN");
        link.received_length = busy_length;
        return 0;
    }
    if (first != packet_start) {
        link.log.line("xdiscarded one char = %c (0x%x)\n", first, unsigned(first));
        return FASY_ERR_NO_PACKET;
    }
    if (!read_exactly(link, packet + 1, 2))
        return FASY_ERR_NO_PACKET;
    int32_t length_character = packet[1];
    // The range check keeps the total between 6 and 64, so the read that follows stays inside the
    // received buffer: 48 means 16 bytes, of which 13 are still to come.
    if (length_character < first_length_character || length_character > last_length_character)
        return FASY_ERR_NO_PACKET;
    const int32_t total = length_character - 32;
    if (!read_exactly(link, packet + 3, total - 3))
        return FASY_ERR_NO_PACKET;
    int32_t number = static_cast<int8_t>(packet[2]);
    if (packet[total - 1] != packet_end) {
        link.log.line("received BAD packet num %d\n", int(number));
        return FASY_ERR_NO_PACKET;
    }
    // A damaged packet is dropped like one without its end: unanswered, the register sends it again.
    unsigned char high = 0, low = 0;
    fasy_checksum_characters(fasy_checksum(packet, total - 3), &high, &low);
    if (packet[total - 3] != high || packet[total - 2] != low) {
        link.log.line("received packet num %d with a bad checksum\n", int(number));
        return FASY_ERR_NO_PACKET;
    }
    link.received_length = total;
    // Noted only once every check has passed, so a reply never carries a rejected packet's number.
    link.last_number = static_cast<int16_t>(number);
    link.log.line("fasy_try_read_one_packet numpkt = %d", int(number));
    return 0;
}

Result fasy_receive_packet(FasyLink& link)
{
    Result result = FASY_ERR_NO_PACKET;
    for (int32_t attempt = 0; attempt < read_attempts; ++attempt) {
        result = fasy_try_read_one_packet(link);
        if (result == 0 && link.received_length == busy_length) {
            (void)fasy_std_reply(link);
            // The loop's increment brings this back to 0: a busy register gets its full six
            // attempts again, without a pause. The acknowledgement overwrites the outgoing buffer.
            attempt = -1;
            continue;
        }
        if (result == 0)
            return 0;
        AsynSerialPause(&link.port, attempt_pause_ms);
    }
    link.log.line("fasy_receive_packet = %d", int(result));
    return result;
}

} // namespace velto::cashreg::fasy
