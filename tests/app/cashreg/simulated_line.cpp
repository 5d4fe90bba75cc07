/*
 * Runs the far end of a pseudo-terminal on a thread of its own, in time that moves only when it is
 * advanced. The thread hands each byte it reads to the derived class, whose answers wait in a
 * queue until the shared clock reaches their due time. The program's wait function, installed by
 * SimulatedTime, first settles the active line and then moves that clock a little. One lock guards
 * the queue, the fault counts and the flags.
 */
#include "app/cashreg/simulated_line.h"

#include "platform/ports/port_devices.h"
#include "platform/ports/serial_port.h"
#include "platform/shell/clock.h"

#include <algorithm>
#include <chrono>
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

std::atomic<uint64_t> simulated_now{1'000'000};
std::atomic<SimulatedLine*> active_line{nullptr};

uint64_t simulated_milliseconds()
{
    return simulated_now.load();
}

int waiting_bytes(int fd)
{
    int count = 0;
    return ::ioctl(fd, FIONREAD, &count) == 0 ? count : 0;
}

// The program waits: the register first takes in and answers what it was
// sent; then, unless an answer is on its way, the clock moves on.
void simulated_wait(host::SerialDevice device, int32_t milliseconds, bool until_input)
{
    SimulatedLine* line = active_line.load();
    if (line) {
        line->settle();
        if (until_input && line->wrote_since_settle()) {
            pollfd waiting{static_cast<int>(device), POLLIN, 0};
            if (::poll(&waiting, 1, 50) == 1)
                return;
        }
    }
    // Bytes the program has just written may still be on their way to the register.
    ::usleep(200);
    // One wait moves the clock by 1 to 10 ms: 0 counts as 1, so that time still passes, and 3000
    // counts as 10, so that a late answer is not overshot by much.
    SimulatedTime::advance(static_cast<uint64_t>(std::min<int32_t>(std::max(milliseconds, 1), 10)));
}

} // namespace

SimulatedTime::SimulatedTime()
{
    (void)set_millisecond_clock(&simulated_milliseconds);
    (void)set_serial_wait(&simulated_wait);
}

SimulatedTime::~SimulatedTime()
{
    (void)set_millisecond_clock(nullptr);
    (void)set_serial_wait(nullptr);
}

uint64_t SimulatedTime::now()
{
    return simulated_now.load();
}

void SimulatedTime::advance(uint64_t milliseconds)
{
    simulated_now += milliseconds;
}

RegisterRealTime::RegisterRealTime()
    : thread_([this] {
          auto last = std::chrono::steady_clock::now();
          while (running_) {
              std::this_thread::sleep_for(std::chrono::milliseconds(1));
              auto now = std::chrono::steady_clock::now();
              auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now - last).count();
              if (ms > 0) {
                  SimulatedTime::advance(static_cast<uint64_t>(ms));
                  // Only whole milliseconds are taken off: after 1.7 ms the clock gets 1, and the
                  // other 0.7 counts in the next round.
                  last += std::chrono::milliseconds(ms);
              }
          }
      })
{}

RegisterRealTime::~RegisterRealTime()
{
    running_ = false;
    thread_.join();
}

SimulatedLine::SimulatedLine(std::string port) : port_(std::move(port))
{
    // The slave side stays open here too, so the master sees no hang-up when the program closes
    // its own end.
    char name[256] = {};
    if (::openpty(&master_, &slave_, name, nullptr, nullptr) != 0)
        std::perror("openpty");
    // Raw mode lets control bytes such as 0x03 and 0x04 through unchanged and without echo;
    // non-blocking reads let the loop in run() end once the input is drained.
    termios mode{};
    ::tcgetattr(master_, &mode);
    ::cfmakeraw(&mode);
    ::tcsetattr(master_, TCSANOW, &mode);
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    set_port_device_path(port_, name);
}

SimulatedLine::~SimulatedLine()
{
    stop();
    set_port_device_path(port_, "");
    ::close(master_);
    ::close(slave_);
}

void SimulatedLine::start()
{
    active_line = this;
    thread_ = std::thread([this] { run(); });
}

// The derived destructor has to call this while its overrides still exist, since the thread calls
// them. The second call, from the base destructor, finds nothing to join.
void SimulatedLine::stop()
{
    running_ = false;
    if (thread_.joinable())
        thread_.join();
    active_line = nullptr;
}

void SimulatedLine::run()
{
    while (running_) {
        pollfd waiting{master_, POLLIN, 0};
        (void)::poll(&waiting, 1, 1);
        std::lock_guard guard(lock_);
        busy_ = true;
        unsigned char buffer[512];
        ssize_t got = 0;
        while ((got = ::read(master_, buffer, sizeof buffer)) > 0)
            for (ssize_t i = 0; i < got; ++i)
                take(buffer[i]);
        // What is due goes out in order; a late answer holds back nothing sent after it.
        for (auto next = outgoing_.begin(); next != outgoing_.end();) {
            if (next->due > SimulatedTime::now()) {
                ++next;
                continue;
            }
            (void)!::write(master_, next->bytes.data(), next->bytes.size());
            wrote_ = true;
            next = outgoing_.erase(next);
        }
        idle();
        busy_ = false;
    }
}

// Late answers do not count as due, so they cannot hold this up while the clock stands still. The
// caller must not hold the lock, which the line's thread needs to get on.
void SimulatedLine::settle()
{
    for (;;) {
        {
            std::lock_guard guard(lock_);
            bool due = std::any_of(outgoing_.begin(), outgoing_.end(),
                                   [](const Outgoing& o) { return o.due <= SimulatedTime::now(); });
            if (!busy_ && waiting_bytes(master_) == 0 && !due && !has_work())
                return;
        }
        ::usleep(50);
    }
}

bool SimulatedLine::wrote_since_settle()
{
    std::lock_guard guard(lock_);
    return std::exchange(wrote_, false);
}

// Flips two bits of the last byte, such as 0x40 to 0x51; the frame must not be empty.
void SimulatedLine::damage(std::string& frame) const
{
    frame.back() = char(frame.back() ^ 0x11);
}

// Needs the lock held, as it is in take() and idle(). Damage comes before repetition, so both
// copies of a repeated frame are damaged. After answer_late(1, 500), a frame sent at 1,000,000 is
// due at 1,000,500 and the next one at once.
void SimulatedLine::send(std::string bytes, bool with_faults)
{
    uint64_t due = SimulatedTime::now();
    if (with_faults) {
        if (damage_ > 0) {
            --damage_;
            damage(bytes);
        }
        if (late_count_ > 0) {
            --late_count_;
            due += static_cast<uint64_t>(late_ms_);
        }
        if (repeat_ > 0) {
            --repeat_;
            bytes += bytes;
        }
    }
    outgoing_.push_back({std::move(bytes), due});
}

void SimulatedLine::set_silent(bool silent)
{
    std::lock_guard guard(lock_);
    silent_ = silent;
}

void SimulatedLine::damage_next(int frames)
{
    std::lock_guard guard(lock_);
    damage_ = frames;
}

void SimulatedLine::repeat_next(int frames)
{
    std::lock_guard guard(lock_);
    repeat_ = frames;
}

void SimulatedLine::answer_late(int frames, int milliseconds)
{
    std::lock_guard guard(lock_);
    late_count_ = frames;
    late_ms_ = milliseconds;
}

} // namespace velto::cashreg::testing
