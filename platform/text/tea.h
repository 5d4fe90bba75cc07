#pragma once
// The Tiny Encryption Algorithm on 8-byte blocks, each read as two big-endian
// 32-bit words, and the buffer cipher built on it with which the application
// protects stored passwords. The key belongs to the application.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace velto {

using TeaKey = uint32_t[4];

enum TeaRounds : uint32_t
{
    tea_rounds_mask = 0xFF,
    // The tail of a length that is not a multiple of 8 is padded to a whole
    // block; without it the tail is masked with the last enciphered block.
    tea_pad_tail = 0x100,
};

// `cycles` full cycles with delta 0x9E3779B9; the key words are in the
// machine's order. Both answer the second word as it now lies in the block.
uint32_t UTTeaEncipherBlock(unsigned char* block, const TeaKey key, uint32_t cycles);
uint32_t UTTeaDecipherBlock(unsigned char* block, const TeaKey key, uint32_t cycles);

// The first 16 bytes of the text, zero-padded, as four big-endian words.
void UTMakeTeaKey(TeaKey key, std::string_view text);

// `out` null enciphers `in` in place. With tea_pad_tail `out` (or `in`) needs
// room for the length rounded up to whole blocks, which is the answer.
size_t UTTeaEncrypt(void* out, const void* in, size_t length, const TeaKey key, uint32_t rounds);
// `length` is the plain length; with tea_pad_tail `in` holds the whole last block.
size_t UTTeaDecrypt(void* out, size_t length, const void* in, const TeaKey key, uint32_t rounds);

} // namespace velto
