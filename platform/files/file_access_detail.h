#pragma once
// Shared by the File Access sources; not for callers of the package.

#include "platform/files/file_access.h"
#include "platform/files/file_info.h"

#include <span>

namespace velto {

// Stores a result as the handle's (when given) and the package's last one.
Result store_result(FAFileHandle* handle, Result result);

// The memory copy of a file opened in memory mode.
[[nodiscard]] Result load_memory_copy(FAFileHandle& handle);
void free_memory_copy(FAFileHandle& handle);
[[nodiscard]] int64_t read_memory_copy(FAFileHandle& handle, void* buffer, int32_t count);
[[nodiscard]] int64_t write_memory_copy(FAFileHandle& handle, const void* buffer, int32_t count);
[[nodiscard]] Result seek_memory_copy(FAFileHandle& handle, int method, int32_t offset);
[[nodiscard]] Result resize_memory_copy(FAFileHandle& handle, int32_t size);

// The chunk of whole-file transfers: 0 asks 1 MB, a negative size 1,997,152
// bytes, and none is above 2 MB.
int32_t transfer_chunk_size(int32_t asked);

// Reads a file to its end a chunk at a time, handing each to take(bytes,
// count). The progress procedure hears (user, -1, length) first and (user,
// bytes so far, length) after each chunk; non-zero stops. A short chunk is
// the last one when short_is_last, else an empty read ends.
template <typename Take>
Result read_in_chunks(FAFileHandle* from, std::span<char> chunk, FileProgress progress, Param user,
                      bool short_is_last, Take take)
{
    int32_t total = FAGetFileSize(from);
    if (progress && progress(user, -1, total))
        return GEN_ERR_CANCELLED;
    int32_t done = 0;
    for (;;) {
        int32_t got = FAReadFile(from, chunk.data(), static_cast<int32_t>(chunk.size()), fa_from_position, 0);
        Result read = FAGetLastError(from);
        if (failed(read) && read != FA_ERR_EOF)
            return read;
        if (got == 0)
            return 0;
        TRY(take(chunk.data(), got));
        done += got;
        if (progress && progress(user, done, total))
            return GEN_ERR_CANCELLED;
        if (short_is_last && read == FA_ERR_EOF)
            return 0;
    }
}

} // namespace velto
