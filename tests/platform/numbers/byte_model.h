/*
 * Numbers are little-endian byte vectors in two's complement, and a decimal is a header byte, with
 * the scale in its low four bits and the sign in bit 7, followed by an unsigned little-endian
 * magnitude. The integer helpers build on add_into and shift_left_in. The decimal operations turn
 * both operands into signed 24-byte working values, calculate with the integer helpers, rescale
 * with rounding and let store() cut the result to the destination's size. Operands of one integer
 * operation must have equal lengths, because the loops take their bounds from one of them.
 */
#pragma once
// An independent model of the long integers and decimals, written the slow way:
// byte-serial carries, shift-and-add multiplication, restoring division and
// rescaling one digit at a time. The library must give the same bytes.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace velto::model {

using Bytes = std::vector<uint8_t>;

// The sign is the top bit of the last byte, so x must not be empty.
inline bool negative(const Bytes& x)
{
    return x.back() & 0x80;
}

inline bool is_zero(const Bytes& x)
{
    for (uint8_t b : x)
        if (b)
            return false;
    return true;
}

// Also cuts: when n is smaller than x, only the low n bytes are kept.
inline Bytes extend(const Bytes& x, size_t n, bool sign_extend)
{
    Bytes out(n, sign_extend && negative(x) ? 0xFF : 0);
    for (size_t i = 0; i < x.size() && i < n; ++i)
        out[i] = x[i];
    return out;
}

// The sum wraps at the length of dst, and the carry out of the top byte, 0 or 1, is returned: FF +
// 01 leaves 00 and returns 1.
inline int add_into(Bytes& dst, const Bytes& src)
{
    int carry = 0;
    for (size_t i = 0; i < dst.size(); ++i) {
        int sum = dst[i] + src[i] + carry;
        dst[i] = static_cast<uint8_t>(sum);
        carry = sum >> 8;
    }
    return carry;
}

// Inverts and adds one. The lowest value maps to itself: 80 becomes 7F, then 80 again.
inline Bytes negated(Bytes x)
{
    for (uint8_t& b : x)
        b = static_cast<uint8_t>(~b);
    Bytes one(x.size(), 0);
    one[0] = 1;
    add_into(x, one);
    return x;
}

// For the lowest value the bytes stay as they are, which is right when read as unsigned: 80 is
// 128.
inline Bytes absolute(const Bytes& x)
{
    return negative(x) ? negated(x) : x;
}

inline int compare_unsigned(const Bytes& a, const Bytes& b)
{
    // Starts from the last byte, the most significant one; comparing the vectors directly would
    // start at the low end.
    for (size_t i = a.size(); i-- > 0;)
        if (a[i] != b[i])
            return a[i] < b[i] ? -1 : 1;
    return 0;
}

inline int get_bit(const Bytes& x, size_t bit)
{
    return x[bit / 8] >> (bit % 8) & 1;
}

// The bit enters at the low end of the first byte, and the one leaving the last byte is lost.
inline void shift_left_in(Bytes& x, int bit)
{
    for (uint8_t& b : x) {
        int out = b >> 7;
        b = static_cast<uint8_t>(b << 1 | bit);
        bit = out;
    }
}

// The 2n-byte unsigned product by shift and add.
inline Bytes multiply_full(const Bytes& a, const Bytes& b)
{
    size_t n = a.size();
    Bytes product(2 * n, 0), addend = extend(a, 2 * n, false);
    // On each pass addend is a shifted left by bit places; with 2n bytes no bit of a is lost
    // before its last use.
    for (size_t bit = 0; bit < 8 * n; ++bit) {
        if (get_bit(b, bit))
            add_into(product, addend);
        shift_left_in(addend, 0);
    }
    return product;
}

struct Division
{
    Bytes quotient, remainder;
};

inline Division divide_unsigned(const Bytes& dividend, const Bytes& divisor)
{
    size_t n = dividend.size();
    Division d{Bytes(n, 0), Bytes(n, 0)};
    // Takes the dividend's bits from the top. For 7 / 2 the remainder goes 1, 3 - 2 = 1, 3 - 2 =
    // 1, and the quotient bits 0, 1, 1 make 3. A zero divisor passes every comparison, so the
    // quotient is all ones and the remainder equals the dividend.
    for (size_t bit = 8 * n; bit-- > 0;) {
        shift_left_in(d.remainder, get_bit(dividend, bit));
        int bit_set = compare_unsigned(d.remainder, divisor) >= 0;
        if (bit_set)
            add_into(d.remainder, negated(divisor));
        shift_left_in(d.quotient, bit_set);
    }
    return d;
}

// Truncated signed quotient; remainder of the magnitudes.
inline Division divide_signed(const Bytes& dividend, const Bytes& divisor)
{
    // -7 / 2 is calculated as 7 / 2 = 3 remainder 1; only the quotient is then negated.
    Division d = divide_unsigned(absolute(dividend), absolute(divisor));
    if (negative(dividend) != negative(divisor))
        d.quotient = negated(d.quotient);
    return d;
}

inline Bytes from_int(int64_t value, size_t n)
{
    Bytes out(n);
    // Shifting a 64-bit value by 64 or more is undefined, so bytes from the ninth on are filled
    // from the sign.
    for (size_t i = 0; i < n; ++i)
        out[i] = static_cast<uint8_t>(i < 8 ? static_cast<uint64_t>(value) >> (8 * i) : value < 0 ? 0xFF : 0);
    return out;
}

// The low half of a product is the same for signed and unsigned operands, so negative values work
// too. Overflow wraps.
inline Bytes times_ten(const Bytes& x)
{
    Bytes product = multiply_full(x, from_int(10, x.size()));
    product.resize(x.size());
    return product;
}

// ---- Decimals, as the arithmetic describes them (24-byte working values) ----

constexpr size_t working_bytes = 24;

inline int scale_of(const Bytes& d)
{
    return d[0] & 0x0F;
}

// Padding with zeros keeps a set top bit of the magnitude from reading as a sign.
inline Bytes magnitude(const Bytes& d)
{
    return extend(Bytes(d.begin() + 1, d.end()), working_bytes, false);
}

// At most one of the loops runs. Lowering the scale truncates, and the sign is applied last: 1,25
// at scale 3 becomes 1250.
inline Bytes working_value(const Bytes& d, int scale)
{
    Bytes v = magnitude(d);
    for (int s = scale_of(d); s < scale; ++s)
        v = times_ten(v);
    for (int s = scale_of(d); s > scale; --s)
        v = divide_unsigned(v, from_int(10, working_bytes)).quotient;
    return d[0] & 0x80 ? negated(v) : v;
}

// A signed working value from one scale to another, digit by digit.
inline Bytes rescale(Bytes v, int from, int to, int rounding)
{
    for (; from < to; ++from)
        v = times_ten(v);
    if (from == to)
        return v;
    Bytes ten = from_int(10, working_bytes);
    // Noted before the loop, because a small negative value may be zero after it.
    bool was_negative = negative(v);
    bool any_dropped = false;
    int last = 0;
    for (; from > to; --from) {
        Division d = divide_signed(v, ten);
        // The remainder has no sign, so it is taken from v before v is replaced. After the loop,
        // last is the highest of the dropped digits.
        last = static_cast<int>(d.remainder[0]) * (negative(v) ? -1 : 1);
        any_dropped |= !is_zero(d.remainder);
        v = d.quotient;
    }
    // A negative value has a negative last digit and is never moved here: 1375 to two places
    // becomes 138, but -1375 becomes -137.
    if (rounding == 1 && last >= 5)
        add_into(v, from_int(1, working_bytes));
    // One step away from zero if any dropped digit was not 0: -1 at scale 3 becomes 0, then -1 at
    // scale 2.
    if (rounding == 2 && any_dropped)
        add_into(v, from_int(was_negative ? -1 : 1, working_bytes));
    return v;
}

// Magnitude bytes that do not fit are dropped, and the sign is set only if a kept byte is nonzero,
// so a zero result has none. The scale must lie in 0 to 15 to stay out of the sign bit.
inline Bytes store(const Bytes& v, size_t size, int scale)
{
    Bytes m = absolute(v);
    Bytes d(size, 0);
    bool nonzero = false;
    for (size_t i = 1; i < size; ++i) {
        d[i] = m[i - 1];
        nonzero |= d[i] != 0;
    }
    d[0] = static_cast<uint8_t>(scale | (negative(v) && nonzero ? 0x80 : 0));
    return d;
}

inline int result_scale(int mode, int src, int dst)
{
    switch (mode) {
    case -1:
        return src;
    case -2:
        return dst;
    case -3:
        return std::max(src, dst);
    case -4:
        return std::min(src, dst);
    }
    // A mode that is not negative is the scale itself, in its low four bits.
    return mode & 0x0F;
}

inline Bytes add(const Bytes& dst, const Bytes& src, int mode, int rounding, bool subtract)
{
    // At the larger scale neither operand loses digits before the sum is rounded.
    int working = std::max(scale_of(src), scale_of(dst));
    Bytes v = working_value(dst, working), b = working_value(src, working);
    add_into(v, subtract ? negated(b) : b);
    int scale = result_scale(mode, scale_of(src), scale_of(dst));
    return store(rescale(v, working, scale, rounding), dst.size(), scale);
}

inline Bytes multiply(const Bytes& dst, const Bytes& src, int mode, int rounding)
{
    // Scales add up in a product: 2,50 * 1,5 is 250 * 15 = 3750 at scale 3. Only the low 24 bytes
    // are kept, which are also right for signed operands.
    Bytes full = multiply_full(working_value(dst, scale_of(dst)), working_value(src, scale_of(src)));
    Bytes v(full.begin(), full.begin() + working_bytes);
    int scale = result_scale(mode, scale_of(src), scale_of(dst));
    return store(rescale(v, scale_of(src) + scale_of(dst), scale, rounding), dst.size(), scale);
}

inline Bytes divide(const Bytes& dst, const Bytes& src, int mode, int rounding)
{
    int working = std::max({scale_of(src), scale_of(dst), mode >= 0 ? mode & 0x0F : 0});
    // Giving the dividend twice the working scale leaves the quotient at the working scale: 10 / 3
    // with mode 2 is 100000 / 300 = 333, or 3,33.
    Bytes q = divide_signed(working_value(dst, 2 * working), working_value(src, working)).quotient;
    int scale = result_scale(mode, scale_of(src), scale_of(dst));
    return store(rescale(q, working, scale, rounding), dst.size(), scale);
}

// A random decimal: mostly ordinary figures, sometimes the limits and zeros.
inline Bytes random_decimal(std::mt19937_64& random, size_t size)
{
    Bytes d(size, 0);
    int shape = static_cast<int>(random() % 8);
    // One in eight is zero, one in eight has every magnitude bit set, and the rest fill 1 to size
    // - 1 bytes. The size must be at least 2, or the modulus would be zero.
    size_t used = shape == 0 ? 0 : shape == 1 ? size - 1 : 1 + random() % (size - 1);
    for (size_t i = 1; i <= used; ++i)
        d[i] = shape == 1 ? 0xFF : static_cast<uint8_t>(random());
    if (shape != 1 && random() % 2)
        d[size - 1] &= 0x7F; // within the stated limits
    d[0] = static_cast<uint8_t>(random() % 16 | (random() % 2 ? 0x80 : 0));
    // Some zeros keep their sign bit, so negative zeros occur among the operands.
    if (shape == 0 && random() % 2)
        d[0] &= 0x0F;
    return d;
}

} // namespace velto::model
