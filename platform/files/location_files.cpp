/*
 * Routes each file operation either to the registered container operations or to the plain file
 * functions. Calls that name a file choose by the location: a member goes by its bare name, a
 * plain file by a spec first resolved in the location's folder. Calls on an open handle choose by
 * its tag, so callers use one set of functions for both kinds. The exact read and write are built
 * on the partial ones and turn a short count into the last error.
 */
#include "platform/files/location.h"
#include "platform/files/location_detail.h"

namespace velto {

namespace {

// A null location, one without a container, or no registered operations all give false, and the
// caller then takes the plain file path.
bool in_container(const FILocation* location)
{
    return location && location->container && container_ops();
}

// Keeps what follows the last backslash or colon: "disk:folder\notes" gives "notes", and a bare
// "notes" stays whole. A name that ends in a separator gives an empty one. The result is a view,
// so the text under it must outlive its use.
std::string_view member_name(const FileSpec& spec)
{
    std::string_view name = spec.name_text();
    auto split = name.find_last_of("\\:");
    return split == std::string_view::npos ? name : name.substr(split + 1);
}

// The plain file a spec names in a location's folder.
Result plain_spec(const FILocation* location, const FileSpec* spec, FileSpec& out)
{
    return FIMakeFileSpecIn(location, &out, spec);
}

// A null handle counts as a plain file and is passed on to the FA functions.
bool is_member(const FileHandleBase* handle)
{
    return handle && handle->tag == member_stream_tag && container_ops();
}

// The cast checks nothing, so the handle must really be an FAFileHandle; null stays null.
FAFileHandle* as_file(FileHandleBase* handle)
{
    return static_cast<FAFileHandle*>(handle);
}

} // namespace

// ---- Files of a location -----------------------------------------------------------

Result FICreateFileIn(FILocation* location, const FileSpec* spec, Tag creator, Tag type)
{
    // Tested before the path is chosen, because the container path dereferences the spec.
    if (!spec)
        return GEN_ERR_BAD_PARAM;
    if (in_container(location))
        return container_ops()->create_member(location->container, member_name(*spec), creator, type);
    FileSpec file;
    Result made = plain_spec(location, spec, file);
    // A spec that cannot be resolved returns its own error, and no file is created.
    return failed(made) ? made : FACreateFile(&file, creator, type);
}

Result FIDeleteFileIn(FILocation* location, const FileSpec* spec)
{
    if (!spec)
        return GEN_ERR_BAD_PARAM;
    if (in_container(location))
        return container_ops()->delete_member(location->container, member_name(*spec));
    FileSpec file;
    Result made = plain_spec(location, spec, file);
    return failed(made) ? made : FADeleteFile(&file);
}

// Null covers a missing spec, one that cannot be resolved and a failed open alike, so the result
// alone does not tell them apart.
FileHandleBase* FIOpenFile(FILocation* location, const FileSpec* spec, int flags)
{
    if (!spec)
        return nullptr;
    if (in_container(location))
        return container_ops()->open_member(location->container, member_name(*spec), flags);
    FileSpec file;
    if (failed(plain_spec(location, spec, file)))
        return nullptr;
    return FAOpenFile(&file, flags);
}

// The caller supplies the record. The plain path casts it without looking at its tag, so there it
// must be an FAFileHandle.
Result FIOpenFileInto(FILocation* location, FileHandleBase* record, const FileSpec* spec, int flags)
{
    if (!spec || !record)
        return GEN_ERR_BAD_PARAM;
    if (in_container(location))
        return container_ops()->open_member_into(location->container, record, member_name(*spec), flags);
    FileSpec file;
    Result made = plain_spec(location, spec, file);
    return failed(made) ? made : FAOpenFileInto(as_file(record), &file, flags);
}

// Only the name is resolved in the location; the source is used as it stands.
Result FIImportFileIn(FILocation* location, const FileSpec* name, const FileSpec* source, int options,
                      FileProgress progress, Param user)
{
    if (!name || !source)
        return GEN_ERR_BAD_PARAM;
    if (in_container(location))
        return container_ops()->import_file(location->container, member_name(*name), *source, options,
                                            progress, user);
    FileSpec file;
    Result made = plain_spec(location, name, file);
    return failed(made) ? made : FACopyFile(&file, source, options, 0, progress, user);
}

// The mirror of the import: here the name is the source and is resolved in the location, while the
// destination is used as given.
Result FIExportFileFrom(FILocation* location, const FileSpec* destination, const FileSpec* name, int options,
                        FileProgress progress, Param user)
{
    if (!name || !destination)
        return GEN_ERR_BAD_PARAM;
    if (in_container(location))
        return container_ops()->export_member(location->container, *destination, member_name(*name), options,
                                              progress, user);
    FileSpec file;
    Result made = plain_spec(location, name, file);
    return failed(made) ? made : FACopyFile(destination, &file, options, 0, progress, user);
}

// ---- Open files of either kind -----------------------------------------------------

Result FICloseFile(FileHandleBase* handle)
{
    return is_member(handle) ? container_ops()->close_member(handle) : FACloseFile(as_file(handle));
}

Result FISeekFile(FileHandleBase* handle, int origin, int32_t offset)
{
    if (is_member(handle))
        return container_ops()->set_position(handle, origin, offset);
    return FASetFilePos(as_file(handle), origin, offset);
}

int32_t FIGetFilePosition(FileHandleBase* handle)
{
    return is_member(handle) ? container_ops()->get_position(handle) : FAGetFilePos(as_file(handle));
}

int32_t FIGetFileSize(FileHandleBase* handle)
{
    return is_member(handle) ? container_ops()->get_length(handle) : FAGetFileSize(as_file(handle));
}

int32_t FIReadFile(FileHandleBase* handle, void* buffer, int32_t count, int origin, int32_t offset)
{
    if (is_member(handle))
        return container_ops()->read(handle, buffer, count, origin, offset);
    return FAReadFile(as_file(handle), buffer, count, origin, offset);
}

int32_t FIWriteFile(FileHandleBase* handle, const void* buffer, int32_t count, int origin, int32_t offset)
{
    if (is_member(handle))
        return container_ops()->write(handle, buffer, count, origin, offset);
    return FAWriteFile(as_file(handle), buffer, count, origin, offset);
}

Result FIFlushFile(FileHandleBase* handle)
{
    return is_member(handle) ? container_ops()->flush_member(handle) : FAFlushFile(as_file(handle));
}

Result FILastError(FileHandleBase* handle, int flags)
{
    // After a failed open there is no handle whose tag could choose, so the flag asks for the
    // container's error instead. A null handle without the flag gets the plain file error.
    bool member = is_member(handle) || ((flags & last_error_of_member) && container_ops());
    if (member)
        return container_ops()->last_error(handle, flags);
    return FAGetLastError(as_file(handle));
}

Result FIReadExactly(FileHandleBase* handle, void* buffer, int32_t count, int origin, int32_t offset)
{
    int32_t got = FIReadFile(handle, buffer, count, origin, offset);
    // A negative count lands here as well as a short one. If 6 of 10 bytes arrive, the buffer may
    // hold those 6 although the call reports the last error.
    return got == count ? Result{0} : FILastError(handle, 0);
}

Result FIWriteExactly(FileHandleBase* handle, const void* buffer, int32_t count, int origin, int32_t offset)
{
    int32_t put = FIWriteFile(handle, buffer, count, origin, offset);
    // What a short write has already stored is not taken back.
    return put == count ? Result{0} : FILastError(handle, 0);
}

} // namespace velto
