#include "storage/keystore/key_list_layout.h"

#include "platform/core/error.h"
#include "platform/core/flip.h"
#include "platform/resources/stored_field.h"
#include "storage/keystore/node_layout.h"

#include <algorithm>
#include <cstring>

namespace velto {

namespace {

enum KeyListOffset : int32_t
{
    at_count = 60,
    at_creator_byte64 = 64,
    at_key_format = 65,
    at_value_format = 66,
    at_creator_byte68 = 68,
    at_reserved = 70,
    at_heap = 74,
    at_current = 78,
};

// Length prefixes inside pair data are big-endian whatever the platform.
uint32_t load_big_endian(const std::byte* at, int32_t width)
{
    uint32_t value = 0;
    for (int32_t i = 0; i < width; ++i)
        value = value << 8 | std::to_integer<uint32_t>(at[i]);
    return value;
}

void store_big_endian(std::byte* at, int32_t width, uint32_t value)
{
    for (int32_t i = width - 1; i >= 0; --i, value >>= 8)
        at[i] = std::byte(value & 0xFF);
}

int32_t prefix_width(uint8_t format)
{
    switch (format) {
    case value_format::prefix32:
        return 4;
    case value_format::prefix16:
        return 2;
    case value_format::prefix8:
        return 1;
    default:
        return 0;
    }
}

// The bytes the item takes after any prefix, from the bytes that begin it (up to `end`).
std::optional<int32_t> own_length(uint8_t format, const std::byte* at, const std::byte* end)
{
    ptrdiff_t room = end - at;
    if (format == value_format::text) {
        const void* nul = room > 0 ? std::memchr(at, 0, static_cast<size_t>(room)) : nullptr;
        if (!nul)
            return std::nullopt;
        return static_cast<int32_t>(static_cast<const std::byte*>(nul) - at + 1);
    }
    if (format <= value_format::max_fixed)
        return format;
    int32_t width = format == value_format::own_length16 ? 2 : 1;
    if (room < width)
        return std::nullopt;
    return static_cast<int32_t>(load_big_endian(at, width)) + width;
}

} // namespace

KeyListHeader KeyListHeader::read(const std::byte* block)
{
    KeyListHeader header;
    header.count = load_field<int32_t>(block + at_count);
    header.creator_byte64 = load_field<uint8_t>(block + at_creator_byte64);
    header.key_format = load_field<uint8_t>(block + at_key_format);
    header.value_format = load_field<uint8_t>(block + at_value_format);
    header.creator_byte68 = load_field<uint8_t>(block + at_creator_byte68);
    header.reserved = load_field<uint32_t>(block + at_reserved);
    header.heap = load_field<int32_t>(block + at_heap);
    header.current = load_field<int32_t>(block + at_current);
    return header;
}

void KeyListHeader::write(std::byte* block) const
{
    std::memset(block + at_count, 0, key_list_table_offset - at_count);
    store_field(block + at_count, count);
    store_field(block + at_creator_byte64, creator_byte64);
    store_field(block + at_key_format, key_format);
    store_field(block + at_value_format, value_format);
    store_field(block + at_creator_byte68, creator_byte68);
    store_field(block + at_reserved, reserved);
    store_field(block + at_heap, heap);
    store_field(block + at_current, current);
}

void set_key_list_current(std::byte* block, int32_t current)
{
    store_field(block + at_current, current);
}

std::optional<StoredItem> decode_item(uint8_t format, const std::byte* at, const std::byte* end)
{
    int32_t width = prefix_width(format);
    if (end - at < width)
        return std::nullopt;
    std::optional<int32_t> length;
    if (width > 0)
        length = static_cast<int32_t>(load_big_endian(at, width));
    else
        length = own_length(format, at, end);
    if (!length || *length < 0 || end - at - width < *length)
        return std::nullopt;
    return StoredItem{width + *length, *length, at + width};
}

int32_t encode_item(uint8_t format, const void* item, int32_t length, ItemToStore* out)
{
    const auto* bytes = static_cast<const std::byte*>(item);
    *out = ItemToStore{prefix_width(format), 0, 0, bytes};
    if (!item && (out->prefix_width == 0 || length != 0))
        return GEN_ERR_BAD_PARAM;
    if (out->prefix_width == 0) {
        // The item describes its own length; a text item is NUL-terminated.
        const std::byte* far_end =
            bytes + (format == value_format::text ? std::strlen(static_cast<const char*>(item)) + 1 : 2);
        out->byte_count = *own_length(format, bytes, far_end);
        return 0;
    }
    // A 4-byte prefix and its bytes must still have a size that a block can hold.
    uint32_t limit = out->prefix_width == 4 ? INT32_MAX - 4 : (1u << (8 * out->prefix_width)) - 1;
    if (length < 0 || static_cast<uint32_t>(length) > limit)
        return GEN_ERR_TOO_LONG;
    out->byte_count = length;
    out->prefix = static_cast<uint32_t>(length);
    return 0;
}

void write_item(std::byte* at, const ItemToStore& item)
{
    store_big_endian(at, item.prefix_width, item.prefix);
    if (item.byte_count > 0)
        std::memcpy(at + item.prefix_width, item.bytes, static_cast<size_t>(item.byte_count));
}

std::optional<StoredPair> pair_at(std::span<const std::byte> block, int32_t position)
{
    KeyListHeader header = KeyListHeader::read(block.data());
    auto size = static_cast<int64_t>(block.size());
    int64_t table_end = key_list_table_offset + int64_t{4} * header.count;
    if (position < 1 || position > header.count || table_end > size)
        return std::nullopt;
    auto offset = load_field<int32_t>(block.data() + key_list_table_offset + 4 * (position - 1));
    if (offset <= 0 || offset > header.heap || size - offset < table_end)
        return std::nullopt;
    const std::byte* end = block.data() + block.size();
    auto key = decode_item(header.key_format, end - offset, end);
    if (!key)
        return std::nullopt;
    auto value = decode_item(header.value_format, end - offset + key->stored_size, end);
    if (!value)
        return std::nullopt;
    return StoredPair{*key, *value};
}

bool key_list_is_sound(std::span<const std::byte> block)
{
    if (block.size() < static_cast<size_t>(empty_key_list_size))
        return false;
    KeyListHeader header = KeyListHeader::read(block.data());
    int64_t table_end = key_list_table_offset + int64_t{4} * header.count;
    int32_t used = node_used(block.data());
    if (header.count < 0 || header.heap < 0 || used != table_end + header.heap ||
        static_cast<size_t>(used) > block.size())
        return false;
    for (int32_t position = 1; position <= header.count; ++position)
        if (!pair_at(block, position))
            return false;
    return true;
}

std::vector<std::byte> compact_key_list(std::span<const std::byte> block)
{
    KeyListHeader header = KeyListHeader::read(block.data());
    size_t table_end = key_list_table_offset + size_t{4} * static_cast<size_t>(header.count);
    auto heap = static_cast<size_t>(header.heap);
    std::vector<std::byte> image(block.begin(), block.begin() + static_cast<ptrdiff_t>(table_end));
    image.insert(image.end(), block.end() - static_cast<ptrdiff_t>(heap), block.end());
    set_node_block_size(image.data(), static_cast<int32_t>(image.size()));
    return image;
}

void flip_key_list(std::span<std::byte> block, bool to_file)
{
    if (block.size() < static_cast<size_t>(empty_key_list_size))
        return;
    int32_t count = to_file ? KeyListHeader::read(block.data()).count : 0;
    for (int32_t at : {at_count, at_reserved, at_heap, at_current})
        FlipDW(block.data() + at);
    if (!to_file)
        count = KeyListHeader::read(block.data()).count;
    int64_t fits = (static_cast<int64_t>(block.size()) - key_list_table_offset) / 4;
    for (int64_t i = 0; i < std::min<int64_t>(std::max(count, 0), fits); ++i)
        FlipDW(block.data() + key_list_table_offset + 4 * i);
}

} // namespace velto
