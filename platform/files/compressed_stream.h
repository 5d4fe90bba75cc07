#pragma once
// A file whose whole contents are one raw deflate stream, with no wrapper and
// no check value. Opened for reading it gives the expanded bytes; opened for
// writing it compresses what is written. A reader may position the file first,
// to step over a header of its own:
//
//     ZStream* stream = ZSOpen(&spec, zs_read, 0, Tag(), Tag());
//     if (!stream || failed(FASetFilePos(ZSGetFile(stream), fa_from_start, 124)))
//         ...
//     int32_t got = ZSRead(stream, buffer, sizeof buffer);

#include "platform/core/error.h"
#include "platform/core/tag.h"
#include "platform/files/file_access.h"
#include "platform/files/file_spec.h"

#include <cstdint>

namespace velto {

struct ZStream;

enum ZStreamMode : int
{
    zs_read = 0,
    zs_write = 1,
    zs_pass_through = 2, // reading a file that is not compressed
};

// The stream's status, as the compression library numbers it; zs_file_error for the file's failures.
enum ZStreamStatus : int32_t
{
    zs_ok = 0,
    zs_stream_end = 1,
    zs_file_error = -1,
    zs_state_error = -2,
    zs_data_error = -3,
};

// Flush kinds, as the compression library numbers them.
enum ZFlushKind : int
{
    zs_no_flush = 0,
    zs_sync_flush = 2,
    zs_full_flush = 3,
    zs_finish = 4,
};

// Null for a null spec or when any step fails. Writing replaces the file.
[[nodiscard]] ZStream* ZSOpen(const FileSpec* spec, int mode, int level, Tag creator, Tag type);
// Expanded bytes placed in `buffer`; 0 once the deflate stream has ended. A failure
// answers its status once, then zs_file_error on every later read.
[[nodiscard]] int32_t ZSRead(ZStream* stream, void* buffer, int32_t count);
// Input bytes taken.
[[nodiscard]] int32_t ZSWrite(ZStream* stream, const void* data, int32_t count);
[[nodiscard]] Result ZSFlush(ZStream* stream, int kind);
// Finishes a written stream, closes the file and frees the stream.
Result ZSClose(ZStream* stream);
FAFileHandle* ZSGetFile(ZStream* stream);

} // namespace velto
