/*
 * Divides 192-bit values and serves powers of ten from a table built at compile time. Signed
 * division works on absolute values through the unsigned one, which picks the cheapest method that
 * the operands' widths allow and falls back to a bit loop.
 */
#include "platform/numbers/wide.h"

#include <array>

namespace velto::wide {

namespace {

// 10^58 would exceed 2^192 and wrap in the table.
constexpr int highest_power = 57;

constexpr std::array<Wide, highest_power + 1> make_powers()
{
    std::array<Wide, highest_power + 1> powers{};
    powers[0] = Wide(1);
    for (int k = 1; k <= highest_power; ++k)
        powers[k] = multiply(powers[k - 1], Wide(10));
    return powers;
}

constexpr auto powers = make_powers();

constexpr uint128 low_128(const Wide& value)
{
    return static_cast<uint128>(value.limb[1]) << 64 | value.limb[0];
}

constexpr Wide from_128(uint128 value)
{
    Wide out(static_cast<uint64_t>(value));
    out.limb[1] = static_cast<uint64_t>(value >> 64);
    return out;
}

constexpr Wide shift_left_1(const Wide& a, uint64_t low_bit)
{
    Wide out;
    out.limb[0] = a.limb[0] << 1 | low_bit;
    out.limb[1] = a.limb[1] << 1 | a.limb[0] >> 63;
    out.limb[2] = a.limb[2] << 1 | a.limb[1] >> 63;
    return out;
}

// Restoring division, one bit at a time, from the dividend's top set bit.
Division divide_bitwise(const Wide& dividend, const Wide& divisor)
{
    // 13 / 5 takes bits 1101: the remainder goes 1, 3, 6 less 5 = 1, then 3, and the quotient ends
    // as binary 10.
    Division result;
    for (int bit = bit_length(dividend) - 1; bit >= 0; --bit) {
        uint64_t next = dividend.limb[bit / 64] >> (bit % 64) & 1;
        // No bit is lost here: after k steps the remainder is below 2^k, and at most 191 steps
        // precede a shift.
        result.remainder = shift_left_1(result.remainder, next);
        result.quotient = shift_left_1(result.quotient, 0);
        if (compare_unsigned(result.remainder, divisor) >= 0) {
            result.remainder = subtract(result.remainder, divisor);
            result.quotient.limb[0] |= 1;
        }
    }
    return result;
}

} // namespace

Division divide_unsigned(const Wide& dividend, const Wide& divisor)
{
    // Must come first: zero also passes the 64-bit test below and would reach a machine division
    // by zero.
    if (divisor.is_zero())
        return {bit_not(Wide()), dividend};
    if (divisor.fits_64()) {
        // The quotient starts as the dividend because divide_small divides in place.
        Division result{dividend, {}};
        result.remainder = Wide(divide_small(result.quotient, divisor.limb[0]));
        return result;
    }
    if (dividend.limb[2] == 0 && divisor.limb[2] == 0) {
        uint128 a = low_128(dividend), b = low_128(divisor);
        return {from_128(a / b), from_128(a % b)};
    }
    return divide_bitwise(dividend, divisor);
}

Division divide_signed(const Wide& dividend, const Wide& divisor)
{
    // The most negative value is its own absolute value, but read unsigned it is 2^191, so the
    // division still holds. -7 / 2 gives -3, remainder -1.
    Division result = divide_unsigned(abs(dividend), abs(divisor));
    if (dividend.is_negative() != divisor.is_negative())
        result.quotient = negate(result.quotient);
    if (dividend.is_negative())
        result.remainder = negate(result.remainder);
    return result;
}

const Wide& power_of_ten(int k)
{
    assert(k >= 0 && k <= highest_power);
    return powers[k];
}

} // namespace velto::wide
