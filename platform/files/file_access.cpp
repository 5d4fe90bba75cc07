/*
 * Carries out file requests on handles, either directly on the system file or, when the handle was
 * opened with fa_memory, on a copy of its contents. Reads and writes take one path: start_transfer
 * checks, notes and positions, the file or the copy moves the bytes, and finish_transfer turns the
 * outcome into a count and a stored result. Results go through store_result, which keeps them on
 * the handle and per thread, so a reason survives even when no handle does. The listed bit in a
 * handle's state decides whether closing also frees it.
 */
#include "platform/files/file_access.h"

#include "platform/files/file_access_detail.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

namespace velto {

namespace {

// One per thread, so a failure on one thread does not hide the reason another is about to ask for.
// Successes overwrite it too, so read it before the next request.
thread_local Result package_result = 0;

// The open-file list: handles that FAOpenFile allocated.
std::mutex open_files_lock;
std::vector<FAFileHandle*> open_files;

void list_handle(FAFileHandle* handle)
{
    std::lock_guard guard(open_files_lock);
    open_files.push_back(handle);
}

void unlist_handle(FAFileHandle* handle)
{
    std::lock_guard guard(open_files_lock);
    std::erase(open_files, handle);
}

// Reads the tag through the pointer, so a non-null argument must point to real memory;
// fa_created_not_opened must not get this far.
bool valid(const FAFileHandle* handle)
{
    return handle && handle->tag == fa_handle_tag;
}

host::Access access_of(int flags)
{
    switch (flags & (fa_read | fa_write)) {
    case fa_read:
        return host::Access::read;
    case fa_write:
        return host::Access::write;
    default:
        return host::Access::read_write;
    }
}

// Serves both the first open and FAReopenFile, which relies on the spec already kept in the
// handle. Flags and the open bit are set last, so they describe a file that did open.
Result open_system_file(FAFileHandle& handle, int flags)
{
    std::string path;
    TRY(existing_system_path(handle.spec, path));
    TRY(handle.file.open(path, access_of(flags)));
    handle.open_flags = flags;
    handle.state |= fa_state_open;
    return 0;
}

Result open_into(FAFileHandle& handle, const FileSpec& spec, int flags)
{
    handle.spec = spec;
    TRY(open_system_file(handle, flags));
    if (!(flags & fa_memory))
        return 0;
    // The file is closed again when its contents cannot be loaded, so a failed open does not leave
    // a system file behind.
    if (Result loaded = load_memory_copy(handle); failed(loaded)) {
        static_cast<void>(handle.file.close());
        handle.state &= ~fa_state_open;
        return loaded;
    }
    return 0;
}

} // namespace

void set_file_access_result(Result result)
{
    package_result = result;
}

// Returns the result it was given, so a caller can store and return in one statement. A null
// handle limits the storing to the thread's result.
Result store_result(FAFileHandle* handle, Result result)
{
    if (handle)
        handle->last_result = result;
    package_result = result;
    return result;
}

Result existing_system_path(const FileSpec& spec, std::string& path)
{
    TRY(system_path(spec, path));
    path = host::match_ignoring_case(path);
    return 0;
}

// ---- Creating and deleting -------------------------------------------------------

Result FACreateFile(const FileSpec* spec, Tag, Tag)
{
    if (!spec)
        return store_result(nullptr, GEN_ERR_BAD_PARAM);
    std::string path;
    Result result = system_path(*spec, path);
    return store_result(nullptr, failed(result) ? result : host::create_file(path));
}

Result FADeleteFile(const FileSpec* spec)
{
    if (!spec)
        return store_result(nullptr, GEN_ERR_BAD_PARAM);
    std::string path;
    Result result = existing_system_path(*spec, path);
    if (succeeded(result))
        result = host::delete_file(path);
    // A file that is already absent counts as deleted. FACreateAndOpenFile depends on this when it
    // is asked to delete first and there is nothing to replace.
    return store_result(nullptr, result == host::sys_file_not_found ? Result{0} : result);
}

// ---- Opening and closing ---------------------------------------------------------

FAFileHandle* FAOpenFile(const FileSpec* spec, int open_flags)
{
    if (!spec) {
        (void)store_result(nullptr, GEN_ERR_BAD_PARAM);
        return nullptr;
    }
    auto* handle = new (std::nothrow) FAFileHandle;
    if (!handle) {
        (void)store_result(nullptr, GEN_ERR_NO_MEMORY);
        return nullptr;
    }
    Result result = open_into(*handle, *spec, open_flags);
    (void)store_result(handle, result);
    // The handle's own copy of the result goes with it; the thread's copy, stored just before, is
    // what the caller can still read.
    if (failed(result)) {
        delete handle;
        return nullptr;
    }
    // Marks the handle as allocated here. FACloseFile deletes a handle only when this bit is set,
    // so a record filled by FAOpenFileInto must not carry it.
    handle->state |= fa_state_listed;
    list_handle(handle);
    return handle;
}

Result FAOpenFileInto(FAFileHandle* handle, const FileSpec* spec, int open_flags)
{
    if (!handle || !spec)
        return store_result(nullptr, GEN_ERR_BAD_PARAM);
    *handle = FAFileHandle();
    return store_result(handle, open_into(*handle, *spec, open_flags));
}

Result FAReopenFile(FAFileHandle* handle, int open_flags)
{
    if (!valid(handle))
        return store_result(nullptr, GEN_ERR_BAD_PARAM);
    static_cast<void>(handle->file.close());
    // Cleared before the new open, so that if it fails the handle reads as closed. The handle
    // itself remains allocated and still belongs to its holder.
    handle->state &= ~fa_state_open;
    return store_result(handle, open_system_file(*handle, open_flags));
}

bool FANamesDevice(const FileSpec* spec)
{
    std::string path;
    host::FileStatus status;
    return spec && succeeded(existing_system_path(*spec, path)) &&
           succeeded(host::file_status(path, status)) && status.device;
}

FAFileHandle* FACreateAndOpenFile(const FileSpec* spec, Tag creator, Tag type, int flags)
{
    // Must come before the deletion, which would otherwise remove the device's name and put a
    // regular file in its place. A null spec is no device and fails in FADeleteFile below.
    if ((flags & fa_delete_first) && FANamesDevice(spec))
        return flags & (fa_append | fa_open_after_create) ? FAOpenFile(spec, flags) : fa_created_not_opened;
    if ((flags & fa_delete_first) && failed(FADeleteFile(spec)))
        return nullptr;
    Result created = FACreateFile(spec, creator, type);
    // For an append a failed creation is not final: the open below decides whether there is a file
    // to add to.
    if (failed(created) && !(flags & fa_append))
        return nullptr;
    if (!(flags & (fa_append | fa_open_after_create)))
        return fa_created_not_opened;
    FAFileHandle* handle = FAOpenFile(spec, flags);
    // An empty file already stands at its end, and a negative size is an error code, so neither
    // causes a seek.
    if (handle && (flags & fa_append) && FAGetFileSize(handle) > 0)
        static_cast<void>(FASetFilePos(handle, fa_from_end, 0));
    return handle;
}

Result FACloseFile(FAFileHandle* handle)
{
    if (!valid(handle))
        return store_result(nullptr, GEN_ERR_BAD_PARAM);
    // Written back first, while both the copy and the open file still exist. The result is held in
    // a local because the handle may be deleted before it is returned.
    Result written = FAWriteBackMemoryFile(handle);
    free_memory_copy(*handle);
    Result closed = handle->file.close();
    if (failed(closed))
        return store_result(handle, closed);
    handle->state &= ~fa_state_open;
    (void)store_result(handle, written);
    if (handle->state & fa_state_listed) {
        unlist_handle(handle);
        delete handle;
    }
    return written;
}

// ---- Reading and writing ---------------------------------------------------------

namespace {

void note_request(FAFileHandle& handle, const void* buffer, int32_t count, int method, int32_t offset)
{
    handle.request.method = method;
    handle.request.offset = offset;
    handle.request.count = count;
    handle.request.buffer = buffer;
    handle.request.transferred = 0;
}

// Positions for a transfer unless asked to stay (method 1, offset 0).
Result position_for(FAFileHandle& handle, int method, int32_t offset)
{
    // Sequential transfers, such as those of the compressed streams, pass this pair and so cost no
    // seek.
    if (method == fa_from_position && offset == 0)
        return 0;
    return FASetFilePos(&handle, method, offset);
}

// Checks a transfer's request, notes it and positions for it; false, its fault stored, when it
// cannot go ahead.
bool start_transfer(FAFileHandle* handle, const void* buffer, int32_t count, int method, int32_t offset)
{
    // A null buffer is accepted for a count of 0. An invalid handle cannot hold a result, so its
    // fault goes to the thread alone.
    if (!valid(handle) || count < 0 || (!buffer && count > 0)) {
        (void)store_result(valid(handle) ? handle : nullptr, GEN_ERR_BAD_PARAM);
        return false;
    }
    note_request(*handle, buffer, count, method, offset);
    return !failed(position_for(*handle, method, offset));
}

// `moved` is a byte count or a negative error code. For a count of 4096, 4096 stores 0, while 904
// returns 904 and stores FA_ERR_EOF; an error returns 0 and stores its code. A caller that gets 0
// therefore needs the last result to tell the end of the file from a fault.
int32_t finish_transfer(FAFileHandle& handle, int64_t moved, int32_t count)
{
    if (moved < 0) {
        (void)store_result(&handle, static_cast<Result>(moved));
        return 0;
    }
    handle.request.transferred = static_cast<int32_t>(moved);
    (void)store_result(&handle, moved < count ? FA_ERR_EOF : Result{0});
    return handle.request.transferred;
}

} // namespace

int32_t FAReadFile(FAFileHandle* handle, void* buffer, int32_t count, int method, int32_t offset)
{
    if (!start_transfer(handle, buffer, count, method, offset))
        return 0;
    if (handle->open_flags & fa_memory)
        return finish_transfer(*handle, read_memory_copy(*handle, buffer, count), count);
    return finish_transfer(*handle, handle->file.read(buffer, count), count);
}

int32_t FAWriteFile(FAFileHandle* handle, const void* buffer, int32_t count, int method, int32_t offset)
{
    if (!start_transfer(handle, buffer, count, method, offset))
        return 0;
    // Set before the write, so that one which fails or moves only some bytes still leads to a sync
    // at the next flush.
    handle->state |= fa_state_written | fa_state_unflushed;
    if (handle->open_flags & fa_memory)
        return finish_transfer(*handle, write_memory_copy(*handle, buffer, count), count);
    int64_t put = handle->file.write(buffer, count);
    // A short count must not reach finish_transfer from here, as it would be stored as the end of
    // the file.
    if (put < 0 || put == count)
        return finish_transfer(*handle, put, count);
    handle->request.transferred = static_cast<int32_t>(put);
    (void)store_result(handle, host::sys_disk_full); // the system took only part of it
    return handle->request.transferred;
}

Result FAReadExact(FAFileHandle* handle, void* buffer, int32_t count, int method, int32_t offset)
{
    int32_t got = FAReadFile(handle, buffer, count, method, offset);
    // The validity test matters for a count of 0: an invalid handle also yields 0 bytes, and the
    // counts alone would look like success. FAGetLastError does not check the tag, so an invalid
    // handle is replaced by null.
    return got == count && valid(handle) ? Result{0} : FAGetLastError(valid(handle) ? handle : nullptr);
}

Result FAWriteExact(FAFileHandle* handle, const void* buffer, int32_t count, int method, int32_t offset)
{
    int32_t put = FAWriteFile(handle, buffer, count, method, offset);
    return put == count && valid(handle) ? Result{0} : FAGetLastError(valid(handle) ? handle : nullptr);
}

// A byte comes back as 0 to 255 and a failure as an error code. The unsigned type keeps 0xFF at
// 255 instead of -1.
Result FAReadByte(FAFileHandle* handle)
{
    unsigned char byte = 0;
    if (FAReadFile(handle, &byte, 1, fa_from_position, 0) == 1)
        return byte;
    return FAGetLastError(valid(handle) ? handle : nullptr);
}

Result FAWriteByte(FAFileHandle* handle, int byte)
{
    // Only the low eight bits are written and returned: 300 becomes 44.
    auto value = static_cast<unsigned char>(byte);
    if (FAWriteFile(handle, &value, 1, fa_from_position, 0) == 1)
        return value;
    return FAGetLastError(valid(handle) ? handle : nullptr);
}

// ---- Positions and sizes ---------------------------------------------------------

Result FASetFilePos(FAFileHandle* handle, int method, int32_t offset)
{
    if (!valid(handle))
        return store_result(nullptr, GEN_ERR_BAD_PARAM);
    if (handle->open_flags & fa_memory)
        return store_result(handle, seek_memory_copy(*handle, method, offset));
    // Only the low 12 bits choose the origin, so 0x1002 seeks like 2, from the end. A memory copy
    // gets the method unmasked.
    Result moved = handle->file.seek(method & 0xFFF, offset);
    return store_result(handle, moved);
}

int32_t FAGetFilePos(FAFileHandle* handle)
{
    if (!valid(handle))
        return store_result(nullptr, GEN_ERR_BAD_PARAM);
    if (handle->open_flags & fa_memory)
        return handle->copy.position;
    // Positions too large for the result are capped, so 3000000000 is given as 2147483647.
    // FAGetFileSize reports an oversized file as GEN_ERR_OUT_OF_RANGE instead.
    return static_cast<int32_t>(std::min<int64_t>(handle->file.position(), INT32_MAX));
}

int32_t FAGetFileSize(FAFileHandle* handle)
{
    if (!valid(handle))
        return store_result(nullptr, GEN_ERR_BAD_PARAM);
    if (handle->open_flags & fa_memory)
        return handle->copy.length;
    int64_t size = handle->file.size();
    if (size < 0)
        return store_result(handle, static_cast<Result>(size));
    return size > INT32_MAX ? store_result(handle, GEN_ERR_OUT_OF_RANGE) : Result{static_cast<int32_t>(size)};
}

Result FASetFileSize(FAFileHandle* handle, int32_t size)
{
    if (!valid(handle))
        return store_result(nullptr, GEN_ERR_BAD_PARAM);
    handle->state |= fa_state_written | fa_state_unflushed;
    if (handle->open_flags & fa_memory)
        return store_result(handle, resize_memory_copy(*handle, size));
    if (size < 0)
        return store_result(handle, GEN_ERR_BEFORE_START);
    Result result = handle->file.set_size(size);
    // Leaves the position at the new end, whether the file grew or shrank.
    if (succeeded(result))
        result = handle->file.seek(fa_from_start, size);
    return store_result(handle, result);
}

Result FAFlushFile(FAFileHandle* handle)
{
    if (!valid(handle))
        return store_result(nullptr, GEN_ERR_BAD_PARAM);
    Result result = FAWriteBackMemoryFile(handle);
    // The write-back goes first so that the sync covers it. A handle without the unflushed bit
    // skips the sync.
    if (succeeded(result) && (handle->state & fa_state_unflushed))
        result = handle->file.sync();
    handle->state &= ~fa_state_unflushed;
    return store_result(handle, result);
}

Result FAFlushVolume(const FileSpec*, int)
{
    return 0;
}

// ---- Questions -------------------------------------------------------------------

Result FAGetLastError(const FAFileHandle* handle)
{
    return handle ? handle->last_result : package_result;
}

Result FAGetFileSpecOfFile(const FAFileHandle* handle, FileSpec* spec)
{
    if (!valid(handle) || !spec)
        return store_result(nullptr, GEN_ERR_BAD_PARAM);
    *spec = handle->spec;
    return 0;
}

Result FAIsFileAvailable(const FileSpec* spec)
{
    if (!spec)
        return store_result(nullptr, GEN_ERR_BAD_PARAM);
    // A record on the stack keeps this probe off the open-file list, and closing it frees no
    // handle.
    FAFileHandle handle;
    Result result = FAOpenFileInto(&handle, spec, fa_read | fa_write);
    if (succeeded(result)) {
        static_cast<void>(FACloseFile(&handle));
        return 1;
    }
    constexpr Result write_fault = -29;
    // These results mean the file cannot be written now and become 0. Others pass through
    // unchanged, so the answer has three forms: 1, 0 or an error code.
    switch (result) {
    case host::sys_lock_violation:
    case host::sys_sharing_violation:
    case write_fault:
    case host::sys_write_protected:
        return 0;
    default:
        return result;
    }
}

// ---- Moving ----------------------------------------------------------------------

Result FAMoveFileSpecs(const FileSpec* source, const FileSpec* destination)
{
    if (!source || !destination)
        return store_result(nullptr, GEN_ERR_BAD_PARAM);
    std::string from;
    std::string to;
    // The source must match an existing file, if need be in another case. The destination keeps
    // the spelling it was given, since it need not exist yet.
    Result result = existing_system_path(*source, from);
    if (succeeded(result))
        result = system_path(*destination, to);
    if (succeeded(result))
        result = host::move_file(from, to);
    return store_result(nullptr, result);
}

Result FAMoveFile(const FAMoveRequest* request)
{
    if (!request)
        return store_result(nullptr, GEN_ERR_BAD_PARAM);
    return FAMoveFileSpecs(&request->source, &request->destination);
}

Result FARenameFile(const FileSpec* spec, std::string_view new_name)
{
    if (!spec)
        return store_result(nullptr, GEN_ERR_BAD_PARAM);
    FileSpec renamed = *spec;
    std::string_view name = spec->name_text();
    // The new name replaces only the last part. With "maps\old.dat" and "new.dat", the backslash
    // is at 4, the first 5 characters are kept and the result is "maps\new.dat". Without a
    // backslash the whole name is replaced.
    auto slash = name.find_last_of('\\');
    std::string full(slash == std::string_view::npos ? std::string_view() : name.substr(0, slash + 1));
    full += new_name;
    if (failed(renamed.set_name(full)))
        return store_result(nullptr, GEN_ERR_TOO_LONG);
    return FAMoveFileSpecs(spec, &renamed);
}

} // namespace velto
