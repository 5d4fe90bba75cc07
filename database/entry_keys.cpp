/*
 * Builds and reads the stored bytes of index entries: a four-byte word for archive and company,
 * one byte of key number, the key itself and a four-byte id. The numbers are big-endian, so
 * comparing entries as plain bytes orders them by set, key number, key and then id. An EntryList
 * fixes the five-byte prefix once and puts it before each entry it writes, while the free
 * functions take stored entries apart by the same widths. The range functions give pairs of bounds
 * for an archive or one company's set.
 */
#include "database/entry_keys.h"

#include "database/server_detail.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

namespace velto::db {

namespace {

// The archive's code and the record set share one word, as in a record's row key.
constexpr size_t set_width = 4, key_number_width = 1;
constexpr size_t list_prefix_width = set_width + key_number_width;
constexpr int company_bits = 11;
static_assert(company_limit == int64_t{1} << company_bits);
constexpr size_t id_width = 4;

// Fills from the last byte back to the first; width may be at most four, the size of the buffer,
// and higher bits of the value are dropped.
void append_big_endian(Bytes& out, uint32_t value, size_t width)
{
    char bytes[sizeof value];
    for (size_t i = width; i-- > 0; value >>= 8)
        bytes[i] = static_cast<char>(value & 0xFF);
    out.append(bytes, width);
}

uint32_t read_big_endian(const unsigned char* bytes, size_t width)
{
    uint32_t value = 0;
    for (size_t i = 0; i < width; ++i)
        value = value << 8 | bytes[i];
    return value;
}

// Flipping the sign bit sorts negative ids before positive ones.
constexpr uint32_t id_sign = 0x80000000;

// With archive code 3, company 5 gives 3 * 2048 + 5 = 6149, and company 2048 gives 8192, which is
// code 4 with company 0. A tag without a code counts as code 0.
uint32_t set_word(Tag tag, int64_t company)
{
    // Added, not or-ed: the set past the last company is the next archive's first.
    return (archive_code(tag).value_or(0) << company_bits) + static_cast<uint32_t>(company);
}

Bytes set_prefix(Tag tag, int64_t company)
{
    Bytes prefix;
    append_big_endian(prefix, set_word(tag, company), set_width);
    return prefix;
}

// The least entry above every entry that begins with `prefix`. An archive's code
// takes 21 bits of the first word, so the carry never runs off its front.
Bytes past_prefix(const Bytes& prefix)
{
    return prefix_end(prefix).value_or(Bytes(prefix.size() + 1, '\xFF'));
}

// Reads the last four bytes, so callers check the length first. Id -1 is stored as 7F FF FF FF and
// 1 as 80 00 00 01.
int32_t id_of(std::string_view stored)
{
    const auto* end = reinterpret_cast<const unsigned char*>(stored.data() + stored.size());
    return static_cast<int32_t>(read_big_endian(end - id_width, id_width) ^ id_sign);
}

} // namespace

std::optional<uint32_t> entry_archive_code(std::string_view stored)
{
    if (stored.size() < set_width)
        return std::nullopt;
    return read_big_endian(reinterpret_cast<const unsigned char*>(stored.data()), set_width) >> company_bits;
}

EntryList::EntryList(const ArchiveDesc& desc, int64_t company, int32_t key_number)
{
    static_assert(prefix_width == list_prefix_width);
    uint32_t set = set_word(desc.tag, company);
    for (size_t i = set_width; i-- > 0; set >>= 8)
        prefix_[i] = static_cast<char>(set & 0xFF);
    // One byte holds the number, so 257 would share the prefix of 1; even_keys turns down
    // descriptors with more than 255 keys.
    prefix_[set_width] = static_cast<char>(key_number);
    // Key numbers count from 1. key_ points into the descriptor's keys, which must outlive its use
    // here.
    if (key_number >= 1 && static_cast<size_t>(key_number) <= desc.keys.size())
        key_ = &desc.keys[static_cast<size_t>(key_number - 1)];
}

Bytes EntryList::entry(const Entry& entry) const
{
    Bytes stored;
    this->entry(entry.key, entry.id, stored);
    return stored;
}

// Replaces what out held. The key must not view out's own bytes, since the resize may move them
// and the prefix is written over them.
void EntryList::entry(std::string_view key, int32_t id, Bytes& out) const
{
    // Sized once and written in place: every key entry a record gets goes through here.
    out.resize(prefix_width + key.size() + id_width);
    char* to = out.data();
    std::memcpy(to, prefix_, prefix_width);
    if (!key.empty())
        std::memcpy(to + prefix_width, key.data(), key.size());
    static_assert(std::endian::native == std::endian::little);
    uint32_t word = __builtin_bswap32(static_cast<uint32_t>(id) ^ id_sign); // big-endian
    std::memcpy(to + prefix_width + key.size(), &word, id_width);
}

// An id after a shorter key would be compared with the further key bytes of longer entries, so it
// is added only once the key has its full length.
Bytes EntryList::bound(const Entry& entry) const
{
    size_t key_length = key_ ? stored_length(key_->segments) : 0;
    return entry.key.size() < key_length ? from(entry.key) : this->entry(entry);
}

Bytes EntryList::past(const Bytes& key) const
{
    Bytes out;
    past(key, out);
    return out;
}

void EntryList::past(std::string_view key, Bytes& out) const
{
    from(key, out);
    size_t size = out.size();
    if (!to_prefix_end(out))
        out.assign(size + 1, '\xFF');
}

void read_entry(std::string_view stored, Entry& out)
{
    // Nine bytes is the least an entry can have, and then its key is empty.
    if (stored.size() < list_prefix_width + id_width) {
        out = Entry{};
        return;
    }
    out.key.assign(stored.substr(list_prefix_width, stored.size() - list_prefix_width - id_width));
    out.id = id_of(stored);
}

// Returns 0 for bytes too short to be an entry, which looks the same as a stored id of 0.
int32_t stored_entry_id(std::string_view stored)
{
    return stored.size() < list_prefix_width + id_width ? 0 : id_of(stored);
}

// The result is a view into stored and lasts only as long as those bytes.
std::string_view stored_entry_key(std::string_view stored)
{
    if (stored.size() < list_prefix_width + id_width)
        return {};
    return stored.substr(list_prefix_width, stored.size() - list_prefix_width - id_width);
}

Entry entry_of(std::string_view stored)
{
    Entry entry;
    read_entry(stored, entry);
    return entry;
}

std::pair<Bytes, Bytes> archive_entries(Tag tag)
{
    // The second bound already belongs to the next archive's range, so it is exclusive.
    return {set_prefix(tag, 0), set_prefix(tag, company_limit)};
}

std::pair<Bytes, Bytes> set_entries(Tag tag, int64_t company)
{
    Bytes prefix = set_prefix(tag, company);
    return {prefix, past_prefix(prefix)};
}

bool even_keys(const ArchiveDesc& desc)
{
    if (desc.keys.size() > std::numeric_limits<uint8_t>::max())
        return false;
    // True when each key's other listings are as long as its own segments; a descriptor without
    // keys passes.
    return std::all_of(desc.keys.begin(), desc.keys.end(), [](const KeyDesc& key) {
        size_t length = stored_length(key.segments);
        return std::all_of(key.other_listings.begin(), key.other_listings.end(),
                           [&](const auto& listing) { return stored_length(listing) == length; });
    });
}

} // namespace velto::db
