#pragma once
// Byte-order flipping: stored numbers in the other byte order (most significant
// byte first) are reversed in place. Every flip reverses unconditionally and is
// its own inverse. Records are unaligned, so everything goes by byte pointer.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>

namespace velto {

// A null pointer to any flip is an internal fault: reported as fatal.
void FlipW(void* word);
void FlipDW(void* word);
void FlipCard(void* bytes, size_t count);

constexpr uint16_t FlipWValue(uint16_t value)
{
    return static_cast<uint16_t>(value >> 8 | value << 8);
}
constexpr uint32_t FlipDWValue(uint32_t value)
{
    return value >> 24 | (value >> 8 & 0xFF00) | (value << 8 & 0xFF0000) | value << 24;
}

void FlipDWArray(size_t count, void* words);
// The magnitude of an n-byte decimal; its sign-and-scale byte stays.
void FlipDecimal(void* decimal, size_t size);

// Walks a structure by item sizes: 1 steps over a byte, 2 and 4 flip a word,
// another positive n flips n bytes, a negative n steps over -n bytes. A 0 ends
// the list. Answers the bytes covered.
size_t FlipStructV(void* data, std::span<const int> sizes);
size_t FlipStruct(void* data, std::initializer_list<int> sizes);
// One size list over `count` consecutive structures.
void FlipStructArray(size_t count, void* data, std::initializer_list<int> sizes);

} // namespace velto
