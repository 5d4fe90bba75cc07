#include "platform/files/file_lines.h"

#include "platform/files/file_access_detail.h"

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

struct LineEnding
{
    Result kind;      // in mode line_any_end
    Result last_read; // in the other modes: the last byte read, or the read's error
    bool terminated;  // the line end is still among the counted bytes
};

// After a CR: a following LF belongs to the line, any other byte is put back.
LineEnding after_cr(FAFileHandle* handle, LineBuffer& line, bool drop)
{
    Result next = FAReadByte(handle);
    if (next != '\n') {
        if (succeeded(next))
            static_cast<void>(FASetFilePos(handle, fa_from_position, -1));
        return {line_end_cr, next, true};
    }
    if (drop) {
        line.take_back(); // the CR; the LF is never stored
        return {line_end_crlf, next, false};
    }
    line.put(next);
    return {line_end_crlf, next, false};
}

LineEnding read_until_end(FAFileHandle* handle, LineBuffer& line, uint32_t terminator, bool drop)
{
    bool text_mode = terminator == line_any_end || terminator == line_cr_end;
    for (;;) {
        Result byte = FAReadByte(handle);
        if (failed(byte))
            return {byte, byte, false};
        line.put(byte);
        if (text_mode && byte == '\r')
            return after_cr(handle, line, drop);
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
    LineEnding ending = read_until_end(handle, line, terminator, drop);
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
