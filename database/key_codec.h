#pragma once
// Keys are stored in a form whose byte order is the key's order, so that the
// store compares them with memcmp: integers big-endian with the sign flipped,
// days big-endian, codes as they are, text with a-z folded.

#include "database/archive_desc.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velto::db {

using Bytes = std::string;

// The raw key bytes of a record, segment after segment (the search form).
Bytes raw_key(const KeyDesc& key, std::span<const unsigned char> record);
// The same for the listing that gave the stored key `entry`.
Bytes raw_key(const KeyDesc& key, std::span<const unsigned char> record, const Bytes& entry);
// The ordered form of a record's key.
Bytes stored_key(const KeyDesc& key, std::span<const unsigned char> record);
// True when a link key leaves this record out.
bool omitted(const KeyDesc& key, std::span<const unsigned char> record);
// The length of every stored key of a listing, which its segments fix.
size_t stored_length(std::span<const KeySegment> listing);
// The ordered forms of every listing of the record in the key, those left out
// excepted, in order and each once. All listings of a key are as long, so
// they lie one after another in one buffer, which a writer reuses.
class StoredKeys
{
public:
    size_t size() const { return length_ ? bytes_.size() / length_ : 0; }
    std::string_view operator[](size_t n) const
    {
        return std::string_view(bytes_).substr(n * length_, length_);
    }
    bool contains(std::string_view key) const;
    void clear() { bytes_.clear(); }
    bool operator==(const StoredKeys& other) const { return bytes_ == other.bytes_; }

private:
    friend void stored_keys(const KeyDesc& key, std::span<const unsigned char> record, StoredKeys& out);
    Bytes bytes_;
    size_t length_ = 0;
};
void stored_keys(const KeyDesc& key, std::span<const unsigned char> record, StoredKeys& out);
// Whether two records hold the same bytes wherever any listing of the key reads
// them, so that they are listed alike without working the keys out.
bool same_key_bytes(const KeyDesc& key, std::span<const unsigned char> a, std::span<const unsigned char> b);

enum class Match : uint8_t
{
    exact,  // a text segment cut short is blank-filled; later segments match anything
    locate, // missing bytes count as lowest
};

// The ordered form of a caller's search key (raw bytes, maybe short): a prefix
// of stored keys. An integer segment cut short is left out.
Bytes search_prefix(const KeyDesc& key, std::span<const unsigned char> search, Match match);
// The same into `out`, whose room is reused.
void search_prefix(const KeyDesc& key, std::span<const unsigned char> search, Match match, Bytes& out);
// A stored key read back into its search form, as `search_prefix` takes it:
// text comes back as the key folded it. False for a key with a decimal, whose
// scale the stored form drops, or bytes of another length.
bool search_form(const KeyDesc& key, std::string_view stored, Bytes& out);
// The least key above every key that begins with `prefix`; none when no bound exists.
std::optional<Bytes> prefix_end(const Bytes& prefix);
// The same in place: false, and `bytes` left empty, when no bound exists.
bool to_prefix_end(Bytes& bytes);

} // namespace velto::db
