#include "database/stored_check.h"

#include <bit>
#include <cstring>

namespace velto::db {

namespace {

constexpr uint64_t prime_1 = 0x9E3779B185EBCA87u, prime_2 = 0xC2B2AE3D27D4EB4Fu,
                   prime_3 = 0x165667B19E3779F9u;

static_assert(std::endian::native == std::endian::little, "the check is stored low byte first");

uint64_t word_at(const char* at)
{
    uint64_t word = 0;
    std::memcpy(&word, at, sizeof word);
    return word;
}

// Bijective in the word for a given lane and in the lane for a given word, so
// that a change to one word cannot leave the lane as it was.
uint64_t round(uint64_t lane, uint64_t word)
{
    return std::rotl(lane + word * prime_2, 31) * prime_1;
}

uint64_t settle(uint64_t h)
{
    h ^= h >> 33;
    h *= prime_2;
    h ^= h >> 29;
    h *= prime_3;
    return h ^ (h >> 32);
}

} // namespace

// Four lanes, so that the multiplications of a long block overlap.
uint64_t check_of(std::string_view bytes, uint64_t seed)
{
    const char* at = bytes.data();
    const char* end = at + bytes.size();
    uint64_t lanes[4] = {seed + prime_1 + prime_2, seed + prime_2, seed, seed - prime_1};
    for (; end - at >= 32; at += 32)
        for (int lane = 0; lane < 4; ++lane)
            lanes[lane] = round(lanes[lane], word_at(at + 8 * lane));
    uint64_t h = std::rotl(lanes[0], 1) + std::rotl(lanes[1], 7) + std::rotl(lanes[2], 12) +
                 std::rotl(lanes[3], 18) + bytes.size();
    for (; end - at >= 8; at += 8)
        h = round(h, word_at(at));
    if (at < end) {
        char last[8] = {};
        std::memcpy(last, at, static_cast<size_t>(end - at));
        h = round(h, word_at(last));
    }
    return settle(h);
}

void append_check(std::string& out, std::string_view covered, uint64_t seed)
{
    uint64_t check = check_of(covered, seed);
    char bytes[check_size];
    std::memcpy(bytes, &check, check_size);
    out.append(bytes, check_size);
}

bool without_check(std::string_view stored, std::string_view& bytes, uint64_t seed)
{
    if (stored.size() < check_size)
        return false;
    bytes = stored.substr(0, stored.size() - check_size);
    return check_of(bytes, seed) == word_at(stored.data() + bytes.size());
}

} // namespace velto::db
