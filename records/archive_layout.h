#pragma once
// What the store must know of an archive, as every record declaration states
// it: size, header, rows, sharing, numbering, the per-warehouse part and the
// keys as typed segments. Constants only; the database builds its own
// description from them.

#include "platform/core/tag.h"

#include <cstdint>
#include <span>

namespace velto {

enum class SegmentKind : uint8_t
{
    integer,  // signed little-endian, 1, 2 or 4 bytes
    day,      // unsigned little-endian day number
    code,     // bytes compared unsigned
    text,     // bytes with a-z folded to A-Z
    decimal,  // a decimal number of at most 9 bytes, by value whatever its scale
    constant, // no bytes of the record: `offset` is an i16 value, `length` 2
};

struct KeySegment
{
    uint16_t offset = 0;
    uint16_t length = 0;
    SegmentKind kind = SegmentKind::code;
};

enum class Sharing : uint8_t
{
    shared,      // one set for every company
    per_company, // each company its own
    optional,    // shared unless the company's sharing word has `sharing_bit`
};

// Bytes of a record: from `offset`, `length` of them.
struct RecordPart
{
    uint16_t offset = 0;
    uint16_t length = 0;
};

struct KeyLayout
{
    const KeySegment* first = nullptr;
    uint8_t count = 0; // segments of one listing; none, and listing nothing: a key the store cannot keep
    bool unique = false;
    // Leaves out records whose key bytes are all zero or all blank.
    bool omit_empty = false;
    // A key may list each record more than once, each time by other fields:
    // `listings` runs of `count` segments.
    uint8_t listings = 1;
    // Its entries carry the record, so that a walk of the key reads no record apart.
    bool covering = false;
    // And after it these bytes of the rows' master, so that the walk looks up no master either.
    const RecordPart* master_part_list = nullptr;
    uint8_t master_part_count = 0;

    constexpr std::span<const KeySegment> segments() const { return {first, count}; }
    constexpr std::span<const RecordPart> master_parts() const
    {
        return {master_part_list, master_part_count};
    }
    constexpr std::span<const KeySegment> listing(size_t n) const { return {first + n * count, count}; }
};

struct ArchiveLayout
{
    Tag tag;
    uint16_t record_size = 0;
    bool has_header = true;
    Tag rows;             // the rows archive of a master, or none
    bool is_rows = false; // rows take the sharing of their master
    Sharing sharing = Sharing::per_company;
    uint32_t sharing_bit = 0;
    // Numbered archives: the i32 number at `number_offset` (0: the header's id),
    // whose counter is the i32 at `counter_offset` in the company's status record.
    bool numbered = false;
    uint16_t number_offset = 0;
    uint16_t counter_offset = 0;
    // From this offset to the end the record is kept per warehouse; 0: not split.
    uint16_t warehouse_offset = 0;
    const KeyLayout* key_list = nullptr; // key 1 first
    uint8_t key_count = 0;
    // Figures that each company keeps of its own, laid over a shared record.
    const RecordPart* company_part_list = nullptr;
    uint8_t company_part_count = 0;
    // The counter is the common record's, one for all companies.
    bool counter_in_common = false;

    constexpr std::span<const KeyLayout> keys() const { return {key_list, key_count}; }
    constexpr std::span<const RecordPart> company_parts() const
    {
        return {company_part_list, company_part_count};
    }
};

} // namespace velto
