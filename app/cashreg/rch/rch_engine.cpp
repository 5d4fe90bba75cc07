// The engine serves a register in external mode, which calls the PC on its
// own: journal records after each sale, and requests for the PLUs it sells.
// It runs one step every 10 ms on the timer thread and never blocks it: each
// wait of the protocol is a phase looked at again at the next step.

#include "app/cashreg/rch/rch_driver.h"

#include <algorithm>
#include <cstring>

namespace velto::cashreg::rch {

namespace {

constexpr int32_t pending = -1000; // the sub-step waits; the engine suspends
constexpr int bytes_per_step = 64;

// Suspends at least once, so a delay lasts at least one step.
bool delay_over(RchState& state)
{
    EngineState& engine = state.engine;
    if (!engine.delay_armed) {
        engine.delay_armed = true;
        engine.delay_start_ms = clock_milliseconds();
        return false;
    }
    if ((clock_milliseconds() - engine.delay_start_ms) * 1000 <= static_cast<uint64_t>(state.delay_us))
        return false;
    engine.delay_armed = false;
    return true;
}

bool sent(RchState& state, const unsigned char* bytes, int length)
{
    EngineState& engine = state.engine;
    if (!engine.send_armed) {
        engine.send_armed = true;
        (void)AsynSerialSend(&state.port, bytes, length, true);
    }
    if (AsynSerialPollSend(&state.port) == 1)
        return false;
    engine.send_armed = false;
    return true;
}

void arm_wait(RchState& state)
{
    if (!state.engine.wait_armed) {
        state.engine.wait_armed = true;
        state.engine.deadline = TMGetTicks() + static_cast<Ticks>(state.char_wait);
    }
}

// The next byte, -1 once the character wait has passed (when `limited`), or pending.
int32_t read_byte(RchState& state, bool limited)
{
    EngineState& engine = state.engine;
    arm_wait(state);
    if (!engine.reading) {
        if (AsynSerialGetInputCount(&state.port) <= 0) {
            if (!limited || TMGetTicks() <= engine.deadline)
                return pending;
            engine.wait_armed = false;
            return engine.byte = -1;
        }
        (void)AsynSerialStartReadByte(&state.port, &engine.read_byte);
        engine.reading = true;
    }
    if (AsynSerialPollReceive(&state.port) == 1)
        return pending;
    engine.reading = false;
    engine.wait_armed = false;
    return engine.byte = state.port.read.done == 1 ? engine.read_byte : -1;
}

// The input count once input waits, -1 after the character wait, or pending.
int32_t wait_input(RchState& state)
{
    arm_wait(state);
    if (int32_t waiting = AsynSerialGetInputCount(&state.port); waiting > 0) {
        state.engine.wait_armed = false;
        return waiting;
    }
    if (TMGetTicks() <= state.engine.deadline)
        return pending;
    state.engine.wait_armed = false;
    return -1;
}

void begin_receive(RchState& state)
{
    state.rx_length = 0;
    state.engine.etx_seen = false;
    state.engine.phase = EnginePhase::receive;
}

// Reads the frame's bytes as far as they have come: its length, a failure code, or pending.
int32_t receive_bytes(RchState& state)
{
    EngineState& engine = state.engine;
    for (int n = 0; n < bytes_per_step; ++n) {
        int32_t byte = read_byte(state, true);
        if (byte == pending)
            return pending;
        if (byte < 0)
            return RCH_ERR_NO_REPLY;
        if (state.rx_length == 0 && byte == ENQ)
            continue;
        if (state.rx_length == 0 && byte == NAK)
            return RCH_ERR_NAK;
        state.rx_frame[state.rx_length++] = static_cast<unsigned char>(byte);
        if (engine.etx_seen)
            return rch_check_frame(state.rx_frame, state.rx_length);
        if (byte == ETX)
            engine.etx_seen = true;
        else if (state.rx_length > 254)
            return RCH_ERR_BAD_FRAME;
    }
    return pending;
}

int answer_frame(RchState& state, const unsigned char* sale_data)
{
    int bcc =
        rch_build_frame(state, 'r', {reinterpret_cast<const char*>(sale_data), size_t(state.sale_length)});
    state.tx_frame[bcc] = rch_bcc(state.tx_frame, 0, bcc - 1) & 0x7F;
    return bcc + 1;
}

int not_found_frame(RchState& state)
{
    int bcc = rch_build_frame(state, 'G', {});
    state.tx_frame[bcc] = rch_bcc(state.tx_frame, 0, bcc - 1) & 0x7F;
    return bcc + 1;
}

const unsigned char* requested_code(const RchState& state)
{
    return state.rx_frame + 7;
}

// The record of the requested code in the PC-side table, or null.
const unsigned char* table_record(const RchState& state)
{
    if (state.plu_count <= 0 || !state.plu_data)
        return nullptr;
    const size_t size = state.plu_request.record_size;
    const size_t key = state.plu_request.key_length;
    int32_t low = 0, high = state.plu_count - 1;
    while (low <= high) {
        int32_t middle = (low + high) / 2;
        const unsigned char* record = state.plu_data + static_cast<size_t>(middle) * size;
        int order = std::memcmp(record, requested_code(state), key);
        if (order == 0)
            return record;
        if (order < 0)
            low = middle + 1;
        else
            high = middle - 1;
    }
    return nullptr;
}

void ask_the_collection(RchState& state)
{
    std::memcpy(state.plu_buffer, requested_code(state), state.plu_request.key_length);
    state.plu_request.record = state.plu_buffer;
    state.plu_request.request_number = ++state.plu_request_number;
    state.plu_request.state = plu_pending;
}

// After a frame that failed: the next attempt, or idle when ten have failed.
void after_failed_receive(RchState& state)
{
    EngineState& engine = state.engine;
    if (++engine.receive_count < link_attempts)
        begin_receive(state);
    else
        engine.phase = EnginePhase::idle;
}

// One phase's work: true to go straight on to the next phase, false to suspend.
bool run_phase(RchState& state)
{
    EngineState& engine = state.engine;
    switch (engine.phase) {
    case EnginePhase::idle:
        engine.phase = EnginePhase::wait_call;
        return false;
    case EnginePhase::wait_call: {
        int32_t byte = read_byte(state, false);
        if (byte == pending)
            return false;
        if (byte == ENQ) {
            engine.try_count = 0;
            engine.phase = EnginePhase::go_ahead_delay;
        } else {
            engine.phase = EnginePhase::idle;
        }
        return true;
    }
    case EnginePhase::go_ahead_delay:
        if (!delay_over(state))
            return false;
        rch_set_command(state, "000");
        engine.phase = EnginePhase::go_ahead_send;
        return true;
    case EnginePhase::go_ahead_send:
        if (!sent(state, state.command_frame, sizeof state.command_frame))
            return false;
        engine.phase = EnginePhase::go_ahead_input;
        return true;
    case EnginePhase::go_ahead_input: {
        int32_t waiting = wait_input(state);
        if (waiting == pending)
            return false;
        if (waiting > 0) {
            engine.receive_count = 0;
            begin_receive(state);
        } else {
            engine.phase =
                ++engine.try_count < link_attempts ? EnginePhase::go_ahead_delay : EnginePhase::idle;
        }
        return true;
    }
    case EnginePhase::receive: {
        int32_t received = receive_bytes(state);
        if (received == pending)
            return false;
        engine.result = received;
        engine.try_count = 0;
        engine.phase = received < 0 ? EnginePhase::receive_flush_wait : EnginePhase::acknowledge_delay;
        return true;
    }
    case EnginePhase::receive_flush_wait: {
        int32_t waiting = wait_input(state);
        if (waiting == pending)
            return false;
        if (waiting > 0) {
            (void)AsynSerialReceive(&state.port, state.flush_buffer, std::min<int32_t>(waiting, 64), true);
            engine.phase = EnginePhase::receive_flush_read;
        } else if (engine.result == RCH_ERR_NO_REPLY) {
            after_failed_receive(state); // nothing came: nothing to answer
        } else {
            engine.phase = EnginePhase::acknowledge_delay;
        }
        return true;
    }
    case EnginePhase::receive_flush_read:
        if (AsynSerialPollReceive(&state.port) == 1)
            return false;
        if (engine.result == RCH_ERR_NO_REPLY)
            after_failed_receive(state);
        else
            engine.phase = EnginePhase::acknowledge_delay;
        return true;
    case EnginePhase::acknowledge_delay:
        if (!delay_over(state))
            return false;
        state.tx_byte = engine.result >= 0 ? ACK : NAK;
        engine.phase = EnginePhase::acknowledge_send;
        return true;
    case EnginePhase::acknowledge_send:
        if (!sent(state, &state.tx_byte, 1))
            return false;
        engine.phase = EnginePhase::acknowledge_read;
        return true;
    case EnginePhase::acknowledge_read: {
        int32_t byte = read_byte(state, true);
        if (byte == pending)
            return false;
        if (byte != EOT && ++engine.try_count < link_attempts) {
            engine.phase = EnginePhase::acknowledge_delay;
            return true;
        }
        if (engine.result < 0) {
            after_failed_receive(state);
            return true;
        }
        // A good frame: what the register said.
        switch (state.rx_frame[6]) {
        case 's':
            rch_journal_store(state, state.rx_frame, engine.result);
            engine.phase = EnginePhase::idle;
            break;
        case 'q':
            engine.phase = EnginePhase::plu_delay;
            break;
        default:
            engine.phase = EnginePhase::idle;
            break;
        }
        return true;
    }
    case EnginePhase::plu_delay: {
        if (!delay_over(state))
            return false;
        if (state.flags & REG_FLAG_PLU_FROM_TABLE)
            if (const unsigned char* record = table_record(state)) {
                engine.answer_length = answer_frame(state, record + state.sale_offset);
                engine.phase = EnginePhase::answer_send;
                return true;
            }
        if (state.flags & REG_FLAG_PLU_FROM_ARCHIVE) {
            ask_the_collection(state);
            engine.phase = EnginePhase::plu_wait_answer;
            return false;
        }
        engine.answer_length = not_found_frame(state);
        engine.phase = EnginePhase::answer_send;
        return true;
    }
    case EnginePhase::plu_wait_answer:
        if (state.plu_request.state > 0)
            return false;
        engine.answer_length = state.plu_request.state < 0
                                   ? not_found_frame(state)
                                   : answer_frame(state, state.plu_buffer + state.sale_offset);
        engine.phase = EnginePhase::answer_send;
        return true;
    case EnginePhase::answer_send:
        // Sent once; the register acknowledges nothing here.
        if (!sent(state, state.tx_frame, engine.answer_length))
            return false;
        engine.phase = EnginePhase::idle;
        return true;
    }
    return false;
}

} // namespace

void rch_engine_step(RchState& state)
{
    state.engine.steps.fetch_add(1);
    while (run_phase(state)) {
    }
}

void rch_journal_store(RchState& state, const unsigned char* frame, int length)
{
    if (length < 35)
        return;
    int records = (length - 10) / journal_record_size;
    for (int i = 0; i < records; ++i) {
        if (state.ring_count >= state.journal_capacity) {
            // The register counts these as delivered: the loss must not pass unseen.
            state.ring_dropped += records - i;
            return;
        }
        std::memcpy(state.ring.data() + state.ring_write,
                    frame + 7 + static_cast<ptrdiff_t>(i) * journal_record_size, journal_record_size);
        state.ring_write = (state.ring_write + journal_record_size) % state.ring.size();
        ++state.ring_count;
    }
}

} // namespace velto::cashreg::rch
