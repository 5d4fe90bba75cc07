/*
 * Enciphers and deciphers buffers in 8-byte blocks, each block independent of the others. Both
 * buffer functions move the input to `out` when it is a separate buffer, then work in place
 * through each_block, which takes the direction as a function pointer. The low byte of `rounds` is
 * the cycle count and tea_pad_tail chooses how a short tail is treated. A masked tail needs the
 * last block in its enciphered form, so encrypting handles the tail after the blocks and
 * decrypting handles it before them.
 */
#include "platform/text/tea.h"

#include <algorithm>
#include <cstring>

namespace velto {

namespace {

constexpr uint32_t delta = 0x9E3779B9u;
constexpr size_t block_size = 8;
constexpr unsigned char tail_constant = 0x5A;

uint32_t load_big_endian(const unsigned char* bytes)
{
    // The shifted bytes are widened to unsigned first, because a byte promoted to int would
    // overflow at 24 bits from 0x80 up. Bytes 12 34 56 78 give 0x12345678.
    return uint32_t{bytes[0]} << 24 | uint32_t{bytes[1]} << 16 | uint32_t{bytes[2]} << 8 | bytes[3];
}

void store_big_endian(unsigned char* bytes, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<unsigned char>(value >> (24 - 8 * i));
}

uint32_t stored_second_word(const unsigned char* block)
{
    // memcpy keeps the machine's own byte order and needs no alignment: stored bytes 01 02 03 04
    // answer 0x04030201 on a little-endian machine.
    uint32_t word;
    std::memcpy(&word, block + 4, 4);
    return word;
}

uint32_t mix(uint32_t word, uint32_t sum, uint32_t k_a, uint32_t k_b)
{
    return ((word << 4) + k_a) ^ (word + sum) ^ ((word >> 5) + k_b);
}

using BlockStep = uint32_t (*)(unsigned char*, const TeaKey, uint32_t);

// Transforms the whole blocks of `data` in place.
void each_block(unsigned char* data, size_t length, const TeaKey key, uint32_t cycles, BlockStep step)
{
    for (size_t at = 0; at + block_size <= length; at += block_size)
        step(data + at, key, cycles);
}

// The tail without padding is masked with the last enciphered block, which
// enciphering and deciphering both find in the enciphered data.
void mask_tail(unsigned char* tail, size_t tail_length, const unsigned char* last_block)
{
    // XOR undoes itself, so the same call masks and unmasks. A buffer shorter than one block has
    // no last block, and the constant is used alone.
    for (size_t i = 0; i < tail_length; ++i)
        tail[i] ^= (last_block ? last_block[i] : 0) ^ tail_constant;
}

size_t round_up(size_t length)
{
    // 20 gives 24 and 16 stays 16, so a length of whole blocks gains no padding.
    return (length + block_size - 1) / block_size * block_size;
}

} // namespace

uint32_t UTTeaEncipherBlock(unsigned char* block, const TeaKey key, uint32_t cycles)
{
    uint32_t left = load_big_endian(block), right = load_big_endian(block + 4), sum = 0;
    for (uint32_t i = 0; i < cycles; ++i) {
        sum += delta;
        left += mix(right, sum, key[0], key[1]);
        right += mix(left, sum, key[2], key[3]);
    }
    store_big_endian(block, left);
    store_big_endian(block + 4, right);
    return stored_second_word(block);
}

uint32_t UTTeaDecipherBlock(unsigned char* block, const TeaKey key, uint32_t cycles)
{
    // The sum starts at the value enciphering ended with, wrapped to 32 bits alike. Each cycle
    // then undoes the right word first, since it was mixed last, from the new left word.
    uint32_t left = load_big_endian(block), right = load_big_endian(block + 4), sum = cycles * delta;
    for (uint32_t i = 0; i < cycles; ++i) {
        right -= mix(left, sum, key[2], key[3]);
        left -= mix(right, sum, key[0], key[1]);
        sum -= delta;
    }
    store_big_endian(block, left);
    store_big_endian(block + 4, right);
    return stored_second_word(block);
}

void UTMakeTeaKey(TeaKey key, std::string_view text)
{
    // The text "ABC" makes the first word 0x41424300 and the other three 0.
    unsigned char bytes[16] = {};
    std::memcpy(bytes, text.data(), std::min(text.size(), sizeof bytes));
    for (int i = 0; i < 4; ++i)
        key[i] = load_big_endian(bytes + 4 * i);
}

size_t UTTeaEncrypt(void* out, const void* in, size_t length, const TeaKey key, uint32_t rounds)
{
    auto* data = static_cast<unsigned char*>(out ? out : const_cast<void*>(in));
    if (out && out != in)
        std::memmove(data, in, length);
    uint32_t cycles = rounds & tea_rounds_mask;
    size_t whole = length / block_size * block_size;
    if (rounds & tea_pad_tail) {
        std::memset(data + length, 0, round_up(length) - length);
        each_block(data, round_up(length), key, cycles, UTTeaEncipherBlock);
        return round_up(length);
    }
    each_block(data, whole, key, cycles, UTTeaEncipherBlock);
    mask_tail(data + whole, length - whole, whole ? data + whole - block_size : nullptr);
    return length;
}

size_t UTTeaDecrypt(void* out, size_t length, const void* in, const TeaKey key, uint32_t rounds)
{
    auto* data = static_cast<unsigned char*>(out ? out : const_cast<void*>(in));
    uint32_t cycles = rounds & tea_rounds_mask;
    size_t whole = length / block_size * block_size;
    if (out && out != in)
        std::memmove(data, in, whole);
    if (rounds & tea_pad_tail && whole < length) {
        // The padded block is deciphered aside so that only the plain bytes are written: for a
        // length of 20, `out` receives 4 of its 8 bytes.
        unsigned char last[block_size];
        std::memcpy(last, static_cast<const unsigned char*>(in) + whole, block_size);
        UTTeaDecipherBlock(last, key, cycles);
        std::memcpy(data + whole, last, length - whole);
    } else if (whole < length) {
        if (data != in)
            std::memmove(data + whole, static_cast<const unsigned char*>(in) + whole, length - whole);
        mask_tail(data + whole, length - whole, whole ? data + whole - block_size : nullptr);
    }
    each_block(data, whole, key, cycles, UTTeaDecipherBlock);
    return length;
}

} // namespace velto
