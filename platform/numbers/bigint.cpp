/*
 * Does arithmetic on n-byte integers by loading the bytes into a fixed-width Wide, computing there
 * and storing the low n bytes back, so results wrap when they are stored. Loads sign-extend where
 * the sign matters and zero-extend where carries or raw bits do. Bitwise operations, copies and
 * the big-endian shifts work on the bytes directly. The big-endian shifts read through a view of
 * the buffer they are changing, so the order of their writes matters. No state is kept between
 * calls.
 */
#include "platform/numbers/bigint.h"

#include "platform/numbers/digits.h"
#include "platform/numbers/wide.h"

#include <algorithm>
#include <cstring>

namespace velto {

using wide::Wide;

namespace {

Wide signed_value(int n, const uint8_t* x)
{
    return wide::load(x, n, true);
}

Wide unsigned_value(int n, const uint8_t* x)
{
    return wide::load(x, n, false);
}

// Drops whatever lies above n bytes; this is where a result wraps modulo 2^(8n).
void put(int n, uint8_t* x, const Wide& value)
{
    wide::store(value, x, n);
}

template <typename Op>
void combine(int n, const uint8_t* src, uint8_t* dst, Op op)
{
    for (int i = 0; i < n; ++i)
        dst[i] = static_cast<uint8_t>(op(dst[i], src[i]));
}

int sign_of(const Wide& value)
{
    return value.is_negative() ? -1 : value.is_zero() ? 0 : 1;
}

} // namespace

void DNIntToBig(int n, int32_t value, uint8_t* out)
{
    // The magnitude is formed in 64 unsigned bits because the lowest int32_t has no positive
    // counterpart: -2147483648 becomes 2147483648 and is then negated as a Wide.
    put(n, out, wide::negate_if(Wide(value < 0 ? 0 - static_cast<uint64_t>(value) : value), value < 0));
}

int32_t DNBigToInt(int n, const uint8_t* x)
{
    return static_cast<int32_t>(static_cast<uint32_t>(signed_value(n, x).limb[0]));
}

void DNCopyBig(int n, const uint8_t* src, uint8_t* dst)
{
    std::memmove(dst, src, n);
}

void DNClearBig(int n, uint8_t* x)
{
    std::memset(x, 0, n);
}

void DNSwapBig(int n, uint8_t* a, uint8_t* b)
{
    std::swap_ranges(a, a + n, b);
}

int DNSignBig(int n, const uint8_t* x)
{
    return sign_of(signed_value(n, x));
}

int DNIsNegativeBig(int n, const uint8_t* x)
{
    return n > 0 && (x[n - 1] & 0x80) ? 1 : 0;
}

int DNSignificantBytes(int n, const uint8_t* x)
{
    Wide value = signed_value(n, x);
    // A negative value needs as many bits as its complement: -128 becomes 127, 7 bits.
    if (value.is_negative())
        value = wide::bit_not(value);
    int bits = wide::bit_length(value);
    // Adds one bit for the sign and rounds up to bytes: 127 has 7 bits and gives 1, 128 has 8 bits
    // and gives 2.
    return bits == 0 ? 0 : (bits + 8) / 8;
}

int DNCompareBig(int n, const uint8_t* a, const uint8_t* b)
{
    return wide::compare_signed(signed_value(n, a), signed_value(n, b));
}

int DNAbsBig(int n, uint8_t* x)
{
    Wide value = signed_value(n, x);
    // The lowest value has no positive form in n bytes and stays as it was: for n = 1, 0x80 gives
    // 128, stored as 0x80 again.
    put(n, x, wide::abs(value));
    return sign_of(value);
}

void DNNegateBig(int n, uint8_t* x)
{
    // Zero-extending is enough, since the low n bytes of a negation depend only on the low n bytes
    // of x.
    put(n, x, wide::negate(unsigned_value(n, x)));
}

void DNNotBig(int n, uint8_t* x)
{
    for (int i = 0; i < n; ++i)
        x[i] = static_cast<uint8_t>(~x[i]);
}

void DNOrBig(int n, const uint8_t* src, uint8_t* dst)
{
    combine(n, src, dst, [](uint8_t d, uint8_t s) { return d | s; });
}

void DNAndBig(int n, const uint8_t* src, uint8_t* dst)
{
    combine(n, src, dst, [](uint8_t d, uint8_t s) { return d & s; });
}

void DNXorBig(int n, const uint8_t* src, uint8_t* dst)
{
    combine(n, src, dst, [](uint8_t d, uint8_t s) { return d ^ s; });
}

int DNAddBig(int n, const uint8_t* src, uint8_t* dst)
{
    Wide before = unsigned_value(n, dst);
    // The cut must come before the comparison: for n = 1, 0xFF + 0x01 is 0x100, which shows its
    // carry only once reduced to 0x00.
    Wide sum = wide::cut(wide::add(before, unsigned_value(n, src)), n);
    put(n, dst, sum);
    // Unsigned, a carry out of the top byte leaves the sum below either operand.
    return wide::compare_unsigned(sum, before) < 0 ? 1 : 0;
}

int DNSubBig(int n, const uint8_t* src, uint8_t* dst)
{
    Wide before = unsigned_value(n, dst);
    Wide subtrahend = unsigned_value(n, src);
    put(n, dst, wide::subtract(before, subtrahend));
    return wide::compare_unsigned(before, subtrahend) < 0 ? -1 : 0;
}

void DNMultiplyBig(int n, const uint8_t* a, uint8_t* b, uint8_t* high)
{
    wide::Product product = wide::multiply_full(unsigned_value(n, a), unsigned_value(n, b));
    uint8_t bytes[sizeof product.limb];
    std::memcpy(bytes, product.limb, sizeof bytes);
    // For n = 1, 0xFF times 0xFF is 0xFE01: b receives 0x01, which is also -1 times -1, and `high`
    // receives 0xFE.
    std::memcpy(b, bytes, n);
    if (high)
        std::memcpy(high, bytes + n, n);
}

int32_t DNDivideBig(int n, const uint8_t* divisor, uint8_t* dividend, uint8_t* remainder)
{
    // Both operands are loaded and divided before anything is stored, so `remainder` may share the
    // divisor's bytes.
    wide::Division division = wide::divide_signed(signed_value(n, dividend), signed_value(n, divisor));
    put(n, dividend, division.quotient);
    uint8_t local[max_big_bytes];
    uint8_t* rest = remainder ? remainder : local;
    // -7 / 2 leaves the quotient -3 and the remainder 1, not -1.
    put(n, rest, wide::abs(division.remainder));
    return DNBigToInt(n, rest);
}

int32_t DNRemainderBig(int n, const uint8_t* divisor, uint8_t* x, uint8_t* remainder)
{
    uint8_t local[max_big_bytes];
    uint8_t* rest = remainder ? remainder : local;
    int32_t low = DNDivideBig(n, divisor, x, rest);
    // Replaces the quotient that the division left in x.
    std::memmove(x, rest, n);
    return low;
}

int DNDivide10Big(int n, uint8_t* x)
{
    wide::Division division = wide::divide_signed(signed_value(n, x), Wide(10));
    put(n, x, division.quotient);
    // The remainder keeps its sign so that DNMulAdd10Big can undo the step: -123 gives -12 and -3,
    // and -12 * 10 + -3 is -123 again.
    return static_cast<int>(static_cast<int64_t>(division.remainder.limb[0]));
}

void DNMulAdd10Big(int n, uint8_t* x, int digit)
{
    Wide digit_value = wide::negate_if(Wide(static_cast<uint64_t>(digit < 0 ? -digit : digit)), digit < 0);
    put(n, x, wide::add(wide::multiply(unsigned_value(n, x), Wide(10)), digit_value));
}

int DNShiftRight1Big(int n, uint8_t* x)
{
    Wide value = unsigned_value(n, x);
    put(n, x, wide::shift_right(value, 1));
    return static_cast<int>(value.limb[0] & 1);
}

int DNShiftLeft4Big(int n, uint8_t* x, int nibble)
{
    Wide value = unsigned_value(n, x);
    // Takes the top four bits before the store loses them: for n = 2, 0xABCD returns 0xA and, with
    // nibble 5, becomes 0xBCD5.
    int out = static_cast<int>(wide::shift_right(value, 8 * n - 4).limb[0] & 0xF);
    put(n, x, wide::add(wide::shift_left(value, 4), Wide(static_cast<uint64_t>(nibble & 0xF))));
    return out;
}

int DNShiftLeft8Big(int n, uint8_t* x, int byte)
{
    int out = n > 0 ? x[n - 1] : 0;
    put(n, x, wide::add(wide::shift_left(unsigned_value(n, x), 8), Wide(static_cast<uint64_t>(byte & 0xFF))));
    return out;
}

namespace {

// The byte at `index` of a big-endian string continued by `before` on the left
// and `after` on the right.
struct ByteStream
{
    // Points at the live buffer, not a copy, so a byte already overwritten reads as its new value.
    const uint8_t* bytes;
    int n;
    uint8_t before;
    uint8_t after;
    uint8_t at(int index) const { return index < 0 ? before : index >= n ? after : bytes[index]; }
    // The eight bits starting `r` bits into byte `index`.
    uint8_t window(int index, int r) const
    {
        // The cast drops the bits pushed above the byte: over 0x12 0x34 with r = 4, 0x120 | 0x3
        // becomes 0x23.
        return static_cast<uint8_t>(r == 0 ? at(index) : at(index) << r | at(index + 1) >> (8 - r));
    }
};

// Applies the whole-byte limits of the big-endian shifts; true when they decided.
bool shift_past_end(int n, uint8_t* x, int whole_bytes, uint8_t fill, int& result)
{
    // A shift of exactly n bytes is not decided here; the callers' loops then set the whole string
    // to the fill.
    if (whole_bytes < n + 1)
        return false;
    std::memset(x, 0, n);
    result = whole_bytes == n + 1 ? fill : 0;
    return true;
}

} // namespace

int DNShiftLeftBitsBE(int n, uint8_t* x, int bits, uint8_t fill)
{
    bits = std::max(bits, 0);
    int q = bits / 8, r = bits % 8, result = 0;
    if (shift_past_end(n, x, q, fill, result))
        return result;
    // Each byte reads only bytes at or after its own place, so ascending order is safe in place.
    ByteStream stream{x, n, 0, fill};
    // Read before the loop overwrites the leading bytes. For 0x12 0x34, 4 bits and fill 0xAB, the
    // result is 0x01 and x becomes 0x23 0x4A.
    result = stream.window(q - 1, r);
    for (int i = 0; i < n; ++i)
        x[i] = stream.window(i + q, r);
    return result;
}

int DNShiftRightBitsBE(int n, uint8_t* x, int bits, uint8_t fill)
{
    bits = std::max(bits, 0);
    int q = bits / 8, r = bits % 8, result = 0;
    if (shift_past_end(n, x, q, fill, result))
        return result;
    // A shift by q bytes and r bits reads the window that starts 8 - r bits before byte i - q.
    ByteStream stream{x, n, fill, 0};
    int start = r == 0 ? -q : -q - 1;
    int offset = r == 0 ? 0 : 8 - r;
    result = stream.window(n + start, offset);
    // Each byte reads only its own place or earlier ones, so the loop must run downwards. For 0x12
    // 0x34, 4 bits and fill 0xAB, x becomes 0xB1 0x23 and the result is 0x40.
    for (int i = n - 1; i >= 0; --i)
        x[i] = stream.window(i + start, offset);
    return result;
}

int DNBigToText(int n, const uint8_t* x, char* out, int size)
{
    Wide value = signed_value(n, x);
    return digits::write_signed(wide::abs(value), value.is_negative(), 0, '\0', out, size);
}

void DNTextToBig(int n, std::string_view text, uint8_t* out)
{
    bool negative = !text.empty() && text.front() == '-';
    Wide value;
    // The low four bits of '0' to '9' are the digit's value. The sign waits until the end: "-45"
    // builds 4, then 45, then -45. Empty text or a lone "-" gives 0.
    for (char c : text.substr(negative ? 1 : 0))
        value = wide::add(wide::multiply(value, Wide(10)), Wide(static_cast<uint64_t>(c & 0x0F)));
    put(n, out, wide::negate_if(value, negative));
}

} // namespace velto
