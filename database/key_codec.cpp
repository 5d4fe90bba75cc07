#include "database/key_codec.h"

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

void append_segment(Bytes& out, const KeySegment& segment, const unsigned char* field, size_t length)
{
    switch (segment.kind) {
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
    return kind == SegmentKind::integer || kind == SegmentKind::day;
}

} // namespace

Bytes raw_key(const KeyDesc& key, std::span<const unsigned char> record)
{
    Bytes out;
    for (const KeySegment& segment : key.segments)
        out.append(reinterpret_cast<const char*>(record.data() + segment.offset), segment.length);
    return out;
}

Bytes stored_key(const KeyDesc& key, std::span<const unsigned char> record)
{
    Bytes out;
    for (const KeySegment& segment : key.segments)
        append_segment(out, segment, record.data() + segment.offset, segment.length);
    return out;
}

bool omitted(const KeyDesc& key, std::span<const unsigned char> record)
{
    if (!key.omit_empty)
        return false;
    Bytes raw = raw_key(key, record);
    auto all = [&](char c) { return std::all_of(raw.begin(), raw.end(), [c](char b) { return b == c; }); };
    return all('\0') || all(' ');
}

Bytes search_prefix(const KeyDesc& key, std::span<const unsigned char> search, Match match)
{
    Bytes out;
    size_t at = 0;
    for (const KeySegment& segment : key.segments) {
        size_t left = search.size() - at;
        if (left >= segment.length) {
            append_segment(out, segment, search.data() + at, segment.length);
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
