/*
 * Prints an unsigned magnitude as decimal text with a sign and separator. The digits are first
 * built complete in local storage, and their count is compared with the caller's room before one
 * is copied, so a number comes out whole or as asterisks, never cut short.
 */
#include "platform/numbers/digits.h"

#include <algorithm>
#include <cstring>

namespace velto::digits {

namespace {

constexpr uint64_t ten_to_19 = 10'000'000'000'000'000'000u;

// The digits of `magnitude` in reading order, at least `minimum` of them; returns the count.
int format_digits(wide::Wide magnitude, int minimum, char* out)
{
    char reversed[64];
    int count = 0;
    do {
        uint64_t chunk = wide::divide_small(magnitude, ten_to_19);
        // Until the last chunk, zeros are written too: 10^19 gives nineteen zeros, then 1. The
        // count test makes a zero magnitude print one digit.
        for (int i = 0; i < 19 && (chunk || !magnitude.is_zero() || count == 0); ++i, chunk /= 10)
            reversed[count++] = static_cast<char>('0' + chunk % 10);
    } while (!magnitude.is_zero());
    while (count < minimum)
        reversed[count++] = '0';
    std::reverse_copy(reversed, reversed + count, out);
    return count;
}

} // namespace

int write_signed(wide::Wide magnitude, bool negative, int scale, char separator, char* out, int size)
{
    if (size < 1)
        return -1;
    if (negative && size == 1) {
        out[0] = '*';
        return 1;
    }
    char digits[64];
    // One digit more than the scale keeps a digit before the separator: 5 at scale 2 becomes 005,
    // then 0,05.
    int count = format_digits(magnitude, scale + 1, digits);
    int sign = negative ? 1 : 0;
    int needed = sign + count + (scale > 0 ? 1 : 0);
    if (negative)
        out[0] = '-';
    if (needed + 1 > size) {
        std::fill(out + sign, out + size - 1, '*');
        out[size - 1] = '\0';
        return needed;
    }
    char* p = std::copy(digits, digits + count - scale, out + sign);
    if (scale > 0) {
        *p++ = separator;
        p = std::copy(digits + count - scale, digits + count, p);
    }
    *p = '\0';
    return needed;
}

} // namespace velto::digits
