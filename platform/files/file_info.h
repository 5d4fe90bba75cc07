#pragma once
// What the system says about a file or folder, copies of files, and names
// that are free in a folder.

#include "platform/core/error.h"
#include "platform/files/file_spec.h"

#include <cstdint>

namespace velto {

enum FileInfoFlags : uint16_t
{
    file_read_only = 1,
    file_is_folder = 2,
};

// Times are seconds since 1 January 1904, universal time.
struct FileInfo
{
    uint32_t created = 0;
    uint32_t modified = 0;
    uint32_t size_low = 0;
    uint32_t size_high = 0; // always 0
    Tag type;               // from the extension
    Tag creator;            // always 0
    uint16_t flags = 0;
};

[[nodiscard]] Result FAGetFileInfo(const FileSpec* spec, FileInfo* info);
// The same through the opened file; the type is left 0.
[[nodiscard]] Result FAGetFileInfoByOpening(const FileSpec* spec, FileInfo* info);

enum FileKind : int
{
    file_kind_none = 0,
    file_kind_file = 1,
    file_kind_folder = 2,
};
// A FileKind, or a negative error (a missing folder is -3, not "none").
[[nodiscard]] Result FAGetFileKind(const FileSpec* spec);

// Called before the copy (done -1) and after each chunk; non-zero stops.
using FileProgress = int (*)(Param user, int32_t done, int32_t total);

enum CopyFlags : int
{
    copy_carry_info = 0x200,
    copy_append = 0x400,
    copy_replace = 0x1000,
};
[[nodiscard]] Result FACopyFile(const FileSpec* destination, const FileSpec* source, int flags,
                                int32_t buffer_size, FileProgress progress, Param user);

// A name prefix + N + suffix that nothing in the spec's folder has yet.
[[nodiscard]] Result FAMakeUniqueFileSpec(FileSpec* spec, const char* prefix, const char* suffix,
                                          int max_length);

// A member container, made by the container files once they register.
using ContainerCreator = Result (*)(const FileSpec& spec, Tag creator, Tag type);
void set_container_creator(ContainerCreator creator);
// A container file with the creator and type, or one folder level.
[[nodiscard]] Result FACreateArchiveTarget(const FileSpec* spec, Tag creator, Tag type, bool as_container);

} // namespace velto
