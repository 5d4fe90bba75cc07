/*
 * Decodes stored key descriptions, cuts keys out of records by them, and derives the name of an
 * index file from that of its data file. parse_key_description reads the head, then parse_entry
 * takes one entry after another, moving a shared offset along. The resulting segments drive
 * build_key_bytes, which joins their bytes and turns each one into key order. The sign of an
 * entry's flags says whether it starts a tree, and tree_of_entry counts those starts to number the
 * trees.
 */
#include "storage/keyed/key_desc.h"

#include <algorithm>

namespace velto {

namespace {

constexpr size_t key_desc_head_size = 4;
constexpr size_t key_entry_head_size = 12;
constexpr size_t key_segment_size = 6;
constexpr size_t longest_index_base = 59;

Result parse_entry(std::span<const std::byte> stored, size_t& at, ByteOrder order, int32_t record_size,
                   KeyEntryDesc& entry)
{
    if (stored.size() - at < key_entry_head_size)
        return GEN_ERR_DAMAGED;
    const std::byte* head = stored.data() + at;
    uint16_t count = order.u16(head);
    entry.tree_flags = order.s16(head + 2);
    entry.key_type = order.u16(head + 4);
    entry.tag = Tag(order.u32(head + 6));
    entry.key_length = order.u16(head + 10);
    at += key_entry_head_size;
    // Dividing the bytes that remain checks the count before a segment is read: 20 bytes hold
    // three segments of 6, so a count of 4 is damaged.
    if ((stored.size() - at) / key_segment_size < count)
        return GEN_ERR_DAMAGED;
    for (uint16_t i = 0; i < count; ++i, at += key_segment_size) {
        const std::byte* s = stored.data() + at;
        KeySegment segment{order.u16(s), order.u16(s + 2), order.u16(s + 4)};
        // A segment may end exactly at the record's end: in a record of 100 bytes, offset 96 with
        // length 4 passes and length 5 does not.
        if (segment.offset + segment.length > record_size)
            return GEN_ERR_DAMAGED;
        entry.segments.push_back(segment);
    }
    return entry.length() <= max_key_length ? Result{0} : GEN_ERR_DAMAGED;
}

} // namespace

size_t KeyEntryDesc::length() const
{
    size_t total = 0;
    for (const KeySegment& segment : segments)
        total += segment.length;
    return total;
}

Result parse_key_description(std::span<const std::byte> stored, ByteOrder order, int32_t record_size,
                             KeyDescription& out)
{
    out = {};
    if (stored.size() < key_desc_head_size)
        return GEN_ERR_DAMAGED;
    uint16_t count = order.u16(stored.data());
    out.reserved = order.u16(stored.data() + 2);
    size_t at = key_desc_head_size;
    for (uint16_t i = 0; i < count; ++i) {
        KeyEntryDesc entry;
        TRY(parse_entry(stored, at, order, record_size, entry));
        // With this rule each parsed entry has a tree, so tree_of_entry gives 0 or more for it.
        if (i == 0 && !entry.opens_tree())
            return GEN_ERR_DAMAGED; // a key that joins no tree
        out.entries.push_back(std::move(entry));
    }
    return 0;
}

void flip_segment(const KeySegment& segment, std::byte* bytes)
{
    FlipKeyData(reinterpret_cast<uint8_t*>(bytes), std::span(&segment, 1));
}

bool build_key_bytes(const KeyEntryDesc& key, std::span<const std::byte> record, std::string& out)
{
    out.clear();
    for (const KeySegment& segment : key.segments) {
        if (segment.offset + segment.length > record.size())
            return false;
        size_t start = out.size();
        out.append(reinterpret_cast<const char*>(record.data() + segment.offset), segment.length);
        // The turning is done on the copy in `out`; the record keeps its stored order.
        flip_segment(segment, reinterpret_cast<std::byte*>(out.data() + start));
    }
    return true;
}

// Entries that open, join, open give 0, 0 and 1. The result is -1 only when no entry up to this
// one opens a tree.
int tree_of_entry(const KeyDescription& keys, size_t entry)
{
    int tree = -1;
    for (size_t i = 0; i <= entry && i < keys.entries.size(); ++i)
        if (keys.entries[i].opens_tree())
            ++tree;
    return tree;
}

Result index_file_name(std::string_view data_name, std::string& out)
{
    // Adding ".idx" to a name of 59 characters gives 63, the longest result.
    if (data_name.size() > longest_index_base)
        return GEN_ERR_DAMAGED;
    out = data_name;
    size_t n = out.size();
    // The length test matters for names of three characters: n - 4 then wraps to the value rfind
    // returns for no dot, and the two would compare equal.
    bool three_letter_extension = out.rfind('.') == n - 4 && n >= 4;
    // Any three-letter extension ending in d qualifies, and the case is kept: .dad becomes .dax.
    // ORDERS.DB has only two letters and becomes ORDERS.DB.idx.
    if (three_letter_extension && (out[n - 1] == 'd' || out[n - 1] == 'D'))
        out[n - 1] = out[n - 1] == 'd' ? 'x' : 'X';
    else
        out += ".idx";
    return 0;
}

} // namespace velto
