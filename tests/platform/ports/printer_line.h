#pragma once
// The far end of a pseudo-terminal standing in for a printer's port, read all
// along so that the printer never waits: what a direct printer sends arrives
// here byte for byte.

#include "platform/ports/port_devices.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <mutex>
#include <poll.h>
#include <string>
#include <thread>
#include <unistd.h>

namespace velto::testing {

class PrinterLine
{
public:
    explicit PrinterLine(std::string port = "COM1") : port_(std::move(port))
    {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        EXPECT_GE(master_, 0);
        EXPECT_EQ(grantpt(master_), 0);
        EXPECT_EQ(unlockpt(master_), 0);
        set_port_device_path(port_, ptsname(master_));
        reader_ = std::thread([this] { read_all(); });
    }
    ~PrinterLine()
    {
        stop_ = true;
        reader_.join();
        set_port_device_path(port_, "");
        ::close(master_);
    }
    PrinterLine(const PrinterLine&) = delete;
    PrinterLine& operator=(const PrinterLine&) = delete;

    // Everything that came, once the line has been quiet for a moment.
    std::string received()
    {
        for (size_t seen = SIZE_MAX; seen != size();)
            seen = size(), std::this_thread::sleep_for(std::chrono::milliseconds(200));
        std::lock_guard lock(mutex_);
        return bytes_;
    }

private:
    std::string port_;
    int master_ = -1;
    std::atomic<bool> stop_ = false;
    std::thread reader_;
    std::mutex mutex_;
    std::string bytes_;

    size_t size()
    {
        std::lock_guard lock(mutex_);
        return bytes_.size();
    }
    void read_all()
    {
        char buffer[4096];
        while (!stop_) {
            pollfd waiting{master_, POLLIN, 0};
            if (::poll(&waiting, 1, 50) != 1)
                continue;
            ssize_t got = ::read(master_, buffer, sizeof buffer);
            if (got > 0) {
                std::lock_guard lock(mutex_);
                bytes_.append(buffer, size_t(got));
            }
        }
    }
};

} // namespace velto::testing
