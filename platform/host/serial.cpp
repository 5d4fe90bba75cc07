/*
 * Drives a serial line, or a plain file or pseudo-terminal in its place, through one non-blocking
 * descriptor whose number is the device handle. Opening claims the device, serial_apply sets speed
 * and framing, and reads and writes then move bytes until they are done, fail or run out of time.
 * Both loops try the transfer first and wait in poll only when nothing moved. Calls that make
 * sense only for a terminal report success or zero on other files, so callers need not tell them
 * apart.
 */
#include "platform/host/serial.h"

#include "platform/host/file.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

namespace velto::host {

namespace {

using Clock = std::chrono::steady_clock;

int fd_of(SerialDevice device)
{
    return static_cast<int>(device);
}

bool is_terminal(int fd)
{
    return ::isatty(fd) == 1;
}

// Picks the first listed rate not below the one asked for: 14400 becomes 19200. Zero and negative
// values give 300, and anything above the table gives 115200.
speed_t speed_of(int32_t baud)
{
    struct Rate
    {
        int32_t baud;
        speed_t speed;
    };
    static constexpr Rate rates[] = {{300, B300},     {600, B600},      {1200, B1200},   {2400, B2400},
                                     {4800, B4800},   {9600, B9600},    {19200, B19200}, {38400, B38400},
                                     {57600, B57600}, {115200, B115200}};
    for (const Rate& rate : rates)
        if (baud <= rate.baud)
            return rate.speed;
    return B115200;
}

tcflag_t size_bits(int32_t data_bits)
{
    switch (data_bits) {
    case 8:
        return CS8;
    case 7:
        return CS7;
    case 6:
        return CS6;
    default:
        return CS5;
    }
}

void set_framing(termios& mode, const SerialLine& line)
{
    // Comes first because it resets the character size, parity and input flags that are set below.
    cfmakeraw(&mode);
    cfsetispeed(&mode, speed_of(line.baud));
    cfsetospeed(&mode, speed_of(line.baud));
    // CLOCAL ignores the carrier line, so a cable without it still works; CREAD turns the receiver
    // on.
    mode.c_cflag = (mode.c_cflag & ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS)) |
                   size_bits(line.data_bits) | CLOCAL | CREAD;
    if (line.parity != Parity::none)
        mode.c_cflag |= PARENB | (line.parity == Parity::odd ? PARODD : 0);
    if (line.two_stop_bits)
        mode.c_cflag |= CSTOPB;
    if (line.rts_cts)
        mode.c_cflag |= CRTSCTS;
    // cfmakeraw leaves some of these bits as the last user of the line set them, so they are
    // cleared before the wanted ones are added.
    mode.c_iflag &= ~(IXON | IXOFF | IXANY | INPCK);
    if (line.xon_xoff_out)
        mode.c_iflag |= IXON;
    if (line.xon_xoff_in)
        mode.c_iflag |= IXOFF;
    if (line.check_parity)
        mode.c_iflag |= INPCK;
    mode.c_cc[VSTART] = line.xon;
    mode.c_cc[VSTOP] = line.xoff;
    // With both at 0 a read returns at once, giving 0 bytes when none have arrived. serial_read
    // relies on this and does its waiting in poll.
    mode.c_cc[VMIN] = 0;
    mode.c_cc[VTIME] = 0;
}

// Milliseconds left of a wait that began at `start`; -1 for ever.
int remaining(Clock::time_point start, int32_t milliseconds)
{
    if (milliseconds < 0)
        return -1;
    auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    // The limit covers the whole transfer: 200 of 500 milliseconds spent leaves 300. Never goes
    // below 0, because poll takes a negative value as no limit.
    return spent >= milliseconds ? 0 : static_cast<int>(milliseconds - spent);
}

bool wait_for(int fd, short events, int milliseconds)
{
    pollfd waiting{fd, events, 0};
    int ready = 0;
    do
        ready = ::poll(&waiting, 1, milliseconds);
    while (ready < 0 && errno == EINTR);
    // A hang-up or error counts as ready, so the caller's next read or write meets it and reports
    // it. An invalid descriptor does not.
    return ready > 0 && (waiting.revents & (events | POLLHUP | POLLERR)) != 0;
}

// The slave side of a pseudo-terminal, which stands in for a line in tests
// and takes no framing of its own.
bool is_pseudo_terminal(int fd)
{
    struct stat kind
    {};
    if (::fstat(fd, &kind) != 0 || !S_ISCHR(kind.st_mode))
        return false;
    unsigned int device_major = major(kind.st_rdev);
    // The range of major numbers that Linux gives to the slave side of pseudo-terminals.
    return device_major >= 136 && device_major <= 143;
}

bool dsr_low(int fd)
{
    int status = 0;
    // True only if the line can report its signals and DSR is off. A file or a device without
    // modem lines never holds up a write.
    return is_terminal(fd) && ::ioctl(fd, TIOCMGET, &status) == 0 && (status & TIOCM_DSR) == 0;
}

} // namespace

Result serial_open(const std::string& path, SerialDevice* out)
{
    *out = SerialDevice::none;
    // O_NOCTTY keeps the line from becoming the controlling terminal. O_NONBLOCK lets the open
    // return without a carrier and lets the transfers keep their own time limits.
    int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return translate_error(errno, path);
    // A terminal is claimed with TIOCEXCL, which makes later ordinary opens fail; other files take
    // an advisory lock that conflicts only with others who lock. Closing the descriptor gives the
    // lock up.
    bool held =
        is_terminal(fd) ? ::ioctl(fd, TIOCEXCL) != 0 && errno == EBUSY : ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    if (held) {
        ::close(fd);
        return sys_sharing_violation;
    }
    // A plain file standing in for a printer fills like paper: each print after the last.
    struct stat kind
    {};
    if (::fstat(fd, &kind) == 0 && S_ISREG(kind.st_mode))
        (void)::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_APPEND);
    *out = static_cast<SerialDevice>(fd);
    return 0;
}

void serial_close(SerialDevice device)
{
    if (device != SerialDevice::none)
        ::close(fd_of(device));
}

// Switches off the terminal's translation of bytes but leaves speed and flow lines to whatever is
// set. A device that is not a terminal translates nothing, so ENOTTY and EINVAL count as success.
Result serial_pass_bytes_through(SerialDevice device)
{
    int fd = fd_of(device);
    termios mode{};
    if (::tcgetattr(fd, &mode) != 0)
        return errno == ENOTTY || errno == EINVAL ? Result{0} : translate_error(errno);
    cfmakeraw(&mode);
    return ::tcsetattr(fd, TCSANOW, &mode) == 0 ? Result{0} : translate_error(errno);
}

Result serial_apply(SerialDevice device, const SerialLine& line)
{
    int fd = fd_of(device);
    termios mode{};
    if (::tcgetattr(fd, &mode) != 0)
        return errno == ENOTTY || errno == EINVAL ? Result{0} : translate_error(errno);
    set_framing(mode, line);
    // A pseudo-terminal may refuse the framing, and that refusal is ignored; a real line reports
    // it.
    if (::tcsetattr(fd, TCSANOW, &mode) != 0 && !is_pseudo_terminal(fd))
        return translate_error(errno);
    // Tells the other end that this side is ready. The result is ignored, as a pseudo-terminal has
    // no such lines.
    int raised = TIOCM_DTR | TIOCM_RTS;
    (void)::ioctl(fd, TIOCMBIS, &raised);
    return 0;
}

// Returns the number of bytes accepted, which is short when time runs out or DSR drops. A negative
// time waits without limit.
Result serial_write(SerialDevice device, std::span<const unsigned char> bytes, int32_t milliseconds,
                    bool needs_dsr)
{
    int fd = fd_of(device);
    Clock::time_point start = Clock::now();
    size_t written = 0;
    while (written < bytes.size()) {
        // Checked before each piece, so a device that goes off line in the middle stops the
        // transfer at once, without using up the time.
        if (needs_dsr && dsr_low(fd))
            break;
        ssize_t sent = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (sent > 0) {
            written += static_cast<size_t>(sent);
            continue;
        }
        // An error after some bytes went out returns their count, so the caller knows where to
        // resume; the error itself is returned only when nothing was written.
        if (sent < 0 && errno != EAGAIN && errno != EINTR)
            return written > 0 ? static_cast<Result>(written) : translate_error(errno);
        int left = remaining(start, milliseconds);
        if (left == 0 || !wait_for(fd, POLLOUT, left))
            break;
    }
    return static_cast<Result>(written);
}

// Fills the whole buffer if time allows and otherwise returns what came, possibly 0. With 0
// milliseconds it takes only what is already waiting.
Result serial_read(SerialDevice device, std::span<unsigned char> buffer, int32_t milliseconds)
{
    int fd = fd_of(device);
    Clock::time_point start = Clock::now();
    size_t got = 0;
    while (got < buffer.size()) {
        ssize_t read = ::read(fd, buffer.data() + got, buffer.size() - got);
        if (read > 0) {
            got += static_cast<size_t>(read);
            continue;
        }
        if (read < 0 && errno != EAGAIN && errno != EINTR)
            return got > 0 ? static_cast<Result>(got) : translate_error(errno);
        int left = remaining(start, milliseconds);
        // A plain file at its end has nothing more to come.
        if (left == 0 || (read == 0 && !is_terminal(fd)) || !wait_for(fd, POLLIN, left))
            break;
    }
    return static_cast<Result>(got);
}

int32_t serial_input_count(SerialDevice device)
{
    int waiting = 0;
    // A device that cannot answer counts as having nothing waiting.
    return ::ioctl(fd_of(device), FIONREAD, &waiting) == 0 ? waiting : 0;
}

void serial_wait_input(SerialDevice device, int32_t milliseconds)
{
    (void)wait_for(fd_of(device), POLLIN, milliseconds);
}

// Counts bytes that serial_write has handed over but the driver has not yet sent.
int32_t serial_output_pending(SerialDevice device)
{
    int pending = 0;
    return ::ioctl(fd_of(device), TIOCOUTQ, &pending) == 0 ? pending : 0;
}

Result serial_purge_input(SerialDevice device)
{
    int fd = fd_of(device);
    // Only a terminal has an input queue to discard; bytes already read by serial_read are not
    // affected.
    if (!is_terminal(fd))
        return 0;
    return ::tcflush(fd, TCIFLUSH) == 0 ? Result{0} : translate_error(errno);
}

} // namespace velto::host
