#pragma once
// The RCH register driver's private state: the link's frames, the journal
// ring, the pending PLU request and the engine that serves the register's own
// calls on the timer thread. The GUI thread's commands and the engine's steps
// never interleave: a command takes the exchange lock, and no step starts
// while it is held.

#include "app/cashreg/register_interface.h"
#include "platform/ports/serial_port.h"
#include "platform/shell/clock.h"
#include "platform/shell/timer_thread.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

namespace velto::cashreg::rch {

// Control bytes of the line.
enum ControlByte : unsigned char
{
    SOH = 0x01,
    STX = 0x02,
    ETX = 0x03,
    EOT = 0x04,
    ENQ = 0x05,
    ACK = 0x06,
    NAK = 0x15,
    EM = 0x19,
};

enum RchError : int32_t
{
    RCH_ERR_NO_REPLY = -1,
    RCH_ERR_BAD_BCC = -2,
    RCH_ERR_SHORT_FRAME = -3,
    RCH_ERR_BAD_FRAME = -4,
    RCH_ERR_NAK = -5,
    RCH_ERR_BUSY = -6,
    RCH_ERR_PROGRAM_REFUSED = -9,
    RCH_ERR_PROGRAM_DATA = -10,
    RCH_ERR_PROGRAM_STATUS = -11,
    RCH_ERR_ALREADY_OPEN = -13,
    RCH_ERR_MODE = -16,
    RCH_ERR_MODEL_DETECTION = -17,
    RCH_ERR_BAD_OPTION = -18,
    RCH_ERR_COMM_KIND = -20,
    RCH_ERR_EXTERNAL_MODE = -23,
    RCH_ERR_DATA_FORMAT = -24,
    RCH_ERR_COMMAND_FORMAT = -25,
    RCH_ERR_REFUSED = -26,
    RCH_ERR_IDENTIFICATION = -5000,
};

enum RchModel : int16_t
{
    RCH_MODEL_AUTO = 0,
    RCH_MODEL_G350 = 1,
    RCH_MODEL_G600 = 2,
    RCH_MODEL_G2000 = 3,
    RCH_MODEL_G1200 = 4,
    RCH_MODEL_G3000 = 5,
    RCH_MODEL_IDENTIFY = 20000,
};

inline constexpr int journal_record_size = 25;
inline constexpr int32_t default_delay_us = 5000;
inline constexpr int32_t default_char_wait = 32;
inline constexpr int32_t command_wait = 120; // ticks after a command frame
inline constexpr int32_t result_wait = 600;  // ticks for the result of a programming frame
inline constexpr int link_attempts = 10;

// Where the engine stands between two steps.
enum class EnginePhase : uint8_t
{
    idle,
    wait_call,
    go_ahead_delay,
    go_ahead_send,
    go_ahead_input,
    receive,
    receive_flush_wait,
    receive_flush_read,
    acknowledge_delay,
    acknowledge_send,
    acknowledge_read,
    plu_delay,
    plu_wait_answer,
    answer_send,
};

struct EngineState
{
    EnginePhase phase = EnginePhase::idle;
    // The sub-steps under way: each is armed when it begins and disarmed when it ends.
    bool delay_armed = false;
    uint64_t delay_start_ms = 0;
    bool send_armed = false;
    bool wait_armed = false;
    bool reading = false;
    Ticks deadline = 0; // end of the current character wait
    int32_t byte = -1;  // last byte read, or -1
    int32_t result = -1;
    unsigned char read_byte = 0;
    int16_t try_count = 0;
    int16_t receive_count = 0;
    bool etx_seen = false;
    int32_t answer_length = 0; // bytes of tx_frame to send as the PLU answer
    std::atomic<uint64_t> steps{0};
};

struct RchState
{
    HiResTimer timer;
    int16_t open_state = 0; // 0 closed, 1 open with the engine, -1 open without
    bool timer_on = false;

    // The exchange lock: the handshake between the GUI side and the engine's steps.
    std::mutex handshake;
    std::condition_variable step_ended;
    bool in_step = false;
    bool step_busy = false;
    int32_t suspend = 0; // nesting depth of the GUI side's lock

    AsynSerialSettings settings;
    int32_t journal_capacity = 0;
    int32_t plu_count = 0;
    const unsigned char* plu_data = nullptr;
    const char* options = nullptr;
    uint16_t flags = 0;
    int16_t model = RCH_MODEL_G600;
    PluProgress progress = nullptr;
    Param progress_user = 0;
    const char* modem_init = "";
    const char* modem_dial = "";

    // The journal ring, records of 25 bytes.
    std::vector<unsigned char> ring;
    size_t ring_write = 0, ring_read = 0;
    std::atomic<int32_t> ring_count{0}; // the status command reads it without the lock
    // Records the register believes delivered but that found the ring full; told
    // to the user with the next rows.
    int32_t ring_dropped = 0;
    int32_t dropped_logged = 0; // of those, already written to the error log

    EngineState engine;

    int16_t rx_length = 0;
    unsigned char rx_frame[514]{};
    unsigned char command_frame[10]{};
    unsigned char poll_frame[4]{};
    unsigned char tx_frame[256]{};
    unsigned char tx_byte = 0;
    unsigned char flush_buffer[64]{};
    int32_t delay_us = default_delay_us;
    int32_t char_wait = default_char_wait;

    unsigned char last_record[journal_record_size]{};
    int16_t last_text_type = 0;
    // A row whose description came in one call and whose item record comes in the next.
    ReceiptRow pending_row;
    bool pending_continuing = false;

    int32_t identified_length = 0;
    int32_t plu_request_number = 0;
    int16_t program_length = 40;
    int16_t display_width = 20;
    bool ean_mode = false;

    AsynSerialPort port;
    PluDescriptor plu_request;
    unsigned char plu_buffer[128]{};
    int16_t sale_offset = 16;
    int16_t sale_length = 23;
    char display_buffer[64]{};
    const char* key_table = nullptr;
};

} // namespace velto::cashreg::rch
