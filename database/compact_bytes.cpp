#include "database/compact_bytes.h"

#include "database/results.h"
#include "database/stored_check.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace velto::db {

namespace {

// Each piece of the stored form begins with a control byte. Below run_flag it
// is a literal of control + 1 bytes, which follow it. From run_flag it is a run
// of NULs, or of spaces with space_flag set: min_run + the low bits long, and
// when the low bits are all set, a byte follows with the rest of the length.
constexpr unsigned char run_flag = 0x80;
constexpr unsigned char space_flag = 0x40;
constexpr unsigned char length_bits = 0x3F;
constexpr size_t max_literal = run_flag;
constexpr size_t min_run = 3; // a shorter run costs as much as its bytes
constexpr size_t max_run = min_run + length_bits + 0xFF;
// Most literals are a field's few bytes: copied as this many at once, they cost no call.
constexpr size_t short_literal = 16;

// Writes a stored form into room made beforehand for the longest one, and
// short_literal bytes beyond: a literal costs one byte more for each
// max_literal bytes, and a run at least min_run - 1 bytes fewer than it
// stands for, which pays for the next literal's.
class Writer
{
public:
    explicit Writer(char* to) : to_(to) {}
    char* end() const { return to_; }

    // `readable`: how many bytes lie from where the literal begins.
    void literal(std::string_view bytes, size_t readable)
    {
        if (!bytes.empty() && bytes.size() <= short_literal && readable >= short_literal) {
            put(bytes.size() - 1);
            std::memcpy(to_, bytes.data(), short_literal);
            to_ += bytes.size();
            return;
        }
        for (size_t at = 0; at < bytes.size(); at += max_literal) {
            size_t length = std::min(max_literal, bytes.size() - at);
            put(length - 1);
            std::memcpy(to_, bytes.data() + at, length);
            to_ += length;
        }
    }

    void run(bool spaces, size_t length)
    {
        size_t flags = run_flag | (spaces ? space_flag : 0);
        while (length > 0) {
            size_t piece = std::min(length, max_run);
            if (length - piece > 0 && length - piece < min_run)
                piece = length - min_run; // the rest must make a run too
            size_t extra = piece - min_run;
            put(flags | std::min<size_t>(extra, length_bits));
            if (extra >= length_bits)
                put(extra - length_bits);
            length -= piece;
        }
    }

private:
    void put(size_t byte) { *to_++ = static_cast<char>(byte); }
    char* to_;
};

bool blank(char c)
{
    return c == '\0' || c == ' ';
}

static_assert(std::endian::native == std::endian::little, "a word's first byte is its lowest");

// Where the run of the byte at `at` ends, sixteen or eight bytes at a time while it lasts.
size_t run_end(std::string_view bytes, size_t at)
{
    const char c = bytes[at];
#if defined(__SSE2__)
    const __m128i sixteen = _mm_set1_epi8(c);
    for (; at + sizeof sixteen <= bytes.size(); at += sizeof sixteen) {
        __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data() + at));
        auto differs = static_cast<uint32_t>(~_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, sixteen))) & 0xFFFFu;
        if (differs != 0)
            return at + static_cast<size_t>(std::countr_zero(differs));
    }
#endif
    const uint64_t eight = 0x0101010101010101 * static_cast<unsigned char>(c);
    for (uint64_t word = 0; at + sizeof word <= bytes.size(); at += sizeof word) {
        std::memcpy(&word, bytes.data() + at, sizeof word);
        if (word != eight) // its first byte that differs ends the run
            return at + static_cast<size_t>(std::countr_zero(word ^ eight)) / 8;
    }
    while (at < bytes.size() && bytes[at] == c)
        ++at;
    return at;
}

size_t longest_form(size_t size)
{
    return size + size / max_literal + 1 + short_literal;
}

// Room for the longest stored form of a record, the calling thread's own and
// never cleared: a record is mostly blank, and filling a string that long with
// NULs only to cut it to its form cost more than writing the form. Larger
// bytes, a long note, are written in `out` itself, so that the room stays small.
constexpr size_t form_room_size = 64 * 1024;

char* form_room()
{
    thread_local std::unique_ptr<char[]> room = std::make_unique_for_overwrite<char[]>(form_room_size);
    return room.get();
}

// The stored form of `bytes` into `out`, with room for `after` bytes more.
void compact_into(std::string_view bytes, std::string& out, size_t after)
{
    bool in_room = longest_form(bytes.size()) <= form_room_size;
    if (!in_room)
        out.resize(longest_form(bytes.size()));
    char* const room = in_room ? form_room() : out.data();
    Writer writer(room);
    size_t literal = 0; // where the bytes not yet stored begin
    // Every run worth storing holds one of every min_run-th byte, so only
    // those are looked at, and the run is then found from there.
    for (size_t at = 0; at < bytes.size();) {
        if (!blank(bytes[at])) {
            at += min_run;
            continue;
        }
        size_t begin = at;
        while (begin > literal && bytes[begin - 1] == bytes[at])
            --begin;
        size_t end = run_end(bytes, at);
        if (end - begin < min_run) {
            at += min_run;
            continue;
        }
        writer.literal(bytes.substr(literal, begin - literal), bytes.size() - literal);
        writer.run(bytes[at] == ' ', end - begin);
        literal = at = end;
    }
    writer.literal(bytes.substr(literal), bytes.size() - literal);
    auto size = static_cast<size_t>(writer.end() - room);
    if (!in_room) {
        out.resize(size);
        return;
    }
    out.reserve(size + after);
    out.assign(room, size);
}

} // namespace

void compact_bytes(std::string_view bytes, std::string& out)
{
    compact_into(bytes, out, 0);
}

std::string compact_bytes(std::string_view bytes)
{
    std::string out;
    compact_bytes(bytes, out);
    return out;
}

const std::string& compacted(std::string_view bytes)
{
    thread_local std::string form;
    compact_bytes(bytes, form);
    return form;
}

Result expand_bytes(std::span<const unsigned char> stored, std::string& out)
{
    out.clear();
    return append_expanded(stored, out);
}

// One pass into room zeroed beforehand, as much as the last form took if
// that is not far more than this one needs: NUL runs are there already, and
// the room grows only for a longer one.
Result append_expanded(std::span<const unsigned char> stored, std::string& out)
{
    const size_t begin = out.size();
    size_t room =
        std::clamp(out.capacity() - begin, stored.size() * 2 + short_literal, stored.size() * 8 + 256);
    out.resize(begin + room, '\0');
    const unsigned char* at = stored.data();
    const unsigned char* const end = at + stored.size();
    size_t size = begin;
    auto refuse = [&] {
        out.resize(begin);
        return not_an_archive;
    };
    while (at < end) {
        unsigned char control = *at++;
        bool literal = control < run_flag;
        size_t length = literal ? size_t{control} + 1 : min_run + (control & length_bits);
        if (!literal && (control & length_bits) == length_bits) {
            if (at == end)
                return refuse();
            length += *at++;
        }
        if (literal && length > static_cast<size_t>(end - at))
            return refuse();
        if (out.size() - size < length)
            out.resize(std::max(out.size() * 2, size + length), '\0');
        if (literal) {
            std::memcpy(out.data() + size, at, length);
            at += length;
        } else if (control & space_flag) {
            std::memset(out.data() + size, ' ', length);
        }
        size += length;
    }
    out.resize(size);
    return 0;
}

void checked_form(std::string_view bytes, std::string& out)
{
    compact_into(bytes, out, check_size);
    size_t form = out.size();
    out.reserve(form + check_size);
    append_check(out, std::string_view(out.data(), form)); // no growth: the view stays valid
}

void checked_form_of_compact(std::string_view compact, std::string& out)
{
    out.reserve(compact.size() + check_size);
    out.assign(compact);
    append_check(out, compact);
}

const std::string& checked_compacted(std::string_view bytes)
{
    thread_local std::string form;
    checked_form(bytes, form);
    return form;
}

Result expand_checked(std::span<const unsigned char> stored, std::string& out)
{
    std::string_view form;
    if (!without_check({reinterpret_cast<const char*>(stored.data()), stored.size()}, form)) {
        out.clear();
        return damaged_record;
    }
    Result expanded = expand_bytes(stored.first(form.size()), out);
    return expanded == not_an_archive ? damaged_record : expanded;
}

} // namespace velto::db
