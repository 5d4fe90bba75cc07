#pragma once
// A block's bytes: its entries in key order, each as the key's length, the
// key, the data's length and the data, lengths in seven-bit groups, low first.

#include <algorithm>
#include <cstddef>
#include <string_view>

namespace velto::db::packed {

// A block's entries stay under this many bytes, so that its row fits in one
// page of the store; an entry larger than that has a block of its own.
constexpr size_t block_room = 900;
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

} // namespace velto::db::packed
