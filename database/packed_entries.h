#pragma once
// A block's bytes: its entries in key order, each as the key's length, the
// key, the data's length and the data, lengths in seven-bit groups, low first.

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

namespace velto::db::packed {

// A block's entries stay under this many bytes, so that two rows fill one page
// of the store: SQLite writes a page whole, so smaller blocks save no writing,
// and each costs a row, an index entry and a statement more. An entry larger
// than that has a block of its own.
constexpr size_t block_room = 1800;
// A block's bytes are reserved once, for the add that splits it as well:
// most entries take less than this.
constexpr size_t split_room = block_room + 96;

inline size_t length_size(size_t length)
{
    size_t size = 1;
    for (; length >= 0x80; length >>= 7)
        ++size;
    return size;
}

inline char* put_length(char* out, size_t length)
{
    for (; length >= 0x80; length >>= 7)
        *out++ = static_cast<char>((length & 0x7F) | 0x80);
    *out++ = static_cast<char>(length);
    return out;
}

inline bool read_length(std::string_view in, size_t& at, size_t& length)
{
    length = 0;
    for (int shift = 0; shift < 32 && at < in.size(); shift += 7) {
        auto byte = static_cast<unsigned char>(in[at++]);
        length |= size_t{byte & 0x7Fu} << shift;
        if (!(byte & 0x80))
            return length <= in.size() - at;
    }
    return false;
}

// The entry at `at`, which then moves past it; false where the bytes are damaged.
inline bool read_one(std::string_view packed, size_t& at, std::string_view& key, std::string_view& data)
{
    size_t length = 0;
    if (!read_length(packed, at, length))
        return false;
    key = packed.substr(at, length);
    at += length;
    if (!read_length(packed, at, length))
        return false;
    data = packed.substr(at, length);
    at += length;
    return true;
}

inline size_t entry_size(std::string_view key, std::string_view data)
{
    return length_size(key.size()) + key.size() + length_size(data.size()) + data.size();
}

inline void put_one(char* out, std::string_view key, std::string_view data)
{
    out = put_length(out, key.size());
    out = std::copy(key.begin(), key.end(), out);
    out = put_length(out, data.size());
    std::copy(data.begin(), data.end(), out);
}

// After a block's entries its row holds the first of the block after it, and
// then that first's length in two bytes, low first; the last block's is empty.
// A walk that reads the next block through the store's index knows from it
// whether the index skipped one.
constexpr size_t link_length_size = 2;
constexpr size_t longest_link = 0xFFFF;

inline void put_link(std::string& out, std::string_view next)
{
    out.append(next);
    out.push_back(static_cast<char>(next.size() & 0xFF));
    out.push_back(static_cast<char>(next.size() >> 8));
}

// The entries and the link of a row's bytes; false where the link does not fit.
inline bool split_link(std::string_view row, std::string_view& entries, std::string_view& next)
{
    if (row.size() < link_length_size)
        return false;
    size_t length = static_cast<unsigned char>(row[row.size() - 2]) |
                    size_t{static_cast<unsigned char>(row[row.size() - 1])} << 8;
    if (length > row.size() - link_length_size)
        return false;
    entries = row.substr(0, row.size() - link_length_size - length);
    next = row.substr(entries.size(), length);
    return true;
}

} // namespace velto::db::packed
