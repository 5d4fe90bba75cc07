#include "platform/resources/resource_file.h"

#include "platform/files/file_access.h"
#include "platform/resources/entry_io.h"
#include "platform/resources/resource_map.h"

#include <cstring>
#include <limits>

namespace velto {

using namespace resources;

namespace {

Result write_new_file(RFFile& rf, int32_t flags, int32_t map_records)
{
    if (flags & rf_create_without_map)
        return write_header_at(rf, 0, {file_header_type, any_resource, 0, 0});
    int32_t records = map_records > 0 ? map_records : default_map_records;
    int64_t area = int64_t{records} * map_record_size;
    if (area > std::numeric_limits<int32_t>::max() - 2 * entry_header_size)
        return GEN_ERR_BAD_PARAM;
    TRY(write_header_at(rf, 0, {file_header_type, any_resource, entry_header_size, 0}));
    TRY(write_header_at(rf, entry_header_size, {map_entry_type, any_resource, 0, int32_t(area)}));
    std::vector<std::byte> zeros(static_cast<size_t>(area));
    return rf.stream->write(zeros.data(), static_cast<int32_t>(area));
}

// Reads the map that the file header points at, when there is one.
Result load_map(RFFile& rf, int32_t map_position)
{
    RFEntryHeader entry;
    if (Result read = read_header_at(rf, map_position, &entry); failed(read))
        return read == GEN_ERR_NOT_FOUND ? GEN_ERR_DAMAGED : read;
    if (entry.type != map_entry_type || entry.id != any_resource)
        return 0;
    int64_t end = int64_t{map_position} + entry_header_size + entry.length;
    if (entry.length < 0 || entry.length % map_record_size != 0 || end > rf.stream->size())
        return GEN_ERR_DAMAGED;
    std::vector<std::byte> area(static_cast<size_t>(entry.length));
    TRY(read_exactly(rf, area.data(), entry.length));
    TRY(decode_map(rf, area, entry.third));
    rf.map_position = map_position;
    rf.map_area_size = entry.length;
    rf.map_capacity = entry.length;
    return 0;
}

Result read_file_header(RFFile& rf)
{
    RFEntryHeader header;
    Result read = read_header(rf, &header);
    if (read == 1)
        return GEN_ERR_BAD_PARAM; // an empty file
    if (failed(read))
        return read;
    if (header.type != file_header_type)
        return GEN_ERR_BAD_PARAM;
    if (header.third > 0)
        TRY(load_map(rf, header.third));
    return rf.stream->seek(0);
}

Result open_file(RFFile& rf, const ResourceFiles& files, const FileSpec& spec, uint32_t mode)
{
    if (is_open(rf))
        (void)RFCloseFile(rf);
    rf = RFFile{};
    TRY(files.open(spec, static_cast<int>(mode & rf_mode_mask), &rf.stream));
    rf.tag = RFFile::open_tag;
    rf.flags = mode & (rf_mode_mask | rf_big_endian);
    Result read = read_file_header(rf);
    if (failed(read)) {
        (void)rf.stream->close();
        rf = RFFile{};
    }
    return read;
}

// The first map record for (type, id) whose entry header really holds them.
Result find_through_map(RFFile& rf, RFEntryHeader* key)
{
    for (const RFMapRecord& record : rf.map) {
        if (!matches({record.type, record.id}, key->type, key->id))
            continue;
        RFEntryHeader found;
        if (succeeded(read_header_at(rf, record.position, &found)) && matches(found, key->type, key->id)) {
            *key = found;
            return 0;
        }
        break; // a stale map: the file itself decides
    }
    return 1;
}

// Scans headers from the stream's position; mode rf_find_next_only looks at one only.
Result scan_for_entry(RFFile& rf, RFEntryHeader* key, int32_t mode)
{
    for (;;) {
        int64_t at = rf.stream->position();
        RFEntryHeader header;
        Result read = read_header(rf, &header);
        if (read == 1)
            return GEN_ERR_NOT_FOUND;
        if (failed(read))
            return read;
        if (matches(header, key->type, key->id)) {
            *key = header;
            return 0;
        }
        int64_t next = at + entry_header_size + std::max(header.length, 0);
        if (mode == rf_find_next_only || next > rf.stream->size())
            return GEN_ERR_NOT_FOUND;
        TRY(rf.stream->seek(static_cast<int32_t>(next)));
    }
}

// Bytes left from the stream's position to the end of the file.
int32_t bytes_left(RFFile& rf)
{
    return std::max(rf.stream->size() - rf.stream->position(), 0);
}

} // namespace

Result RFCreateFileEx(const ResourceFiles* files, const FileSpec& spec, Tag creator, Tag type, int32_t flags,
                      int32_t map_records)
{
    const ResourceFiles& where = files ? *files : plain_resource_files();
    if (flags & rf_create_replace)
        (void)where.remove(spec);
    TRY(where.create(spec, creator, type));
    RFFile rf;
    rf.flags = static_cast<uint32_t>(flags) & rf_big_endian; // a file whose words are written big-endian
    TRY(where.open(spec, 3, &rf.stream));
    Result written = write_new_file(rf, flags, map_records);
    Result closed = rf.stream->close();
    return failed(written) ? written : closed;
}

Result RFCreateFile(const FileSpec& spec, Tag creator, Tag type, int32_t flags)
{
    return RFCreateFileEx(nullptr, spec, creator, type, flags, default_map_records);
}

Result RFCreateFileIn(const ResourceFiles& files, const FileSpec& spec, Tag creator, Tag type, int32_t flags)
{
    return RFCreateFileEx(&files, spec, creator, type, flags, default_map_records);
}

Result RFOpenFile(RFFile& rf, const FileSpec& spec, uint32_t mode)
{
    return open_file(rf, plain_resource_files(), spec, mode);
}

Result RFOpenFileIn(RFFile& rf, const ResourceFiles& files, const FileSpec& spec, uint32_t mode)
{
    return open_file(rf, files, spec, mode);
}

Result RFOpenFileEx(RFFile& rf, const ResourceFiles* files, const FileSpec& spec, uint32_t mode)
{
    return files ? RFOpenFileIn(rf, *files, spec, mode) : RFOpenFile(rf, spec, mode);
}

Result RFCloseFile(RFFile& rf)
{
    if (!is_open(rf))
        return GEN_ERR_BAD_PARAM;
    Result written = (rf.flags & rf_map_changed) ? write_map_back(rf) : Result{0};
    Result closed = rf.stream->close();
    rf = RFFile{};
    return failed(written) ? written : closed;
}

Result RFClosePrefsFile(RFFile& rf)
{
    return RFCloseFile(rf);
}

Result RFFindEntry(RFFile& rf, RFEntryHeader* key, int32_t mode)
{
    if (!is_open(rf) || !key)
        return GEN_ERR_BAD_PARAM;
    if (mode == rf_find_through_map) {
        Result found = find_through_map(rf, key);
        if (found <= 0)
            return found;
        TRY(rf.stream->seek(0));
    }
    return scan_for_entry(rf, key, mode);
}

Result RFReadData(RFFile& rf, void* buffer, int32_t count, int32_t* read)
{
    if (!is_open(rf) || count < 0)
        return GEN_ERR_BAD_PARAM;
    int32_t got = rf.stream->read(buffer, count);
    if (read)
        *read = got;
    if (got == count)
        return 0;
    Result error = rf.stream->last_error();
    return failed(error) ? error : GEN_ERR_DAMAGED;
}

Result RFLoadResource(RFFile& rf, RFEntryHeader* key, int32_t mode, MemHandle* handle)
{
    TRY(RFFindEntry(rf, key, mode));
    if (key->length < 0 || key->length > bytes_left(rf))
        return FA_ERR_EOF;
    OwnedHandle data(MHAllocHandle(static_cast<size_t>(key->length)));
    if (!data)
        return GEN_ERR_NO_MEMORY;
    TRY(RFReadData(rf, HandleLock(data.get()).get(), key->length, nullptr));
    *handle = data.release();
    return 0;
}

Result RFGetResourceHandle(RFFile& rf, Tag type, int32_t id, MemHandle* handle, int32_t* length)
{
    RFEntryHeader key{type, id};
    Result loaded = RFLoadResource(rf, &key, rf_find_through_map, handle);
    if (succeeded(loaded) && length)
        *length = key.length;
    return loaded;
}

Result RFReadResourceToBuffer(RFFile& rf, RFEntryHeader* key, int32_t mode, DDSBuffer* buffer, bool append,
                              int32_t* length)
{
    TRY(RFFindEntry(rf, key, mode));
    if (key->length < 0 || key->length > bytes_left(rf))
        return FA_ERR_EOF;
    if (!append)
        TRY(DDSSetDataLen(buffer, 0));
    std::vector<std::byte> data(static_cast<size_t>(key->length));
    TRY(RFReadData(rf, data.data(), key->length, nullptr));
    TRY(DDSAppendData(buffer, data.data(), key->length));
    if (length)
        *length = key->length;
    return 0;
}

Result RFGetResourceToBuffer(RFFile& rf, Tag type, int32_t id, DDSBuffer* buffer, bool append,
                             int32_t* length)
{
    RFEntryHeader key{type, id};
    return RFReadResourceToBuffer(rf, &key, rf_find_through_map, buffer, append, length);
}

Result RFGetResource(RFFile& rf, Tag type, int32_t id, void* buffer, int32_t max)
{
    RFEntryHeader key{type, id};
    Result found = RFFindEntry(rf, &key, rf_find_through_map);
    if (failed(found))
        return found;
    int32_t count = std::min(std::max(max, 0), std::max(key.length, 0));
    TRY(RFReadData(rf, buffer, count, nullptr));
    return found;
}

} // namespace velto
