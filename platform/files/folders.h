#pragma once
// Folders: making sure one exists, walking and scanning its entries, drives
// and their free space, and the standard folders. "Prefs", "Logs", the
// resource folder, the documents and the program's own folder live in the
// user's XDG folders, or all under VELTO_HOME when that is set.

#include "platform/core/error.h"
#include "platform/files/file_spec.h"

#include <cstdint>
#include <string>
#include <vector>

namespace velto {

// The name is taken as the folder's last level. With create, a missing folder
// is made (one level); otherwise it is GEN_ERR_NOT_FOUND.
[[nodiscard]] Result FACreateFolder(const FileSpec* spec, bool create, FileSpec* folder);
[[nodiscard]] Result FAFindFolder(const FileSpec* spec, FileSpec* folder);

using FolderVisitor = Result (*)(const FileSpec& entry, bool is_folder, Param user);
// Every entry in name order; with recurse, subfolders are walked in place of
// being given, "." and ".." passed over; a linked folder is given, never
// walked. A non-zero visitor result ends it.
[[nodiscard]] Result FAWalkFolder(const FileSpec* folder, bool recurse, FolderVisitor visit, Param user);

enum FolderScanFlags : int
{
    scan_entry_is_folder = 2,
};

struct FolderScan
{
    FileSpec entry;
    int flags = 0;
    int started = 0;
    std::vector<std::string> names; // the folder's entries, in name order
    size_t next = 0;
    FileSpec folder;
    std::string pattern; // kept, not used to filter
};
[[nodiscard]] Result FABeginFolderScan(FolderScan* scan, const FileSpec* folder, std::string_view pattern);
// 0 and the next entry ("." and ".." too), 1 when none is left.
[[nodiscard]] Result FANextFolderEntry(FolderScan* scan, FileSpec* entry);
void FAEndFolderScan(FolderScan* scan);

// Kinds of standard folder; other bits change nothing.
enum SpecialFolder : int
{
    folder_documents = 0x80,
    folder_prefs = 0x400,
    folder_logs = 0x1000,
    folder_all_users = 0x4000,
    folder_under_resources = 0x8000,
    folder_do_not_create = 0x10000,
};
[[nodiscard]] Result FAGetSpecialFolder(int kind, FileSpec* folder);
// The resource folder as a path ending in "Fq2Res/".
[[nodiscard]] Result FAGetResourceFolderPath(char* out, int out_size);
// The program's file, in its writable folder.
[[nodiscard]] Result FAGetProgramFileSpec(FileSpec* spec);

[[nodiscard]] Result FAGetFreeSpace(const FileSpec* spec, uint32_t* free_kilobytes,
                                    uint32_t* total_kilobytes);

enum DriveKind : int
{
    drive_fixed = 0x100,
};

struct DriveInfo
{
    FileSpec spec;
    uint32_t total_kilobytes = 0;
    uint32_t free_kilobytes = 0;
    uint32_t cluster_bytes = 0;
    int32_t reserved[2] = {-1, -1};
    int kind = 0;
    int index = -1; // 0 = A
    uint32_t mask = 0;
    uint32_t bit = 0;
};
void FABeginDriveScan(DriveInfo* drive);
// 0 and the next drive whose space can be read, 1 when none is left.
[[nodiscard]] Result FANextDrive(DriveInfo* drive, FileSpec* spec);

} // namespace velto
