/*
 * Checks how an agreement file is taken apart, from raw text to numbers. A file is recognised by
 * the mark ACQD at its start; its content is then cut into lines, a line into tab-separated
 * fields, and a field's text into a decimal. Each step is tested alone on literal strings, so no
 * test depends on another's result.
 */
#include "business/agreement_files.h"

#include <gtest/gtest.h>

namespace velto::business {
namespace {

std::vector<std::string> texts(std::string_view content)
{
    std::vector<std::string> out;
    for (const AgreementFileLine& line : agreement_file_lines(content))
        out.push_back(line.text);
    return out;
}

TEST(AgreementFiles, LinesEndAtAnyLineEnd)
{
    using Lines = std::vector<std::string>;
    struct Case
    {
        const char* name;
        std::string_view content;
        Lines lines;
    } cases[] = {
        {"CR LF", "ACQD\r\nA\t1\r\nB\t2\r\n", {"A\t1", "B\t2"}},
        {"LF", "ACQD\nA\t1\nB\t2\n", {"A\t1", "B\t2"}},
        {"CR", "ACQD\rA\t1\rB\t2\r", {"A\t1", "B\t2"}},
        {"mixed", "ACQD\r\nA\t1\nB\t2\r", {"A\t1", "B\t2"}},
        // A blank line between rows is a line of its own, which names no article.
        {"blank line", "ACQD\n\nA\t1\n", {"", "A\t1"}},
        // The last line counts though nothing ends it.
        {"no last end", "ACQD\r\nA\t1\r\nB\t2", {"A\t1", "B\t2"}},
        {"only the mark", "ACQD\r\n", {}},
        {"mark without end", "ACQD", {}},
        // The first line is read for ten characters at most; the rest is a line.
        {"long first line", "ACQD 2026 rows\nA\t1\n", {"rows", "A\t1"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(texts(c.content), c.lines) << c.name;
}

TEST(AgreementFiles, LinePositionsAndLength)
{
    std::string content = "ACQD\r\n" + std::string(300, 'x') + "\r\nA\n";
    std::vector<AgreementFileLine> lines = agreement_file_lines(content);
    // Stops here on a wrong count, since the checks below index both lines.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text.size(), 255u);
    // The x's fill offsets 6 to 305 and CR LF takes 306 and 307. The end is thus an offset into
    // the whole content, past the line end, and still counts the characters cut from the text.
    EXPECT_EQ(lines[0].end, 308u);
    EXPECT_EQ(lines[1].end, content.size());
}

TEST(AgreementFiles, MarkedFiles)
{
    EXPECT_TRUE(is_agreement_file("ACQD\r\n"));
    EXPECT_FALSE(is_agreement_file("ACQ"));
    EXPECT_FALSE(is_agreement_file("acqd\r\n"));
    EXPECT_FALSE(is_agreement_file(""));
}

TEST(AgreementFiles, FieldsAreCutAndTrimmed)
{
    AgreementLineFields plain = split_agreement_line("ALT-1  \t5\t10.50\t12", false);
    EXPECT_EQ(plain.agreement_code, "");
    EXPECT_EQ(plain.article_code, "ALT-1");
    EXPECT_EQ(plain.quantity, "5");
    EXPECT_EQ(plain.purchase_price, "10.50");
    EXPECT_EQ(plain.sale_price, "12");

    // With true, an agreement code comes before the article code. The 20 C's are cut to 16 and the
    // 14 digits to 10; the closing tab leaves the sale price empty.
    AgreementLineFields several =
        split_agreement_line("AQ1\t" + std::string(20, 'C') + "\t12345678901234\t1\t", true);
    EXPECT_EQ(several.agreement_code, "AQ1");
    EXPECT_EQ(several.article_code, std::string(16, 'C'));
    EXPECT_EQ(several.quantity, "1234567890");
    EXPECT_EQ(several.purchase_price, "1");
    EXPECT_EQ(several.sale_price, "");

    AgreementLineFields short_line = split_agreement_line("ALT-1", false);
    EXPECT_EQ(short_line.article_code, "ALT-1");
    EXPECT_EQ(short_line.quantity, "");
}

// The input's decimal mark is a point, while text() writes a comma. A second point or a word ends
// the number, and text without one gives zero at the requested scale.
TEST(AgreementFiles, Numbers)
{
    struct Case
    {
        const char* text;
        int scale;
        const char* value;
    } cases[] = {
        {"10.50", 2, "10,50"}, {"10,5", 2, "10,50"}, {"-3", 3, "-3,000"}, {"12", 2, "12,00"},
        {"1.2.3", 2, "1,20"},  {"7 pz", 0, "7"},     {"", 2, "0,00"},     {"abc", 2, "0,00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ((agreement_file_number<8>(c.text, c.scale).text()), c.value) << c.text;
}

} // namespace
} // namespace velto::business
