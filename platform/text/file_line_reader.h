#pragma once
// The lines of an open File Access file, read a block at a time rather than a
// byte per call. A line ends at LF, CR or CR LF; the end is not part of it.

#include "platform/files/file_access.h"

#include <array>
#include <string>

namespace velto {

class FileLineReader
{
public:
    explicit FileLineReader(FAFileHandle* file) : file_(file) {}

    // The next line, cut to `room` bytes (the rest of a longer one is skipped).
    // 0, or FA_ERR_EOF after the last line, or the read's error.
    [[nodiscard]] Result next(std::string& line, size_t room);

private:
    [[nodiscard]] Result refill();
    // Appends the bytes up to the next line end; true when it was found.
    bool take_until_end(std::string& line, size_t room);

    FAFileHandle* file_;
    std::array<char, 4096> block_{};
    size_t at_ = 0;
    size_t filled_ = 0;
    bool after_cr_ = false; // an LF that follows is the same line end
};

} // namespace velto
