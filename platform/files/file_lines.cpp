#include "platform/files/file_lines.h"

#include "platform/files/file_access_detail.h"

#include <algorithm>

namespace velto {

namespace {

// The bytes of one line as they are read: the first `size` land in the buffer.
struct LineBuffer
{
    char* out;
    int32_t size;
    int32_t stored = 0;
    int32_t counted = 0;

    void put(int byte)
    {
        if (stored < size)
            out[stored++] = static_cast<char>(byte);
        ++counted;
    }
    // Takes back the last byte (a line end that is to be dropped).
    void take_back()
    {
        if (stored == counted)
            --stored;
        --counted;
    }
    void terminate()
    {
        if (size <= 0)
            return;
        if (stored == size)
            --stored; // the NUL takes the place of the last byte
        out[stored] = '\0';
    }
};

// Hands out a file's bytes one by one from chunks, so that a line costs a few
// reads rather than one per byte. Bytes read beyond the line are given back
// to the file by finish(), which leaves the position and the last results as
// reading byte by byte would.
class ByteSource
{
public:
    explicit ByteSource(FAFileHandle* handle) : handle_(handle) {}

    // 0..255, or the read's error at the end of the file.
    Result next()
    {
        if (next_ == size_ && failed(refill())) {
            Result error = FAGetLastError(handle_);
            return last_ = failed(error) ? error : FA_ERR_EOF;
        }
        last_ = 0;
        return static_cast<unsigned char>(chunk_[next_++]);
    }
    void put_back() { --next_; }

    void finish()
    {
        if (int32_t unread = size_ - next_; unread > 0)
            static_cast<void>(FASetFilePos(handle_, fa_from_position, -unread));
        else if (succeeded(last_))
            (void)store_result(handle_, 0); // a short chunk left its end-of-file mark
    }

private:
    Result refill()
    {
        // Short lines are the rule: start small, and widen for a long one.
        size_ = FAReadFile(handle_, chunk_, ask_, fa_from_position, 0);
        next_ = 0;
        ask_ = std::min<int32_t>(ask_ * 2, sizeof chunk_);
        return size_ > 0 ? Result{0} : FA_ERR_EOF;
    }

    FAFileHandle* handle_;
    Result last_ = 0;
    int32_t size_ = 0;
    int32_t next_ = 0;
    int32_t ask_ = 256;
    char chunk_[4096];
};

struct LineEnding
{
    Result kind;      // in mode line_any_end
    Result last_read; // in the other modes: the last byte read, or the read's error
    bool terminated;  // the line end is still among the counted bytes
};

// After a CR: a following LF belongs to the line, any other byte is put back.
LineEnding after_cr(ByteSource& source, LineBuffer& line, bool drop)
{
    Result next = source.next();
    if (next != '\n') {
        if (succeeded(next))
            source.put_back();
        return {line_end_cr, next, true};
    }
    if (drop) {
        line.take_back(); // the CR; the LF is never stored
        return {line_end_crlf, next, false};
    }
    line.put(next);
    return {line_end_crlf, next, false};
}

LineEnding read_until_end(ByteSource& source, LineBuffer& line, uint32_t terminator, bool drop)
{
    bool text_mode = terminator == line_any_end || terminator == line_cr_end;
    for (;;) {
        Result byte = source.next();
        if (failed(byte))
            return {byte, byte, false};
        line.put(byte);
        if (text_mode && byte == '\r')
            return after_cr(source, line, drop);
        if (terminator == line_any_end && byte == '\n')
            return {line_end_lf, byte, true};
        if (!text_mode && byte == static_cast<int>(terminator & 0xFF))
            return {byte, byte, true};
    }
}

} // namespace

Result FAReadLine(FAFileHandle* handle, char* buffer, int32_t* count, uint32_t mode)
{
    if (!handle || handle->tag != fa_handle_tag || !count || (!buffer && *count > 0))
        return store_result(nullptr, GEN_ERR_BAD_PARAM);
    bool drop = mode & line_drop_end;
    uint32_t terminator = mode & ~(line_drop_end | line_add_nul);
    LineBuffer line{buffer, *count};
    ByteSource source(handle);
    LineEnding ending = read_until_end(source, line, terminator, drop);
    source.finish();
    if (ending.terminated && drop)
        line.take_back();
    if (mode & line_add_nul)
        line.terminate();
    *count = line.stored;
    if (terminator != line_any_end)
        return ending.last_read;
    if (ending.kind == FA_ERR_EOF && line.counted > 0)
        return 0; // the last line ended with the file
    return ending.kind;
}

int32_t FAWriteLineEnd(FAFileHandle* handle, int kind)
{
    switch (kind) {
    case line_end_cr:
        return FAWriteFile(handle, "\r", 1, fa_from_position, 0);
    case line_end_lf:
        return FAWriteFile(handle, "\n", 1, fa_from_position, 0);
    case line_end_crlf:
    case line_end_crlf_too:
        if (FAWriteFile(handle, "\r", 1, fa_from_position, 0) != 1)
            return 0;
        return 1 + FAWriteFile(handle, "\n", 1, fa_from_position, 0);
    default:
        return 0;
    }
}

} // namespace velto
