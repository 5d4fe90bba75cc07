/*
 * Checks amounts spelled out in Italian, as whole numbers and as euro with the cents in figures.
 * The whole-number form either spells everything or leaves the last three digits as figures after
 * a slash. The euro form fills a text of a given length and also reports how much of it was really
 * written.
 */
#include "business/amount_words.h"
#include "business/fixtures.h"

#include <gtest/gtest.h>

namespace velto::business {
namespace {

using namespace testing;

// Tens lose their vowel before uno and otto (ventuno, trentotto), but cento keeps its own
// (centouno, centootto). Without full, 1005 gives mille/5, with no padding zeros, and 2000 gives
// no slash at all.
TEST(AmountWords, NumbersInItalian)
{
    struct Case
    {
        int64_t value;
        bool full;
        const char* words;
    };
    for (Case c : {Case{0, true, ""},
                   Case{1, true, "uno"},
                   Case{21, true, "ventuno"},
                   Case{38, true, "trentotto"},
                   Case{100, true, "cento"},
                   Case{101, true, "centouno"},
                   Case{108, true, "centootto"},
                   Case{111, true, "centoundici"},
                   Case{999, true, "novecentonovantanove"},
                   Case{1000, true, "mille"},
                   Case{1001, true, "milleuno"},
                   Case{2000, true, "duemila"},
                   Case{1234, false, "mille/234"},
                   Case{1005, false, "mille/5"},
                   Case{2000, false, "duemila"},
                   Case{1000000, true, "unmilione"},
                   Case{1000001, true, "unmilioneuno"},
                   Case{1001000, true, "unmilionemille"},
                   Case{2500000, true, "duemilionicinquecentomila"},
                   Case{1999999999, true,
                        "novecentonovantanovemilioninovecentonovantanovemilanovecentonovantanove"}}) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(write_amount_in_words(c.value, c.full), c.words);
    }
}

TEST(AmountWords, EuroWithTheCentsInFigures)
{
    CompanySettings company = euro_company();
    struct Case
    {
        const char* amount;
        int length;
        const char* text;
    };
    // The cents need more room than their own three characters: dodici/05 has nine, yet it is
    // whole at length 11 and loses its cents at 10.
    for (Case c : {Case{"1234,50", 40, "milleduecentotrentaquattro/50"}, Case{"12,05", 12, "dodici/05"},
                   Case{"12,05", 11, "dodici/05"}, Case{"12,05", 10, "dodici"}, Case{"0,99", 10, "/99"}}) {
        SCOPED_TRACE(std::string(c.amount) + " in " + std::to_string(c.length));
        WordsInText out = write_amount_in_words_cents(company, c.length, money(c.amount));
        std::string expected(c.text);
        EXPECT_EQ(out.written, static_cast<int>(expected.size()));
        // The text comes back padded with blanks to the full length, while written counts only
        // what precedes them.
        expected.resize(c.length, ' ');
        EXPECT_EQ(out.text, expected);
    }
}

TEST(AmountWords, ANegativeAmountIsWrittenAsItsMagnitude)
{
    EXPECT_EQ(write_amount_in_words(-1234, true), "milleduecentotrentaquattro");
    EXPECT_EQ(write_amount_in_words(-5, false), "/5");
    WordsInText out = write_amount_in_words_cents(euro_company(), 20, money("-12,05"));
    EXPECT_EQ(out.text.substr(0, 9), "dodici/05");

    // Both calls share one string, so a word written by either would show.
    std::string text;
    write_hundreds_in_words(1000, text);
    write_hundreds_in_words(-3, text);
    EXPECT_EQ(text, "") << "only 1 to 999 have words of their own";
}

} // namespace
} // namespace velto::business
