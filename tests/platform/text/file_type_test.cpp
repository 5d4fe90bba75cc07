/*
 * Checks bounded string copying and the conversion between file extensions and four-character type
 * codes. The copy cases run through copy(), which returns the result together with the bytes left
 * in a marked buffer, so both the count and the exact padding are compared. The extension cases
 * reuse one output string, and its content is checked right after the call that wrote it.
 */
#include "platform/text/file_type.h"

#include <gtest/gtest.h>
#include <string>

namespace velto {
namespace {

struct Copied
{
    int32_t result;
    std::string bytes;
};

Copied copy(std::string_view text, int32_t size, int32_t flags)
{
    // The '#' filling shows which bytes were never written: "abc" copied into 8 leaves "####"
    // after its NUL. Sizes in the cases must stay within these 16 bytes.
    std::string buffer(16, '#');
    int32_t result = UTCopyString(buffer.data(), text, size, flags);
    // Size -1 means no limit, so the text and its NUL are shown.
    size_t shown = size == -1 ? text.size() + 1 : static_cast<size_t>(std::max(size, 0));
    return {result, buffer.substr(0, shown)};
}

TEST(CopyString, ShortensPadsAndChangesCase)
{
    using namespace std::string_literals;
    struct Case
    {
        std::string_view text;
        int32_t size;
        int32_t flags;
        int32_t result;
        std::string bytes;
    };
    // A copy that fits reports its text length, 3 for "abc" in 8. One cut to 5 reports 5, though
    // only four characters stand before the NUL. Blank padding fills the whole size and leaves no
    // NUL.
    const Case cases[] = {
        {"KLMNOPQR", 5, 0, 5, "KLMN\0"s},
        {"KLMNOPQR", 5, copy_cut_with_dot, 5, "KLM.\0"s},
        {"KLMNOPQR", 5, copy_dot_in_middle, 5, "KL.M\0"s},
        {"abc", 8, copy_pad_with_blanks, 8, "abc     "},
        {"abc", 8, copy_pad_with_nuls, 8, "abc\0\0\0\0\0"s},
        {"abc", 8, 0, 3, "abc\0####"s},
        {"abc", 0, 0, 0, ""},
        {"abc", 1, 0, 0, "\0"s},
        {"aBc", -1, copy_upper, 3, "ABC\0"s},
        {"aBcDe", 4, copy_capitalise, 4, "Abc\0"s},
        {"aB1", 4, copy_swap_case | copy_lower, 3, "ab1\0"s}, // the first case bit wins
        {"aB1", 4, copy_swap_case, 3, "Ab1\0"s},
    };
    for (const Case& c : cases) {
        Copied got = copy(c.text, c.size, c.flags);
        EXPECT_EQ(got.result, c.result) << c.text << " " << c.size << " " << c.flags;
        EXPECT_EQ(got.bytes, c.bytes) << c.text << " " << c.size << " " << c.flags;
    }
}

TEST(FileTypes, CodesFromExtensionsAndBack)
{
    std::string out;
    EXPECT_EQ(UTChangeFileExtension("C:\\dati\\lista.txt", 0, Tag(), nullptr, nullptr),
              Tag(uint32_t{'txt'} << 8));
    EXPECT_EQ(UTChangeFileExtension("lista.txt", type_blank_fill, Tag(), nullptr, nullptr), Tag("txt "));
    // The dot belongs to the directory, so there is no extension and the code is zero.
    EXPECT_EQ(UTChangeFileExtension("C:\\dati.old\\lista", 0, Tag(), nullptr, nullptr), Tag());
    EXPECT_EQ(UTChangeFileExtension("lista.toolong", 0, Tag(), nullptr, nullptr), Tag());

    // The result is the code of the old extension, while the new name goes to out. With these two
    // flags only three letters of "TEXT" are appended; the value 0x15 below brings all four.
    EXPECT_EQ(UTChangeFileExtension("lista.txt", type_remove_extension | type_append_extension, "TEXT", &out,
                                    nullptr),
              Tag(uint32_t{'txt'} << 8));
    EXPECT_EQ(out, "lista.TEX");
    (void)UTChangeFileExtension("lista.txt", 0x15, "TEXT", &out, nullptr);
    EXPECT_EQ(out, "lista.TEXT");
    // Only a matching extension goes with the conditional removal.
    (void)UTChangeFileExtension("a.txt", type_remove_matching, Tag("doc "), &out, nullptr);
    EXPECT_EQ(out, "a.txt");
    (void)UTChangeFileExtension("a.txt", type_remove_matching | type_blank_fill, Tag("txt "), &out, nullptr);
    // With the blank fill "txt" reads as "txt ", equal to the code given.
    EXPECT_EQ(out, "a");
    (void)UTChangeFileExtension("600_primanota", type_append_extension, "txt", &out);
    EXPECT_EQ(out, "600_primanota.txt");

    const TypeTextEntry table[] = {{Tag("TPRF").value, "tprf"}, {Tag("JPEG").value, "jpeg"}, {0, nullptr}};
    EXPECT_EQ(UTTypeCodeToText("JPEG", &out, 0, table), 4);
    EXPECT_EQ(out, "jpeg");
    // This code is not in the table, so its own characters are written; the two zero bytes are
    // left out and the length is 2.
    EXPECT_EQ(UTTypeCodeToText(Tag(uint32_t{'ab'} << 16), &out, type_four_characters, table), 2);
    EXPECT_EQ(out, "ab");
    EXPECT_EQ(UTTypeCodeToText(Tag(), nullptr, 0, nullptr), 0);
}

} // namespace
} // namespace velto
