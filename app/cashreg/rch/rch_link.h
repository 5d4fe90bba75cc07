#pragma once
// The RCH link: the byte frames both sides exchange, their check character,
// and the synchronous exchanges of the GUI thread's commands, which wait on
// the program's clock and give up after the protocol's retries.

#include "app/cashreg/rch/rch_state.h"

#include <string_view>

namespace velto::cashreg::rch {

// XOR of bytes[first..last].
unsigned char rch_bcc(const unsigned char* bytes, int first, int last);
// A reply frame of `length` bytes, its check character included: its length,
// or the failure code it deserves.
int32_t rch_check_frame(const unsigned char* frame, int length);

void rch_init_frames(RchState& state);
void rch_set_command(RchState& state, std::string_view code);
// Builds a data frame in tx_frame: letter, data, EM when `last`, ETX. The BCC position.
int rch_build_frame(RchState& state, char letter, std::string_view data, bool last = true);

void rch_inter_frame_delay(RchState& state);
// Waits `units` tenths of a second.
void rch_pause(RchState& state, int32_t units);
// The byte, or -1 when none came within the character wait.
int32_t rch_read_byte(RchState& state);
void rch_send_control(RchState& state, unsigned char byte);
void rch_send_command(RchState& state, std::string_view code);
void rch_send_poll(RchState& state);
// Stores the check at `bcc_position` and writes the frame.
void rch_send_frame(RchState& state, int bcc_position);
// One reply frame into rx_frame: its length, or a failure code.
int32_t rch_receive_frame(RchState& state, int32_t wait_ticks);
// Sends a command frame until the register acknowledges it, at most the link's attempts.
bool rch_command_acknowledged(RchState& state, std::string_view code);
// Polls until a frame comes (its length), a damaged one answered with NAK; after the link's
// attempts, the last failure code.
int32_t rch_poll_block(RchState& state, int32_t wait_ticks);
// The status letter the register answers, or a failure code. An empty code only polls.
int32_t rch_ask_status(RchState& state, std::string_view code, int32_t wait_ticks);
// Sends tx_frame until acknowledged: 0, RCH_ERR_NAK or RCH_ERR_NO_REPLY.
int32_t rch_send_with_ack(RchState& state, int bcc_position);
// Drops what the register sent that nobody asked for.
void rch_drop_stale_input(RchState& state);

} // namespace velto::cashreg::rch
