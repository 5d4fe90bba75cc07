/*
 * Plays the register's side of the link: a state machine cuts the PC's bytes into frames, and a
 * handler for each kind logs the frame and queues the answer. The last command decides what the
 * next poll is answered with, and that reply stays open until the PC has acknowledged it. Calls
 * that the register makes itself wait in a queue and start from idle() between exchanges. Tests
 * write the script and read the log under the lock that the line's thread holds while it runs the
 * handlers.
 */
#include "app/cashreg/simulated_register.h"

#include <algorithm>
#include <utility>

namespace velto::cashreg::testing {

namespace {

constexpr unsigned char SOH = 0x01, STX = 0x02, ETX = 0x03, EOT = 0x04, ENQ = 0x05, ACK = 0x06, NAK = 0x15,
                        EM = 0x19;

unsigned char bcc_of(const std::string& bytes)
{
    unsigned char bcc = 0;
    for (char c : bytes)
        bcc ^= static_cast<unsigned char>(c);
    return bcc;
}

// Drops the sign and pads with zeros, but never cuts: -5 in width 2 gives "05", while 123 in width
// 2 stays "123".
std::string digits(int64_t value, int width)
{
    std::string text = std::to_string(value < 0 ? -value : value);
    return std::string(size_t(std::max(0, width - int(text.size()))), '0') + text;
}

} // namespace

SimulatedRegister::SimulatedRegister(std::string port) : SimulatedLine(std::move(port))
{
    // Started here and not in the base, because the thread calls take() and idle(), which need
    // this class's members.
    start();
}

SimulatedRegister::~SimulatedRegister()
{
    stop();
}

void SimulatedRegister::idle()
{
    if (!calling_ && !calls_.empty() && nothing_outgoing() && parse_ == Parse::none && !reply_open_)
        start_next_call();
}

bool SimulatedRegister::has_work() const
{
    return !calling_ && !calls_.empty() && parse_ == Parse::none && !reply_open_;
}

// Parsing goes by position: a check character may equal any control byte.
void SimulatedRegister::take(unsigned char byte)
{
    switch (parse_) {
    case Parse::none:
        if (byte == EOT) {
            if (expect_eot_) {
                expect_eot_ = false;
                log_.push_back({Received::control, std::string(1, char(EOT))});
                send(std::string(1, char(EOT)), false);
                return;
            }
            frame_.assign(1, char(byte));
            parse_ = Parse::eot;
        } else if (byte == SOH) {
            frame_.assign(1, char(byte));
            parse_ = Parse::data;
        } else if (byte == ACK || byte == NAK) {
            on_control(byte);
        }
        return;
    case Parse::eot:
        frame_ += char(byte);
        // Polls and commands share their first four bytes: ENQ in the fourth makes it a poll,
        // anything else leads on to a command of ten bytes.
        if (frame_.size() == 4 && byte == ENQ) {
            parse_ = Parse::none;
            on_poll();
        } else if (frame_.size() == 4) {
            parse_ = Parse::command;
        }
        return;
    case Parse::command:
        frame_ += char(byte);
        if (frame_.size() == 10) {
            parse_ = Parse::none;
            // The check in byte 9 covers bytes 3 to 8; the function code is bytes 5 to 7.
            bool good = static_cast<unsigned char>(frame_[9]) == bcc_of(frame_.substr(3, 6));
            on_command(frame_.substr(5, 3), good);
        }
        return;
    case Parse::data:
        frame_ += char(byte);
        if (byte == ETX)
            parse_ = Parse::data_bcc;
        return;
    case Parse::data_bcc: {
        frame_ += char(byte);
        parse_ = Parse::none;
        // The check is part of frame_, so a right frame XORs to zero; only seven bits count, as in
        // frame().
        bool good = (bcc_of(frame_) & 0x7F) == 0;
        // Leaves out the six bytes up to STX and the closing ETX and check: a frame of 20 bytes
        // has a body of 12.
        std::string body = frame_.substr(6, frame_.size() - 8);
        if (!body.empty() && body.back() == char(EM))
            body.pop_back();
        on_data(body, good);
        return;
    }
    }
}

void SimulatedRegister::on_command(const std::string& code, bool good)
{
    log_.push_back({Received::command, code, good});
    if (silent_)
        return;
    if (code == "000") {
        // The go-ahead to a call: the register sends what it called for, unacknowledged.
        if (calling_ && !call_sent_) {
            call_sent_ = true;
            send(calls_.front().frame, true);
        }
        return;
    }
    if (!good || refuse_ > 0) {
        // Only a good frame uses up a refusal; one with a wrong check gets its NAK anyway.
        refuse_ -= good ? 1 : 0;
        send(std::string(1, char(NAK)), false);
        return;
    }
    pending_command_ = code;
    reply_open_ = false;
    send(std::string(1, char(ACK)), false);
}

void SimulatedRegister::on_poll()
{
    log_.push_back({Received::poll, {}});
    if (silent_)
        return;
    // An open reply is sent again as it stands, so a poll repeated after a NAK neither skips nor
    // loses a block.
    if (!reply_open_) {
        if (pending_command_ == "501") {
            std::string records = journal_.empty() ? std::string() : journal_.front();
            reply_ = {frame('s', records, true), -1, true, !journal_.empty()};
        } else if (pending_command_ == "445") {
            // EM marks the last block: of two, the first goes without it and the second with it.
            bool last = identification_.size() <= 1;
            std::string block = identification_.empty() ? std::string() : identification_.front();
            reply_ = {frame('i', block, last), -1, false, !identification_.empty()};
        } else {
            char letter = statuses_.empty() ? 'A' : statuses_.front();
            reply_ = {frame(letter, {}, false), 2, false};
        }
        reply_open_ = true;
    }
    acks_seen_ = 0;
    send_reply(reply_);
}

void SimulatedRegister::send_reply(const Reply& reply)
{
    send(reply.frame, true);
}

void SimulatedRegister::on_data(const std::string& body, bool good)
{
    log_.push_back({Received::data, body, good});
    if (silent_)
        return;
    if (awaiting_answer_) {
        // The PC's answer to a PLU request: sent once, not acknowledged.
        awaiting_answer_ = false;
        calls_.pop_front();
        calling_ = false;
        return;
    }
    if (!good || refuse_ > 0) {
        refuse_ -= good ? 1 : 0;
        send(std::string(1, char(NAK)), false);
        return;
    }
    send(std::string(1, char(ACK)), false);
    char letter = body.empty() ? 0 : body[0];
    if (letter == 't') {
        pending_command_.clear(); // the result is asked with a plain poll
        reply_open_ = false;
    } else if (letter == 'u' || letter == 'r' || letter == 'v') {
        // take() then answers the PC's next EOT with one of its own, instead of reading it as the
        // start of a poll or command.
        expect_eot_ = true;
    }
}

void SimulatedRegister::on_control(unsigned char byte)
{
    log_.push_back({Received::control, std::string(1, char(byte))});
    if (silent_)
        return;
    // While a call is under way, ACK and NAK belong to the call and not to a reply. A journal call
    // ends with the ACK; a PLU request stays at the front of the queue until the PC's data
    // arrives.
    if (calling_ && call_sent_) {
        if (byte == NAK) {
            // The exchange ends, and the register sends its frame again.
            send(std::string(1, char(EOT)), false);
            send(calls_.front().frame, true);
            return;
        }
        send(std::string(1, char(EOT)), false);
        if (calls_.front().request) {
            awaiting_answer_ = true;
            return;
        }
        calls_.pop_front();
        calling_ = false;
        return;
    }
    if (!reply_open_)
        return;
    if (byte == NAK)
        return; // the PC polls again and gets the same reply
    if (reply_.acks_then_eot < 0) {
        // A block taken: the next read gets the next one.
        if (reply_.carries_block && reply_.journal)
            journal_.pop_front();
        else if (reply_.carries_block)
            identification_.pop_front();
        reply_open_ = false;
        return;
    }
    // The first ACK is only counted; the second takes the status off the list and closes with EOT.
    // on_poll() resets the count, so both must follow the same poll.
    if (++acks_seen_ == reply_.acks_then_eot) {
        if (!statuses_.empty())
            statuses_.pop_front();
        reply_open_ = false;
        send(std::string(1, char(EOT)), false);
    }
}

// Only rings with ENQ; the frame itself waits for command 000. Setting calling_ keeps idle() from
// ringing again meanwhile.
void SimulatedRegister::start_next_call()
{
    calling_ = true;
    call_sent_ = false;
    send(std::string(1, char(ENQ)), false);
}

std::string SimulatedRegister::frame(char letter, const std::string& data, bool em) const
{
    std::string bytes = {char(SOH), '0', '1', '0', '0', char(STX), letter};
    bytes += data;
    if (em)
        bytes += char(EM);
    bytes += char(ETX);
    // The check is the XOR of the bytes before it, SOH included, cut to seven bits: letter A
    // without data or EM gives 0x40.
    bytes += char(bcc_of(bytes) & 0x7F);
    return bytes;
}

void SimulatedRegister::refuse_next(int frames)
{
    std::lock_guard guard(lock_);
    refuse_ = frames;
}

// Replaces what is left of the list: "BC" gives B, then C, then A from there on.
void SimulatedRegister::statuses(std::string letters)
{
    std::lock_guard guard(lock_);
    statuses_.assign(letters.begin(), letters.end());
}

void SimulatedRegister::identify_with(std::vector<std::string> blocks)
{
    std::lock_guard guard(lock_);
    identification_.assign(blocks.begin(), blocks.end());
}

void SimulatedRegister::add_journal_block(std::vector<std::string> records)
{
    std::lock_guard guard(lock_);
    std::string block;
    for (const std::string& record : records)
        block += record;
    journal_.push_back(block);
}

void SimulatedRegister::call_with_journal(std::vector<std::string> records)
{
    std::lock_guard guard(lock_);
    std::string block;
    for (const std::string& record : records)
        block += record;
    calls_.push_back({frame('s', block, true), false});
}

void SimulatedRegister::call_for_plu(std::string code16)
{
    std::lock_guard guard(lock_);
    code16.resize(16, ' ');
    calls_.push_back({frame('q', code16, true), true});
}

std::vector<Received> SimulatedRegister::received()
{
    std::lock_guard guard(lock_);
    return log_;
}

std::vector<std::string> SimulatedRegister::data_frames(char letter)
{
    std::vector<std::string> frames;
    // received() takes the lock itself, so this must not hold it. Frames with a wrong check or
    // answered with NAK are in the list too.
    for (const Received& r : received())
        if (r.kind == Received::data && !r.text.empty() && r.text[0] == letter)
            frames.push_back(r.text.substr(1));
    return frames;
}

int SimulatedRegister::count(Received::Kind kind)
{
    auto log = received();
    return static_cast<int>(
        std::count_if(log.begin(), log.end(), [&](const Received& r) { return r.kind == kind; }));
}

bool SimulatedRegister::calls_done()
{
    std::lock_guard guard(lock_);
    return calls_.empty() && !calling_;
}

void SimulatedRegister::clear_log()
{
    std::lock_guard guard(lock_);
    log_.clear();
}

// The fields take 2, 2, 2, 2, 10, 6 and 1 characters, 25 in all, as long as no number outgrows its
// field. The sign is lost: an amount of -250 becomes 0000000250.
std::string item_record(int type, int modifier, int department, int64_t amount, int64_t quantity)
{
    std::string record = digits(type, 2) + digits(modifier, 2) + "00" + digits(department, 2) +
                         digits(amount, 10) + digits(quantity, 6) + " ";
    return record;
}

std::string description_record(int type, std::string text)
{
    text.resize(16, ' ');
    return digits(type, 2) + "00" + text + "     ";
}

std::string end_record(int operator_number, int day, int payment, int64_t total, int receipt, int hour)
{
    // digits() drops the sign, so the last character carries it: a total of -1250 is written
    // 0000001250 and the record ends in 1.
    return "05" + digits(operator_number, 2) + digits(day, 2) + digits(payment, 2) + digits(total, 10) +
           digits(receipt, 4) + digits(hour, 2) + (total < 0 ? "1" : "0");
}

} // namespace velto::cashreg::testing
