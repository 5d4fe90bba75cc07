/*
 * Checks blank-filled fields, length-prefixed strings, integer and tag parsing, CRC-32, the TEA
 * cipher and the fixed-length text type. Conversions are mostly run in both directions, so the
 * text must come back as it went in. Returned lengths are checked apart from the bytes, since some
 * count the source and others what was written. The tests share no buffers.
 */
#include "platform/text/checksum.h"
#include "platform/text/fixed_text.h"
#include "platform/text/strings.h"
#include "platform/text/tea.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace velto {
namespace {

TEST(Fields, TrimmedLengthsAndCopies)
{
    EXPECT_EQ(UTGetTrimmedLength("AB  "), 2u);
    EXPECT_EQ(UTGetTrimmedLength("    "), 0u);
    EXPECT_EQ(UTCountLeadingBlanks("  A "), 2u);

    // A field has no NUL, so it is compared through a view of exactly 5 characters.
    char field[5];
    EXPECT_EQ(UTCopyStringToField(field, "AB"), 2u);
    EXPECT_EQ(std::string_view(field, 5), "AB   ");
    // The result is the source length, so 7 from a field of 5 tells the caller that text was cut.
    EXPECT_EQ(UTCopyStringToField(field, "ABCDEFG"), 7u);
    EXPECT_EQ(std::string_view(field, 5), "ABCDE");

    char out[8];
    EXPECT_EQ(UTCopyFieldToString(out, "AB   ", 5), 2u);
    EXPECT_STREQ(out, "AB");
    // A negative length takes that many characters and keeps trailing blanks; a positive one trims
    // them.
    EXPECT_EQ(UTCopyFieldToString(out, "AB   ", -4), 4u);
    EXPECT_STREQ(out, "AB  ");
}

TEST(Fields, LengthPrefixedStrings)
{
    // Must hold the 300 characters and NUL copied in further down.
    char text[302] = "Velto";
    UTCToPascalString(text);
    EXPECT_EQ(text[0], 5);
    EXPECT_EQ(pascal_text(text), "Velto");
    char copy[300];
    UTCopyPascalString(copy, text);
    UTPascalToCString(text);
    EXPECT_STREQ(text, "Velto");
    EXPECT_EQ(UTCopyPascalToC(text, copy), 5u);
    EXPECT_STREQ(text, "Velto");

    std::string long_text(300, 'x');
    // The length is a single byte, so longer text is cut to 255.
    EXPECT_EQ(UTCopyCToPascal(copy, long_text), 255u);
    // Plain char may be signed, and 255 would then read as -1.
    EXPECT_EQ(static_cast<unsigned char>(copy[0]), 255);
    std::memcpy(text, long_text.c_str(), long_text.size() + 1);
    UTCToPascalString(text);
    EXPECT_EQ(pascal_text(text).size(), 255u);
}

struct IntegerCase
{
    const char* text;
    int flags;
    int32_t value;
    // Characters consumed, including skipped blanks and the sign.
    size_t used;
};

TEST(Integers, ParseInEveryBase)
{
    // Parsing stops at the first character outside the base: "779" in octal uses two digits, 7 * 8
    // + 7 = 63. A lone minus counts as used even when no digit follows it, but a plus is not
    // accepted at all.
    const IntegerCase cases[] = {
        {"  -42x", parse_skip_leading, -42, 5},
        {"ff", parse_hex, 255, 2},
        {"1Fz", parse_hex, 31, 3},
        {"- 7", parse_skip_blanks, -7, 3},
        {"- 7", 0, 0, 1},
        {"1011", parse_binary, 11, 4},
        {"779", parse_octal, 63, 2},
        {"1.234", parse_step_over, 1234, 5},
        {"+5", 0, 0, 0},
        {"", 0, 0, 0},
    };
    for (const IntegerCase& c : cases) {
        // Starts at a value no case expects, so a count left unset is noticed.
        size_t used = 99;
        EXPECT_EQ(UTParseInteger(c.text, &used, c.flags), c.value) << c.text;
        EXPECT_EQ(used, c.used) << c.text;
    }
    EXPECT_EQ(UTParseDigits("-123"), -123);
    // 1 * 10 + 10 = 20.
    EXPECT_EQ(UTParseDigits("1:"), 20); // ':' is ten by its low four bits
    EXPECT_EQ(UTParseDigits(""), 0);
}

TEST(Tags, WrittenAndReadAsText)
{
    char out[5];
    EXPECT_EQ(UTFormatTag(Tag("DBCF"), out, 0), 4u);
    EXPECT_STREQ(out, "DBCF");
    Tag short_tag(0x41424300); // "ABC" and a zero byte
    EXPECT_EQ(UTFormatTag(short_tag, out, 0), 3u);
    EXPECT_STREQ(out, "ABC");
    EXPECT_EQ(UTFormatTag(short_tag, out, tag_blank_fill), 4u);
    EXPECT_STREQ(out, "ABC ");
    // The zero byte, 0x09 and 0x01 are each shown as a dot, so the length is 4 and not cut at the
    // zero.
    EXPECT_EQ(UTFormatTag(Tag(0x41000901), out, tag_show_unprintable), 4u);
    EXPECT_STREQ(out, "A...");

    EXPECT_EQ(UTParseTag("AB", tag_blank_fill), Tag("AB  "));
    EXPECT_EQ(UTParseTag("AB", 0), Tag(0x41420000));
    EXPECT_EQ(UTParseTag("ABCDEF", 0), Tag("ABCD"));
}

TEST(Checksums, StandardCrc32)
{
    const char digits[] = "123456789";
    EXPECT_EQ(UTCrc32(0, digits, 9), 0xCBF43926u);
    // Passing the first result as the start value continues the checksum, so data can come in
    // pieces.
    EXPECT_EQ(UTCrc32(UTCrc32(0, digits, 5), digits + 5, 4), 0xCBF43926u);
    EXPECT_EQ(UTCrc32(0, nullptr, 9), 0u);
    EXPECT_EQ(UTGetCrcTable()[1], 0x77073096u);
}

TEST(Cipher, PublishedBlockValue)
{
    const TeaKey zero_key = {};
    unsigned char block[8] = {};
    UTTeaEncipherBlock(block, zero_key, 32);
    const unsigned char expected[8] = {0x41, 0xEA, 0x3A, 0x0A, 0x94, 0xBA, 0xA9, 0x40};
    EXPECT_EQ(std::memcmp(block, expected, 8), 0);
    // Key and round count must be the same as for enciphering.
    UTTeaDecipherBlock(block, zero_key, 32);
    EXPECT_EQ(std::memcmp(block, std::string(8, '\0').data(), 8), 0);
}

TEST(Cipher, BuffersComeBackForEveryLength)
{
    TeaKey key;
    UTMakeTeaKey(key, "chiave segreta");
    EXPECT_EQ(key[0], 0x63686961u); // "chia", big-endian
    // The 14 characters fill three words and half of the fourth.
    EXPECT_EQ(key[3], 0x74610000u); // "ta", zero-padded
    // The flag travels in the same argument as the round count.
    for (uint32_t rounds : {8u, 8u | tea_pad_tail}) {
        for (size_t length = 0; length <= 20; ++length) {
            std::string plain = std::string("Password di prova!!!").substr(0, length);
            // Room for the longest text, 20, rounded up to whole 8-byte blocks.
            std::vector<unsigned char> cipher(24, 0);
            size_t produced = UTTeaEncrypt(cipher.data(), plain.data(), length, key, rounds);
            // With padding, 13 bytes become (13 + 7) / 8 * 8 = 16; without it the length stays 13.
            EXPECT_EQ(produced, rounds & tea_pad_tail ? (length + 7) / 8 * 8 : length);
            if (length >= 8) {
                EXPECT_NE(std::memcmp(cipher.data(), plain.data(), length), 0);
            }
            std::vector<unsigned char> back(24, 0);
            // Takes the plain length, not the padded one, so the caller has to keep it.
            EXPECT_EQ(UTTeaDecrypt(back.data(), length, cipher.data(), key, rounds), length);
            EXPECT_EQ(std::string(back.begin(), back.begin() + static_cast<ptrdiff_t>(length)), plain);
            // Comes last because it overwrites the cipher text.
            UTTeaDecrypt(nullptr, length, cipher.data(), key, rounds); // in place
            EXPECT_EQ(std::string(cipher.begin(), cipher.begin() + static_cast<ptrdiff_t>(length)), plain);
        }
    }
}

TEST(FixedTexts, BlankFilledAssignAndCompare)
{
    FixedText<6> code;
    EXPECT_TRUE(code.empty());
    EXPECT_EQ(code.stored(), "      ");
    ASSERT_EQ(code.assign("B001"), 0);
    EXPECT_EQ(code.stored(), "B001  ");
    EXPECT_EQ(code.view(), "B001");
    EXPECT_EQ(code, "B001");
    // assign refuses text that does not fit and changes nothing, while assign_cut keeps the first
    // 6 characters.
    EXPECT_EQ(code.assign("B0000001"), GEN_ERR_TOO_LONG);
    EXPECT_EQ(code.view(), "B001"); // unchanged
    code.assign_cut("B0000001");
    EXPECT_EQ(code.view(), "B00000");

    FixedText<6> other;
    other.assign_cut("B000");
    EXPECT_LT(other, code); // a blank sorts before every printable character
    other.assign_cut("B00000");
    EXPECT_EQ(other, code);
}

} // namespace
} // namespace velto
