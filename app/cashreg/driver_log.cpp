/*
 * Holds one log file behind a mutex. The optional spec is itself the open or closed state, and a
 * write while open appends under the lock.
 */
#include "app/cashreg/driver_log.h"

#include "app/shell/log_files.h"

#include <cstdarg>
#include <cstdio>

namespace velto::cashreg {

Result DriverLog::open()
{
    FileSpec spec;
    TRY(create_dated_log(prefix_, spec));
    std::lock_guard guard(lock_);
    spec_ = spec;
    return 0;
}

void DriverLog::write(std::string_view text)
{
    std::lock_guard guard(lock_);
    if (spec_)
        (void)append_dated_line(*spec_, text);
}

void DriverLog::line(const char* format, ...)
{
    if (!is_open())
        return;
    // A longer line is cut to 255 characters. The check above only saves the formatting: write()
    // tests again under its lock, since a close may come in between.
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    write(text);
}

void DriverLog::close()
{
    std::lock_guard guard(lock_);
    spec_.reset();
}

bool DriverLog::is_open()
{
    std::lock_guard guard(lock_);
    return spec_.has_value();
}

std::string DriverLog::path()
{
    std::lock_guard guard(lock_);
    return spec_ ? file_spec_path(*spec_) : std::string();
}

} // namespace velto::cashreg
