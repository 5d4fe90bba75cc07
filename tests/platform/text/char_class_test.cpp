/*
 * Checks character classes, case conversion and the translation between the Windows and Macintosh
 * character sets. All work on single bytes, so text is translated in place without changing its
 * length. The last tests go from Windows to Macintosh and back to show which bytes survive.
 */
#include "platform/text/char_class.h"

#include <gtest/gtest.h>
#include <string>

namespace velto {
namespace {

TEST(CharClasses, AsciiAndAccentedLetters)
{
    EXPECT_FALSE(UTIsPrintable('\t'));
    EXPECT_TRUE(UTIsPrintable(' '));
    EXPECT_TRUE(UTIsPrintable(0xE0));
    EXPECT_FALSE(UTIsPrintable(0x81));
    EXPECT_TRUE(UTIsSpace('\t') && UTIsSpace(' ') && !UTIsSpace('a'));
    EXPECT_TRUE(UTIsHexDigit('F') && UTIsHexDigit('a') && !UTIsHexDigit('g'));
    EXPECT_TRUE(UTIsUpper(0xC9) && UTIsLower(0xC8) && UTIsLower(0xE9));
    EXPECT_TRUE(UTIsPunct(0x93) && UTIsPunct('!') && UTIsGraphic('!') && !UTIsGraphic(' '));
    EXPECT_TRUE(UTIsControl(0x7F) && UTIsControl(0xFF));
    EXPECT_TRUE(UTIsAlnum('7') && UTIsAlpha(0xE0) && !UTIsAlpha('7'));
    EXPECT_TRUE(UTIsDigit(0x100 + '5')); // only the low 8 bits count
}

TEST(CharClasses, CaseTables)
{
    EXPECT_EQ(UTToUpper(0xE8), 0xC8);
    EXPECT_EQ(UTToLower(0xC8), 0xE8);
    EXPECT_EQ(UTToUpper(0xE2), 0xE2);
    EXPECT_EQ(UTToUpper(0xE3), 0xC3);
    EXPECT_EQ(UTToUpper('q'), 'Q');
    EXPECT_EQ(UTToLower('Q'), 'q');
    // The character just after Z, which a range check that is one too wide would change.
    EXPECT_EQ(UTToLower('['), '[');
    // A negative value comes back unchanged instead of being cut down to a byte.
    EXPECT_EQ(UTToUpper(-1), -1);
}

TEST(CharClasses, WindowsAndMacintoshSets)
{
    EXPECT_EQ(UTWinToMacChar(0x80), 0xDB);
    EXPECT_EQ(UTWinToMacChar(0x9F), 0xFE);
    EXPECT_EQ(UTWinToMacChar('a'), 'a');
    EXPECT_EQ(UTMacToWinChar(0x80), 0xC4);
    EXPECT_EQ(UTMacToWinChar(0x9F), 0xFC);
    EXPECT_EQ(UTMacToWinChar(0xE9), 0xC8);
    EXPECT_EQ(UTMacToWinChar(0xA0), 0xFE);

    std::string text = "\xE0 \xE8 \xE9 \xEC \xF2 \xF9 \x80 x";
    std::string original = text;
    UTTranslateWinToMacText(text.data(), text.size());
    // Without this check, a translation that did nothing would pass the round trip as well.
    EXPECT_NE(text, original);
    UTMacToWinText(text.data(), text.size());
    EXPECT_EQ(text, original); // the Italian accents survive the round trip
}

TEST(CharClasses, EveryMappedWindowsByteComesBackFromMacintosh)
{
    for (int c = 0x80; c < 0x100; ++c) {
        int mac = UTWinToMacChar(c);
        // 0xFE is the result for Windows bytes without a Macintosh partner, such as 0x9F above;
        // several bytes may share it, so it cannot be turned back.
        if (mac != 0xFE) {
            EXPECT_EQ(UTMacToWinChar(mac), c) << std::hex << c; // the capitals \xC0 \xD2 \xD9 among them
        }
    }
    EXPECT_EQ(UTMacToWinChar(0x85), 0xD6); // a Macintosh letter that Windows text never sends the other way
}

} // namespace
} // namespace velto
