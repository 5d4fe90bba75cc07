/*
 * Opens a spec as a location, either a folder or an open container, and carries out the calls that
 * concern the location as a whole. FIOpenContainer picks the kind; from then on a non-null
 * container pointer sends the call to the registered ContainerOps. Operations and journal are
 * atomic pointers shared by the whole program. The operations must stay registered while a
 * location holds a container, since later calls use them without a null check.
 */
#include "platform/files/location.h"

#include "platform/files/file_access.h"
#include "platform/files/folders.h"
#include "platform/files/location_detail.h"

#include <atomic>
#include <cstring>
#include <string>

namespace velto {

namespace {

std::atomic<const ContainerOps*> registered_ops{nullptr};
std::atomic<LocationJournal> registered_journal{nullptr};

constexpr Tag journal_source{"FILS"};
constexpr int journal_opened = 12;
constexpr int journal_closed = 13;
constexpr char container_magic[4] = {'*', 'B', 'J', 'M'};

// Hears failures as well as successes. Only a failing answer replaces the result: an open that
// gave 1 still gives 1 when the journal answers 0. The pointer is loaded once, so a change between
// the test and the call cannot make it null.
Result journal(int kind, Result result)
{
    LocationJournal append = registered_journal.load();
    if (!append)
        return result;
    Result noted = append(journal_source, kind, result);
    return failed(noted) ? noted : result;
}

// "Dati\clienti.dat" gives "clienti.dat"; a '/' does not split, and a name ending in a backslash
// gives an empty text.
std::string_view last_component(std::string_view name)
{
    auto split = name.find_last_of("\\:");
    return split == std::string_view::npos ? name : name.substr(split + 1);
}

Result open_container(FILocation& location, const FileSpec& spec, int open_flags)
{
    const ContainerOps* ops = container_ops();
    if (!ops)
        return GEN_ERR_UNSUPPORTED;
    FIContainer* container = nullptr;
    TRY(ops->open(spec, open_flags, &container));
    location.container = container;
    return 1;
}

// The location becomes a folder: one whose spec names it by its last
// component is made to end in that component, so its files land inside it.
Result become_folder(FILocation& location, const FileSpec& spec)
{
    location.folder = spec;
    return FANormalizeFileSpecEx(&location.folder, nullptr, nullptr, nullptr,
                                 normalize_name_is_folder | normalize_one_backslash);
}

// A spec with an empty name is taken as a folder without asking the system whether it exists.
Result open_strict(FILocation& location, const FileSpec& spec, int open_flags)
{
    Result kind = spec.names_folder() ? file_kind_folder : FAGetFileKind(&spec);
    if (failed(kind))
        return kind;
    if (kind == file_kind_none)
        return host::sys_file_not_found;
    if (kind == file_kind_folder)
        return become_folder(location, spec);
    Result is_container = FIIsContainerFile(&spec);
    if (is_container != 1)
        return failed(is_container) ? is_container : GEN_ERR_BAD_FORMAT;
    // A non-zero flag value of whatever kind becomes fa_write; the lenient open passes its flags
    // on unchanged.
    return open_container(location, spec, open_flags ? fa_write : 0);
}

Result open_lenient(FILocation& location, const FileSpec& spec, int open_flags)
{
    Result kind = spec.names_folder() ? file_kind_folder : FAGetFileKind(&spec);
    // Nothing at the path is a success that leaves the location empty, with drive 0 and no
    // container.
    if (failed(kind) || kind == file_kind_none)
        return failed(kind) && kind != host::sys_path_not_found ? kind : Result{0};
    if (kind == file_kind_folder)
        return become_folder(location, spec);
    FileSpec folder = spec;
    // A failed check counts as a plain file here, where open_strict returns the failure.
    if (FIIsContainerFile(&spec) == 1)
        return open_container(location, spec, open_flags);
    return FANormalizeFileSpec(&folder, &location.folder, nullptr, nullptr);
}

} // namespace

const ContainerOps* container_ops()
{
    return registered_ops.load();
}

void set_container_ops(const ContainerOps* ops)
{
    registered_ops.store(ops);
}

void set_location_journal(LocationJournal append)
{
    registered_journal.store(append);
}

// ---- Locations -------------------------------------------------------------------

Result FIOpenContainer(FILocation* location, const FileSpec* spec, int open_flags, bool lenient)
{
    // The location is reset before spec is read, so spec must not point at its folder, and a
    // container it still holds must be closed first.
    if (!location || !spec)
        return GEN_ERR_BAD_PARAM;
    *location = FILocation{};
    FAClearFileSpec(&location->folder);
    // Drive 0 keeps an empty location apart from one on the default drive C.
    location->folder.drive = 0;
    Result result =
        lenient ? open_lenient(*location, *spec, open_flags) : open_strict(*location, *spec, open_flags);
    return journal(journal_opened, result);
}

Result FICloseContainer(FILocation* location)
{
    if (!location)
        return GEN_ERR_BAD_PARAM;
    if (!location->container)
        return 0;
    Result closed = container_ops()->close(location->container);
    // Dropped even when the close failed, so a second call returns 0 without reaching the
    // container again.
    location->container = nullptr;
    return journal(journal_closed, closed);
}

Result FICreateLocation(const FileSpec* spec, int flags, Tag creator, Tag type)
{
    return FACreateArchiveTarget(spec, creator, type, flags & location_container);
}

Result FIFlushLocation(FILocation* location)
{
    if (!location)
        return GEN_ERR_BAD_PARAM;
    if (location->container)
        return container_ops()->flush(location->container);
    return FAFlushVolume(&location->folder, 0);
}

Result FIFlushLocationAndVolume(FILocation* location, const FileSpec* spec)
{
    // The volume is flushed even if the location's flush failed; the first error is the one
    // returned.
    Result flushed = FIFlushLocation(location);
    Result volume = FAFlushVolume(spec, 0);
    return failed(flushed) ? flushed : volume;
}

Result FILocationIsDirty(FILocation* location)
{
    if (!location)
        return GEN_ERR_BAD_PARAM;
    // Dirty state, commit and roll-back are refused for a folder, while FIGetLocationStamp
    // succeeds there with stamp 0.
    return location->container ? container_ops()->is_dirty(location->container) : GEN_ERR_INVALID_REQUEST;
}

Result FICommitLocation(FILocation* location, uint32_t stamp)
{
    if (!location)
        return GEN_ERR_BAD_PARAM;
    return location->container ? container_ops()->commit(location->container, stamp)
                               : GEN_ERR_INVALID_REQUEST;
}

Result FIRollBackLocation(FILocation* location)
{
    if (!location)
        return GEN_ERR_BAD_PARAM;
    return location->container ? container_ops()->roll_back(location->container) : GEN_ERR_INVALID_REQUEST;
}

Result FIGetLocationStamp(FILocation* location, uint32_t* stamp)
{
    if (!location || !stamp)
        return GEN_ERR_BAD_PARAM;
    *stamp = 0;
    return location->container ? container_ops()->get_stamp(location->container, stamp) : Result{0};
}

Result FIHasContainer(const FILocation* location)
{
    if (!location)
        return GEN_ERR_BAD_PARAM;
    return location->container ? 1 : 0;
}

Result FIMakeFileSpecIn(const FILocation* location, FileSpec* out, const FileSpec* name)
{
    if (!out || !name)
        return GEN_ERR_BAD_PARAM;
    if (!location) {
        *out = *name;
        return 0;
    }
    if (location->container)
        return GEN_ERR_BAD_PARAM;
    FileSpec spec = location->folder;
    // The drive and folder of name are dropped. Building in a copy leaves out unchanged when the
    // name is too long.
    if (failed(spec.set_name(last_component(name->name_text()))))
        return GEN_ERR_TOO_LONG;
    *out = spec;
    return 0;
}

Result FIIsContainerFile(const FileSpec* spec)
{
    FAFileHandle file;
    TRY(FAOpenFileInto(&file, spec, fa_read));
    char magic[4] = {};
    int32_t got = FAReadFile(&file, magic, sizeof magic, fa_from_start, 0);
    static_cast<void>(FACloseFile(&file));
    // A file of 3 bytes or a failed read gives 0; only a failed open comes back as an error.
    return got == 4 && std::memcmp(magic, container_magic, 4) == 0 ? 1 : 0;
}

Result FIGetLastPathComponent(const FileSpec* spec, char* buffer, int size)
{
    if (!spec || !buffer || size <= 0)
        return GEN_ERR_BAD_PARAM;
    std::string_view name = last_component(spec->name_text());
    // One byte is kept for the NUL: "clienti.dat" with size 5 gives "clie" and returns 4. Sizes
    // below 1 are refused above because size - 1 would become a huge count.
    size_t kept = std::min(name.size(), static_cast<size_t>(size - 1));
    std::memcpy(buffer, name.data(), kept);
    buffer[kept] = '\0';
    return static_cast<Result>(kept);
}

} // namespace velto
