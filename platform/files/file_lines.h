#pragma once
// Lines of text through File Access files.

#include "platform/files/file_access.h"

namespace velto {

// The mode of FAReadLine: a terminator, with the two option bits.
enum LineMode : uint32_t
{
    line_any_end = 0x20000, // LF, CR or CR LF
    line_cr_end = 0x10000,  // CR or CR LF; any other value: that byte
    line_drop_end = 0x80000000u,
    line_add_nul = 0x40000000u,
};

// Kinds of line end, as read and written.
enum LineEnd : int
{
    line_end_cr = 256,
    line_end_crlf = 257,
    line_end_lf = 258,
    line_end_crlf_too = 259,
};

// Reads one line into buffer. count: in the buffer size, out the bytes
// stored there, never more (a longer line is consumed all the same). The
// result is the kind of line end in mode line_any_end (0 for a last line
// that ended with the file), or else the last byte read; at the end of the
// file before any byte, FA_ERR_EOF or the read's error.
[[nodiscard]] Result FAReadLine(FAFileHandle* handle, char* buffer, int32_t* count, uint32_t mode);
// Bytes written.
[[nodiscard]] int32_t FAWriteLineEnd(FAFileHandle* handle, int kind);

} // namespace velto
