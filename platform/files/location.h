#pragma once
// Where a group of framework files lives: a folder of plain files, or an open
// member container. The keyed files and the resource files do all their
// input and output through these calls, which send each one to a member of
// the location's container, to a plain file of its folder, or, without a
// location, to the plain file named. Handles of both kinds are told apart by
// their tag: member streams carry 'BJFH', File Access files 'FAFH'.
//
// The container files register their operations with set_container_ops;
// until they do, a location can only be a folder.

#include "platform/core/error.h"
#include "platform/files/file_access.h"
#include "platform/files/file_info.h"
#include "platform/files/file_spec.h"

#include <cstdint>
#include <string_view>

namespace velto {

struct FIContainer; // an open member container, the container files' own

struct FILocation
{
    FIContainer* container = nullptr; // null: the location is the folder
    FileSpec folder;
};

inline constexpr Tag member_stream_tag{"BJFH"};

// What the container files do for a location with a container.
struct ContainerOps
{
    Result (*open)(const FileSpec& spec, int open_flags, FIContainer** container);
    Result (*close)(FIContainer* container);
    Result (*flush)(FIContainer* container);
    Result (*is_dirty)(FIContainer* container);
    Result (*commit)(FIContainer* container, uint32_t stamp);
    Result (*roll_back)(FIContainer* container);
    Result (*get_stamp)(FIContainer* container, uint32_t* stamp);

    Result (*create_member)(FIContainer* container, std::string_view name, Tag creator, Tag type);
    Result (*delete_member)(FIContainer* container, std::string_view name);
    FileHandleBase* (*open_member)(FIContainer* container, std::string_view name, int flags);
    Result (*open_member_into)(FIContainer* container, FileHandleBase* record, std::string_view name,
                               int flags);
    Result (*import_file)(FIContainer* container, std::string_view name, const FileSpec& source, int options,
                          FileProgress progress, Param user);
    Result (*export_member)(FIContainer* container, const FileSpec& destination, std::string_view name,
                            int options, FileProgress progress, Param user);

    // Member streams.
    Result (*close_member)(FileHandleBase* member);
    Result (*set_position)(FileHandleBase* member, int origin, int32_t offset);
    int32_t (*get_position)(FileHandleBase* member);
    int32_t (*get_length)(FileHandleBase* member);
    int32_t (*read)(FileHandleBase* member, void* buffer, int32_t count, int origin, int32_t offset);
    int32_t (*write)(FileHandleBase* member, const void* buffer, int32_t count, int origin, int32_t offset);
    Result (*flush_member)(FileHandleBase* member);
    Result (*last_error)(FileHandleBase* member, int flags);
};
void set_container_ops(const ContainerOps* ops);

// The journal that hears locations opening (kind 12) and closing (kind 13)
// with their results; its answer replaces the result when it fails. Null
// while no journal is open.
using LocationJournal = Result (*)(Tag source, int kind, Result value);
void set_location_journal(LocationJournal journal);

// 1 for a container, 0 for a folder, or an error. A lenient open also takes
// a plain file (its folder) and nothing at all (an empty location).
[[nodiscard]] Result FIOpenContainer(FILocation* location, const FileSpec* spec, int open_flags,
                                     bool lenient);
[[nodiscard]] Result FICloseContainer(FILocation* location);
enum LocationFlags : int
{
    location_container = 2,
};
[[nodiscard]] Result FICreateLocation(const FileSpec* spec, int flags, Tag creator, Tag type);
[[nodiscard]] Result FIFlushLocation(FILocation* location);
[[nodiscard]] Result FIFlushLocationAndVolume(FILocation* location, const FileSpec* spec);
[[nodiscard]] Result FILocationIsDirty(FILocation* location);
[[nodiscard]] Result FICommitLocation(FILocation* location, uint32_t stamp);
[[nodiscard]] Result FIRollBackLocation(FILocation* location);
[[nodiscard]] Result FIGetLocationStamp(FILocation* location, uint32_t* stamp);
[[nodiscard]] Result FIHasContainer(const FILocation* location);
[[nodiscard]] Result FIMakeFileSpecIn(const FILocation* location, FileSpec* out, const FileSpec* name);
// 1 when the file begins with the member-container magic, 0 when not.
[[nodiscard]] Result FIIsContainerFile(const FileSpec* spec);
// The name's last component (after the last '\' or ':'), cut to size - 1; its length.
[[nodiscard]] Result FIGetLastPathComponent(const FileSpec* spec, char* buffer, int size);

// Files of a location (or, without one, the plain file at the spec).
[[nodiscard]] Result FICreateFileIn(FILocation* location, const FileSpec* spec, Tag creator, Tag type);
[[nodiscard]] Result FIDeleteFileIn(FILocation* location, const FileSpec* spec);
[[nodiscard]] FileHandleBase* FIOpenFile(FILocation* location, const FileSpec* spec, int flags);
// For a plain file the record must be an FAFileHandle.
[[nodiscard]] Result FIOpenFileInto(FILocation* location, FileHandleBase* record, const FileSpec* spec,
                                    int flags);
[[nodiscard]] Result FIImportFileIn(FILocation* location, const FileSpec* name, const FileSpec* source,
                                    int options, FileProgress progress, Param user);
[[nodiscard]] Result FIExportFileFrom(FILocation* location, const FileSpec* destination, const FileSpec* name,
                                      int options, FileProgress progress, Param user);

// Open files of either kind.
[[nodiscard]] Result FICloseFile(FileHandleBase* handle);
[[nodiscard]] Result FISeekFile(FileHandleBase* handle, int origin, int32_t offset);
[[nodiscard]] int32_t FIGetFilePosition(FileHandleBase* handle);
[[nodiscard]] int32_t FIGetFileSize(FileHandleBase* handle);
[[nodiscard]] int32_t FIReadFile(FileHandleBase* handle, void* buffer, int32_t count, int origin,
                                 int32_t offset);
[[nodiscard]] int32_t FIWriteFile(FileHandleBase* handle, const void* buffer, int32_t count, int origin,
                                  int32_t offset);
[[nodiscard]] Result FIFlushFile(FileHandleBase* handle);
enum LastErrorFlags : int
{
    last_error_of_member = 2,
};
Result FILastError(FileHandleBase* handle, int flags);
// 0 when exactly count bytes moved, else the handle's last error.
[[nodiscard]] Result FIReadExactly(FileHandleBase* handle, void* buffer, int32_t count, int origin,
                                   int32_t offset);
[[nodiscard]] Result FIWriteExactly(FileHandleBase* handle, const void* buffer, int32_t count, int origin,
                                    int32_t offset);

} // namespace velto
