/*
 * Checks bit searches over arrays of 16-bit and 32-bit elements, and the lowest set or clear bit
 * of single values. The typed suite runs one body for both widths, with positions computed from
 * the element width so that they cross element borders.
 */
#include "platform/text/small.h"

#include <gtest/gtest.h>

namespace velto {
namespace {

template <typename Element>
class WideBits : public ::testing::Test
{};
using Widths = ::testing::Types<uint16_t, uint32_t>;
TYPED_TEST_SUITE(WideBits, Widths);

TYPED_TEST(WideBits, FindSetAndClearBits)
{
    TypeParam bits[4] = {};
    constexpr size_t width = sizeof(TypeParam) * 8;
    // Bit 3 of the fourth element: 51 for 16-bit elements and 99 for 32-bit ones.
    size_t last = 3 * width + 3;
    UTSetBit(bits, last);
    EXPECT_EQ(UTTestBit(bits, last), 1);
    EXPECT_EQ(bits[3], TypeParam{8});
    EXPECT_EQ(UTFindBit(bits, last + 1, 1), static_cast<int32_t>(last));
    EXPECT_EQ(UTFindBit(bits, last, 1), -1); // only the bits below count
    EXPECT_EQ(UTFindBit(bits, last + 1, 0), 0);
    UTSetBit(bits, width + 5);
    // The search goes upwards, so the lower of the two set bits is found.
    EXPECT_EQ(UTFindBit(bits, last + 1, 1), static_cast<int32_t>(width + 5));
    UTClearBit(bits, width + 5);
    EXPECT_EQ(UTTestBit(bits, width + 5), 0);

    // The casts are needed because ~ promotes a 16-bit value to int.
    TypeParam full[2] = {static_cast<TypeParam>(~TypeParam{0}), static_cast<TypeParam>(~TypeParam{0})};
    UTClearBit(full, width + 1);
    EXPECT_EQ(UTFindBit(full, 2 * width, 0), static_cast<int32_t>(width + 1));
    EXPECT_EQ(UTFindBit(full, width + 1, 0), -1);
    EXPECT_EQ(UTFindBit(full, 0, 1), -1);
}

TEST(Bits, LowestBitsOfEachWidth)
{
    uint16_t mask16 = 0;
    EXPECT_EQ(UTLowestSetBit(uint16_t{0x8000}, &mask16), 15);
    EXPECT_EQ(mask16, 0x8000);
    EXPECT_EQ(UTLowestClearBit(uint16_t{0xFFFF}, &mask16), -1); // not bit 16 of a wider value
    EXPECT_EQ(mask16, 0);
    EXPECT_EQ(UTLowestClearBit(uint16_t{0x00FF}, &mask16), 8);
    uint8_t mask8 = 0;
    EXPECT_EQ(UTLowestClearBit(uint8_t{0xFF}, &mask8), -1);
    // 0x60 has bits 5 and 6 set; the lower one gives the mask 0x20.
    EXPECT_EQ(UTLowestSetBit(uint8_t{0x60}, &mask8), 5);
    EXPECT_EQ(mask8, 0x20);
    EXPECT_EQ(UTLowestSetBit(uint8_t{0}, &mask8), -1);
}

} // namespace
} // namespace velto
