/*
 * Checks how typed article codes become thirteen-digit EAN codes, how a weighed item's code sheds
 * its price, and how codes, barcodes and distributor codes are composed from a number. Expected
 * results are literal strings, so a change in padding, cutting or the check digit shows up as a
 * different string.
 */
#include "business/article_codes.h"

#include <gtest/gtest.h>

namespace velto::business {
namespace {

ArticleCode code(std::string_view text)
{
    ArticleCode c;
    c.assign_cut(text);
    return c;
}

// 4006381333931: odd places 4+0+3+1+3+9 = 20, even places 3 x (0+6+8+3+3+3) = 69; 89 leaves 1.
TEST(ArticleCodes, Ean13Normalisation)
{
    // 123 is zero-filled on the left to twelve digits: odd places give 2, even places 3 x (1+3) =
    // 12, and 14 leaves 6. Fourteen digits keep their first twelve.
    struct Case
    {
        const char *typed, *normalised;
    } cases[] = {
        {"4006381333931", "4006381333931"},
        {"4006381333935", "4006381333931"}, // a wrong check digit is replaced
        {"400638133393", "4006381333931"},
        {"123", "0000000001236"},
        {"40063813339310", "4006381333931"},
    };
    for (const Case& c : cases) {
        ArticleCode a = code(c.typed);
        EXPECT_EQ(normalize_ean13(a), 0);
        EXPECT_EQ(a, code(c.normalised)) << c.typed;
    }
    ArticleCode blank;
    EXPECT_EQ(normalize_ean13(blank), -1);
    // Refused text must come back untouched, since the function rewrites its argument in place.
    ArticleCode letters = code("AB12");
    EXPECT_EQ(normalize_numeric_ean13(letters), -1);
    EXPECT_EQ(letters, code("AB12"));
    EXPECT_FALSE(is_numeric_code("12 3"));
    EXPECT_TRUE(is_numeric_code("123             "));
}

// 212345000000: 2+2+4+0+0+0 = 8 and 3 x (1+3+5+0+0+0) = 27; 35 leaves 5.
TEST(ArticleCodes, WeighedItemLosesItsPrice)
{
    EXPECT_EQ(weighed_item_code(code("2123450012347")), code("2123450000005"));
}

TEST(ArticleCodes, AutomaticCodesByFormat)
{
    using F = ArticleCodeFormat;
    struct Case
    {
        F format;
        std::string_view prefix, category;
        int32_t number;
        std::string_view code;
    };
    // Prefix and category have fixed widths, three and four characters: ACME is cut to ACM, UT is
    // blank-filled.
    const Case cases[] = {
        {F::six_digits, "0000", "", 123, "000123"},
        {F::six_digits, "0000", "", 1234567, "123456"}, // too long: its leading digits
        {F::prefix_and_seven_digits, "ACME", "", 42, "ACM0000042"},
        {F::prefix_category_and_five_digits, "0000", "UT", 42, "000UT  00042"},
        {F::prefix_category_and_five_digits, "ACME", "UTENSILI", 42, "ACMUTEN00042"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(automatic_article_code(c.format, c.prefix, c.category, c.number), c.code) << c.code;
}

TEST(ArticleCodes, AutomaticBarcodeAndDistributorCode)
{
    // Nine characters of prefix, three of number and the check digit make thirteen, so the number
    // must lie between 1 and 999.
    EXPECT_EQ(automatic_barcode("800123456", 42), "8001234560423");
    EXPECT_EQ(automatic_barcode("8001", 7), "8001000000078"); // a short prefix is zero-filled
    EXPECT_EQ(automatic_barcode("800123456", 0), std::nullopt);
    EXPECT_EQ(automatic_barcode("800123456", 1000), std::nullopt);
    // 2 + 7 x 3 = 23: the check digit is 7.
    EXPECT_EQ(automatic_distributor_code(7), "2000000000077");
}

} // namespace
} // namespace velto::business
