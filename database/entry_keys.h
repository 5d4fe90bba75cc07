#pragma once
// A key entry is stored as one string of bytes that sorts as the key's list does:
// the archive's code with the record set in one word and the key number, then
// the stored key, then the id big-endian with its sign flipped. The store then
// compares one column with memcmp instead of five. The bytes keep the order
// (key, id) only while every stored key of one list has the same length,
// which `even_keys` checks when an archive is described.

#include "database/archive_desc.h"
#include "database/rank_index.h"

#include <optional>
#include <string_view>
#include <utility>

namespace velto::db {

// One key's list in one record set: every entry of it begins with its prefix.
class EntryList
{
public:
    EntryList(const ArchiveDesc& desc, int64_t company, int32_t key_number);
    // The stored form of an entry.
    Bytes entry(const Entry& entry) const;
    // The same into `out`, whose room is reused.
    void entry(std::string_view key, int32_t id, Bytes& out) const;
    // Where `entry` would sort; a key shorter than the list's own (a search
    // prefix) stands for every key it begins, whatever the id.
    Bytes bound(const Entry& entry) const;
    // At or below every entry whose key is at or above `key`.
    Bytes from(const Bytes& key) const { return Bytes(prefix()).append(key); }
    void from(std::string_view key, Bytes& out) const { out.assign(prefix()).append(key); }
    // Above every entry whose key begins with `key`.
    Bytes past(const Bytes& key) const;
    void past(std::string_view key, Bytes& out) const;
    Bytes begin() const { return Bytes(prefix()); }
    Bytes end() const { return past({}); }

private:
    // The record set's word and the key number: a list's entries begin so.
    static constexpr size_t prefix_width = 5;
    std::string_view prefix() const { return {prefix_, prefix_width}; }
    char prefix_[prefix_width] = {};
    const KeyDesc* key_ = nullptr; // its length is worked out only where a bound needs it
};

// The key and id of a stored entry; `out`'s room is reused.
void read_entry(std::string_view stored, Entry& out);
Entry entry_of(std::string_view stored);
int32_t stored_entry_id(std::string_view stored);
// The stored key alone, inside `stored`.
std::string_view stored_entry_key(std::string_view stored);
// The code of the archive (archive_code) whose lists hold `stored`, or of one
// beside it; none when too short to say.
std::optional<uint32_t> entry_archive_code(std::string_view stored);

// The stored entries of every record set of an archive, or of one set: [first, end).
std::pair<Bytes, Bytes> archive_entries(Tag tag);
std::pair<Bytes, Bytes> set_entries(Tag tag, int64_t company);

// Whether the archive's keys can be stored so: every listing of a key as long
// as its main one, and few enough keys for the key number's byte.
bool even_keys(const ArchiveDesc& desc);

} // namespace velto::db
