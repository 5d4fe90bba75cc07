#pragma once
// Directories of the key store: child records in the directory's order, paths
// such as "/Info/CardDesc", and walks over a directory's children.

#include "storage/keystore/store.h"

namespace velto {

struct SDChildIterator
{
    int32_t position = 0; // 0 before the first child, count + 1 after the last
    SDChildRecord record;
    int32_t dir_index = 0;
};

struct SDPathResult
{
    uint8_t flags = 0;
    Tag kind;
    int32_t id = 0;
    int32_t dir_index = 0; // the directory that holds the child
};

[[nodiscard]] Result SDCreateDirectory(SDStore& store, int32_t id, int32_t parent_index,
                                       std::string_view name, int32_t size);

[[nodiscard]] Result SDResolvePath(SDStore& store, std::string_view path, SDPathResult* result);
[[nodiscard]] Result SDFindChildByName(SDStore& store, int32_t dir_index, std::string_view name,
                                       SDChildRecord* record);
[[nodiscard]] Result SDFindChildById(SDStore& store, int32_t dir_index, Tag kind, int32_t id,
                                     SDChildRecord* record);
[[nodiscard]] Result SDInsertChild(SDStore& store, int32_t dir_index, int32_t position, std::string_view name,
                                   Tag kind, int32_t id, uint8_t flags);

[[nodiscard]] Result SDBeginChildren(SDStore& store, SDChildIterator* iterator, int32_t dir_index,
                                     int32_t from_end);
[[nodiscard]] Result SDNextChild(SDStore& store, SDChildIterator* iterator);
[[nodiscard]] Result SDPrevChild(SDStore& store, SDChildIterator* iterator);
[[nodiscard]] Result SDEndChildren(SDStore& store, SDChildIterator* iterator);

} // namespace velto
