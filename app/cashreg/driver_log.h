#pragma once
// A register driver's daily log: a text file in the logs folder, named by a
// prefix and the moment it is opened, one dated line an event. Lines may come
// from the driver's worker and from the GUI thread: each is one write.
//
//     DriverLog log("epson");
//     (void)log.open();
//     log.write(format_text("epsonfp_open = %d", result));
//     log.close();

#include "platform/core/error.h"
#include "platform/files/file_spec.h"

#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace velto::cashreg {

class DriverLog
{
public:
    explicit DriverLog(std::string prefix) : prefix_(std::move(prefix)) {}

    // Replaces a file of the same name.
    [[nodiscard]] Result open();
    // Nothing while the log is closed.
    void write(std::string_view text);
    // printf-style.
    void line(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void close();
    bool is_open();
    // Where the open log is; empty when closed.
    std::string path();

private:
    std::string prefix_;
    std::mutex lock_;
    std::optional<FileSpec> spec_;
};

} // namespace velto::cashreg
