#pragma once
// Key lists: ordered key/value pairs in one node, each item stored in the
// length encoding chosen when the list was made (key_list_layout.h). Keys may
// repeat; a look-up finds the first pair with the key.
//
//     Result list = SDCreateKeyList(store, 7, 0, "CardDesc", 0, value_format::text, value_format::text, 0,
//     0); (void)SDAddKeyValue(store, list, "DBBA.BACD", 0, "Codice Banca", 0); Result position =
//     SDFindKey(store, list, "DBBA.BACD", 0, &value_length);

#include "storage/keystore/key_list_layout.h"
#include "storage/keystore/store.h"

namespace velto {

struct SDKeyIterator
{
    int32_t position = 0;
    int32_t key_length = 0;
    const std::byte* key = nullptr; // into the locked block, until the walk ends
    int32_t value_length = 0;
    const std::byte* value = nullptr;
    int32_t list_index = 0;
    bool begun = false;
};

// A size below zero copies the whole item; a null buffer copies nothing. On
// return the sizes hold the items' lengths.
struct SDKeyValueRequest
{
    int32_t key_size = -1;
    void* key = nullptr;
    int32_t value_size = -1;
    void* value = nullptr;
};

[[nodiscard]] Result SDCreateKeyList(SDStore& store, int32_t id, int32_t parent_index, std::string_view name,
                                     int32_t size, SDValueFormat key_format, SDValueFormat value_format,
                                     uint8_t byte68, uint8_t byte64);
[[nodiscard]] Result SDAddKeyValue(SDStore& store, int32_t index, const void* key, int32_t key_length,
                                   const void* value, int32_t value_length);
[[nodiscard]] Result SDFindKey(SDStore& store, int32_t index, const void* key, int32_t key_length,
                               int32_t* value_length);
[[nodiscard]] Result SDGetCurrentKeyValue(SDStore& store, int32_t index, SDKeyValueRequest* request);
[[nodiscard]] Result SDGetKeyValueAt(SDStore& store, int32_t index, int32_t position, int32_t which,
                                     void* buffer, int32_t max);

[[nodiscard]] Result SDBeginKeyValues(SDStore& store, SDKeyIterator* iterator, int32_t index,
                                      int32_t from_end);
[[nodiscard]] Result SDNextKeyValue(SDStore& store, SDKeyIterator* iterator);
[[nodiscard]] Result SDPrevKeyValue(SDStore& store, SDKeyIterator* iterator);
[[nodiscard]] Result SDEndKeyValues(SDStore& store, SDKeyIterator* iterator);

} // namespace velto
