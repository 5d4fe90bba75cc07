/*
 * Tests how key words, a character combined with modifier bits, are read as closing keys, letters,
 * arrows and page numbers, and how the lowest set bit is numbered.
 */
#include "app/shell/keys.h"

#include <gtest/gtest.h>

namespace velto {
namespace {

TEST(Keys, CombinationsThatWindowsShare)
{
    EXPECT_TRUE(is_close_key(27));
    EXPECT_TRUE(is_close_key(key_word_altgr | 'w'));
    EXPECT_TRUE(is_close_key(key_word_altgr | 'W'));
    EXPECT_FALSE(is_close_key('w'));
    EXPECT_FALSE(is_close_key(key_word_shift | 'W'));
    // The answer for a match is -1, not 1, and the letter matches in either case. The arrow
    // functions return the arrow's own code, or 0 when modifier or key is wrong.
    EXPECT_EQ(is_altgr_letter(key_word_altgr | 'd', 'D'), -1);
    EXPECT_EQ(is_altgr_letter('d', 'D'), 0);
    EXPECT_EQ(get_altgr_arrow(key_word_altgr | 30), 30);
    EXPECT_EQ(get_altgr_arrow(key_word_shift | 31), 0);
    EXPECT_EQ(get_shift_arrow(key_word_shift | 31), 31);
    EXPECT_EQ(get_shift_arrow(key_word_shift | 'a'), 0);
    EXPECT_EQ(get_page_from_altgr_digit(key_word_altgr | '3'), 3);
    EXPECT_EQ(get_page_from_altgr_digit(key_word_altgr | '7'), 0);
    EXPECT_EQ(get_page_from_altgr_digit('3'), 0);
}

TEST(Keys, LowestBitAmongTheFirstFifteen)
{
    // Bits are numbered from 1, and 16 means none found: 0x8000 is the sixteenth bit and is not
    // looked at. In 6, binary 110, the second bit is the lowest.
    EXPECT_EQ(get_lowest_bit_number(0), 16);
    EXPECT_EQ(get_lowest_bit_number(0x8000), 16);
    EXPECT_EQ(get_lowest_bit_number(6), 2);
    EXPECT_EQ(get_lowest_bit_number(1), 1);
    EXPECT_EQ(get_lowest_bit_number(0x4000), 15);
}

} // namespace
} // namespace velto
