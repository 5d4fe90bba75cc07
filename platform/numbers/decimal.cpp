#include "platform/numbers/decimal.h"

#include "platform/numbers/bigint.h"
#include "platform/numbers/digits.h"
#include "platform/numbers/wide.h"
#include "platform/text/intl.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace velto {

using wide::uint128;
using wide::Wide;

namespace {

thread_local bool overflowed = false;

constexpr uint8_t sign_bit = 0x80;
constexpr uint8_t scale_bits = 0x0F;

bool is_negative(const uint8_t* d)
{
    return d[0] & sign_bit;
}

int scale_of(const uint8_t* d)
{
    return d[0] & scale_bits;
}

Wide magnitude(const uint8_t* d, int size)
{
    return wide::load(d + 1, size - 1, false);
}

void store_magnitude(const Wide& m, uint8_t* d, int size, int scale, bool negative)
{
    wide::store(m, d + 1, size - 1);
    d[0] = static_cast<uint8_t>((negative ? sign_bit : 0) | scale);
}

// The widest magnitude a size holds: its top bit would read as a minus.
int magnitude_bits(int size)
{
    return 8 * (size - 1) - 1;
}

void note_if_too_wide(const Wide& m, int size)
{
    if (wide::bit_length(m) > magnitude_bits(size))
        overflowed = true;
}

void note_if_too_wide(uint128 m, int size)
{
    if (m >> magnitude_bits(size))
        overflowed = true;
}

// m / 10^k truncated; `dropped` tells whether any non-zero digit went.
Wide drop_digits(Wide m, int k, bool* dropped = nullptr)
{
    bool rest = false;
    for (; k > 0; k -= 19)
        rest |= wide::divide_small(m, wide::power_of_ten(std::min(k, 19)).limb[0]) != 0;
    if (dropped)
        *dropped = rest;
    return m;
}

// Lowers an unsigned value by k digits, rounding its magnitude.
Wide round_digits(const Wide& m, int k, Rounding rounding)
{
    if (rounding == Rounding::half_up) {
        Wide kept = drop_digits(m, k - 1);
        uint64_t first_dropped = wide::divide_small(kept, 10);
        return first_dropped >= 5 ? wide::add(kept, Wide(1)) : kept;
    }
    bool dropped = false;
    Wide kept = drop_digits(m, k, &dropped);
    return rounding == Rounding::away_from_zero && dropped ? wide::add(kept, Wide(1)) : kept;
}

// Brings an unsigned value from one scale to another: exact upwards, rounded downwards.
Wide rescale_magnitude(const Wide& m, int from, int to, Rounding rounding)
{
    if (to >= from)
        return wide::multiply(m, wide::power_of_ten(to - from));
    return round_digits(m, from - to, rounding);
}

// The same on a signed working value. Half up only ever raises the value, so a
// negative one is truncated; away from zero works on the magnitude either way.
Wide rescale_signed(const Wide& v, int from, int to, Rounding rounding)
{
    bool negative = v.is_negative();
    if (negative && rounding == Rounding::half_up)
        rounding = Rounding::toward_zero;
    return wide::negate_if(rescale_magnitude(wide::abs(v), from, to, rounding), negative);
}

// An operand as a signed 24-byte integer at `scale` (truncated when lowered).
Wide working_value(const uint8_t* d, int size, int scale)
{
    Wide m = rescale_magnitude(magnitude(d, size), scale_of(d), scale, Rounding::toward_zero);
    return wide::negate_if(m, is_negative(d));
}

// Stores a working value cut to the destination's magnitude bytes; a zero keeps no sign.
void store_working(const Wide& v, uint8_t* d, int size, int scale)
{
    note_if_too_wide(wide::abs(v), size);
    Wide m = wide::cut(wide::abs(v), size - 1);
    store_magnitude(m, d, size, scale, v.is_negative() && !m.is_zero());
}

int result_scale(int scale_mode, int src_scale, int dst_scale)
{
    switch (scale_mode) {
    case scale_of_source:
        return src_scale;
    case scale_of_destination:
        return dst_scale;
    case larger_scale:
        return std::max(src_scale, dst_scale);
    case smaller_scale:
        return std::min(src_scale, dst_scale);
    default:
        return scale_mode & scale_bits;
    }
}

// Amounts and smaller sizes with one scale: their magnitudes (at most 56 bits)
// add without overflow in 64 bits, giving the same bytes as the general path.
// The whole decimal moves as one word, which keeps loads and stores forwarded.
uint64_t small_word(const uint8_t* d, int size)
{
    uint64_t word = 0;
    if (size == 8)
        std::memcpy(&word, d, 8);
    else
        for (int i = size - 1; i >= 0; --i)
            word = word << 8 | d[i];
    return word;
}

void put_small_word(uint64_t word, uint8_t* d, int size)
{
    if (size == 8)
        std::memcpy(d, &word, 8);
    else
        for (int i = 0; i < size; ++i, word >>= 8)
            d[i] = static_cast<uint8_t>(word);
}

int64_t small_value(uint64_t word)
{
    auto m = static_cast<int64_t>(word >> 8);
    return word & sign_bit ? -m : m;
}

[[gnu::always_inline]] inline bool add_small(int size, int scale, const uint8_t* src, uint8_t* dst,
                                             bool subtract)
{
    if (size > 8 || scale_of(src) != scale || scale_of(dst) != scale)
        return false;
    int64_t a = small_value(small_word(dst, size)), b = small_value(small_word(src, size));
    int64_t sum = subtract ? a - b : a + b;
    uint64_t m = sum < 0 ? 0 - static_cast<uint64_t>(sum) : static_cast<uint64_t>(sum);
    if (m >> magnitude_bits(size)) [[unlikely]]
        overflowed = true;
    m &= ~uint64_t{0} >> (72 - 8 * size);
    put_small_word(m << 8 | static_cast<uint64_t>((sum < 0 && m ? sign_bit : 0) | scale), dst, size);
    return true;
}

// Sizes up to 8 keep at most 56 bits of magnitude: scaled by up to 10^15, or
// multiplied by another, a value stays below 2^112, so these sizes work in 128
// bits and give the same bytes as the 192-bit path without its limbs.
__extension__ typedef __int128 int128;

constexpr int narrow_bytes = 8;

constexpr auto narrow_powers = [] {
    std::array<uint128, 2 * max_scale + 1> powers{};
    powers[0] = 1;
    for (size_t k = 1; k < powers.size(); ++k)
        powers[k] = powers[k - 1] * 10;
    return powers;
}();

uint64_t narrow_magnitude(const uint8_t* d, int size)
{
    return small_word(d, size) >> 8;
}

// Scaled up to `scale`, which is not below the decimal's own.
int128 narrow_value(const uint8_t* d, int size, int scale)
{
    auto v = static_cast<int128>(uint128{narrow_magnitude(d, size)} * narrow_powers[scale - scale_of(d)]);
    return is_negative(d) ? -v : v;
}

uint64_t narrow_cut(uint128 m, int size)
{
    return static_cast<uint64_t>(m) & ~uint64_t{0} >> (72 - 8 * size);
}

void store_narrow(uint64_t m, bool negative, uint8_t* d, int size, int scale)
{
    put_small_word(m << 8 | static_cast<uint64_t>((negative ? sign_bit : 0) | scale), d, size);
}

// A signed value cut to the size's magnitude; a zero keeps no sign.
void store_narrow_working(int128 v, uint8_t* d, int size, int scale)
{
    uint128 whole = v < 0 ? -static_cast<uint128>(v) : static_cast<uint128>(v);
    note_if_too_wide(whole, size);
    uint64_t m = narrow_cut(whole, size);
    store_narrow(m, v < 0 && m, d, size, scale);
}

// A two's-complement integer of up to 8 bytes, sign-extended.
int64_t small_integer(const uint8_t* integer, int size)
{
    uint64_t word = 0;
    std::memcpy(&word, integer, static_cast<size_t>(size));
    int unused = 64 - 8 * size;
    return unused == 64 ? 0 : static_cast<int64_t>(word << unused) >> unused;
}

// Lowers an unsigned value by k digits (1 to 30), as round_digits does.
uint128 narrow_round(uint128 m, int k, Rounding rounding)
{
    if (rounding == Rounding::half_up) {
        uint128 kept = m / narrow_powers[size_t(k - 1)];
        return kept / 10 + (kept % 10 >= 5 ? 1 : 0);
    }
    uint128 kept = m / narrow_powers[size_t(k)];
    bool dropped = kept * narrow_powers[size_t(k)] != m;
    return rounding == Rounding::away_from_zero && dropped ? kept + 1 : kept;
}

// Operands of differing scales, summed at the larger one when that is also the result's.
bool add_narrow(int size, int scale, const uint8_t* src, uint8_t* dst, bool subtract)
{
    if (size > narrow_bytes || scale != std::max(scale_of(src), scale_of(dst)))
        return false;
    int128 a = narrow_value(dst, size, scale), b = narrow_value(src, size, scale);
    store_narrow_working(subtract ? a - b : a + b, dst, size, scale);
    return true;
}

bool set_scale_narrow(int size, int scale, Rounding rounding, uint8_t* d)
{
    if (size > narrow_bytes)
        return false;
    uint64_t m = narrow_magnitude(d, size);
    int from = scale_of(d);
    uint128 rescaled = scale >= from ? uint128{m} * narrow_powers[size_t(scale - from)]
                                     : narrow_round(m, from - scale, rounding);
    note_if_too_wide(rescaled, size);
    store_narrow(narrow_cut(rescaled, size), is_negative(d), d, size, scale);
    return true;
}

// The product rounded down to a scale at most its own; a larger one may not fit.
bool multiply_narrow(int size, int scale, Rounding rounding, const uint8_t* src, uint8_t* dst)
{
    int product_scale = scale_of(src) + scale_of(dst);
    if (size > narrow_bytes || scale > product_scale)
        return false;
    uint128 product = uint128{narrow_magnitude(dst, size)} * narrow_magnitude(src, size);
    bool negative = product != 0 && is_negative(src) != is_negative(dst);
    if (negative && rounding == Rounding::half_up)
        rounding = Rounding::toward_zero;
    if (scale < product_scale)
        product = narrow_round(product, product_scale - scale, rounding);
    note_if_too_wide(product, size);
    uint64_t m = narrow_cut(product, size);
    store_narrow(m, negative && m, dst, size, scale);
    return true;
}

// Kept out of line so that the one-scale path of small sizes stays a few instructions.
[[gnu::noinline]] void add_or_subtract_wide(int size, int scale, Rounding rounding, const uint8_t* src,
                                            uint8_t* dst, bool subtract)
{
    int working = std::max(scale_of(src), scale_of(dst));
    Wide a = working_value(dst, size, working), b = working_value(src, size, working);
    Wide v = subtract ? wide::subtract(a, b) : wide::add(a, b);
    store_working(rescale_signed(v, working, scale, rounding), dst, size, scale);
}

[[gnu::always_inline]] inline void add_or_subtract(int size, int scale_mode, Rounding rounding,
                                                   const uint8_t* src, uint8_t* dst, bool subtract)
{
    int scale = result_scale(scale_mode, scale_of(src), scale_of(dst));
    if (!add_small(size, scale, src, dst, subtract) && !add_narrow(size, scale, src, dst, subtract))
        add_or_subtract_wide(size, scale, rounding, src, dst, subtract);
}

} // namespace

bool DNOverflowed()
{
    return overflowed;
}

void DNSetOverflowed(bool value)
{
    overflowed = value;
}

void DNCopyDecimal(const uint8_t* src, int src_size, uint8_t* dst, int dst_size)
{
    Wide m = magnitude(src, src_size);
    // Only a cut counts: a search bound's largest value is copied whole.
    if (wide::bit_length(m) > 8 * (dst_size - 1))
        overflowed = true;
    uint8_t head = src[0];
    wide::store(m, dst + 1, dst_size - 1);
    dst[0] = head;
}

void DNClearDecimal(int size, uint8_t* d)
{
    std::memset(d, 0, size);
}

void DNSetMinDecimal(int size, uint8_t* d)
{
    std::memset(d, 0xFF, size);
    d[0] = sign_bit;
}

void DNSetMaxDecimal(int size, uint8_t* d)
{
    std::memset(d, 0xFF, size);
    d[0] = 0;
}

int DNGetScale(const uint8_t* d)
{
    return scale_of(d);
}

int DNSetScaleNibble(uint8_t* d, int scale)
{
    int old = scale_of(d);
    d[0] = static_cast<uint8_t>((d[0] & sign_bit) | (scale & scale_bits));
    return old;
}

// The magnitude reads as a signed integer here, its top bit a minus, as it always has.
int DNSignDecimal(int size, const uint8_t* d)
{
    if (is_negative(d))
        return -1;
    if (size > narrow_bytes)
        return DNSignBig(size - 1, d + 1);
    uint64_t m = narrow_magnitude(d, size);
    return m == 0 ? 0 : m >> (8 * size - 9) ? -1 : 1;
}

int DNNegateDecimal(int size, uint8_t* d)
{
    int before = DNSignDecimal(size, d);
    if (!magnitude(d, size).is_zero())
        d[0] ^= sign_bit;
    return before;
}

int DNCompareDecimal(int size, const uint8_t* a, const uint8_t* b)
{
    int scale = std::max(scale_of(a), scale_of(b));
    if (size <= narrow_bytes) {
        int128 x = narrow_value(a, size, scale), y = narrow_value(b, size, scale);
        return x < y ? -1 : x > y ? 1 : 0;
    }
    return wide::compare_signed(working_value(a, size, scale), working_value(b, size, scale));
}

void DNFromInt(int scale, int32_t value, uint8_t* dst, int size)
{
    uint8_t integer[4];
    std::memcpy(integer, &value, sizeof integer);
    DNFromBig(scale, integer, sizeof integer, dst, size);
}

void DNFromBig(int scale, const uint8_t* integer, int int_size, uint8_t* dst, int dst_size)
{
    scale &= scale_bits;
    if (int_size <= narrow_bytes && dst_size <= narrow_bytes) {
        int64_t value = small_integer(integer, int_size);
        store_narrow_working(int128{value} * static_cast<int128>(narrow_powers[size_t(scale)]), dst, dst_size,
                             scale);
        return;
    }
    Wide v = wide::load(integer, int_size, true);
    store_working(wide::multiply(v, wide::power_of_ten(scale)), dst, dst_size, scale);
}

int DNFromBigInPlace(int size, uint8_t* buffer)
{
    Wide v = wide::load(buffer, size, true);
    bool negative = v.is_negative();
    store_magnitude(wide::abs(v), buffer, size, 0, negative);
    return negative ? sign_bit : 0;
}

int DNDecimalToInt(const uint8_t* src, int src_size, uint8_t* dst, int dst_size)
{
    wide::store(working_value(src, src_size, 0), dst, dst_size);
    return scale_of(src);
}

void DNSetScale(int size, int scale, Rounding rounding, uint8_t* d)
{
    if (scale == -1)
        return;
    scale &= scale_bits;
    if (set_scale_narrow(size, scale, rounding, d))
        return;
    Wide m = rescale_magnitude(magnitude(d, size), scale_of(d), scale, rounding);
    note_if_too_wide(m, size);
    store_magnitude(m, d, size, scale, is_negative(d));
}

void DNRoundToMultiple(int size, Rounding rounding, uint8_t* d, const uint8_t* step)
{
    int own = scale_of(d);
    int scale = std::max(own, scale_of(step));
    Wide value = rescale_magnitude(magnitude(d, size), own, scale, Rounding::toward_zero);
    Wide unit = rescale_magnitude(magnitude(step, size), scale_of(step), scale, Rounding::toward_zero);
    if (unit.is_zero() || rounding == Rounding::unchanged)
        return;
    Wide rest = wide::divide_unsigned(value, unit).remainder;
    Wide down = wide::subtract(value, rest);
    bool up = rounding == Rounding::away_from_zero ? !rest.is_zero()
              // Twice the rest against the step: halving an odd step first would send 12,32 up to 12,35.
              : rounding == Rounding::half_up ? wide::compare_unsigned(wide::shift_left(rest, 1), unit) >= 0
                                              : false;
    Wide rounded = drop_digits(up ? wide::add(down, unit) : down, scale - own);
    note_if_too_wide(rounded, size);
    Wide m = wide::cut(rounded, size - 1);
    store_magnitude(m, d, size, own, is_negative(d) && !m.is_zero());
}

void DNAddDecimal(int size, int scale_mode, Rounding rounding, const uint8_t* src, uint8_t* dst)
{
    add_or_subtract(size, scale_mode, rounding, src, dst, false);
}

void DNSubtractDecimal(int size, int scale_mode, Rounding rounding, const uint8_t* src, uint8_t* dst)
{
    add_or_subtract(size, scale_mode, rounding, src, dst, true);
}

void DNMultiplyDecimal(int size, int scale_mode, Rounding rounding, const uint8_t* src, uint8_t* dst)
{
    int product_scale = scale_of(src) + scale_of(dst);
    int scale = result_scale(scale_mode, scale_of(src), scale_of(dst));
    if (multiply_narrow(size, scale, rounding, src, dst))
        return;
    Wide product =
        wide::multiply(working_value(dst, size, scale_of(dst)), working_value(src, size, scale_of(src)));
    store_working(rescale_signed(product, product_scale, scale, rounding), dst, size, scale);
}

void DNDivideDecimal(int size, int scale_mode, Rounding rounding, const uint8_t* src, uint8_t* dst)
{
    int working = std::max(scale_of(src), scale_of(dst));
    if (scale_mode >= 0)
        working = std::max(working, scale_mode & scale_bits);
    int scale = result_scale(scale_mode, scale_of(src), scale_of(dst));
    Wide divisor = working_value(src, size, working);
    Wide quotient = wide::divide_signed(working_value(dst, size, 2 * working), divisor).quotient;
    store_working(rescale_signed(quotient, working, scale, rounding), dst, size, scale);
}

int DNDecimalToText(int size, const uint8_t* d, char* out, int out_size)
{
    Wide m = magnitude(d, size);
    return digits::write_signed(m, is_negative(d) && !m.is_zero(), scale_of(d), decimal_point(), out,
                                out_size);
}

int DNDecimalToPointText(int size, const uint8_t* d, char* out, int out_size)
{
    // Most stored figures fit 64 bits: their digits without the wide routine.
    if (size - 1 > 8)
        return digits::write_signed(magnitude(d, size), is_negative(d) && !magnitude(d, size).is_zero(),
                                    scale_of(d), '.', out, out_size);
    uint64_t m = 0;
    for (int i = size - 1; i >= 1; --i)
        m = m << 8 | d[i];
    const int scale = scale_of(d);
    // A zero, which most stored figures are: its digits need no division.
    if (m == 0 && scale + 3 <= out_size) {
        char* p = out;
        *p++ = '0';
        if (scale > 0) {
            *p++ = '.';
            std::memset(p, '0', static_cast<size_t>(scale));
            p += scale;
        }
        *p = '\0';
        return static_cast<int>(p - out);
    }
    char digits[24];
    int count = 0;
    for (; count < scale + 1 || m != 0; m /= 10)
        digits[count++] = static_cast<char>('0' + m % 10);
    bool negative = is_negative(d) && std::any_of(digits, digits + count, [](char c) { return c != '0'; });
    int length = count + (negative ? 1 : 0) + (scale > 0 ? 1 : 0);
    if (length >= out_size)
        return digits::write_signed(magnitude(d, size), negative, scale_of(d), '.', out, out_size);
    char* p = out;
    if (negative)
        *p++ = '-';
    for (int i = count; i-- > 0;) {
        *p++ = digits[i];
        if (i == scale_of(d) && i > 0)
            *p++ = '.';
    }
    *p = '\0';
    return length;
}

void DNTextToDecimal(int size, int scale, Rounding rounding, std::string_view text, uint8_t* dst)
{
    bool negative = !text.empty() && text.front() == '-';
    Wide m;
    int decimals = 0;
    bool separated = false;
    for (char c : text.substr(negative ? 1 : 0)) {
        if (c == decimal_point() || c == '.') {
            separated = true;
            decimals = 0;
            continue;
        }
        // Past the widest decimal the digits could only wrap the working value.
        if (wide::bit_length(m) > 8 * (max_decimal_bytes - 1)) {
            overflowed = true;
            continue;
        }
        m = wide::add(wide::multiply(m, Wide(10)), Wide(static_cast<uint64_t>(c & 0x0F)));
        decimals += separated ? 1 : 0;
    }
    int target = scale == -1 ? std::min(decimals, max_scale) : scale & scale_bits;
    m = rescale_magnitude(m, decimals, target, rounding);
    note_if_too_wide(m, size);
    m = wide::cut(m, size - 1);
    store_magnitude(m, dst, size, target, negative);
}

} // namespace velto
