#pragma once
// The 192-bit two's-complement integer beneath the long-integer and decimal
// calls: three 64-bit limbs, least significant first, wrapping modulo 2^192.
// Every n-byte operation (n up to 24) loads into one of these, computes, and
// stores the low n bytes back, which gives the same bytes as working modulo
// 2^(8n) throughout.

#include <bit>
#include <cassert>
#include <cstdint>
#include <cstring>

namespace velto::wide {

static_assert(std::endian::native == std::endian::little, "limbs are loaded with memcpy");

inline constexpr int max_bytes = 24;

// The compiler's double word, for carries and 128 by 64 bit divisions.
__extension__ typedef unsigned __int128 uint128;

struct Wide
{
    uint64_t limb[3]{};

    constexpr Wide() = default;
    constexpr explicit Wide(uint64_t low) : limb{low, 0, 0} {}

    constexpr bool is_zero() const { return (limb[0] | limb[1] | limb[2]) == 0; }
    constexpr bool is_negative() const { return limb[2] >> 63; }
    // True when the value, read unsigned, is below 2^64.
    constexpr bool fits_64() const { return (limb[1] | limb[2]) == 0; }
    constexpr bool operator==(const Wide&) const = default;
};

// The n bytes at `bytes`, zero- or sign-extended to 192 bits.
inline Wide load(const uint8_t* bytes, int n, bool sign_extend)
{
    assert(n >= 0 && n <= max_bytes);
    uint8_t buffer[max_bytes];
    bool negative = sign_extend && n > 0 && (bytes[n - 1] & 0x80);
    std::memset(buffer, negative ? 0xFF : 0, sizeof buffer);
    std::memcpy(buffer, bytes, n);
    Wide value;
    std::memcpy(value.limb, buffer, sizeof buffer);
    return value;
}

inline void store(const Wide& value, uint8_t* bytes, int n)
{
    assert(n >= 0 && n <= max_bytes);
    std::memcpy(bytes, value.limb, n);
}

// The value cut to its low n bytes and zero-extended again.
inline Wide cut(const Wide& value, int n)
{
    uint8_t buffer[max_bytes];
    store(value, buffer, n);
    return load(buffer, n, false);
}

constexpr Wide add(const Wide& a, const Wide& b)
{
    Wide sum;
    uint128 carry = 0;
    for (int i = 0; i < 3; ++i) {
        carry += static_cast<uint128>(a.limb[i]) + b.limb[i];
        sum.limb[i] = static_cast<uint64_t>(carry);
        carry >>= 64;
    }
    return sum;
}

constexpr Wide bit_not(const Wide& a)
{
    Wide out;
    for (int i = 0; i < 3; ++i)
        out.limb[i] = ~a.limb[i];
    return out;
}

constexpr Wide negate(const Wide& a)
{
    return add(bit_not(a), Wide(1));
}

constexpr Wide subtract(const Wide& a, const Wide& b)
{
    return add(a, negate(b));
}

constexpr Wide abs(const Wide& a)
{
    return a.is_negative() ? negate(a) : a;
}

constexpr Wide negate_if(const Wide& a, bool negative)
{
    return negative ? negate(a) : a;
}

constexpr int bit_length(const Wide& a)
{
    for (int i = 2; i >= 0; --i)
        if (a.limb[i])
            return 64 * i + 64 - std::countl_zero(a.limb[i]);
    return 0;
}

// Logical shifts; `bits` from 0 to 191.
constexpr Wide shift_left(const Wide& a, int bits)
{
    Wide out;
    int whole = bits / 64, part = bits % 64;
    for (int i = 2; i >= whole; --i) {
        out.limb[i] = a.limb[i - whole] << part;
        if (part && i - whole > 0)
            out.limb[i] |= a.limb[i - whole - 1] >> (64 - part);
    }
    return out;
}

constexpr Wide shift_right(const Wide& a, int bits)
{
    Wide out;
    int whole = bits / 64, part = bits % 64;
    for (int i = 0; i + whole < 3; ++i) {
        out.limb[i] = a.limb[i + whole] >> part;
        if (part && i + whole < 2)
            out.limb[i] |= a.limb[i + whole + 1] << (64 - part);
    }
    return out;
}

// Unsigned comparison: -1, 0 or 1.
constexpr int compare_unsigned(const Wide& a, const Wide& b)
{
    for (int i = 2; i >= 0; --i)
        if (a.limb[i] != b.limb[i])
            return a.limb[i] < b.limb[i] ? -1 : 1;
    return 0;
}

constexpr int compare_signed(const Wide& a, const Wide& b)
{
    if (a.is_negative() != b.is_negative())
        return a.is_negative() ? -1 : 1;
    return compare_unsigned(a, b);
}

// The full 384-bit product of two unsigned values, six limbs.
struct Product
{
    uint64_t limb[6]{};
};

constexpr Product multiply_full(const Wide& a, const Wide& b)
{
    Product p;
    for (int i = 0; i < 3; ++i) {
        uint128 carry = 0;
        for (int j = 0; j < 3; ++j) {
            carry += static_cast<uint128>(a.limb[i]) * b.limb[j] + p.limb[i + j];
            p.limb[i + j] = static_cast<uint64_t>(carry);
            carry >>= 64;
        }
        p.limb[i + 3] = static_cast<uint64_t>(carry);
    }
    return p;
}

// The low 192 bits of the product, which is also the signed product modulo 2^192.
constexpr Wide multiply(const Wide& a, const Wide& b)
{
    Wide low;
    for (int i = 0; i < 3; ++i) {
        uint128 carry = 0;
        for (int j = 0; i + j < 3; ++j) {
            carry += static_cast<uint128>(a.limb[i]) * b.limb[j] + low.limb[i + j];
            low.limb[i + j] = static_cast<uint64_t>(carry);
            carry >>= 64;
        }
    }
    return low;
}

// Unsigned division by a non-zero 64-bit divisor; returns the remainder.
constexpr uint64_t divide_small(Wide& value, uint64_t divisor)
{
    uint128 remainder = 0;
    for (int i = 2; i >= 0; --i) {
        remainder = remainder << 64 | value.limb[i];
        value.limb[i] = static_cast<uint64_t>(remainder / divisor);
        remainder %= divisor;
    }
    return static_cast<uint64_t>(remainder);
}

struct Division
{
    Wide quotient;
    Wide remainder;
};

// Unsigned long division. A zero divisor gives a quotient of all one bits and
// the dividend as remainder, as bit-by-bit restoring division does.
Division divide_unsigned(const Wide& dividend, const Wide& divisor);

// Signed division truncated towards zero; the remainder has the dividend's sign.
Division divide_signed(const Wide& dividend, const Wide& divisor);

// 10^k for k from 0 to 57 (the largest power below 2^192).
const Wide& power_of_ten(int k);

} // namespace velto::wide
