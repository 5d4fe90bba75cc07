#pragma once
// An RCH register on the far side of a pseudo-terminal, for the driver's
// tests: a thread that holds the master side, answers the PC as the register
// does, records what it receives and plays faults on request. Time is the
// program's clock, run by the test: waits of seconds cost none, and the
// register answers late in that same time.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace velto::cashreg::testing {

// The program's clock while a register is simulated.
class SimulatedTime
{
public:
    SimulatedTime();
    ~SimulatedTime();
    static uint64_t now();
    static void advance(uint64_t milliseconds);
};

// One frame the PC sent, as the register saw it.
struct Received
{
    enum Kind
    {
        command, // text is the function code
        poll,
        data, // text is the letter and the data, without EM
        control,
    } kind;
    std::string text;
    bool good = true; // its check character was right
};

class SimulatedRegister
{
public:
    explicit SimulatedRegister(std::string port = "COM1");
    ~SimulatedRegister();

    // Script. Counts apply to the next frames of their kind.
    void set_silent(bool silent);
    void refuse_next(int frames);  // NAK the PC's next command or data frames
    void damage_next(int replies); // a wrong check character on the next replies
    void repeat_next(int replies); // the next replies sent twice
    void answer_late(int replies, int milliseconds);
    void statuses(std::string letters); // the next status answers, then "A"
    void identify_with(std::vector<std::string> blocks);
    // Journal blocks handed out one per journal read.
    void add_journal_block(std::vector<std::string> records);
    // External mode: the register calls and sends journal records, or asks for a PLU.
    void call_with_journal(std::vector<std::string> records);
    void call_for_plu(std::string code16);

    std::vector<Received> received();
    std::vector<std::string> data_frames(char letter);
    int count(Received::Kind kind);
    // The register's answers to PLU requests, as letters and data.
    bool calls_done();
    void clear_log();

    // Lets the register take in what was sent and answer it; time stands still meanwhile.
    void settle();
    int slave_fd() const { return slave_; }
    bool wrote_since_settle();

private:
    struct Outgoing
    {
        std::string bytes;
        uint64_t due = 0;
    };
    struct Reply
    {
        std::string frame;
        int acks_then_eot = 2; // ACKs to swallow before EOT; -1: send no EOT
        bool journal = false;
        bool carries_block = false; // taken off its list once acknowledged
    };

    void run();
    void take(unsigned char byte);
    void frame_done();
    void on_command(const std::string& code, bool good);
    void on_poll();
    void on_data(const std::string& letter_and_data, bool good);
    void on_control(unsigned char byte);
    void send_reply(const Reply& reply);
    void send(std::string bytes, bool with_faults);
    void start_next_call();
    std::string frame(char letter, const std::string& data, bool em) const;

    std::string port_;
    int master_ = -1;
    int slave_ = -1;
    std::thread thread_;
    std::atomic<bool> running_{true};
    std::mutex lock_;
    bool busy_ = false;
    bool wrote_ = false;

    // Script.
    bool silent_ = false;
    int refuse_ = 0, damage_ = 0, repeat_ = 0, late_count_ = 0, late_ms_ = 0;
    std::deque<char> statuses_;
    std::deque<std::string> identification_;
    std::deque<std::string> journal_;
    struct Call
    {
        std::string frame;
        bool request = false;
    };
    std::deque<Call> calls_;

    // Link state.
    std::string frame_;
    enum class Parse
    {
        none,
        eot,
        command,
        data,
        data_bcc,
    } parse_ = Parse::none;
    std::string pending_command_;
    bool expect_eot_ = false;
    Reply reply_{};
    bool reply_open_ = false;
    int acks_seen_ = 0;
    bool calling_ = false, call_sent_ = false, awaiting_answer_ = false;
    std::deque<Outgoing> outgoing_;
    std::vector<Received> log_;
};

// Journal records of 25 characters.
std::string item_record(int type, int modifier, int department, int64_t amount, int64_t quantity);
std::string description_record(int type, std::string text);
std::string end_record(int operator_number, int day, int payment, int64_t total, int receipt, int hour);

} // namespace velto::cashreg::testing
