#pragma once
// The stored form of a key-store node: the block in memory is also the body of
// the node's resource, so its layout is fixed. A named node begins with a
// 60-byte header; a directory continues with its child records, a key list
// with its pair table (key_list_layout.h).

#include "platform/core/tag.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace velto {

namespace node_flag {
inline constexpr uint16_t padded = 1; // child records only: a padding byte follows the name
inline constexpr uint16_t named = 2;
inline constexpr uint16_t directory = 4;
inline constexpr uint16_t key_list = 8;
inline constexpr uint16_t data = 16;
} // namespace node_flag

inline constexpr uint16_t directory_node_flags = node_flag::named | node_flag::directory;
inline constexpr uint16_t key_list_node_flags = node_flag::named | node_flag::key_list;

inline constexpr Tag directory_kind = "sddr";
inline constexpr Tag key_list_kind = "sdql";
inline constexpr Tag root_resource_type = "sdrt";
inline constexpr int32_t root_id = 1;

inline constexpr int32_t node_header_size = 60;
inline constexpr int32_t empty_directory_size = 62;
inline constexpr int32_t empty_key_list_size = 82;
inline constexpr int32_t default_block_size = 1084;
inline constexpr size_t max_node_name = 31;

struct NodeHeader
{
    uint32_t flags = 0;
    std::array<char, 32> name{};
    Tag kind;
    int32_t id = 0;
    int32_t parent_id = 0;
    int32_t block_size = 0;
    int32_t used = 0;
    uint32_t reserved = 0;

    static NodeHeader read(const std::byte* block);
    void write(std::byte* block) const;
    std::string_view name_view() const;
    void set_name(std::string_view text);
};

// The two header words that change as a node fills.
int32_t node_used(const std::byte* block);
void set_node_used(std::byte* block, int32_t used);
void set_node_block_size(std::byte* block, int32_t size);

// The header words that a big-endian file holds reversed.
void flip_node_header(std::byte* block);

// ---- Directories ----------------------------------------------------------

inline constexpr int32_t directory_count_offset = 60;
inline constexpr int32_t directory_records_offset = 62;
inline constexpr int32_t child_record_fixed = 10;

struct SDChildRecord
{
    uint8_t flags = 0;       // the child's node flags, with padded when a padding byte follows the name
    uint8_t name_length = 0; // with its NUL, 1 to 32
    Tag kind;
    int32_t id = 0;
    std::array<char, 32> name{};

    std::string_view name_view() const;
};

// Bytes a child record with a name of `length` characters takes.
int32_t child_record_size(size_t length);
// The record at `at`, or nothing when it runs past `end` or is malformed.
std::optional<SDChildRecord> read_child_record(const std::byte* at, const std::byte* end);
// Writes the record and answers its size.
int32_t write_child_record(std::byte* at, uint8_t flags, std::string_view name, Tag kind, int32_t id);

uint16_t directory_count(const std::byte* block);
void set_directory_count(std::byte* block, uint16_t count);
// Reverses the count and the kind and id of each child record that lies within
// the first `used` bytes (a big-endian file); the records' other fields are bytes.
void flip_directory(std::span<std::byte> block, int32_t used);

// True when the child records fill exactly the directory's used bytes.
bool directory_is_sound(std::span<const std::byte> block);

} // namespace velto
