#pragma once
// What the rows of both logs share: numbers written low byte first, the
// check of a row begun from its number, and the last row a connection holds.

#include "database/key_codec.h"
#include "database/stored_check.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace velto::db::log_rows {

// Low byte first, as the rows of both logs store their numbers.
inline void put_word(Bytes& out, uint64_t word, size_t width)
{
    char bytes[sizeof word];
    for (size_t n = 0; n < width; ++n)
        bytes[n] = static_cast<char>(word >> (8 * n));
    out.append(bytes, width); // one append: a commit logs a few dozen rows of four words
}

// The word at `at`, which then moves past it.
inline uint64_t next_word(std::string_view bytes, size_t& at, size_t width)
{
    uint64_t word = 0;
    for (size_t n = width; n-- > 0;)
        word = word << 8 | static_cast<unsigned char>(bytes[at + n]);
    at += width;
    return word;
}

inline uint64_t row_seed(int64_t seq)
{
    Bytes bytes;
    put_word(bytes, static_cast<uint64_t>(seq), sizeof(int64_t));
    return check_of(bytes);
}

// A log's rows go only all at once, by a merge, and a connection never numbers
// a row as one it wrote or read before; the owner's lock lets one writer at a
// time at the file, and a new one opens with its readers anew. So while the
// last row held is there, as it was, every row before it is too, and only the
// rows after it are new.
inline bool still_held(int64_t seq, std::string_view stored, int64_t held_seq, std::string_view held_check)
{
    return seq == held_seq && stored.size() >= check_size &&
           stored.substr(stored.size() - check_size) == held_check;
}

inline void hold_row(int64_t seq, std::string_view stored, int64_t& held_seq, Bytes& held_check)
{
    held_seq = seq;
    held_check.assign(stored.substr(stored.size() - std::min(stored.size(), check_size)));
}

} // namespace velto::db::log_rows
