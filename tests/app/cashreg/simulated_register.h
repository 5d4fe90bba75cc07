#pragma once
// An RCH register on the far side of a pseudo-terminal, for the driver's
// tests: it answers the PC as the register does, records what it receives
// and plays faults on request.

#include "app/cashreg/simulated_line.h"

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace velto::cashreg::testing {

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

class SimulatedRegister : public SimulatedLine
{
public:
    explicit SimulatedRegister(std::string port = "COM1");
    ~SimulatedRegister() override;

    // Script. Counts apply to the next frames of their kind.
    void refuse_next(int frames);       // NAK the PC's next command or data frames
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

private:
    struct Reply
    {
        std::string frame;
        int acks_then_eot = 2; // ACKs to swallow before EOT; -1: send no EOT
        bool journal = false;
        bool carries_block = false; // taken off its list once acknowledged
    };

    void take(unsigned char byte) override;
    void idle() override;
    bool has_work() const override;
    void frame_done();
    void on_command(const std::string& code, bool good);
    void on_poll();
    void on_data(const std::string& letter_and_data, bool good);
    void on_control(unsigned char byte);
    void send_reply(const Reply& reply);
    void start_next_call();
    std::string frame(char letter, const std::string& data, bool em) const;

    // Script.
    int refuse_ = 0;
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
    std::vector<Received> log_;
};

// Journal records of 25 characters.
std::string item_record(int type, int modifier, int department, int64_t amount, int64_t quantity);
std::string description_record(int type, std::string text);
std::string end_record(int operator_number, int day, int payment, int64_t total, int receipt, int hour);

} // namespace velto::cashreg::testing
