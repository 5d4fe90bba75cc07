#pragma once
// How an archive's records are laid out, as far as the store needs to know:
// size, header, rows, numbering, sharing and keys. A record declaration's
// `archive` layout gives it; tests may build one by hand.

#include "platform/core/tag.h"
#include "records/archive_layout.h"

#include <cstdint>
#include <iterator>
#include <vector>

namespace velto::db {

using velto::KeySegment;
using velto::SegmentKind;

struct KeyDesc
{
    std::vector<KeySegment> segments;
    bool unique = false;
    // Link keys leave out records whose key bytes are all zero or all blank.
    bool omit_empty = false;
    // Reports walk this key: its entries carry the record, so a walk reads in order.
    bool covering = false;
};

using velto::Sharing;

// A code field that names a record of another archive, found by that archive's key.
struct Link
{
    uint16_t offset = 0;
    uint16_t length = 0;
    Tag target;
    uint8_t key = 1;
};

// Masters begin with the 26-byte header that the server owns.
inline constexpr uint16_t header_size = 26;
// Rows begin with their master's id (i32) and their number from 1 (i16).
inline constexpr uint16_t row_prefix_size = 6;

struct ArchiveDesc
{
    Tag tag;
    uint16_t record_size = 0;
    bool has_header = true;
    Tag rows; // the rows archive of a master, or none
    bool is_rows = false;
    Sharing sharing = Sharing::shared;
    uint32_t sharing_bit = 0;
    // Bytes 12-17 of the header are data (the common record).
    bool header_time_is_data = false;
    // Numbered archives: the i32 number at `number_offset`, whose counter is the
    // i32 at `counter_offset` in the company's status record. Zero offsets: none.
    uint16_t number_offset = 0;
    uint16_t counter_offset = 0;
    // From this offset to the end the record is kept per warehouse; 0: not split.
    uint16_t warehouse_offset = 0;
    std::vector<KeyDesc> keys; // key 1 first
    std::vector<Link> links;   // checked where new or changed
};

// The status record: one per company, its id the company number. Holds the
// counters and the sharing word.
inline constexpr Tag status_tag = Tag("SYST");
inline constexpr uint16_t sharing_word_offset = 804;

// The description a record declaration states, as `Bank::archive`.
inline ArchiveDesc archive_desc(const ArchiveLayout& layout)
{
    ArchiveDesc desc{layout.tag,     layout.record_size, layout.has_header, layout.rows,
                     layout.is_rows, layout.sharing,     layout.sharing_bit};
    desc.number_offset = layout.number_offset;
    desc.counter_offset = layout.counter_offset;
    desc.warehouse_offset = layout.warehouse_offset;
    for (const KeyLayout& key : layout.keys())
        desc.keys.push_back({{key.segments().begin(), key.segments().end()}, key.unique, key.omit_empty});
    return desc;
}

// The same with the code fields of a declared record, every element of a repeated one.
template <class Record>
ArchiveDesc archive_desc_of()
{
    ArchiveDesc desc = archive_desc(Record::archive);
    for (size_t i = 0; i < std::size(Record::fields); ++i) {
        const auto& field = Record::fields[i];
        if (Record::info[i].lookup.value == 0 || field.is_group())
            continue;
        for (uint16_t n = 0; n < field.count; ++n)
            desc.links.push_back({static_cast<uint16_t>(field.offset + n * field.size), field.size,
                                  Record::info[i].lookup, Record::info[i].lookup_key});
    }
    return desc;
}

} // namespace velto::db
