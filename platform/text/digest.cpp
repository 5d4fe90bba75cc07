/*
 * Hashes bytes with SHA-256 and builds HMAC and PBKDF2 on the same block function, compress.
 * sha256 runs it over the whole blocks of the data and then over a padded tail; hmac_sha256 calls
 * sha256 for the inner and again for the outer hash. pbkdf2_sha256 takes the first round of each
 * output block from hmac_sha256 and the later ones from the two hash states that keyed_states
 * prepares, so a later round costs two compressions. No state is kept between calls.
 */
#include "platform/text/digest.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace velto {

namespace {

constexpr uint32_t round_constants[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

constexpr uint32_t rotate(uint32_t value, int bits)
{
    return value >> bits | value << (32 - bits);
}

// Mixes 64 bytes at block into state, which must already hold the initial words or the result of
// the preceding block.
void compress(uint32_t (&state)[8], const unsigned char* block)
{
    uint32_t w[64];
    for (int i = 0; i < 16; ++i)
        w[i] = uint32_t(block[4 * i]) << 24 | uint32_t(block[4 * i + 1]) << 16 |
               uint32_t(block[4 * i + 2]) << 8 | block[4 * i + 3];
    for (int i = 16; i < 64; ++i) {
        uint32_t s0 = rotate(w[i - 15], 7) ^ rotate(w[i - 15], 18) ^ (w[i - 15] >> 3);
        uint32_t s1 = rotate(w[i - 2], 17) ^ rotate(w[i - 2], 19) ^ (w[i - 2] >> 10);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    uint32_t v[8];
    std::copy(std::begin(state), std::end(state), v);
    for (int i = 0; i < 64; ++i) {
        uint32_t s1 = rotate(v[4], 6) ^ rotate(v[4], 11) ^ rotate(v[4], 25);
        uint32_t choose = (v[4] & v[5]) ^ (~v[4] & v[6]);
        uint32_t t1 = v[7] + s1 + choose + round_constants[i] + w[i];
        uint32_t s0 = rotate(v[0], 2) ^ rotate(v[0], 13) ^ rotate(v[0], 22);
        uint32_t majority = (v[0] & v[1]) ^ (v[0] & v[2]) ^ (v[1] & v[2]);
        // Moves the working words up by one, from the back so that none is overwritten before it
        // is read. v[4] then holds the old v[3], to which t1 is added. t1, s0 and majority have to
        // be computed before this, from the unshifted words.
        std::copy_backward(v, v + 7, v + 8);
        v[4] += t1;
        v[0] = t1 + s0 + majority;
    }
    // state still holds the words from before the rounds; adding them chains this block to the
    // earlier ones.
    for (int i = 0; i < 8; ++i)
        state[i] += v[i];
}

std::span<const unsigned char> bytes_of(std::string_view text)
{
    return {reinterpret_cast<const unsigned char*>(text.data()), text.size()};
}

} // namespace

Sha256Digest sha256(std::span<const unsigned char> data)
{
    uint32_t state[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                         0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    size_t whole = data.size() / 64 * 64;
    for (size_t at = 0; at < whole; at += 64)
        compress(state, data.data() + at);
    unsigned char tail[128]{};
    size_t rest = data.size() - whole;
    std::memcpy(tail, data.data() + whole, rest);
    tail[rest] = 0x80;
    // The end mark and the length take 9 bytes, so at most 55 leftover bytes fit one block: 55 + 1
    // + 8 is 64. From 56 on a second block is needed. The gap between mark and length is zero
    // because tail starts out zeroed.
    size_t tail_size = rest < 56 ? 64 : 128;
    uint64_t bits = uint64_t(data.size()) * 8;
    // The length in bits goes last, most significant byte first: 3 bytes of data are 24 bits, so
    // tail[63] becomes 0x18 and the seven bytes before it 0.
    for (int i = 0; i < 8; ++i)
        tail[tail_size - 1 - i] = static_cast<unsigned char>(bits >> (8 * i));
    for (size_t at = 0; at < tail_size; at += 64)
        compress(state, tail + at);
    Sha256Digest digest;
    // Each word is written high byte first: for i = 5 the word is state[1] and the shift 16, its
    // second highest byte.
    for (int i = 0; i < 32; ++i)
        digest[i] = static_cast<unsigned char>(state[i / 4] >> (24 - 8 * (i % 4)));
    return digest;
}

namespace {

// An HMAC key as the block it pads to: a key longer than a block is hashed first.
std::array<unsigned char, 64> key_block(std::span<const unsigned char> key)
{
    // The zeros pad a short key; a key of exactly 64 bytes is used as it stands.
    std::array<unsigned char, 64> block{};
    if (key.size() > block.size()) {
        Sha256Digest short_key = sha256(key);
        std::copy(short_key.begin(), short_key.end(), block.begin());
    } else {
        std::copy(key.begin(), key.end(), block.begin());
    }
    return block;
}

} // namespace

Sha256Digest hmac_sha256(std::span<const unsigned char> key, std::span<const unsigned char> data)
{
    const std::array<unsigned char, 64> block = key_block(key);
    // sha256 takes one contiguous range, so the message is copied behind the padded key, at the
    // cost of its size plus 64 bytes.
    std::vector<unsigned char> inner(64 + data.size());
    for (int i = 0; i < 64; ++i)
        inner[i] = block[i] ^ 0x36;
    std::copy(data.begin(), data.end(), inner.begin() + 64);
    Sha256Digest inner_digest = sha256(inner);
    unsigned char outer[64 + 32];
    for (int i = 0; i < 64; ++i)
        outer[i] = block[i] ^ 0x5c;
    std::copy(inner_digest.begin(), inner_digest.end(), outer + 64);
    return sha256(outer);
}

namespace {

constexpr uint32_t initial_state[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                       0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

// The two hash states of an HMAC key after its padded block: every message
// then costs the compressions of its own bytes only.
struct KeyedStates
{
    uint32_t inner[8];
    uint32_t outer[8];
};

// Compresses the same two padded key blocks that hmac_sha256 puts in front of its data, so
// continuing from these states gives the same digests.
KeyedStates keyed_states(std::span<const unsigned char> key)
{
    const std::array<unsigned char, 64> block = key_block(key);
    KeyedStates states;
    unsigned char pad[64];
    std::copy(std::begin(initial_state), std::end(initial_state), states.inner);
    std::copy(std::begin(initial_state), std::end(initial_state), states.outer);
    for (int i = 0; i < 64; ++i)
        pad[i] = block[i] ^ 0x36;
    compress(states.inner, pad);
    for (int i = 0; i < 64; ++i)
        pad[i] = block[i] ^ 0x5c;
    compress(states.outer, pad);
    return states;
}

// A block holding a digest after a keyed block: 32 bytes, the end mark, and 768 bits.
void digest_block(const uint32_t (&state)[8], unsigned char (&block)[64])
{
    for (int i = 0; i < 32; ++i)
        block[i] = static_cast<unsigned char>(state[i / 4] >> (24 - 8 * (i % 4)));
}

// Sets the bytes that digest_block never touches, so one call serves all rounds. 768 is 0x0300,
// hence 3 in block[62] and 0 in block[63].
void prepare_digest_block(unsigned char (&block)[64])
{
    std::fill(std::begin(block), std::end(block), 0);
    block[32] = 0x80;
    block[62] = 0x03; // (64 + 32) x 8 bits
}

} // namespace

void pbkdf2_sha256(std::string_view password, std::span<const unsigned char> salt, uint32_t iterations,
                   std::span<unsigned char> out)
{
    KeyedStates keyed = keyed_states(bytes_of(password));
    std::vector<unsigned char> first(salt.begin(), salt.end());
    first.resize(salt.size() + 4);
    unsigned char block[64];
    prepare_digest_block(block);
    // Each pass yields up to 32 bytes: for 40 bytes of output, pass 1 gives 32 and pass 2 the
    // first 8 of its sum. The pass number, counted from 1, follows the salt with its high byte
    // first, which makes the passes differ.
    for (uint32_t number = 1, done = 0; done < out.size(); ++number) {
        for (int i = 0; i < 4; ++i)
            first[salt.size() + i] = static_cast<unsigned char>(number >> (24 - 8 * i));
        Sha256Digest u = hmac_sha256(bytes_of(password), first);
        Sha256Digest sum = u;
        std::copy(u.begin(), u.end(), block);
        // Round one is already in sum, so an iteration count of 0 gives the same key as 1.
        for (uint32_t n = 1; n < iterations; ++n) {
            uint32_t inner[8], outer[8];
            std::copy(std::begin(keyed.inner), std::end(keyed.inner), inner);
            // block is both message and result. The inner digest replaces the previous round's,
            // and the outer digest then replaces the inner one, ready for the next round. The
            // copies of the keyed states are needed because compress changes the state it is
            // given.
            compress(inner, block);
            digest_block(inner, block);
            std::copy(std::begin(keyed.outer), std::end(keyed.outer), outer);
            compress(outer, block);
            digest_block(outer, block);
            for (size_t i = 0; i < sum.size(); ++i)
                sum[i] ^= block[i];
        }
        size_t count = std::min(sum.size(), out.size() - done);
        std::copy_n(sum.begin(), count, out.begin() + static_cast<ptrdiff_t>(done));
        done += static_cast<uint32_t>(count);
    }
}

} // namespace velto
