#include "database/key_codec.h"

#include "platform/numbers/decimal.h"

#include <algorithm>

namespace velto::db {

namespace {

void append_integer(Bytes& out, const unsigned char* field, size_t length, bool is_signed)
{
    for (size_t i = length; i-- > 0;) {
        auto byte = field[i];
        if (is_signed && i == length - 1)
            byte ^= 0x80;
        out.push_back(static_cast<char>(byte));
    }
}

void append_folded(Bytes& out, const unsigned char* field, size_t length)
{
    for (size_t i = 0; i < length; ++i) {
        unsigned char c = field[i];
        out.push_back(static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c));
    }
}

__extension__ using uint128 = unsigned __int128;
constexpr size_t decimal_width = 1 + sizeof(uint128);

// A decimal by value whatever its scale: a sign byte, then the magnitude at the
// largest scale as a 128-bit big-endian number, inverted when negative.
void append_decimal(Bytes& out, const unsigned char* field, size_t length)
{
    uint128 magnitude = 0;
    for (size_t i = length; i-- > 1;)
        magnitude = magnitude << 8 | field[i];
    for (int scale = length ? field[0] & 0x0F : max_scale; scale < max_scale; ++scale)
        magnitude *= 10;
    bool negative = length && (field[0] & 0x80) && magnitude != 0;
    out.push_back(negative ? '\x00' : '\x01');
    for (int shift = 120; shift >= 0; shift -= 8) {
        auto byte = static_cast<unsigned char>(magnitude >> shift);
        out.push_back(static_cast<char>(negative ? ~byte : byte));
    }
}

int16_t constant_value(const KeySegment& segment)
{
    return static_cast<int16_t>(segment.offset);
}

void append_segment(Bytes& out, const KeySegment& segment, const unsigned char* field, size_t length)
{
    switch (segment.kind) {
    case SegmentKind::decimal:
        append_decimal(out, field, length);
        break;
    case SegmentKind::constant: {
        int16_t value = constant_value(segment);
        append_integer(out, reinterpret_cast<const unsigned char*>(&value), sizeof value, true);
        break;
    }
    case SegmentKind::integer:
        append_integer(out, field, length, true);
        break;
    case SegmentKind::day:
        append_integer(out, field, length, false);
        break;
    case SegmentKind::code:
        out.append(reinterpret_cast<const char*>(field), length);
        break;
    case SegmentKind::text:
        append_folded(out, field, length);
        break;
    }
}

bool is_number(SegmentKind kind)
{
    return kind != SegmentKind::code && kind != SegmentKind::text;
}

using Segments = std::vector<KeySegment>;

Bytes raw_of(const Segments& segments, std::span<const unsigned char> record)
{
    Bytes out;
    for (const KeySegment& segment : segments) {
        if (segment.kind == SegmentKind::constant) {
            int16_t value = constant_value(segment);
            out.append(reinterpret_cast<const char*>(&value), sizeof value);
            continue;
        }
        out.append(reinterpret_cast<const char*>(record.data() + segment.offset), segment.length);
    }
    return out;
}

Bytes stored_of(const Segments& segments, std::span<const unsigned char> record)
{
    Bytes out;
    for (const KeySegment& segment : segments)
        append_segment(out, segment, record.data() + segment.offset, segment.length);
    return out;
}

bool omitted_by(const KeyDesc& key, const Segments& segments, std::span<const unsigned char> record)
{
    if (!key.omit_empty)
        return false;
    Bytes raw = raw_of(segments, record);
    auto all = [&](char c) { return std::all_of(raw.begin(), raw.end(), [c](char b) { return b == c; }); };
    return all('\0') || all(' ');
}

} // namespace

Bytes raw_key(const KeyDesc& key, std::span<const unsigned char> record)
{
    return raw_of(key.segments, record);
}

Bytes raw_key(const KeyDesc& key, std::span<const unsigned char> record, const Bytes& entry)
{
    for (const Segments& listing : key.other_listings)
        if (stored_of(listing, record) == entry)
            return raw_of(listing, record);
    return raw_of(key.segments, record);
}

Bytes stored_key(const KeyDesc& key, std::span<const unsigned char> record)
{
    return stored_of(key.segments, record);
}

bool omitted(const KeyDesc& key, std::span<const unsigned char> record)
{
    return omitted_by(key, key.segments, record);
}

size_t stored_length(std::span<const KeySegment> listing)
{
    size_t length = 0;
    for (const KeySegment& segment : listing)
        length += segment.kind == SegmentKind::decimal    ? decimal_width
                  : segment.kind == SegmentKind::constant ? sizeof(int16_t)
                                                          : segment.length;
    return length;
}

std::vector<Bytes> stored_keys(const KeyDesc& key, std::span<const unsigned char> record)
{
    std::vector<Bytes> out;
    if (!omitted_by(key, key.segments, record))
        out.push_back(stored_of(key.segments, record));
    for (const Segments& listing : key.other_listings)
        if (!omitted_by(key, listing, record))
            out.push_back(stored_of(listing, record));
    // Listings that give the same key list the record once.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

bool same_key_bytes(const KeyDesc& key, std::span<const unsigned char> a, std::span<const unsigned char> b)
{
    auto same_segment = [&](const KeySegment& segment) {
        if (segment.kind == SegmentKind::constant) // its offset is its value
            return true;
        size_t end = size_t{segment.offset} + segment.length;
        return end <= a.size() && end <= b.size() &&
               std::equal(a.begin() + segment.offset, a.begin() + end, b.begin() + segment.offset);
    };
    auto same_listing = [&](const Segments& listing) {
        return std::all_of(listing.begin(), listing.end(), same_segment);
    };
    return same_listing(key.segments) &&
           std::all_of(key.other_listings.begin(), key.other_listings.end(), same_listing);
}

Bytes search_prefix(const KeyDesc& key, std::span<const unsigned char> search, Match match)
{
    Bytes out;
    size_t at = 0;
    for (const KeySegment& segment : key.segments) {
        size_t left = search.size() - at;
        // A constant's bytes in a search are the caller's, compared as an integer.
        KeySegment as = segment;
        if (as.kind == SegmentKind::constant)
            as.kind = SegmentKind::integer;
        if (left >= segment.length) {
            append_segment(out, as, search.data() + at, segment.length);
            at += segment.length;
            continue;
        }
        if (left > 0 && !is_number(segment.kind)) {
            Bytes field(reinterpret_cast<const char*>(search.data() + at), left);
            if (match == Match::exact)
                field.resize(segment.length, ' ');
            append_segment(out, segment, reinterpret_cast<const unsigned char*>(field.data()), field.size());
        }
        break;
    }
    return out;
}

std::optional<Bytes> prefix_end(const Bytes& prefix)
{
    Bytes end = prefix;
    while (!end.empty()) {
        auto& last = reinterpret_cast<unsigned char&>(end.back());
        if (last != 0xFF) {
            ++last;
            return end;
        }
        end.pop_back();
    }
    return std::nullopt;
}

} // namespace velto::db
