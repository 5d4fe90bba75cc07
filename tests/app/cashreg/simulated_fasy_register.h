#pragma once
// A Fasy register on the far side of a pseudo-terminal, for the driver's
// tests. The register leads: woken by the PC's poll it sends idle polls, or
// what its script holds (PLU requests, journal records), and awaits exactly
// one reply with each packet's number; unanswered, it sends the packet again.

#include "app/cashreg/simulated_line.h"

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace velto::cashreg::testing {

// One packet the PC sent, as the register saw it.
struct FasyReply
{
    std::string payload;
    bool good = true;     // its checksum was right
    bool answers = false; // it carried the number of the packet the register awaited a reply to
    std::string to;       // the payload of that packet
};

class SimulatedFasyRegister : public SimulatedLine
{
public:
    static constexpr int reply_timeout_ms = 3000;

    explicit SimulatedFasyRegister(std::string port = "COM1");
    ~SimulatedFasyRegister() override;

    // The pause between a reply and the register's next packet.
    void set_pace(int milliseconds);

    // Script.
    void refuse_next(int commands); // the PC's next commands answered with a refusal, not a poll
    void busy_next(int packets);    // a busy byte in place of each
    void ask_for_plu(std::string code);
    // Journal records, one to a packet.
    void send_journal(std::vector<std::string> records);

    std::vector<FasyReply> replies();
    // What the PC answered to packets of this payload type (character 10; ' ' the idle poll).
    std::vector<std::string> answers_to(char type);
    // The commands ("*...") the PC sent in answer, in order.
    std::vector<std::string> commands();
    int polls_received();
    int packets_sent_again();
    bool script_done();
    void clear_log();

private:
    struct Packet
    {
        std::string payload;
        bool give_up_unanswered = false;
    };
    void take(unsigned char byte) override;
    void idle() override;
    bool has_work() const override;
    void damage(std::string& frame) const override;
    void on_packet(const std::string& bytes);
    void send_next();
    void send_packet(const std::string& payload);

    // Script.
    int pace_ms_ = 100;
    int refuse_ = 0, busy_ = 0;
    std::deque<Packet> script_;
    int record_number_ = 0;

    // Link state.
    std::string frame_;
    bool awake_ = false;
    bool awaiting_ = false;
    bool awaiting_script_ = false;
    unsigned char number_ = 0x40;
    std::string sent_payload_;
    std::string sent_frame_;
    uint64_t sent_at_ = 0;
    uint64_t next_at_ = 0;
    int unanswered_ = 0;
    int resent_ = 0;
    int polls_ = 0;
    std::vector<FasyReply> log_;
};

// A packet with its checksum, as both sides build it.
std::string fasy_packet(unsigned char number, const std::string& payload);

// Journal records as the register writes them: fields blank-filled, numbers right-aligned.
std::string fasy_opened(int receipt, char operator_character = '1');
// A negative quantity leaves its field blank.
std::string fasy_sale(const std::string& code, char department, int price, int thousandths, char kind = ' ');
std::string fasy_variation(char type, int amount);
std::string fasy_total(int amount);
std::string fasy_paid(int amount);
std::string fasy_closed(int receipt);

} // namespace velto::cashreg::testing
