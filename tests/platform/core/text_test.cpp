/*
 * Checks conversion between UTF-8 and code page 1252, and four-character tags packed into an
 * integer.
 */
#include "platform/core/tag.h"
#include "platform/core/text.h"

#include <gtest/gtest.h>

namespace velto {
namespace {

using namespace literals;

TEST(Text, LiteralsAndConversionsAgreeOnTheCodePage)
{
    EXPECT_EQ("già €"_w, std::string_view("gi\xE0 \x80"));
    EXPECT_EQ(cp1252_to_utf8("gi\xE0 \x80"), "già €");
    EXPECT_EQ(utf8_to_cp1252("Perché € 5"), "Perch\xE9 \x80 5");
    // One question mark per character, not per byte: six bytes become two.
    EXPECT_EQ(utf8_to_cp1252("日本"), "??");
    EXPECT_EQ(utf8_to_cp1252("a\xC3"), "a?"); // cut short
    EXPECT_EQ(utf8_to_cp1252("\x80z"), "?z"); // stray continuation
}

TEST(Tags, FirstCharacterIsTheMostSignificantByte)
{
    constexpr Tag tag("DBCF");
    static_assert(tag.value == 'DBCF');
    static_assert("SYST"_tag == Tag('SYST'));
    EXPECT_EQ(tag.text(), "DBCF");
    // Short text is padded with spaces on the right, which keeps tags in alphabetical order when
    // compared as numbers.
    EXPECT_EQ(Tag::from_text("AB"), Tag("AB  "));
    EXPECT_LT(Tag("AAAA"), Tag("AAAB"));
}

} // namespace
} // namespace velto
