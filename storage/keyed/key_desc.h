#pragma once
// Keys of keyed files: byte strings cut out of a record by a key description,
// built so that comparing them byte by byte sorts the numbers they hold.

#include "platform/core/error.h"
#include "platform/core/tag.h"
#include "storage/keyed/byte_order.h"
#include "storage/layout/record_flip.h"

#include <cstddef>
#include <span>
#include <string>
#include <vector>

namespace velto {

inline constexpr size_t max_key_length = 128;
inline constexpr uint16_t decimal_field_type = uint16_t(FieldType::decimal);

struct KeyEntryDesc
{
    int16_t tree_flags = 0; // negative: opens a tree, with these flags; else joins the tree before
    uint16_t key_type = 0;
    Tag tag;
    uint16_t key_length = 0; // of the tree
    std::vector<KeySegment> segments;

    bool opens_tree() const { return tree_flags < 0; }
    uint8_t flags_for_tree() const { return static_cast<uint8_t>(tree_flags); }
    size_t length() const;
};

struct KeyDescription
{
    uint16_t reserved = 0;
    std::vector<KeyEntryDesc> entries;
};

// Reads a stored description; GEN_ERR_DAMAGED when it runs past its bytes or
// a segment lies outside a record of `record_size` bytes.
[[nodiscard]] Result parse_key_description(std::span<const std::byte> stored, ByteOrder order,
                                           int32_t record_size, KeyDescription& out);

// The key's bytes from a record; false when the record is too short for it.
bool build_key_bytes(const KeyEntryDesc& key, std::span<const std::byte> record, std::string& out);
// Turns one segment's stored bytes into key order, or back: both are their own inverse.
void flip_segment(const KeySegment& segment, std::byte* bytes);

// The tree (0-based) of each key entry, and the 1-based key number of an entry that opens one.
int tree_of_entry(const KeyDescription& keys, size_t entry);

// The index container beside a data file: ".DAD" becomes ".DAX", anything else gets ".idx".
[[nodiscard]] Result index_file_name(std::string_view data_name, std::string& out);

} // namespace velto
