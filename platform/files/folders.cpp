/*
 * Finds or makes folders, lists their entries and measures the space on drives. Walks and scans
 * both read a folder's names whole through list_entries, then turn one name at a time into a spec
 * with entry_spec. A folder scan is begun, stepped until it returns 1 and ended, with its state in
 * the caller's FolderScan. A drive scan keeps its place in a DriveInfo in the same way.
 */
#include "platform/files/folders.h"

#include "platform/core/text.h"
#include "platform/files/file_access_detail.h"
#include "platform/files/file_info.h"

#include <cstring>

namespace velto {

namespace {

// The folder a spec names, normalised to end in one backslash.
Result folder_spec(const FileSpec& spec, FileSpec& folder, int options)
{
    folder = spec;
    return FANormalizeFileSpecEx(&folder, nullptr, nullptr, nullptr, options | normalize_one_backslash);
}

// A missing path, a missing entry and a plain file of that name give GEN_ERR_NOT_FOUND alike.
// Other failures of the kind query are passed on, so FACreateFolder does not try to make a folder
// after them.
Result folder_exists(const FileSpec& folder)
{
    Result kind = FAGetFileKind(&folder);
    if (failed(kind) && kind != host::sys_path_not_found)
        return kind;
    return kind == file_kind_folder ? Result{0} : GEN_ERR_NOT_FOUND;
}

} // namespace

Result FACreateFolder(const FileSpec* spec, bool create, FileSpec* out)
{
    if (!spec)
        return GEN_ERR_BAD_PARAM;
    FileSpec folder;
    TRY(folder_spec(*spec, folder, normalize_name_is_folder));
    Result exists = folder_exists(folder);
    if (exists == GEN_ERR_NOT_FOUND && create) {
        std::string path;
        exists = system_path(folder, path);
        if (succeeded(exists))
            exists = host::make_folder(path);
    }
    // The work is done in a local copy, so out is left alone on failure and may be the same object
    // as spec.
    if (succeeded(exists) && out)
        *out = folder;
    return exists;
}

Result FAFindFolder(const FileSpec* spec, FileSpec* out)
{
    if (!spec || !spec->names_folder())
        return spec ? GEN_ERR_NOT_FOUND : GEN_ERR_BAD_PARAM;
    // A query that fails for another reason counts as not found here too, unlike in
    // FACreateFolder.
    if (failed(folder_exists(*spec)))
        return GEN_ERR_NOT_FOUND;
    if (out)
        *out = *spec;
    return 0;
}

// ---- Entries ---------------------------------------------------------------------

namespace {

Result list_entries(const FileSpec& folder, std::vector<std::string>& names)
{
    std::string path;
    TRY(existing_system_path(folder, path));
    return host::list_folder(path, names);
}

// The spec of one entry of a folder (the name from the system, in UTF-8).
Result entry_spec(const FileSpec& folder, const std::string& name, FileSpec& entry, bool& is_folder)
{
    entry = folder;
    if (failed(entry.set_name(utf8_to_cp1252(name))))
        return GEN_ERR_TOO_LONG;
    // The dot entries are folders without a query; for the others a failed query counts as not a
    // folder, so the entry is still given.
    is_folder = name == "." || name == ".." || FAGetFileKind(&entry) == file_kind_folder;
    return 0;
}

// A linked folder is given as an entry, not walked: a link back up the tree
// would walk the same files again and again.
bool is_linked(const FileSpec& entry)
{
    std::string path;
    return succeeded(existing_system_path(entry, path)) && host::is_link(path);
}

// The names are listed before the first visit, so entries a visitor adds to this folder are not
// given. Each level keeps two specs of over 4 KB each on the stack.
Result walk(const FileSpec& folder, bool recurse, FolderVisitor visit, Param user)
{
    std::vector<std::string> names;
    TRY(list_entries(folder, names));
    for (const std::string& name : names) {
        bool dots = name == "." || name == "..";
        // Following the dots would walk this folder or its parent without end.
        if (recurse && dots)
            continue;
        FileSpec entry;
        bool is_folder = false;
        TRY(entry_spec(folder, name, entry, is_folder));
        Result result;
        if (recurse && is_folder && !is_linked(entry)) {
            FileSpec inner;
            result = folder_spec(entry, inner, normalize_name_is_folder);
            if (succeeded(result))
                result = walk(inner, true, visit, user);
        } else {
            result = visit(entry, is_folder, user);
        }
        // A positive result stops the walk as an error does, and passes up through the levels
        // unchanged.
        if (result != 0)
            return result;
    }
    return 0;
}

} // namespace

Result FAWalkFolder(const FileSpec* folder, bool recurse, FolderVisitor visit, Param user)
{
    if (!folder || !visit)
        return GEN_ERR_BAD_PARAM;
    FileSpec start;
    TRY(folder_spec(*folder, start, 0));
    return walk(start, recurse, visit, user);
}

// Checks the folder but leaves the listing to the first FANextFolderEntry. The scan is reset
// before folder is read, so folder must not point into it.
Result FABeginFolderScan(FolderScan* scan, const FileSpec* folder, std::string_view pattern)
{
    if (!scan || !folder)
        return GEN_ERR_BAD_PARAM;
    *scan = FolderScan{};
    TRY(folder_spec(*folder, scan->folder, 0));
    if (!scan->folder.names_folder() || failed(folder_exists(scan->folder)))
        return FA_ERR_NOT_FOUND;
    scan->pattern = pattern;
    return 0;
}

Result FANextFolderEntry(FolderScan* scan, FileSpec* entry)
{
    if (!scan)
        return GEN_ERR_BAD_PARAM;
    if (!scan->started++)
        TRY(list_entries(scan->folder, scan->names));
    if (scan->next >= scan->names.size())
        return 1;
    bool is_folder = false;
    // next moves on before the spec is built, so a name too long for its field is reported once
    // and the following call takes the next entry.
    TRY(entry_spec(scan->folder, scan->names[scan->next++], scan->entry, is_folder));
    scan->flags = is_folder ? scan_entry_is_folder : 0;
    if (entry)
        *entry = scan->entry;
    return 0;
}

void FAEndFolderScan(FolderScan* scan)
{
    if (scan) {
        scan->names.clear();
        scan->next = 0;
    }
}

// ---- Space and drives ------------------------------------------------------------

namespace {

// Only the drive of spec matters: the space is asked of its root folder.
Result space_of(const FileSpec& spec, host::VolumeSpace& space)
{
    FileSpec root;
    FAClearFileSpec(&root);
    root.drive = spec.drive;
    static_cast<void>(root.set_folder("\\"));
    std::string path;
    TRY(system_path(root, path));
    return host::volume_space(path, space);
}

// Holds larger values at 4294967295, about 4 TB, where a plain cast would wrap to a small number.
uint32_t kilobytes(uint64_t value)
{
    return static_cast<uint32_t>(std::min<uint64_t>(value, UINT32_MAX));
}

} // namespace

Result FAGetFreeSpace(const FileSpec* spec, uint32_t* free_kilobytes, uint32_t* total_kilobytes)
{
    if (!spec)
        return GEN_ERR_BAD_PARAM;
    host::VolumeSpace space;
    TRY(space_of(*spec, space));
    if (free_kilobytes)
        *free_kilobytes = kilobytes(space.free_clusters / 1024 * space.cluster_bytes);
    if (total_kilobytes)
        *total_kilobytes = kilobytes(space.total_clusters / 1024 * space.cluster_bytes);
    return 0;
}

void FABeginDriveScan(DriveInfo* drive)
{
    if (!drive)
        return;
    *drive = DriveInfo{};
    drive->mask = present_drive_mask();
}

Result FANextDrive(DriveInfo* drive, FileSpec* spec)
{
    if (!drive)
        return GEN_ERR_BAD_PARAM;
    // Resumes after the last index tried: index 2 gives bit 4 and the letter C. After Z the index
    // stays 25, so further calls return 1.
    for (int index = drive->index + 1; index < 26; ++index) {
        drive->index = index;
        drive->bit = 1u << index;
        if (!(drive->mask & drive->bit))
            continue;
        FAClearFileSpec(&drive->spec);
        drive->spec.drive = static_cast<uint16_t>('A' + index);
        host::VolumeSpace space;
        if (failed(space_of(drive->spec, space)))
            continue; // a drive whose space cannot be read is passed over
        drive->kind = drive_fixed;
        drive->cluster_bytes = static_cast<uint32_t>(space.cluster_bytes);
        drive->total_kilobytes = kilobytes(space.cluster_bytes / 1024 * space.total_clusters);
        drive->free_kilobytes = kilobytes(space.cluster_bytes / 1024 * space.free_clusters);
        if (spec)
            *spec = drive->spec;
        return 0;
    }
    return 1;
}

} // namespace velto
