#pragma once
// How an archive's records are laid out, as far as the store needs to know:
// size, header, rows, numbering, sharing and keys. A record declaration's
// `archive` layout gives it; tests may build one by hand.

#include "platform/core/tag.h"
#include "records/archive_layout.h"
#include "records/record_support.h"

#include <cstdint>
#include <iterator>
#include <optional>
#include <span>
#include <vector>

namespace velto::db {

using velto::KeySegment;
using velto::RecordPart;
using velto::SegmentKind;

struct KeyDesc
{
    std::vector<KeySegment> segments;
    bool unique = false;
    // Link keys leave out records whose key bytes are all zero or all blank.
    bool omit_empty = false;
    // Reports walk this key: its entries carry the record, so a walk reads in order.
    bool covering = false;
    // A key that lists each record again by other fields: one more entry per listing.
    std::vector<std::vector<KeySegment>> other_listings;
    // A covering key of rows: its entries carry these bytes of the row's master
    // after the row, zero while the master is not there.
    std::vector<RecordPart> master_parts;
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

// A fiscal year field that a new year moves on without rewriting a record: it
// is stored less the company's count of new years and shown with them added,
// and the record's flag of the previous year follows the value shown.
struct RolledYear
{
    uint16_t offset = 0;       // an i16
    int16_t previous = 0;      // the value shown for the previous year
    uint16_t flags_offset = 0; // a flags32
    uint32_t previous_flag = 0;
};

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
    // Numbered archives: the i32 number at `number_offset` (with `numbered` and
    // offset 0, the record id itself), whose counter is the i32 at `counter_offset`
    // in the company's status record. Zero offsets and not `numbered`: none.
    bool numbered = false;
    uint16_t number_offset = 0;
    bool counter_in_common = false; // the common record's counter, else the company's status record's
    uint16_t counter_offset = 0;
    // From this offset to the end the record is kept per warehouse; 0: not split.
    uint16_t warehouse_offset = 0;
    // Figures each company keeps of its own, laid over a shared record on read.
    std::vector<RecordPart> company_parts;
    std::vector<KeyDesc> keys; // key 1 first
    std::vector<Link> links;   // checked where new or changed
    std::optional<RolledYear> rolled_year;
    Tag master; // a rows archive's master, as the store found it

    bool is_numbered() const { return numbered || number_offset != 0; }
    bool numbered_by_id() const { return numbered && number_offset == 0; }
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
    desc.numbered = layout.numbered;
    desc.counter_in_common = layout.counter_in_common;
    desc.number_offset = layout.number_offset;
    desc.counter_offset = layout.counter_offset;
    desc.warehouse_offset = layout.warehouse_offset;
    desc.company_parts.assign(layout.company_parts().begin(), layout.company_parts().end());
    for (const KeyLayout& key : layout.keys()) {
        KeyDesc& added = desc.keys.emplace_back();
        added.segments.assign(key.segments().begin(), key.segments().end());
        for (size_t n = 1; n < key.listings; ++n)
            added.other_listings.emplace_back(key.listing(n).begin(), key.listing(n).end());
        added.unique = key.unique;
        added.omit_empty = key.omit_empty;
        added.covering = key.covering;
        added.master_parts.assign(key.master_parts().begin(), key.master_parts().end());
    }
    return desc;
}

// The code fields of descriptors [first, end) as links, `shift` bytes on. A
// group's inner descriptors describe its first repetition: each repetition
// takes them at its own place.
inline void add_links_in(ArchiveDesc& desc, std::span<const FieldDesc> fields,
                         std::span<const FieldInfo> info, size_t first, size_t end, uint32_t shift)
{
    for (size_t i = first; i < end && i < fields.size() && i < info.size();) {
        const FieldDesc& field = fields[i];
        if (field.is_group()) {
            size_t inner_end = i + 1 + field.inner_count();
            for (uint32_t n = 0; n < field.count; ++n)
                add_links_in(desc, fields, info, i + 1, inner_end, shift + n * field.size);
            i = inner_end;
            continue;
        }
        if (info[i].lookup.value != 0)
            for (uint32_t n = 0; n < field.count; ++n)
                desc.links.push_back({static_cast<uint16_t>(shift + field.offset + n * field.size),
                                      field.size, info[i].lookup, info[i].lookup_key});
        ++i;
    }
}

// The code fields of a record as links, every element of a repeated one.
inline void add_links(ArchiveDesc& desc, std::span<const FieldDesc> fields, std::span<const FieldInfo> info)
{
    add_links_in(desc, fields, info, 0, fields.size(), 0);
}

// The archives whose year a new year rolls without rewriting them (rolled_years.cpp).
std::optional<RolledYear> rolled_year_of(Tag tag);

// The description of a declared archive with its code fields, as the store keeps it.
ArchiveDesc stored_archive_desc(const ArchiveLayout& layout);

// The description of a declared record with its code fields.
template <class Record>
ArchiveDesc archive_desc_of()
{
    ArchiveDesc desc = archive_desc(Record::archive);
    add_links(desc, Record::fields, Record::info);
    return desc;
}

} // namespace velto::db
