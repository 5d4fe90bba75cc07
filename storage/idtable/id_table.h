#pragma once
// Id tables: a fixed number of (id, data) entries in one block that is stored
// and loaded whole (as a 'cstr' resource). An entry is found by its id or by
// its 1-based position: a key of 0x1000000 or more is an id, a smaller one a
// position. A value table keeps a 32-bit value in place of each entry's data.
//
//     IdTableRef messages;
//     (void)SDNewIdTable(messages, id_table_movable, 'FMER', 80, 200);
//     (void)SDInsertIdTableEntry(messages, 'E001', 0, text.data(), text.size());

#include "platform/core/error.h"
#include "platform/core/memory.h"
#include "platform/resources/resource_file.h"
#include "storage/keystore/sd_error.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace velto {

enum IdTableKind : int16_t
{
    id_table_fixed = 0,
    id_table_movable = 1,
};

struct IdTableRef
{
    uint32_t user_word = 0; // the resource type it came from, or the creator's value
    MemHandle handle = null_handle;
    void* fixed = nullptr;
    int16_t kind = id_table_movable;
};

inline constexpr int32_t id_table_default_capacity = 100;
inline constexpr int32_t id_table_header_size = 36;
inline constexpr int32_t id_table_slot_size = 10;
inline constexpr uint32_t id_table_first_id = 0x1000000; // smaller keys are positions

// ---- On a table reference ------------------------------------------------

// Reads the resource (type, id) into a new movable block; the type becomes the user word.
[[nodiscard]] Result SDLoadIdTable(IdTableRef& ref, RFFile& rf, Tag type, int32_t id);
[[nodiscard]] Result SDNewIdTable(IdTableRef& ref, int16_t kind, uint32_t user_word, int32_t max_data_length,
                                  int32_t capacity);
[[nodiscard]] Result SDFormatIdTableRef(IdTableRef& ref, int32_t size, int32_t capacity);
[[nodiscard]] Result SDResetIdTableRef(IdTableRef& ref);
void SDFreeIdTable(IdTableRef& ref);
std::byte* SDLockIdTable(IdTableRef& ref);
void SDUnlockIdTable(IdTableRef& ref);
[[nodiscard]] Result SDReadIdTableEntry(IdTableRef& ref, uint32_t key, int32_t* length, void* buffer,
                                        int32_t max);
[[nodiscard]] Result SDGetIdTableKey(IdTableRef& ref, int32_t index, uint32_t* id);
[[nodiscard]] Result SDInsertIdTableEntry(IdTableRef& ref, uint32_t id, int32_t unused, const void* data,
                                          int32_t length);
[[nodiscard]] Result SDDeleteIdTableEntry(IdTableRef& ref, uint32_t key);
[[nodiscard]] Result SDCountIdTableEntries(IdTableRef& ref);

// ---- On a block ----------------------------------------------------------

[[nodiscard]] Result SDInitIdTable(std::span<std::byte> block, int32_t capacity);
[[nodiscard]] Result SDResetIdTableBlock(std::span<std::byte> block);
// An id of all ones skips the test for an id already present.
[[nodiscard]] Result SDAddIdTableEntry(std::span<std::byte> block, uint32_t id, int32_t unused,
                                       const void* data, int32_t length);
[[nodiscard]] Result SDDeleteIdTableEntry(std::span<std::byte> block, uint32_t key);
[[nodiscard]] Result SDFindIdTableEntry(std::span<std::byte> block, uint32_t key, int32_t* length,
                                        const std::byte** data);
enum IdTableDataFlags : int32_t
{
    id_data_any_case = 0x01,
};
[[nodiscard]] Result SDFindIdTableData(std::span<std::byte> block, std::string_view prefix, int32_t* length,
                                       const std::byte** data, int32_t flags);
[[nodiscard]] Result SDGetIdTableValue(std::span<std::byte> block, uint32_t key, uint32_t* value);
[[nodiscard]] Result SDAddIdTableValue(std::span<std::byte> block, uint32_t id, int32_t unused,
                                       uint32_t value);
[[nodiscard]] Result SDCountIdTableBlock(std::span<const std::byte> block);

} // namespace velto
