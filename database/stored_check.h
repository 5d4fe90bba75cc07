#pragma once
// A check that the store writes after the bytes of every key block and every
// record, and that every read verifies. SQLite's own checks see its pages, not
// what they hold: a flipped bit in a block's keys or a record's figures reads
// as sound data. Any change to one word of the bytes always changes the check;
// other damage passes once in 2^64.

#include <cstdint>
#include <string>
#include <string_view>

namespace velto::db {

inline constexpr size_t check_size = sizeof(uint64_t);

// The check of `bytes`, begun from `seed` (the check of what goes with them).
uint64_t check_of(std::string_view bytes, uint64_t seed = 0);

// Appends the check of `covered` (with `seed`) to `out`.
void append_check(std::string& out, std::string_view covered, uint64_t seed = 0);

// The bytes before the check, when they are intact; false when the check is
// missing or differs.
bool without_check(std::string_view stored, std::string_view& bytes, uint64_t seed = 0);

} // namespace velto::db
