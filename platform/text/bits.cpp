// Bit sets over elements of 8, 16 and 32 bits, one template for every width.
#include "platform/text/small.h"

#include <bit>
#include <limits>

namespace velto {

namespace {

// For the unsigned types used here, digits is the full width: 8, 16 or 32.
template <typename Element>
constexpr size_t element_bits = std::numeric_limits<Element>::digits;

// Gives the bit's place within its element; the callers divide by the same width to choose the
// element. With 8-bit elements, bit 10 is in element 1 under mask 0x04.
template <typename Element>
Element bit_mask(size_t n)
{
    return static_cast<Element>(Element{1} << (n % element_bits<Element>));
}

template <typename Element>
void set_bit(Element* bits, size_t n)
{
    bits[n / element_bits<Element>] |= bit_mask<Element>(n);
}

template <typename Element>
void clear_bit(Element* bits, size_t n)
{
    bits[n / element_bits<Element>] &= static_cast<Element>(~bit_mask<Element>(n));
}

// Comparing with zero makes the answer exactly 0 or 1, whichever bit was tested.
template <typename Element>
int test_bit(const Element* bits, size_t n)
{
    return (bits[n / element_bits<Element>] & bit_mask<Element>(n)) != 0;
}

// Whole elements with nothing to find are skipped; in the first other one the
// lowest wanted bit is the answer, unless it lies at or beyond `count`.
template <typename Element>
int32_t find_bit(const Element* bits, size_t count, int set)
{
    constexpr size_t width = element_bits<Element>;
    for (size_t element = 0; element * width < count; ++element) {
        // Looking for a clear bit becomes looking for a set one in the inverted element. The cast
        // drops the high ones that promotion to int adds; without it a full 8-bit element, 0xFF,
        // would seem to have a clear bit.
        Element wanted = set ? bits[element] : static_cast<Element>(~bits[element]);
        if (wanted == 0)
            continue;
        size_t n = element * width + static_cast<size_t>(std::countr_zero(wanted));
        // Spare bits of the last element may be set. With count 10 and bytes 0x00, 0x08 the find
        // is bit 11, so the answer is -1; later bits are higher still, so the search can stop.
        return n < count ? static_cast<int32_t>(n) : -1;
    }
    return -1;
}

// A zero element gives -1 and a zero mask, which also avoids shifting by a negative count. The
// mask pointer may be null.
template <typename Element>
int lowest_set_bit(Element element, Element* mask)
{
    int bit = element ? std::countr_zero(element) : -1;
    if (mask)
        *mask = bit < 0 ? Element{0} : static_cast<Element>(Element{1} << bit);
    return bit;
}

} // namespace

void UTSetBit(uint8_t* bits, size_t n)
{
    set_bit(bits, n);
}
void UTClearBit(uint8_t* bits, size_t n)
{
    clear_bit(bits, n);
}
int UTTestBit(const uint8_t* bits, size_t n)
{
    return test_bit(bits, n);
}
int32_t UTFindBit(const uint8_t* bits, size_t count, int set)
{
    return find_bit(bits, count, set);
}

void UTSetBit(uint16_t* bits, size_t n)
{
    set_bit(bits, n);
}
void UTClearBit(uint16_t* bits, size_t n)
{
    clear_bit(bits, n);
}
int UTTestBit(const uint16_t* bits, size_t n)
{
    return test_bit(bits, n);
}
int32_t UTFindBit(const uint16_t* bits, size_t count, int set)
{
    return find_bit(bits, count, set);
}

void UTSetBit(uint32_t* bits, size_t n)
{
    set_bit(bits, n);
}
void UTClearBit(uint32_t* bits, size_t n)
{
    clear_bit(bits, n);
}
int UTTestBit(const uint32_t* bits, size_t n)
{
    return test_bit(bits, n);
}
int32_t UTFindBit(const uint32_t* bits, size_t count, int set)
{
    return find_bit(bits, count, set);
}

int UTLowestSetBit(uint32_t element, uint32_t* mask)
{
    return lowest_set_bit(element, mask);
}
int UTLowestClearBit(uint32_t element, uint32_t* mask)
{
    return lowest_set_bit(~element, mask);
}
int UTLowestSetBit(uint16_t element, uint16_t* mask)
{
    return lowest_set_bit(element, mask);
}
int UTLowestClearBit(uint16_t element, uint16_t* mask)
{
    // Inverting promotes to int, so the cast brings the value back to 16 bits. An element of
    // 0xFFFF then becomes 0 and gives -1.
    return lowest_set_bit(static_cast<uint16_t>(~element), mask);
}
int UTLowestSetBit(uint8_t element, uint8_t* mask)
{
    return lowest_set_bit(element, mask);
}
int UTLowestClearBit(uint8_t element, uint8_t* mask)
{
    return lowest_set_bit(static_cast<uint8_t>(~element), mask);
}

} // namespace velto
