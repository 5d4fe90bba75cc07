#pragma once
// The stored form of a key list: the node header, a small header of its own,
// a table of pair offsets growing upwards and the pair data growing down from
// the end of the block. An offset is the distance from the block's end back to
// the pair, so it survives squeezing out the free room between the two.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace velto {

// How a key or a value is stored.
namespace value_format {
inline constexpr uint8_t text = 0;        // NUL-terminated
inline constexpr uint8_t max_fixed = 250; // 1 to 250: that many bytes
inline constexpr uint8_t prefix32 = 251;  // big-endian 4-byte length, then the bytes
inline constexpr uint8_t prefix16 = 252;
inline constexpr uint8_t prefix8 = 253;
inline constexpr uint8_t own_length16 = 254; // the item's first two bytes give the length after them
inline constexpr uint8_t own_length8 = 255;  // the item's first byte gives the length after it
} // namespace value_format

struct KeyListHeader
{
    int32_t count = 0;
    uint8_t creator_byte64 = 0;
    uint8_t key_format = 0;
    uint8_t value_format = 0;
    uint8_t creator_byte68 = 0;
    uint32_t reserved = 0;
    int32_t heap = 0;    // bytes of pair data at the end of the block
    int32_t current = 0; // 1-based position of the pair found last

    static KeyListHeader read(const std::byte* block);
    void write(std::byte* block) const;
};

inline constexpr int32_t key_list_table_offset = 82;
void set_key_list_current(std::byte* block, int32_t current);

// An item as it lies in the block.
struct StoredItem
{
    int32_t stored_size = 0; // prefix and bytes
    int32_t length = 0;      // the length callers are told
    const std::byte* data = nullptr;

    std::string_view content() const
    {
        return {reinterpret_cast<const char*>(data), static_cast<size_t>(length)};
    }
};

// An item a caller hands in, as it will be stored.
struct ItemToStore
{
    int32_t prefix_width = 0;
    uint32_t prefix = 0;
    int32_t byte_count = 0;
    const std::byte* bytes = nullptr;

    int32_t stored_size() const { return prefix_width + byte_count; }
    std::string_view content() const
    {
        return {reinterpret_cast<const char*>(bytes), static_cast<size_t>(byte_count)};
    }
};

std::optional<StoredItem> decode_item(uint8_t format, const std::byte* at, const std::byte* end);
// GEN_ERR_TOO_LONG when the length does not fit the format's prefix;
// GEN_ERR_BAD_PARAM for a missing item that should have bytes.
[[nodiscard]] int32_t encode_item(uint8_t format, const void* item, int32_t length, ItemToStore* out);
void write_item(std::byte* at, const ItemToStore& item);

struct StoredPair
{
    StoredItem key;
    StoredItem value;
};

// The pair at the 1-based position, or nothing when the block does not hold it soundly.
std::optional<StoredPair> pair_at(std::span<const std::byte> block, int32_t position);
bool key_list_is_sound(std::span<const std::byte> block);

// The used bytes alone: the header and table followed directly by the pair data.
std::vector<std::byte> compact_key_list(std::span<const std::byte> block);
// Reverses the count, the reserved, heap and current words and every offset (a
// big-endian file); `to_file` says whether the count is read before or after.
void flip_key_list(std::span<std::byte> block, bool to_file);

} // namespace velto
