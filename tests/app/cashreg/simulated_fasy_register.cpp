/*
 * Plays a register that leads the conversation: an ENQ wakes it, after which it sends one packet
 * at a time and waits for the reply. Incoming bytes go through take() to on_packet(), which
 * matches a reply to the last packet sent; idle() sends the next packet or repeats an unanswered
 * one. Both work on the same link state, and a scripted packet leaves the queue once it is
 * answered or given up. The free functions at the end build the journal texts that tests feed into
 * the script.
 */
#include "app/cashreg/simulated_fasy_register.h"

#include <algorithm>
#include <utility>

namespace velto::cashreg::testing {

namespace {

constexpr char START = 0x03, END = 0x04, ENQ = 0x05, BELL = 0x07;
// Must stay above idle_payload, which copies it during start-up; objects in one file are
// initialised in order of definition.
const std::string header = "0000000001";
// An idle poll: ten characters of payload, sixteen in all.
const std::string idle_payload = header;
constexpr int max_unanswered = 3;

std::string four_digits(int n)
{
    // Wraps after 9999: 10000 becomes "0000".
    std::string text = std::to_string(n % 10000);
    return std::string(4 - text.size(), '0') + text;
}

std::string right(std::string text, size_t width)
{
    // Text longer than the width is kept whole and widens the field.
    return std::string(width - std::min(width, text.size()), ' ') + text;
}

} // namespace

std::string fasy_packet(unsigned char number, const std::string& payload)
{
    // The length character is the whole packet's size plus 32; the other 6 are three leading
    // bytes, two check characters and END. Ten characters of payload give 48, and take() gets 16
    // back from it.
    std::string bytes = {START, char(payload.size() + 38), char(number)};
    bytes += payload;
    int sum = 0;
    for (char c : bytes) {
        sum = int16_t(sum + int8_t(c));
        if (sum >= 4096)
            sum -= 4096;
    }
    // As 64 % 63 is 1, the modulo brings bits 6 to 11 down to a small number, with 63 folding to
    // 0. A sum of 1000 gives 960 % 63 = 15, so character 47, and the low six bits, 40, give
    // character 72.
    bytes += char(((sum & 0xFC0) % 63) + 32);
    bytes += char((sum & 0x3F) + 32);
    bytes += END;
    return bytes;
}

SimulatedFasyRegister::SimulatedFasyRegister(std::string port) : SimulatedLine(std::move(port))
{
    // Called here and not in the base constructor, where virtual calls wouldn't yet reach this
    // class's overrides. The destructor calls stop() while the members still exist.
    start();
}

SimulatedFasyRegister::~SimulatedFasyRegister()
{
    stop();
}

void SimulatedFasyRegister::damage(std::string& frame) const
{
    // The low checksum character.
    frame[frame.size() - 2] = char(frame[frame.size() - 2] ^ 0x01);
}

void SimulatedFasyRegister::take(unsigned char byte)
{
    if (frame_.empty()) {
        if (byte == ENQ) {
            ++polls_;
            if (silent_)
                return;
            // Woken, or called again after a reopening: it starts afresh with an idle poll.
            awake_ = true;
            awaiting_ = false;
            // A refusal left at the front is dropped on waking; any other scripted packet stays
            // and goes out again under a new number.
            if (!script_.empty() && script_.front().give_up_unanswered)
                script_.pop_front();
            unanswered_ = 0;
            next_at_ = SimulatedTime::now();
        } else if (byte == START) {
            frame_.assign(1, char(byte));
        }
        return;
    }
    frame_ += char(byte);
    // 38 is an empty payload and 96 one of 58 characters. Outside that range the start is
    // forgotten, and bytes are skipped until the next ENQ or START.
    if (frame_.size() == 2 && (byte < 38 || byte > 96)) {
        frame_.clear();
        return;
    }
    if (frame_.size() >= 3 && frame_.size() == size_t(static_cast<unsigned char>(frame_[1]) - 32)) {
        std::string bytes = std::exchange(frame_, {});
        on_packet(bytes);
    }
}

void SimulatedFasyRegister::on_packet(const std::string& bytes)
{
    // take() lets through no packet shorter than 6 bytes, so the subtraction can't wrap.
    std::string payload = bytes.substr(3, bytes.size() - 6);
    // A busy byte has no number of its own: any answer will do.
    bool numbered = static_cast<unsigned char>(bytes[2]) == number_ || sent_payload_ == "BELL";
    // Rebuilding the packet from its number and payload and comparing all bytes checks the length,
    // both check characters and END at once.
    FasyReply reply{payload, fasy_packet(static_cast<unsigned char>(bytes[2]), payload) == bytes,
                    awaiting_ && numbered, sent_payload_};
    log_.push_back(reply);
    // A damaged or unexpected reply is logged but leaves awaiting_ set, so the timeout still runs
    // and the packet is repeated.
    if (silent_ || !reply.answers || !reply.good)
        return;
    awaiting_ = false;
    unanswered_ = 0;
    if (awaiting_script_)
        script_.pop_front();
    next_at_ = SimulatedTime::now() + static_cast<uint64_t>(pace_ms_);
    bool command = payload.starts_with("*D") || payload.starts_with("*S") || payload.starts_with("*T");
    if (command && refuse_ > 0) {
        --refuse_;
        // Put at the front, after the answered packet was popped, so the refusal is the next
        // scripted packet to go.
        script_.push_front({header + "ERIFIUTATO", true});
    }
}

bool SimulatedFasyRegister::has_work() const
{
    if (silent_ || !awake_)
        return false;
    uint64_t now = SimulatedTime::now();
    // Times are simulated: a reply is awaited for 3000 ms, and after one the pace sets the next
    // sending.
    return awaiting_ ? now >= sent_at_ + reply_timeout_ms : now >= next_at_;
}

void SimulatedFasyRegister::idle()
{
    if (!has_work())
        return;
    if (!awaiting_) {
        send_next();
        return;
    }
    // No reply in time: the register sends the packet again, and after a few falls asleep.
    if (awaiting_script_ && script_.front().give_up_unanswered) {
        script_.pop_front();
        awaiting_ = false;
        next_at_ = SimulatedTime::now();
        return;
    }
    // The first sending is followed by up to three repeats; the fourth timeout puts the register
    // to sleep until an ENQ comes.
    if (++unanswered_ > max_unanswered) {
        awake_ = awaiting_ = false;
        return;
    }
    ++resent_;
    sent_at_ = SimulatedTime::now();
    send(sent_frame_, true);
}

void SimulatedFasyRegister::send_next()
{
    awaiting_ = true;
    sent_at_ = SimulatedTime::now();
    if (busy_ > 0) {
        // The PC answers a busy byte with the number of the packet it last received.
        --busy_;
        // Keeps the answer to a busy byte from popping a scripted packet that hasn't been sent.
        awaiting_script_ = false;
        sent_payload_ = "BELL";
        sent_frame_ = std::string(1, BELL);
        send(sent_frame_, false);
        return;
    }
    awaiting_script_ = !script_.empty();
    send_packet(awaiting_script_ ? script_.front().payload : idle_payload);
}

void SimulatedFasyRegister::send_packet(const std::string& payload)
{
    ++number_;
    // Numbers run through the printable characters 0x21 to 0x7E and then start over, so they never
    // equal a control byte.
    if (number_ < 0x21 || number_ > 0x7E)
        number_ = 0x21;
    sent_payload_ = payload;
    sent_frame_ = fasy_packet(number_, payload);
    send(sent_frame_, true);
}

void SimulatedFasyRegister::set_pace(int milliseconds)
{
    std::lock_guard guard(lock_);
    pace_ms_ = milliseconds;
}

void SimulatedFasyRegister::refuse_next(int commands)
{
    std::lock_guard guard(lock_);
    refuse_ = commands;
}

void SimulatedFasyRegister::busy_next(int packets)
{
    std::lock_guard guard(lock_);
    busy_ = packets;
}

void SimulatedFasyRegister::ask_for_plu(std::string code)
{
    std::lock_guard guard(lock_);
    code.resize(15, ' ');
    script_.push_back({header + "I" + code});
}

void SimulatedFasyRegister::send_journal(std::vector<std::string> records)
{
    std::lock_guard guard(lock_);
    // Numbering goes on across calls, starting at 0001.
    for (const std::string& record : records)
        script_.push_back({header + "S" + four_digits(++record_number_) + record});
}

std::vector<FasyReply> SimulatedFasyRegister::replies()
{
    std::lock_guard guard(lock_);
    return log_;
}

std::vector<std::string> SimulatedFasyRegister::answers_to(char type)
{
    std::vector<std::string> answers;
    for (const FasyReply& reply : replies()) {
        // The type follows the ten-character header, so an idle poll, which has nothing after it,
        // counts as ' '. Replies with a wrong checksum are included if their number matched.
        char to = reply.to.size() > 10 ? reply.to[10] : ' ';
        if (reply.answers && reply.to != "BELL" && to == type)
            answers.push_back(reply.payload);
    }
    return answers;
}

std::vector<std::string> SimulatedFasyRegister::commands()
{
    std::vector<std::string> sent;
    // Reads the whole log, so commands that arrived damaged or unasked are listed too.
    for (const FasyReply& reply : replies())
        if (reply.payload.starts_with("*"))
            sent.push_back(reply.payload);
    return sent;
}

int SimulatedFasyRegister::polls_received()
{
    std::lock_guard guard(lock_);
    return polls_;
}

int SimulatedFasyRegister::packets_sent_again()
{
    std::lock_guard guard(lock_);
    return resent_;
}

bool SimulatedFasyRegister::script_done()
{
    std::lock_guard guard(lock_);
    return script_.empty();
}

void SimulatedFasyRegister::clear_log()
{
    std::lock_guard guard(lock_);
    // The poll and resend counts are kept.
    log_.clear();
}

std::string fasy_opened(int receipt, char operator_character)
{
    return "CI31/12/26 18:45" + std::string(1, operator_character) + right(std::to_string(receipt), 4);
}

std::string fasy_sale(const std::string& code, char department, int price, int thousandths, char kind)
{
    std::string field = code;
    field.resize(13, ' ');
    // 1.5 pieces are passed as 1500 and written " 1500"; a negative quantity gives five blanks.
    return "V" + std::string(1, kind) + field + department + right(std::to_string(price), 7) +
           right(thousandths < 0 ? "" : std::to_string(thousandths), 5);
}

std::string fasy_variation(char type, int amount)
{
    return "S" + std::string(1, type) + " " + right("10", 4) + right(std::to_string(amount), 10);
}

std::string fasy_total(int amount)
{
    return "CT" + right(std::to_string(amount), 10);
}

std::string fasy_paid(int amount)
{
    return "CP1" + right(std::to_string(amount), 10);
}

std::string fasy_closed(int receipt)
{
    return "CF31/12/26 18:46" + right(std::to_string(receipt), 4);
}

} // namespace velto::cashreg::testing
