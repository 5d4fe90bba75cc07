/*
 * Splits a file into lines from a block in memory that is refilled only when used up. next
 * alternates between refill and take_until_end until a line end or the end of the file, so a line
 * may span several blocks.
 */
#include "platform/text/file_line_reader.h"

#include <algorithm>

namespace velto {

Result FileLineReader::next(std::string& line, size_t room)
{
    line.clear();
    bool started = false; // a byte of this line, its end included, was read
    for (;;) {
        if (at_ == filled_) {
            Result read = refill();
            if (read == FA_ERR_EOF && started)
                return 0; // the last line ended with the file
            if (failed(read))
                return read;
        }
        // A CR can be the last byte of one block and its LF the first of the next. The LF is
        // dropped before started is set; otherwise it would count as an empty line.
        if (after_cr_ && block_[at_] == '\n')
            ++at_;
        after_cr_ = false;
        if (at_ == filled_)
            continue;
        started = true;
        if (take_until_end(line, room))
            return 0;
    }
}

Result FileLineReader::refill()
{
    at_ = filled_ = 0;
    int32_t got = FAReadFile(file_, block_.data(), static_cast<int32_t>(block_.size()), fa_from_position, 0);
    if (got > 0) {
        filled_ = static_cast<size_t>(got);
        return 0;
    }
    Result why = FAGetLastError(file_);
    return failed(why) ? why : FA_ERR_EOF; // an empty read without a reason still ends the file
}

bool FileLineReader::take_until_end(std::string& line, size_t room)
{
    auto begin = block_.begin() + static_cast<ptrdiff_t>(at_);
    auto end = block_.begin() + static_cast<ptrdiff_t>(filled_);
    auto stop = std::find_if(begin, end, [](char c) { return c == '\n' || c == '\r'; });
    // Becomes 0 once line holds room bytes, while at_ still moves on to the line end.
    size_t kept = std::min(static_cast<size_t>(stop - begin), room - std::min(room, line.size()));
    line.append(begin, begin + static_cast<ptrdiff_t>(kept));
    at_ = static_cast<size_t>(stop - block_.begin());
    if (stop == end)
        return false;
    after_cr_ = *stop == '\r';
    ++at_;
    return true;
}

} // namespace velto
