/*
 * Plays the printer's half of a serial link over a pseudo-terminal. A worker thread turns the PC's
 * bytes into frames, queues ACKs and replies and writes what has come due, while the tests set
 * faults and read the records under the same mutex. The serial wait installed here ties both sides
 * together: it lets the printer settle, then moves simulated time on. Replies and the printer's
 * own messages share one counter and one queue, so the call state and the pending ACK decide when
 * a message may go out.
 */
#include "app/cashreg/simulated_epson.h"

#include "platform/ports/port_devices.h"
#include "platform/ports/serial_port.h"

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#include <utility>

namespace velto::cashreg::testing {

namespace {

constexpr unsigned char STX = 0x02, ETX = 0x03, ACK = 0x06, NAK = 0x15;
// How long the printer waits for the PC's ACK before it sends its frame again.
constexpr uint64_t resend_ms = 1000;

std::atomic<SimulatedEpson*> active_printer{nullptr};
SerialWait previous_wait = nullptr;

int waiting_bytes(int fd)
{
    int count = 0;
    return ::ioctl(fd, FIONREAD, &count) == 0 ? count : 0;
}

// The program waits: the printer first takes in and answers what it was
// sent; then, unless an answer is on its way, the clock moves on.
void printer_wait(host::SerialDevice device, int32_t milliseconds, bool until_input)
{
    if (SimulatedEpson* sim = active_printer.load()) {
        sim->settle();
        if (until_input && sim->wrote_since_settle()) {
            // When the answer shows up within 50 ms of real time, the wait ends with the simulated
            // clock unmoved.
            pollfd waiting{static_cast<int>(device), POLLIN, 0};
            if (::poll(&waiting, 1, 50) == 1)
                return;
        }
    }
    ::usleep(200);
    // One call moves the clock by 1 to 10 ms: 0 counts as 1, so time can't stand still, and 500
    // counts as 10, so a long wait doesn't jump over the printer's own delays.
    SimulatedTime::advance(static_cast<uint64_t>(std::min<int32_t>(std::max(milliseconds, 1), 10)));
}

std::string two_digits(int value)
{
    // The second modulo brings negative values into range: 7 gives "07", 100 gives "00", -1 gives
    // "99". Callers pass counter_ + 1 and rely on the wrap at 100.
    value = ((value % 100) + 100) % 100;
    return {char('0' + value / 10), char('0' + value % 10)};
}

std::string checksum(const std::string& bytes)
{
    int sum = 0;
    // Bytes are summed as signed, so characters from 0x80 up lower the sum; the sign is dropped at
    // the end. The body 00E1001 sums to 359 and gives "59".
    for (char c : bytes)
        sum += static_cast<signed char>(c);
    return two_digits(sum % 100 < 0 ? -(sum % 100) : sum % 100);
}

std::string digits(int64_t value, size_t width)
{
    // Pads but never cuts: 15 in width 7 gives "0000015", while a longer number keeps its digits
    // and shifts the fields after it. The min keeps the unsigned subtraction from wrapping.
    std::string text = std::to_string(value);
    return std::string(width - std::min(width, text.size()), '0') + text;
}

bool is_sale(int message)
{
    return (message >= 1003 && message <= 1005) || (message >= 1009 && message <= 1011) ||
           (message >= 1015 && message <= 1017);
}

int message_number(const std::string& body)
{
    return body.size() >= 4 ? std::stoi(body.substr(0, 4)) : 0;
}

} // namespace

// The counter starts one behind, as frames go out with counter_ + 1: a first counter of 0 stores
// 99 and sends "00". The thread starts last, since run() needs the open master side.
SimulatedEpson::SimulatedEpson(int first_counter, std::string port)
    : port_(std::move(port)), counter_((first_counter + 99) % 100)
{
    char name[256] = {};
    if (::openpty(&master_, &slave_, name, nullptr, nullptr) != 0)
        std::perror("openpty");
    // Raw mode keeps the terminal layer from echoing or translating control bytes. Non-blocking
    // reads let run() drain the input and stop; a blocking read would hold lock_ while it waited.
    termios mode{};
    ::tcgetattr(master_, &mode);
    ::cfmakeraw(&mode);
    ::tcsetattr(master_, TCSANOW, &mode);
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    set_port_device_path(port_, name);
    active_printer = this;
    previous_wait = set_serial_wait(&printer_wait);
    thread_ = std::thread([this] { run(); });
}

SimulatedEpson::~SimulatedEpson()
{
    running_ = false;
    // The thread must be gone before the descriptors it polls and reads are closed.
    thread_.join();
    (void)set_serial_wait(previous_wait);
    active_printer = nullptr;
    set_port_device_path(port_, "");
    ::close(master_);
    ::close(slave_);
}

void SimulatedEpson::run()
{
    while (running_) {
        // The 1 ms limit is real time: the loop has to come round without input too, to notice
        // frames that the simulated clock has made due.
        pollfd waiting{master_, POLLIN, 0};
        (void)::poll(&waiting, 1, 1);
        std::lock_guard guard(lock_);
        busy_ = true;
        unsigned char buffer[512];
        ssize_t got = 0;
        while ((got = ::read(master_, buffer, sizeof buffer)) > 0)
            for (ssize_t i = 0; i < got; ++i)
                take(buffer[i]);
        // A frame not yet due stays queued without holding up those behind it, so an ACK can
        // overtake a delayed reply.
        for (auto next = outgoing_.begin(); next != outgoing_.end();) {
            if (next->due > SimulatedTime::now()) {
                ++next;
                continue;
            }
            (void)!::write(master_, next->bytes.data(), next->bytes.size());
            wrote_ = true;
            next = outgoing_.erase(next);
        }
        // The empty queue matters: a delayed frame that hasn't left yet must not be sent a second
        // time. call_frame_ holds the undamaged bytes, so a resend is good again unless more
        // faults are set.
        if (call_ == Call::awaiting_ack && !silent_ && outgoing_.empty() &&
            SimulatedTime::now() >= call_sent_at_ + resend_ms) {
            // No ACK: the same frame, the same counter.
            call_sent_at_ = SimulatedTime::now();
            ++own_frames_;
            send(call_frame_, true);
        }
        if (message_ready())
            send_next_message();
        busy_ = false;
    }
}

bool SimulatedEpson::message_ready() const
{
    // A reply not yet acknowledged holds its counter; the printer waits a while for the ACK.
    bool reply_settled = !unacknowledged_ || SimulatedTime::now() >= reply_sent_at_ + resend_ms;
    // An ACK carries no counter, so a message sent while a reply's ACK is still expected could be
    // taken as acknowledged by it. A half-read frame also holds the message back.
    return call_ == Call::none && reply_settled && !messages_.empty() && outgoing_.empty() && !in_frame_ &&
           !silent_;
}

// Spins in real time until the input is read and nothing is due; frames due later in simulated
// time don't hold it. Call it without lock_, which it takes itself and which isn't recursive.
void SimulatedEpson::settle()
{
    for (;;) {
        {
            std::lock_guard guard(lock_);
            bool due = std::any_of(outgoing_.begin(), outgoing_.end(),
                                   [](const Outgoing& o) { return o.due <= SimulatedTime::now(); });
            if (!busy_ && waiting_bytes(master_) == 0 && !due && !message_ready())
                return;
        }
        ::usleep(50);
    }
}

bool SimulatedEpson::wrote_since_settle()
{
    std::lock_guard guard(lock_);
    // Reading clears the flag, so one write is reported once.
    return std::exchange(wrote_, false);
}

void SimulatedEpson::take(unsigned char byte)
{
    if (!in_frame_) {
        if (byte == STX) {
            in_frame_ = true;
            frame_.clear();
        } else if (byte == ACK) {
            on_ack();
        }
        return;
    }
    // Inside a frame every byte but ETX is content, even one with the value of STX or ACK.
    if (byte != ETX) {
        frame_ += char(byte);
        return;
    }
    in_frame_ = false;
    // The size test comes first, as size() - 2 would wrap on a frame of fewer than two characters.
    bool good = frame_.size() >= 7 &&
                checksum(frame_.substr(0, frame_.size() - 2)) == frame_.substr(frame_.size() - 2);
    on_frame(frame_, good);
}

// Every frame is logged, but a bad one gets neither ACK nor NAK, so the PC has to time out. A
// refused frame leaves last_pc_counter_ alone, and sending it again counts as a new command.
void SimulatedEpson::on_frame(const std::string& body, bool good)
{
    EpsonReceived got;
    if (body.size() >= 7) {
        got.counter = std::atoi(body.substr(0, 2).c_str());
        got.type = body[3];
        got.command = body.substr(4, 3);
        got.data = body.substr(7, body.size() - 9);
    }
    got.good = good;
    log_.push_back(got);
    if (silent_ || !good)
        return;
    if (refuse_ > 0) {
        --refuse_;
        send(std::string(1, char(NAK)), false);
        return;
    }
    send(std::string(1, char(ACK)), false);
    if (call_ == Call::awaiting_answer &&
        (got.command == "001" || got.command == "057" || got.command == "002")) {
        // The answer to a PLU request: acknowledged only.
        executed_.push_back(got);
        call_ = Call::none;
        return;
    }
    // The stored bytes go out again with their old counter, and neither executed_ nor a pending
    // error is touched.
    if (got.counter == last_pc_counter_ && !last_reply_.empty()) {
        // The PC sends again what it sent: the printer answers again, and does it once.
        send(last_reply_, true);
        return;
    }
    last_pc_counter_ = got.counter;
    executed_.push_back(got);
    std::string reply = "E1" + got.command;
    // -1 means no error, so error 0 can be scripted too; 7 gives "EERR0007". It is used up by one
    // command, which still counts as executed.
    if (error_ >= 0) {
        reply = "EERR00" + two_digits(error_);
        error_ = -1;
    }
    // counter_ itself moves in on_ack(), so a reply left unacknowledged doesn't use up a number.
    last_reply_ = frame(two_digits(counter_ + 1) + reply);
    unacknowledged_ = true;
    reply_sent_at_ = SimulatedTime::now();
    send(last_reply_, true);
    if (call_ == Call::awaiting_text && got.command == "066")
        call_ = Call::none;
}

void SimulatedEpson::on_ack()
{
    ++acks_;
    // The flag lets the counter move once per frame taken; a stray second ACK is counted in acks_
    // but changes nothing else.
    if (unacknowledged_) {
        // A frame taken: the next one carries the next counter.
        counter_ = (counter_ + 1) % 100;
        unacknowledged_ = false;
    }
    if (call_ != Call::awaiting_ack)
        return;
    // The message leaves the queue here and not when sent, so front() is still the one being
    // acknowledged. After 1004 the printer waits for command 066, after 1302 for a PLU answer, and
    // after 1245 it is free at once.
    int message = message_number(messages_.front());
    messages_.pop_front();
    if (is_sale(message))
        call_ = Call::awaiting_text;
    else if (message >= 1300 && message <= 1307)
        call_ = Call::awaiting_answer;
    else
        call_ = Call::none;
}

void SimulatedEpson::send_next_message()
{
    // With counter_ at 4, a message starting 1245 becomes the body "05E1245..." before its
    // checksum.
    call_frame_ = frame(two_digits(counter_ + 1) + "E" + messages_.front());
    unacknowledged_ = true;
    call_ = Call::awaiting_ack;
    call_sent_at_ = SimulatedTime::now();
    ++own_frames_;
    send(call_frame_, true);
}

std::string SimulatedEpson::frame(const std::string& body)
{
    return std::string(1, char(STX)) + body + checksum(body) + char(ETX);
}

// Queues the bytes for run() to write; the caller holds lock_. Faults alter this copy alone, and
// one frame can use up all three kinds. One-byte ACK and NAK must pass false, since the damage
// reaches for the second last byte.
void SimulatedEpson::send(std::string bytes, bool with_faults)
{
    uint64_t due = SimulatedTime::now();
    if (with_faults) {
        if (damage_ > 0) {
            --damage_;
            // The last checksum digit, just before ETX: 4 becomes 5 and 9 becomes 0, so it surely
            // differs and stays a digit.
            char& digit = bytes[bytes.size() - 2];
            digit = digit == '9' ? '0' : char(digit + 1);
        }
        if (late_count_ > 0) {
            --late_count_;
            due += static_cast<uint64_t>(late_ms_);
        }
        if (repeat_ > 0) {
            --repeat_;
            // Doubled after the damage, so both copies carry it.
            bytes += bytes;
        }
    }
    outgoing_.push_back({std::move(bytes), due});
}

void SimulatedEpson::set_silent(bool silent)
{
    // Silence stops new answers, messages and resends; frames already queued still go out, and
    // incoming ones are still logged.
    std::lock_guard guard(lock_);
    silent_ = silent;
}

void SimulatedEpson::refuse_next(int frames)
{
    std::lock_guard guard(lock_);
    refuse_ = frames;
}

void SimulatedEpson::damage_next(int frames)
{
    std::lock_guard guard(lock_);
    damage_ = frames;
}

void SimulatedEpson::repeat_next(int frames)
{
    std::lock_guard guard(lock_);
    repeat_ = frames;
}

void SimulatedEpson::answer_late(int frames, int milliseconds)
{
    std::lock_guard guard(lock_);
    late_count_ = frames;
    late_ms_ = milliseconds;
}

void SimulatedEpson::error_next(int number)
{
    std::lock_guard guard(lock_);
    error_ = number;
}

void SimulatedEpson::send_message(std::string message)
{
    std::lock_guard guard(lock_);
    messages_.push_back(std::move(message));
}

std::vector<EpsonReceived> SimulatedEpson::received()
{
    settle(); // what the PC has sent is taken in first
    std::lock_guard guard(lock_);
    return log_;
}

std::vector<EpsonReceived> SimulatedEpson::executed()
{
    // settle() comes before the guard because it locks the same mutex. The list holds PLU answers
    // too, but no refused or damaged frames.
    settle(); // what the PC has sent is taken in first
    std::lock_guard guard(lock_);
    return executed_;
}

int SimulatedEpson::acks()
{
    settle(); // what the PC has sent is taken in first
    std::lock_guard guard(lock_);
    return acks_;
}

bool SimulatedEpson::messages_done()
{
    std::lock_guard guard(lock_);
    // A sale isn't done until its text line has come, as call_ stays set until then.
    return messages_.empty() && call_ == Call::none && outgoing_.empty();
}

int SimulatedEpson::own_frames_sent()
{
    std::lock_guard guard(lock_);
    // Resends count here; the second copy made by repeat_next() doesn't.
    return own_frames_;
}

void SimulatedEpson::clear_log()
{
    settle(); // what the PC has sent is taken in first
    std::lock_guard guard(lock_);
    log_.clear();
    executed_.clear();
    acks_ = 0;
}

std::string epson_sale(int message, const std::string& code16, int64_t quantity_thousandths, int64_t amount,
                       int department)
{
    std::string text = code16;
    // The code is cut or filled to 16 characters and the name field runs to 40. A quantity of 1.5
    // is passed as 1500 and written "0001500".
    text.resize(16, ' ');
    text += "ARTICOLO";
    text.resize(40, ' ');
    return std::to_string(message) + "01" + text + digits(quantity_thousandths, 7) + std::string(10, ' ') +
           digits(amount, 9) + digits(department, 2);
}

std::string epson_cancel_line()
{
    return "1227" + std::string(10, '0');
}

std::string epson_cancel_receipt(int number)
{
    return "1228" + std::string(30, '0') + digits(number, 4);
}

std::string epson_closing(int number, int day, int month, int year, int hour, int minute, int operator_number)
{
    // The year must be passed with two digits: 2026 would take four places and shift the rest.
    return "1245" + digits(operator_number, 2) + std::string(11, '0') + digits(day, 2) + digits(month, 2) +
           digits(year, 2) + digits(hour, 2) + digits(minute, 2) + digits(number, 4);
}

std::string epson_plu_request(int message, const std::string& code16)
{
    std::string code = code16;
    code.resize(16, ' ');
    return std::to_string(message) + "000" + code;
}

} // namespace velto::cashreg::testing
