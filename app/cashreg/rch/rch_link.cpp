#include "app/cashreg/rch/rch_link.h"

#include "app/cashreg/register_link.h"

#include <algorithm>
#include <cstring>

namespace velto::cashreg::rch {

namespace {

void write_bytes(RchState& state, const unsigned char* bytes, int length)
{
    // A failed write shows as the time-out of the read that follows.
    (void)AsynSerialSend(&state.port, bytes, length, false);
}

} // namespace

unsigned char rch_bcc(const unsigned char* bytes, int first, int last)
{
    unsigned char bcc = 0;
    for (int i = first; i <= last; ++i)
        bcc ^= bytes[i];
    return bcc;
}

int32_t rch_check_frame(const unsigned char* frame, int length)
{
    if (length < 7)
        return RCH_ERR_SHORT_FRAME;
    if (frame[0] != SOH || frame[5] != STX)
        return RCH_ERR_BAD_FRAME;
    if ((rch_bcc(frame, 0, length - 1) & 0x7F) != 0)
        return RCH_ERR_BAD_BCC;
    return length;
}

void rch_init_frames(RchState& state)
{
    const unsigned char command[] = {EOT, '0', '1', STX, 'p', '0', '0', '0', ETX, 0};
    std::memcpy(state.command_frame, command, sizeof command);
    const unsigned char poll[] = {EOT, '0', '1', ENQ};
    std::memcpy(state.poll_frame, poll, sizeof poll);
    const unsigned char data[] = {SOH, '0', '1', '0', '0', STX};
    std::memcpy(state.tx_frame, data, sizeof data);
}

void rch_set_command(RchState& state, std::string_view code)
{
    std::memcpy(state.command_frame + 5, code.data(), 3);
    state.command_frame[9] = rch_bcc(state.command_frame, 3, 8);
}

int rch_build_frame(RchState& state, char letter, std::string_view data, bool last)
{
    constexpr size_t room = sizeof state.tx_frame - 10;
    data = data.substr(0, room);
    int at = 6;
    state.tx_frame[at++] = static_cast<unsigned char>(letter);
    std::memcpy(state.tx_frame + at, data.data(), data.size());
    at += static_cast<int>(data.size());
    if (last)
        state.tx_frame[at++] = EM;
    state.tx_frame[at++] = ETX;
    return at;
}

void rch_inter_frame_delay(RchState& state)
{
    // "More than" the delay: the clock counts whole milliseconds.
    AsynSerialPause(&state.port, state.delay_us / 1000 + 1);
}

void rch_pause(RchState& state, int32_t units)
{
    AsynSerialPause(&state.port, units * 100);
}

int32_t rch_read_byte(RchState& state)
{
    return read_byte_within(&state.port, state.char_wait);
}

void rch_send_control(RchState& state, unsigned char byte)
{
    rch_inter_frame_delay(state);
    state.tx_byte = byte;
    write_bytes(state, &state.tx_byte, 1);
}

void rch_send_command(RchState& state, std::string_view code)
{
    rch_drop_stale_input(state);
    rch_set_command(state, code);
    write_bytes(state, state.command_frame, sizeof state.command_frame);
}

void rch_send_poll(RchState& state)
{
    rch_drop_stale_input(state);
    write_bytes(state, state.poll_frame, sizeof state.poll_frame);
}

void rch_send_frame(RchState& state, int bcc_position)
{
    rch_drop_stale_input(state);
    state.tx_frame[bcc_position] = rch_bcc(state.tx_frame, 0, bcc_position - 1) & 0x7F;
    write_bytes(state, state.tx_frame, bcc_position + 1);
}

int32_t rch_receive_frame(RchState& state, int32_t wait_ticks)
{
    state.rx_length = 0;
    Ticks start = TMGetTicks();
    while (!ticks_passed(start, wait_ticks)) {
        int32_t waiting = AsynSerialGetInputCount(&state.port);
        if (waiting <= 0) {
            (void)AsynSerialWaitInput(&state.port, tick_ms);
            continue;
        }
        for (int32_t n = std::min(waiting, 64); n > 0; --n) {
            int32_t byte = AsynSerialReadByte(&state.port);
            if (byte < 0)
                break;
            if (state.rx_length == 0 && byte == ENQ)
                continue;
            if (state.rx_length == 0 && byte == NAK)
                return RCH_ERR_NAK;
            if (state.rx_length + 2 > static_cast<int>(sizeof state.rx_frame)) {
                rch_send_control(state, NAK);
                return RCH_ERR_BAD_FRAME;
            }
            state.rx_frame[state.rx_length++] = static_cast<unsigned char>(byte);
            if (byte != ETX)
                continue;
            int32_t bcc = rch_read_byte(state);
            if (bcc < 0)
                return RCH_ERR_NO_REPLY;
            state.rx_frame[state.rx_length++] = static_cast<unsigned char>(bcc);
            int32_t checked = rch_check_frame(state.rx_frame, state.rx_length);
            rch_send_control(state, checked < 0 ? NAK : ACK);
            return checked;
        }
    }
    return RCH_ERR_NO_REPLY;
}

bool rch_command_acknowledged(RchState& state, std::string_view code)
{
    for (int attempt = 0; attempt < link_attempts; ++attempt) {
        rch_inter_frame_delay(state);
        rch_send_command(state, code);
        if (rch_read_byte(state) == ACK)
            return true;
    }
    return false;
}

int32_t rch_poll_block(RchState& state, int32_t wait_ticks)
{
    int32_t received = RCH_ERR_NO_REPLY;
    for (int poll = 0; poll < link_attempts; ++poll) {
        rch_inter_frame_delay(state);
        rch_send_poll(state);
        received = rch_receive_frame(state, wait_ticks);
        if (received >= 0)
            return received;
        if (received != RCH_ERR_NO_REPLY && received != RCH_ERR_NAK) {
            rch_send_control(state, NAK);
            (void)rch_read_byte(state);
        }
    }
    return received;
}

int32_t rch_ask_status(RchState& state, std::string_view code, int32_t wait_ticks)
{
    if (!code.empty() && !rch_command_acknowledged(state, code))
        return RCH_ERR_NAK;
    int32_t result = RCH_ERR_NO_REPLY;
    for (int poll = 0; poll < link_attempts; ++poll) {
        rch_inter_frame_delay(state);
        rch_send_poll(state);
        int32_t received = rch_receive_frame(state, wait_ticks);
        if (received == RCH_ERR_NO_REPLY || received == RCH_ERR_NAK) {
            result = received;
            continue;
        }
        if (received < 0) {
            result = received;
            rch_send_control(state, NAK);
            (void)rch_read_byte(state);
            continue;
        }
        int32_t letter = state.rx_frame[6];
        rch_send_control(state, ACK);
        if (rch_read_byte(state) < 0) {
            result = RCH_ERR_NO_REPLY;
            continue;
        }
        if (letter == 'C') {
            result = letter;
            continue;
        }
        return letter;
    }
    return result;
}

int32_t rch_send_with_ack(RchState& state, int bcc_position)
{
    int32_t last = -1;
    for (int attempt = 0; attempt < link_attempts; ++attempt) {
        rch_inter_frame_delay(state);
        rch_send_frame(state, bcc_position);
        last = rch_read_byte(state);
        if (last == ACK)
            return 0;
    }
    return last == NAK ? RCH_ERR_NAK : RCH_ERR_NO_REPLY;
}

// In these exchanges the register speaks only when asked, so what waits
// before the PC sends a frame is the leftover of an earlier answer (a
// repeated frame, a late one); read as the answer to the new frame, it would
// be taken for an acknowledgement or a status it is not.
void rch_drop_stale_input(RchState& state)
{
    while (AsynSerialGetInputCount(&state.port) > 0)
        if (AsynSerialReadByte(&state.port) < 0)
            break;
}

} // namespace velto::cashreg::rch
