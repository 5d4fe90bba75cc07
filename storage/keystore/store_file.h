#pragma once
// A whole key store in a resource file: each node is the resource (kind, id)
// holding its block, and the root is the resource ('sdrt', 0).

#include "platform/files/file_spec.h"
#include "platform/resources/resource_file.h"
#include "storage/keystore/store.h"

namespace velto {

enum SDWriteFlags : int32_t
{
    sd_write_compact = 0x8000, // each block written as long as its used bytes
};

// Loading expects a store that holds only its root; the options are not looked at.
[[nodiscard]] Result SDLoadStore(SDStore& store, RFFile& rf, int32_t options);
[[nodiscard]] Result SDReadStore(SDStore& store, RFFile& rf, int32_t options, int32_t flip);
[[nodiscard]] Result SDLoadStoreFromFile(SDStore& store, const FileSpec& spec, int32_t options);
[[nodiscard]] Result SDLoadStoreFromFileEx(SDStore& store, const FileSpec& spec, int32_t options,
                                           uint32_t open_mode, int32_t flip);
[[nodiscard]] Result SDWriteStore(SDStore& store, RFFile& rf, int32_t flags);
[[nodiscard]] Result SDWriteSubtree(SDStore& store, RFFile& rf, int32_t dir_index, int32_t recurse,
                                    int32_t flags);
// Replaces the file; on any failure it is deleted again.
[[nodiscard]] Result SDSaveStoreToFile(SDStore& store, const FileSpec& spec, Tag creator, Tag type,
                                       int32_t flags);
[[nodiscard]] Result SDIsStoreFile(const FileSpec& spec, uint32_t open_mode);
[[nodiscard]] Result SDGetResourceSize(RFFile& rf, Tag kind, int32_t id);

} // namespace velto
