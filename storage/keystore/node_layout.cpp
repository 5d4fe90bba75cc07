#include "storage/keystore/node_layout.h"

#include "platform/core/flip.h"
#include "platform/resources/stored_field.h"

#include <algorithm>
#include <cstring>

namespace velto {

namespace {

// Offsets of the node header.
enum HeaderOffset : int32_t
{
    at_flags = 0,
    at_name = 4,
    at_kind = 36,
    at_id = 40,
    at_parent_id = 44,
    at_block_size = 48,
    at_used = 52,
    at_reserved = 56,
};

// Offsets within a child record.
enum ChildOffset : int32_t
{
    child_at_flags = 0,
    child_at_name_length = 1,
    child_at_kind = 2,
    child_at_id = 6,
    child_at_name = 10,
};

std::string_view bounded_name(const std::array<char, 32>& name)
{
    return {name.data(), strnlen(name.data(), name.size())};
}

} // namespace

NodeHeader NodeHeader::read(const std::byte* block)
{
    NodeHeader header;
    header.flags = load_field<uint32_t>(block + at_flags);
    std::memcpy(header.name.data(), block + at_name, header.name.size());
    header.name.back() = '\0';
    header.kind = Tag(load_field<uint32_t>(block + at_kind));
    header.id = load_field<int32_t>(block + at_id);
    header.parent_id = load_field<int32_t>(block + at_parent_id);
    header.block_size = load_field<int32_t>(block + at_block_size);
    header.used = load_field<int32_t>(block + at_used);
    header.reserved = load_field<uint32_t>(block + at_reserved);
    return header;
}

void NodeHeader::write(std::byte* block) const
{
    store_field(block + at_flags, flags);
    std::memcpy(block + at_name, name.data(), name.size());
    store_field(block + at_kind, kind.value);
    store_field(block + at_id, id);
    store_field(block + at_parent_id, parent_id);
    store_field(block + at_block_size, block_size);
    store_field(block + at_used, used);
    store_field(block + at_reserved, reserved);
}

std::string_view NodeHeader::name_view() const
{
    return bounded_name(name);
}

void NodeHeader::set_name(std::string_view text)
{
    name.fill('\0');
    text = text.substr(0, std::min(text.find('\0'), max_node_name));
    std::copy(text.begin(), text.end(), name.begin());
}

int32_t node_used(const std::byte* block)
{
    return load_field<int32_t>(block + at_used);
}

void set_node_used(std::byte* block, int32_t used)
{
    store_field(block + at_used, used);
}

void set_node_block_size(std::byte* block, int32_t size)
{
    store_field(block + at_block_size, size);
}

std::string_view SDChildRecord::name_view() const
{
    return bounded_name(name);
}

int32_t child_record_size(size_t length)
{
    size_t with_nul = length + 1;
    return child_record_fixed + static_cast<int32_t>(with_nul + (with_nul & 1));
}

std::optional<SDChildRecord> read_child_record(const std::byte* at, const std::byte* end)
{
    if (end - at < child_record_fixed)
        return std::nullopt;
    SDChildRecord record;
    record.flags = load_field<uint8_t>(at + child_at_flags);
    record.name_length = load_field<uint8_t>(at + child_at_name_length);
    record.kind = Tag(load_field<uint32_t>(at + child_at_kind));
    record.id = load_field<int32_t>(at + child_at_id);
    int32_t stored = record.name_length + (record.flags & node_flag::padded);
    if (record.name_length < 1 || record.name_length > 32 || end - at - child_record_fixed < stored)
        return std::nullopt;
    std::memcpy(record.name.data(), at + child_at_name, record.name_length);
    record.name[record.name_length - 1] = '\0';
    return record;
}

int32_t write_child_record(std::byte* at, uint8_t flags, std::string_view name, Tag kind, int32_t id)
{
    name = name.substr(0, std::min(name.find('\0'), max_node_name));
    auto with_nul = static_cast<uint8_t>(name.size() + 1);
    bool padded = (with_nul & 1) != 0;
    flags = static_cast<uint8_t>((flags & ~node_flag::padded) | (padded ? node_flag::padded : 0));
    store_field(at + child_at_flags, flags);
    store_field(at + child_at_name_length, with_nul);
    store_field(at + child_at_kind, kind.value);
    store_field(at + child_at_id, id);
    std::memcpy(at + child_at_name, name.data(), name.size());
    at[child_at_name + name.size()] = std::byte{0};
    if (padded)
        at[child_at_name + with_nul] = std::byte{0};
    return child_record_size(name.size());
}

void flip_node_header(std::byte* block)
{
    FlipDW(block + at_flags);
    for (int32_t at = at_kind; at < node_header_size; at += 4)
        FlipDW(block + at);
}

uint16_t directory_count(const std::byte* block)
{
    return load_field<uint16_t>(block + directory_count_offset);
}

void set_directory_count(std::byte* block, uint16_t count)
{
    store_field(block + directory_count_offset, count);
}

void flip_directory(std::span<std::byte> block, int32_t used)
{
    if (block.size() < static_cast<size_t>(empty_directory_size))
        return;
    FlipW(block.data() + directory_count_offset);
    std::byte* at = block.data() + directory_records_offset;
    const std::byte* end = block.data() + std::clamp<int64_t>(used, 0, static_cast<int64_t>(block.size()));
    for (auto record = read_child_record(at, end); record; record = read_child_record(at, end)) {
        FlipDW(at + child_at_kind);
        FlipDW(at + child_at_id);
        at += child_record_fixed + record->name_length + (record->flags & node_flag::padded);
    }
}

bool directory_is_sound(std::span<const std::byte> block)
{
    if (block.size() < static_cast<size_t>(empty_directory_size))
        return false;
    int32_t used = node_used(block.data());
    if (used < empty_directory_size || static_cast<size_t>(used) > block.size())
        return false;
    const std::byte* at = block.data() + directory_records_offset;
    const std::byte* end = block.data() + used;
    for (uint16_t i = 0, count = directory_count(block.data()); i < count; ++i) {
        auto record = read_child_record(at, end);
        if (!record)
            return false;
        at += child_record_fixed + record->name_length + (record->flags & node_flag::padded);
    }
    return at == end;
}

} // namespace velto
