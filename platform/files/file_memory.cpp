#include "platform/files/file_access_detail.h"

#include <algorithm>
#include <cstring>

namespace velto {

Result load_memory_copy(FAFileHandle& handle)
{
    int64_t size = handle.file.size();
    if (size < 0)
        return static_cast<Result>(size);
    if (size > INT32_MAX)
        return GEN_ERR_NO_MEMORY;
    OwnedHandle bytes(MHAllocHandle(static_cast<size_t>(size)));
    if (!bytes)
        return GEN_ERR_NO_MEMORY;
    if (size > 0) {
        HandleLock lock(bytes.get());
        TRY(handle.file.seek(fa_from_start, 0));
        int64_t got = handle.file.read(lock.get(), size);
        if (got != size)
            return got < 0 ? static_cast<Result>(got) : FA_ERR_EOF;
    }
    handle.copy.bytes = bytes.release();
    handle.copy.length = static_cast<int32_t>(size);
    handle.copy.position = 0;
    return 0;
}

void free_memory_copy(FAFileHandle& handle)
{
    if (!is_null(handle.copy.bytes))
        MHUnlockAndFreeHandle(handle.copy.bytes);
    handle.copy = {};
}

int64_t read_memory_copy(FAFileHandle& handle, void* buffer, int32_t count)
{
    int32_t take = std::min(count, handle.copy.length - handle.copy.position);
    if (take > 0) {
        HandleLock lock(handle.copy.bytes);
        std::memcpy(buffer, lock.get() + handle.copy.position, static_cast<size_t>(take));
        handle.copy.position += take;
    }
    return std::max(take, 0);
}

namespace {

Result grow_copy(FAFileHandle& handle, int64_t length)
{
    if (length > INT32_MAX)
        return FA_ERR_EOF;
    if (is_null(handle.copy.bytes))
        handle.copy.bytes = MHAllocHandle(static_cast<size_t>(length));
    if (is_null(handle.copy.bytes) || failed(MHResizeHandle(handle.copy.bytes, static_cast<size_t>(length))))
        return FA_ERR_EOF;
    handle.copy.length = static_cast<int32_t>(length);
    return 0;
}

} // namespace

int64_t write_memory_copy(FAFileHandle& handle, const void* buffer, int32_t count)
{
    int64_t end = int64_t{handle.copy.position} + count;
    int32_t room = handle.copy.length - handle.copy.position;
    if (end > handle.copy.length && failed(grow_copy(handle, end)))
        count = room; // what fits in the copy as it is; the caller sees a short write
    if (count > 0) {
        HandleLock lock(handle.copy.bytes);
        std::memcpy(lock.get() + handle.copy.position, buffer, static_cast<size_t>(count));
        handle.copy.position += count;
    }
    return count;
}

Result seek_memory_copy(FAFileHandle& handle, int method, int32_t offset)
{
    int64_t base = 0;
    switch (method & 0xFFF) {
    case fa_from_start:
        break;
    case fa_from_position:
        base = handle.copy.position;
        break;
    case fa_from_end:
        base = handle.copy.length;
        break;
    default:
        return GEN_ERR_BAD_PARAM;
    }
    int64_t position = base + offset;
    if (position < 0)
        return GEN_ERR_BEFORE_START;
    if (position > handle.copy.length)
        return GEN_ERR_PAST_END;
    handle.copy.position = static_cast<int32_t>(position);
    return 0;
}

Result resize_memory_copy(FAFileHandle& handle, int32_t size)
{
    if (size < 0)
        return GEN_ERR_BEFORE_START;
    if (is_null(handle.copy.bytes)
            ? size > 0 && failed(grow_copy(handle, size))
            : failed(MHResizeHandleZeroed(handle.copy.bytes, static_cast<size_t>(size))))
        return FA_ERR_EOF;
    handle.copy.length = size;
    handle.copy.position = std::min(handle.copy.position, size);
    return 0;
}

Result FAWriteBackMemoryFile(FAFileHandle* handle)
{
    if (!handle || handle->tag != fa_handle_tag)
        return GEN_ERR_BAD_PARAM;
    if (!(handle->open_flags & fa_memory) || (handle->open_flags & fa_never_write_back) ||
        !(handle->state & fa_state_unflushed))
        return 0;
    handle->open_flags &= ~fa_memory;
    Result result = 0;
    if (handle->copy.length > 0) {
        HandleLock lock(handle->copy.bytes);
        result = FAWriteExact(handle, lock.get(), handle->copy.length, fa_from_start, 0);
    }
    // The file ends where the copy does: a copy made shorter leaves no old tail.
    if (succeeded(result))
        result = handle->file.set_size(handle->copy.length);
    handle->open_flags |= fa_memory;
    return result;
}

} // namespace velto
