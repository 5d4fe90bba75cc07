// Whole resource files: preference files, found or made in the Prefs folder,
// and copying the resources of one file into another.

#include "platform/files/file_access.h"
#include "platform/files/folders.h"
#include "platform/resources/entry_io.h"
#include "platform/resources/resource_file.h"

#include <vector>

namespace velto {

using namespace resources;

namespace {

inline constexpr Tag prefs_file_type = "TPRF";
inline constexpr int32_t copy_buffer_size = 4096;

Result open_in(RFFile& rf, const FileSpec& folder, std::string_view name, FileSpec* spec)
{
    *spec = folder;
    TRY(spec->set_name(name));
    return RFOpenFile(rf, *spec, 3);
}

// A new preference file, opened, with the caller's defaults written into it. When
// writing them fails the file goes again, so that the next open makes it afresh.
Result create_prefs_file(RFFile& rf, const FileSpec& spec, const RFPrefsCreated& created, Tag creator,
                         Param user)
{
    TRY(RFCreateFile(spec, creator, prefs_file_type, rf_create_replace));
    if (Result opened = RFOpenFile(rf, spec, 3); failed(opened) || !created)
        return opened;
    Result answer = created(rf_prefs_created, rf, user);
    if (failed(answer)) {
        (void)RFCloseFile(rf);
        (void)FADeleteFile(&spec);
    }
    return answer;
}

// Copies the resource whose header the walk stands at, unless the filter skips it.
Result copy_entry(RFFile& source, RFFile& destination, const RFEntryHeader& header,
                  const RFCopyFilter& filter, std::vector<std::byte>& buffer)
{
    if (is_reserved(header.type) || (filter && filter(rf_copy_before, header) != 0))
        return 0;
    if (header.length < 0 || header.length > source.stream->size() - source.stream->position())
        return FA_ERR_EOF; // a length the file cannot hold
    if (buffer.size() < static_cast<size_t>(header.length))
        buffer.resize(static_cast<size_t>(header.length));
    TRY(RFReadData(source, buffer.data(), header.length, nullptr));
    TRY(RFAddResource(destination, header.type, header.id, header.third, buffer.data(), header.length, 0));
    if (filter)
        (void)filter(rf_copy_after, header);
    return 0;
}

} // namespace

Result RFOpenPrefsFile(RFFile& rf, std::string_view name, const FileSpec& folder,
                       const RFPrefsCreated& created, Tag creator, Param user, int kind)
{
    FileSpec spec;
    Result opened = open_in(rf, folder, name, &spec);
    if (succeeded(opened))
        return opened;
    FileSpec prefs;
    if (failed(FAGetSpecialFolder(kind | folder_prefs, &prefs)))
        return opened;
    opened = open_in(rf, prefs, name, &spec);
    if (opened != host::sys_file_not_found)
        return opened;
    return create_prefs_file(rf, spec, created, creator, user);
}

Result RFCopyResources(const FileSpec& source_spec, const FileSpec& destination_spec,
                       const RFCopyFilter& filter)
{
    RFFile source;
    TRY(RFOpenFile(source, source_spec, 1));
    RFFile destination;
    if (Result opened = RFOpenFile(destination, destination_spec, 3); failed(opened)) {
        (void)RFCloseFile(source);
        return opened;
    }
    std::vector<std::byte> buffer(copy_buffer_size);
    Result copied = RFForEachResource(
        source, {Tag(any_resource), any_resource},
        [&](RFFile&, const RFEntryHeader& header, int32_t, Param) {
            return copy_entry(source, destination, header, filter, buffer);
        },
        0);
    Result closed = RFCloseFile(destination);
    (void)RFCloseFile(source);
    return failed(copied) ? copied : closed;
}

} // namespace velto
