#pragma once
// An Epson fiscal printer on the far side of a pseudo-terminal, for the
// driver's tests: a thread that holds the master side, acknowledges and
// answers the PC's frames as the printer does, records them, sends frames of
// its own (sales, closings, PLU requests) and plays faults on request. Time
// is the program's clock (SimulatedTime), run by the waits of the program.

#include "app/cashreg/simulated_register.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace velto::cashreg::testing {

// A frame the PC sent, as the printer saw it.
struct EpsonReceived
{
    int counter = 0;
    char type = 0;
    std::string command;
    std::string data;
    bool good = true; // its checksum was right
};

class SimulatedEpson
{
public:
    // `first_counter`: the counter of the printer's first frame.
    explicit SimulatedEpson(int first_counter, std::string port = "COM1");
    ~SimulatedEpson();

    // Script. Counts apply to the next frames of their kind.
    void set_silent(bool silent);
    void refuse_next(int frames); // answer the PC's next frames with NAK
    void damage_next(int frames); // a wrong checksum on the printer's next frames
    void repeat_next(int frames); // the printer's next frames sent twice
    void answer_late(int frames, int milliseconds);
    void error_next(int number); // the next command is answered with this error
    // The printer's own frames (type, command, data), sent in turn once the
    // earlier ones are done; a frame not acknowledged is sent again.
    void send_message(std::string message);

    // Each reading first lets the printer take in what the PC has sent.
    std::vector<EpsonReceived> received();
    // The commands the printer carried out (a repeated frame counts once).
    std::vector<EpsonReceived> executed();
    // The PC's ACKs.
    int acks();
    bool messages_done();
    int own_frames_sent();
    void clear_log();

    void settle();
    bool wrote_since_settle();

private:
    struct Outgoing
    {
        std::string bytes;
        uint64_t due = 0;
    };
    void run();
    void take(unsigned char byte);
    void on_frame(const std::string& body, bool good);
    void on_ack();
    void send(std::string bytes, bool with_faults);
    std::string frame(const std::string& body);
    void send_next_message();
    bool message_ready() const;

    std::string port_;
    int master_ = -1;
    int slave_ = -1;
    std::thread thread_;
    std::atomic<bool> running_{true};
    std::mutex lock_;
    bool busy_ = false;
    bool wrote_ = false;

    bool silent_ = false;
    int refuse_ = 0, damage_ = 0, repeat_ = 0, late_count_ = 0, late_ms_ = 0, error_ = -1;

    // The printer's counter moves on only when the PC takes its frame.
    int counter_ = 0; // of the printer's last frame the PC acknowledged
    bool unacknowledged_ = false;
    uint64_t reply_sent_at_ = 0;
    int last_pc_counter_ = -1;
    std::string last_reply_;

    std::deque<std::string> messages_;
    enum class Call
    {
        none,
        awaiting_ack,
        awaiting_text,   // a sale's text line
        awaiting_answer, // the answer to a PLU request
    } call_ = Call::none;
    std::string call_frame_;
    uint64_t call_sent_at_ = 0;
    int own_frames_ = 0;

    bool in_frame_ = false;
    std::string frame_;
    std::deque<Outgoing> outgoing_;
    std::vector<EpsonReceived> log_;
    std::vector<EpsonReceived> executed_;
    int acks_ = 0;
};

// The printer's messages, laid out by position.
std::string epson_sale(int message, const std::string& code16, int64_t quantity_thousandths, int64_t amount,
                       int department);
std::string epson_cancel_line();
std::string epson_cancel_receipt(int number);
std::string epson_closing(int number, int day, int month, int year, int hour, int minute,
                          int operator_number = 1);
std::string epson_plu_request(int message, const std::string& code16);

} // namespace velto::cashreg::testing
