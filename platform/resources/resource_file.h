#pragma once
// Resource files: typed, numbered blocks of data (resources) addressed by
// (type, id), with a map so that one is found without reading the file
// through. Each item of the file is a 16-byte entry header followed by its
// data; the file header points at the map entry. Deleted entries keep their
// bytes and their room can be reused by a resource of the same length.
//
//     RFFile file;
//     if (failed(RFOpenFile(file, spec, 3)))
//         return ...;
//     (void)RFPutResource(file, "prla", 101, layout.data(), layout.size());
//     Result closed = RFCloseFile(file);

#include "platform/core/error.h"
#include "platform/core/memory.h"
#include "platform/core/tag.h"
#include "platform/files/buffer.h"
#include "platform/files/file_spec.h"
#include "platform/resources/resource_stream.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace velto {

inline constexpr Tag file_header_type = "mapl";
inline constexpr Tag map_entry_type = "rmap";
inline constexpr Tag deleted_entry_type = "rdel";
inline constexpr int32_t any_resource = -1; // a type or id that matches anything
inline constexpr int32_t entry_header_size = 16;
inline constexpr int32_t default_map_records = 64;

// The header that begins every item of the file.
struct RFEntryHeader
{
    Tag type;
    int32_t id = 0;
    int32_t third = 0; // the map's position in the file header, its record count in the map entry
    int32_t length = 0;
};

struct RFMapRecord
{
    Tag type;
    int32_t id = 0;
    int32_t position = 0;
    int32_t length = 0;
};

enum RFFlags : uint32_t
{
    rf_mode_mask = 0xFFFF,
    rf_big_endian = 0x20000,
    rf_map_changed = 0x40000,
};

enum RFCreateFlags : int32_t
{
    rf_create_replace = 1,
    rf_create_without_map = 2,
    // rf_big_endian (0x20000) writes the new file's words big-endian.
};

enum RFFindMode : int32_t
{
    rf_find_next_only = 0,
    rf_find_scan = 1,
    rf_find_through_map = 0x8000,
};

struct RFFile
{
    static constexpr Tag open_tag = "srop";

    std::unique_ptr<ResourceStream> stream;
    std::vector<RFMapRecord> map; // the records in use
    int32_t map_capacity = 0;     // bytes of map room in memory, grown in whole steps
    int32_t map_area_size = 0;    // bytes of map room in the file
    int32_t map_position = 0;     // of the map entry; 0 when the file has no map
    Tag tag;
    uint32_t flags = 0;

    bool big_endian() const { return (flags & rf_big_endian) != 0; }
};

[[nodiscard]] Result RFCreateFile(const FileSpec& spec, Tag creator, Tag type, int32_t flags);
[[nodiscard]] Result RFCreateFileIn(const ResourceFiles& files, const FileSpec& spec, Tag creator, Tag type,
                                    int32_t flags);
[[nodiscard]] Result RFCreateFileEx(const ResourceFiles* files, const FileSpec& spec, Tag creator, Tag type,
                                    int32_t flags, int32_t map_records);
[[nodiscard]] Result RFOpenFile(RFFile& rf, const FileSpec& spec, uint32_t mode);
[[nodiscard]] Result RFOpenFileIn(RFFile& rf, const ResourceFiles& files, const FileSpec& spec,
                                  uint32_t mode);
// Writes the map back when it changed. The file is closed even when that fails; the failure is the result.
[[nodiscard]] Result RFCloseFile(RFFile& rf);
[[nodiscard]] Result RFClosePrefsFile(RFFile& rf);

[[nodiscard]] Result RFFindEntry(RFFile& rf, RFEntryHeader* key, int32_t mode);
[[nodiscard]] Result RFReadData(RFFile& rf, void* buffer, int32_t count, int32_t* read);
[[nodiscard]] Result RFLoadResource(RFFile& rf, RFEntryHeader* key, int32_t mode, MemHandle* handle);
[[nodiscard]] Result RFGetResourceHandle(RFFile& rf, Tag type, int32_t id, MemHandle* handle,
                                         int32_t* length);
[[nodiscard]] Result RFReadResourceToBuffer(RFFile& rf, RFEntryHeader* key, int32_t mode, DDSBuffer* buffer,
                                            bool append, int32_t* length);
[[nodiscard]] Result RFGetResourceToBuffer(RFFile& rf, Tag type, int32_t id, DDSBuffer* buffer, bool append,
                                           int32_t* length);
[[nodiscard]] Result RFGetResource(RFFile& rf, Tag type, int32_t id, void* buffer, int32_t max);

enum RFWriteFlags : int32_t
{
    rf_write_header_only = 1,
};
// `entry` is a header followed by its data.
[[nodiscard]] Result RFWriteEntry(RFFile& rf, std::span<const std::byte> entry, int32_t flags);
[[nodiscard]] Result RFAddResource(RFFile& rf, Tag type, int32_t id, int32_t third, const void* data,
                                   int32_t length, Param unused);
[[nodiscard]] Result RFPutResource(RFFile& rf, Tag type, int32_t id, const void* data, int32_t length);
[[nodiscard]] Result RFUpdateResourceData(RFFile& rf, RFEntryHeader* key, const void* data);
[[nodiscard]] Result RFDeleteResource(RFFile& rf, Tag type, int32_t id);

// A negative answer ends the walk and becomes its result.
using RFEntryVisitor =
    std::function<Result(RFFile& rf, const RFEntryHeader& header, int32_t offset, Param user)>;
[[nodiscard]] Result RFForEachResource(RFFile& rf, const RFEntryHeader& key, const RFEntryVisitor& visit,
                                       Param user);

struct RFIterator
{
    int32_t position = 0; // -1 at the end of the file
    Tag type;
    int32_t id = any_resource;
    int32_t step = 0;
    RFEntryHeader header;
};
void RFInitIterator(RFIterator* iterator, Tag type, int32_t id);
// 0 with the next matching header, 1 at the end of the file, or an error.
[[nodiscard]] Result RFNextEntry(RFFile& rf, RFIterator* iterator);

// Copies every resource of the source (both files must exist) into the destination, placed as
// RFWriteEntry places it. The filter, when given, sees each header before its copy (non-zero skips
// it) and after it.
enum RFCopyStage : int32_t
{
    rf_copy_before = 0,
    rf_copy_after = 1,
};
using RFCopyFilter = std::function<int32_t(int32_t stage, const RFEntryHeader& header)>;
[[nodiscard]] Result RFCopyResources(const FileSpec& source, const FileSpec& destination,
                                     const RFCopyFilter& filter);

// Preference files: `name` in `folder`, else in the Prefs folder (made when missing unless `kind`
// says otherwise), where a missing file is created with the type 'TPRF' and `created` is called
// once to write its defaults; its answer is the result. A file whose defaults could not be
// written is removed again, so that the next open starts afresh.
inline constexpr int32_t rf_prefs_created = 1;
using RFPrefsCreated = std::function<Result(int32_t event, RFFile& rf, Param user)>;
[[nodiscard]] Result RFOpenPrefsFile(RFFile& rf, std::string_view name, const FileSpec& folder,
                                     const RFPrefsCreated& created, Tag creator, Param user, int kind);

} // namespace velto
