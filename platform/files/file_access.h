#pragma once
// Open files of the File Access package. A handle holds the spec it was
// opened with, the system file and the result of its last request; in memory
// mode it holds a copy of the whole file, which reads, writes, seeks and size
// changes work on, written back on flush and close.
//
//     FAFileHandle* file = FAOpenFile(&spec, fa_read);
//     if (!file)
//         return FAGetLastError(nullptr);
//     int32_t got = FAReadFile(file, buffer, sizeof buffer, fa_from_start, 0);

#include "platform/core/error.h"
#include "platform/core/memory.h"
#include "platform/core/tag.h"
#include "platform/files/file_spec.h"
#include "platform/host/file.h"

#include <cstdint>

namespace velto {

// A read met the end of the file, or a memory copy could not grow.
inline constexpr Result FA_ERR_EOF = -38;
inline constexpr Result FA_ERR_NOT_FOUND = package_error(Package::file_access, -1);

enum OpenFlags : int
{
    fa_read = 1,
    fa_write = 2, // both or neither: read and write
    fa_append = 0x400,
    fa_open_after_create = 0x800,
    fa_delete_first = 0x1000,
    fa_copy_type = 0x200,
    fa_never_write_back = 0x2000,
    fa_memory = 0x4000,
};

enum SeekMethod : int
{
    fa_from_start = 0,
    fa_from_position = 1,
    fa_from_end = 2,
};

// Every handle the file layer dispatches begins with its kind's tag.
struct FileHandleBase
{
    Tag tag;
};

inline constexpr Tag fa_handle_tag{"FAFH"};

enum HandleState : int
{
    fa_state_open = 1,
    fa_state_listed = 2,
    fa_state_written = 4,
    fa_state_unflushed = 8,
};

struct FAFileHandle : FileHandleBase
{
    FileSpec spec;
    Result last_result = 0;
    int state = 0;
    struct
    {
        int method = 0;
        int32_t offset = 0;
        int32_t count = 0;
        const void* buffer = nullptr;
        int32_t transferred = 0;
    } request;
    int open_flags = 0;
    struct
    {
        MemHandle bytes = null_handle;
        int32_t length = 0;
        int32_t position = 0;
    } copy;
    host::File file;

    FAFileHandle() : FileHandleBase{fa_handle_tag} {}
};

[[nodiscard]] Result FACreateFile(const FileSpec* spec, Tag creator, Tag type);
[[nodiscard]] Result FADeleteFile(const FileSpec* spec);
// An existing device, pipe or socket: written as it stands, never deleted nor replaced.
[[nodiscard]] bool FANamesDevice(const FileSpec* spec);

// Null on failure, with the reason in FAGetLastError(nullptr).
[[nodiscard]] FAFileHandle* FAOpenFile(const FileSpec* spec, int open_flags);
// Into a record the caller owns; it is never listed nor freed by FACloseFile.
[[nodiscard]] Result FAOpenFileInto(FAFileHandle* handle, const FileSpec* spec, int open_flags);
[[nodiscard]] Result FAReopenFile(FAFileHandle* handle, int open_flags);
// Created but not opened (neither append nor open-after-create asked).
inline FAFileHandle* const fa_created_not_opened = reinterpret_cast<FAFileHandle*>(1);
// With fa_delete_first a regular file is replaced; a device is opened as it is.
[[nodiscard]] FAFileHandle* FACreateAndOpenFile(const FileSpec* spec, Tag creator, Tag type, int flags);
// Writes back a memory copy and closes. A failed write-back still closes the
// file, and its error is the result.
[[nodiscard]] Result FACloseFile(FAFileHandle* handle);

// Byte counts; the reason of a short transfer is in FAGetLastError(handle).
[[nodiscard]] int32_t FAReadFile(FAFileHandle* handle, void* buffer, int32_t count, int method,
                                 int32_t offset);
[[nodiscard]] int32_t FAWriteFile(FAFileHandle* handle, const void* buffer, int32_t count, int method,
                                  int32_t offset);
// 0 when exactly count bytes moved, else the handle's last result.
[[nodiscard]] Result FAReadExact(FAFileHandle* handle, void* buffer, int32_t count, int method,
                                 int32_t offset);
[[nodiscard]] Result FAWriteExact(FAFileHandle* handle, const void* buffer, int32_t count, int method,
                                  int32_t offset);
[[nodiscard]] Result FAReadByte(FAFileHandle* handle);
[[nodiscard]] Result FAWriteByte(FAFileHandle* handle, int byte);

[[nodiscard]] Result FASetFilePos(FAFileHandle* handle, int method, int32_t offset);
[[nodiscard]] int32_t FAGetFilePos(FAFileHandle* handle);
[[nodiscard]] int32_t FAGetFileSize(FAFileHandle* handle);
[[nodiscard]] Result FASetFileSize(FAFileHandle* handle, int32_t size);
[[nodiscard]] Result FAFlushFile(FAFileHandle* handle);
// Writes the whole memory copy back to the file, which ends where the copy does.
[[nodiscard]] Result FAWriteBackMemoryFile(FAFileHandle* handle);
// The system keeps no volume cache to flush here.
Result FAFlushVolume(const FileSpec* spec, int unused);

Result FAGetLastError(const FAFileHandle* handle);
[[nodiscard]] Result FAGetFileSpecOfFile(const FAFileHandle* handle, FileSpec* spec);
// 1 when the file can be opened for writing now, 0 when another holds it.
[[nodiscard]] Result FAIsFileAvailable(const FileSpec* spec);

struct FAMoveRequest
{
    uint16_t word = 0;
    FileSpec source;
    FileSpec destination;
};
// Never replaces an existing destination.
[[nodiscard]] Result FAMoveFile(const FAMoveRequest* request);
[[nodiscard]] Result FAMoveFileSpecs(const FileSpec* source, const FileSpec* destination);
[[nodiscard]] Result FARenameFile(const FileSpec* spec, std::string_view new_name);

// The package's last result on this thread; its operations store it.
void set_file_access_result(Result result);
// The system path of an existing file: the exact name first, then one that
// matches ignoring case in the same folder.
[[nodiscard]] Result existing_system_path(const FileSpec& spec, std::string& path);

} // namespace velto
