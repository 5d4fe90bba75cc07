/*
 * Turns a record's key fields into bytes whose plain comparison gives the key's order, and a
 * caller's search bytes into a prefix or range bound over such keys. A buffer is sized first from
 * `segment_length`, then a write pointer is handed from segment to segment through
 * `write_segment`, which picks the writer for the kind. The two must agree on every width, since
 * no writer checks for room. Searches go through the same writers, so a prefix lines up byte for
 * byte with stored keys. Nothing is kept between calls except in buffers the caller owns.
 */
#include "database/key_codec.h"

#include "platform/numbers/decimal.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace velto::db {

namespace {

// Each kind of field is written where its key's room for it begins, and gives back where it ends.
// Ids, numbers and days are mostly of two or four bytes: one swap of the word.
template <typename Word>
unsigned char* write_word(unsigned char* to, const unsigned char* field, bool is_signed)
{
    Word word;
    std::memcpy(&word, field, sizeof word);
    if constexpr (sizeof word == 2)
        word = __builtin_bswap16(word);
    else if constexpr (sizeof word == 4)
        word = __builtin_bswap32(word);
    else
        word = __builtin_bswap64(word);
    // Flipping the sign bit puts negatives below positives: as 16 bits, -1 becomes 7F FF and 1
    // becomes 80 01.
    if (is_signed) // the sign lies in the first byte written, the word's lowest once swapped
        word ^= Word{0x80};
    std::memcpy(to, &word, sizeof word);
    return to + sizeof word;
}

unsigned char* write_integer(unsigned char* to, const unsigned char* field, size_t length, bool is_signed)
{
    // Both the swaps above and the reversing loop below take the field's last byte as its highest.
    static_assert(std::endian::native == std::endian::little);
    switch (length) {
    case 2:
        return write_word<uint16_t>(to, field, is_signed);
    case 4:
        return write_word<uint32_t>(to, field, is_signed);
    case 8:
        return write_word<uint64_t>(to, field, is_signed);
    }
    // Other lengths, such as 1 or 3, are copied last byte first.
    for (size_t i = length; i-- > 0;)
        *to++ = field[i];
    // `to` is past the field by now, so the sign byte lies `length` back; the cast keeps the
    // negation from wrapping as unsigned.
    if (is_signed && length > 0)
        to[-static_cast<ptrdiff_t>(length)] ^= 0x80;
    return to;
}

unsigned char fold(unsigned char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 'a' + 'A') : c;
}

// Eight bytes at a time: a byte gets 0x20 off when it lies in a-z, which
// leaves its high bit clear and its low seven bits at 'a' or above and at
// 'z' or below. No sum carries into the next byte.
uint64_t fold_word(uint64_t word)
{
    // Worked for 'k', 0x6B: adding 0x1F gives 0x8A, high bit set, so it is at least 'a'; adding 5
    // gives 0x70, high bit clear, so it is not past 'z'. The mark 0x80 shifted right by two is the
    // 0x20 to take off, leaving 0x4B, 'K'. A marked byte is at least 0x61, so the subtraction
    // never borrows from its neighbour.
    constexpr uint64_t ones = 0x0101010101010101, highs = 0x8080808080808080;
    uint64_t low7 = word & ~highs;
    uint64_t from_a = low7 + ones * (0x80 - 'a');
    uint64_t past_z = low7 + ones * (0x80 - 'z' - 1);
    uint64_t lower = from_a & ~past_z & ~word & highs;
    return word - (lower >> 2);
}

// Must fold a byte alike whether it falls in a whole word or in the tail: a search cut to 3 bytes
// goes through the tail loop, while the same bytes of a 10-byte stored text go through
// `fold_word`.
unsigned char* write_folded(unsigned char* to, const unsigned char* field, size_t length)
{
    size_t i = 0;
    for (; i + sizeof(uint64_t) <= length; i += sizeof(uint64_t)) {
        uint64_t word;
        // Copied rather than read in place, as a field may start at any address.
        std::memcpy(&word, field + i, sizeof word);
        word = fold_word(word);
        std::memcpy(to + i, &word, sizeof word);
    }
    for (; i < length; ++i)
        to[i] = fold(field[i]);
    return to + length;
}

__extension__ using uint128 = unsigned __int128;
constexpr size_t decimal_width = 1 + sizeof(uint128); // a sign byte, then the magnitude

// Entry n is 10 to the n. The product after the last entry is computed but not stored.
constexpr auto powers_of_ten = [] {
    std::array<uint64_t, max_scale + 1> powers{};
    uint64_t power = 1;
    for (uint64_t& p : powers) {
        p = power;
        power *= 10;
    }
    return powers;
}();

// A decimal by value whatever its scale: a sign byte, then the magnitude at the
// largest scale as a 128-bit big-endian number, inverted when negative.
unsigned char* write_decimal(unsigned char* to, const unsigned char* field, size_t length)
{
    // The field's first byte holds the sign in its high bit and the scale in its low four; the
    // magnitude follows, lowest byte first.
    uint128 magnitude = 0;
    for (size_t i = length; i-- > 1;)
        magnitude = magnitude << 8 | field[i];
    // An empty field takes the largest scale, so it is written as zero with no scaling.
    int scale = length ? field[0] & 0x0F : max_scale;
    // Scaling up makes equal values equal bytes: 15 at scale 1 and 150 at scale 2 are both 1.5 and
    // reach the same magnitude.
    if (scale < max_scale)
        magnitude *= powers_of_ten[static_cast<size_t>(max_scale - scale)];
    // A zero with its sign bit set counts as positive, or zero would have two stored forms.
    bool negative = length && (field[0] & 0x80) && magnitude != 0;
    // Inverting makes the larger of two negative magnitudes sort lower, so -2 comes before -1; the
    // sign byte, 0 or 1, already puts both below any positive.
    unsigned char flip = negative ? 0xFF : 0x00;
    *to++ = negative ? 0x00 : 0x01;
    for (auto half : {static_cast<uint64_t>(magnitude >> 64), static_cast<uint64_t>(magnitude)})
        for (int shift = 56; shift >= 0; shift -= 8)
            *to++ = static_cast<unsigned char>(half >> shift) ^ flip;
    return to;
}

int16_t constant_value(const KeySegment& segment)
{
    // A constant reads nothing from the record: its offset field carries the value itself.
    return static_cast<int16_t>(segment.offset);
}

// The bytes a key gives `length` bytes of the segment's field.
size_t segment_length(const KeySegment& segment, size_t length)
{
    // Must match what `write_segment` advances by for whole fields, or later segments would land
    // in the wrong place. A decimal takes 17 bytes however short its field.
    switch (segment.kind) {
    case SegmentKind::decimal:
        return decimal_width;
    case SegmentKind::constant:
        return sizeof(int16_t);
    default:
        return length;
    }
}

// Returns where the next segment goes. `length` may be less than the segment's own for a text or
// code cut short by a search; a constant ignores both `field` and `length`.
unsigned char* write_segment(unsigned char* to, const KeySegment& segment, const unsigned char* field,
                             size_t length)
{
    switch (segment.kind) {
    case SegmentKind::decimal:
        return write_decimal(to, field, length);
    case SegmentKind::constant: {
        int16_t value = constant_value(segment);
        return write_integer(to, reinterpret_cast<const unsigned char*>(&value), sizeof value, true);
    }
    case SegmentKind::integer:
        return write_integer(to, field, length, true);
    case SegmentKind::day:
        return write_integer(to, field, length, false);
    case SegmentKind::code:
        std::memcpy(to, field, length);
        return to + length;
    case SegmentKind::text:
        return write_folded(to, field, length);
    }
    return to;
}

bool is_number(SegmentKind kind)
{
    return kind != SegmentKind::code && kind != SegmentKind::text;
}

using Segments = std::vector<KeySegment>;

// Fields are copied unfolded and in the record's byte order, a constant as its two native bytes.
// The record must reach to the end of every segment, which is not checked here.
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

void write_stored(const Segments& segments, std::span<const unsigned char> record, char* at)
{
    auto* to = reinterpret_cast<unsigned char*>(at);
    for (const KeySegment& segment : segments)
        to = write_segment(to, segment, record.data() + segment.offset, segment.length);
}

Bytes stored_of(const Segments& segments, std::span<const unsigned char> record)
{
    Bytes out(stored_length(segments), '\0');
    write_stored(segments, record, out.data());
    return out;
}

// Whether every byte of the listing's raw key is `c`.
bool all_bytes(const Segments& segments, std::span<const unsigned char> record, unsigned char c)
{
    // A constant takes part like a field: 0 counts as zero bytes, while a constant of 1 keeps the
    // record from ever being left out.
    return std::all_of(segments.begin(), segments.end(), [&](const KeySegment& segment) {
        if (segment.kind == SegmentKind::constant) {
            int16_t value = constant_value(segment);
            const auto* bytes = reinterpret_cast<const unsigned char*>(&value);
            return bytes[0] == c && bytes[1] == c;
        }
        const unsigned char* field = record.data() + segment.offset;
        return std::all_of(field, field + segment.length, [c](unsigned char b) { return b == c; });
    });
}

bool omitted_by(const KeyDesc& key, const Segments& segments, std::span<const unsigned char> record)
{
    // The whole key must be of one filler: a zero number beside a blank text is neither all zeros
    // nor all blanks, so that record is kept.
    return key.omit_empty && (all_bytes(segments, record, '\0') || all_bytes(segments, record, ' '));
}

} // namespace

Bytes raw_key(const KeyDesc& key, std::span<const unsigned char> record)
{
    return raw_of(key.segments, record);
}

Bytes raw_key(const KeyDesc& key, std::span<const unsigned char> record, const Bytes& entry)
{
    // Other listings are tried by working out their stored keys; an entry that matches none of
    // them is taken as the main listing's.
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
        length += segment_length(segment, segment.length);
    return length;
}

bool StoredKeys::contains(std::string_view key) const
{
    for (size_t n = 0; n < size(); ++n)
        if ((*this)[n] == key)
            return true;
    return false;
}

void stored_keys(const KeyDesc& key, std::span<const unsigned char> record, StoredKeys& out)
{
    // The main listing's length serves for every listing, so the others must add up to the same
    // length.
    size_t length = stored_length(key.segments);
    out.length_ = length;
    out.bytes_.clear();
    auto add = [&](const Segments& listing) {
        if (omitted_by(key, listing, record))
            return;
        // The key is written at the end first, then moved or dropped. Pointers into the buffer are
        // taken after the resize, which may move it.
        size_t at = out.bytes_.size();
        out.bytes_.resize(at + length);
        write_stored(listing, record, out.bytes_.data() + at);
        // Kept in order; listings that give the same key list the record once.
        std::string_view added(out.bytes_.data() + at, length);
        for (size_t before = 0; before < at; before += length) {
            int order = std::string_view(out.bytes_.data() + before, length).compare(added);
            if (order == 0) {
                out.bytes_.resize(at);
                return;
            }
            // The first larger key marks the place: with B and D held, adding C stops at D, and
            // the rotation turns B D C into B C D.
            if (order > 0) {
                auto first = out.bytes_.begin();
                std::rotate(first + static_cast<ptrdiff_t>(before), first + static_cast<ptrdiff_t>(at),
                            out.bytes_.end());
                return;
            }
        }
    };
    add(key.segments);
    for (const Segments& listing : key.other_listings)
        add(listing);
}

// False does not mean the keys differ: texts that differ just in case fold to the same key. A
// segment that runs past either record also gives false.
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

namespace {

// How a search's bytes give a prefix: the segments it holds whole, then maybe
// the first bytes of a text or code, blank-filled for an exact match.
struct SearchCut
{
    size_t whole = 0;  // segments
    size_t part = 0;   // bytes of the next one
    size_t stored = 0; // the prefix's length
};

// A constant's bytes in a search are the caller's, compared as an integer.
KeySegment searched(KeySegment segment)
{
    if (segment.kind == SegmentKind::constant)
        segment.kind = SegmentKind::integer;
    return segment;
}

// With a 4-byte integer then a 10-byte text, 7 search bytes give one whole segment and a part of
// 3; the prefix is 14 bytes for an exact match and 7 for locate. Two bytes cut the integer short
// and give an empty prefix. Search bytes beyond the key's end are ignored.
SearchCut search_cut(const KeyDesc& key, size_t size, Match match)
{
    SearchCut cut;
    size_t at = 0;
    for (const KeySegment& segment : key.segments) {
        size_t left = size - at;
        if (left >= segment.length) {
            // A constant counts here at its segment's length, so that must be 2 for the prefix to
            // line up with stored keys.
            cut.stored += segment_length(searched(segment), segment.length);
            at += segment.length;
            ++cut.whole;
            continue;
        }
        // The first bytes of a number in the record's order are its lowest ones, which say nothing
        // of where it sorts.
        if (left > 0 && !is_number(segment.kind)) {
            cut.part = left;
            cut.stored += match == Match::exact ? segment.length : left;
        }
        break;
    }
    return cut;
}

} // namespace

Bytes search_prefix(const KeyDesc& key, std::span<const unsigned char> search, Match match)
{
    Bytes out;
    search_prefix(key, search, match, out);
    return out;
}

// `search` must not point into `out`, which is overwritten before the search is read.
void search_prefix(const KeyDesc& key, std::span<const unsigned char> search, Match match, Bytes& out)
{
    SearchCut cut = search_cut(key, search.size(), match);
    // These blanks are the fill for an exact match: the part written last covers just its own
    // bytes.
    out.assign(cut.stored, ' ');
    auto* to = reinterpret_cast<unsigned char*>(out.data());
    const unsigned char* field = search.data();
    for (size_t n = 0; n < cut.whole; ++n) {
        KeySegment segment = searched(key.segments[n]);
        to = write_segment(to, segment, field, segment.length);
        field += segment.length;
    }
    if (cut.part)
        write_segment(to, key.segments[cut.whole], field, cut.part);
}

// `stored` must not view `out`. On false for a decimal, `out` may already hold the segments before
// it.
bool search_form(const KeyDesc& key, std::string_view stored, Bytes& out)
{
    if (stored.size() != stored_length(key.segments))
        return false;
    out.resize(stored.size()); // every segment the search takes is as long as it is stored
    const char* from = stored.data();
    char* to = out.data();
    for (const KeySegment& listed : key.segments) {
        KeySegment segment = searched(listed);
        size_t length = segment.length;
        switch (segment.kind) {
        case SegmentKind::decimal:
            return false;
        case SegmentKind::integer:
        case SegmentKind::day: // big-endian back to the record's order
            std::reverse_copy(from, from + length, to);
            // The flipped sign byte was stored first and lands last once reversed: 80 01 becomes
            // 01 80, then 01 00, which is 1.
            if (segment.kind == SegmentKind::integer && length > 0)
                to[length - 1] = static_cast<char>(to[length - 1] ^ 0x80);
            break;
        default:
            std::memcpy(to, from, length);
        }
        from += length;
        to += length;
    }
    return true;
}

std::optional<Bytes> prefix_end(const Bytes& prefix)
{
    Bytes end = prefix;
    if (!to_prefix_end(end))
        return std::nullopt;
    return end;
}

// Bytes of FF at the end cannot be raised, so they are dropped and the one before is: 12 FF
// becomes 13, above every key that begins with 12 FF. A prefix that is empty or all FF runs out of
// bytes and has no bound.
bool to_prefix_end(Bytes& bytes)
{
    while (!bytes.empty()) {
        // Taken as unsigned because a plain char may be signed and would then never equal 0xFF.
        auto& last = reinterpret_cast<unsigned char&>(bytes.back());
        if (last != 0xFF) {
            ++last;
            return true;
        }
        bytes.pop_back();
    }
    return false;
}

} // namespace velto::db
