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

} // namespace
} // namespace velto::business
