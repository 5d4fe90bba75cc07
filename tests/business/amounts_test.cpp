/*
 * Checks the arithmetic on amounts kept in lire and euro side by side. The company settings passed
 * to most calls decide the working currency and the price steps, so several tests change them
 * midway and the order of their lines matters. Expected values are compared as text, which pins
 * the number of decimals as well as the value. Most cases sit on a rounding edge, a negative sign
 * or a zero divisor.
 */
#include "business/amounts.h"
#include "business/fixtures.h"

#include <gtest/gtest.h>

namespace velto::business {
namespace {

using namespace testing;

TEST(Amounts, LireAndEuroConvertAtTheRateWithTheSignApart)
{
    CompanySettings company = euro_company();
    EXPECT_EQ(convert_amount_to_euro(company, money("1000000")).text(), "516,46");
    EXPECT_EQ(convert_amount_to_euro(company, money("-1000000")).text(), "-516,46");
    // 516,46 x 1936,27 = 1.000.006,0042: there and back need not meet.
    EXPECT_EQ(convert_amount_to_lire(company, money("516,46")).text(), "1000006");
    EXPECT_EQ(convert_amount_to_lire(company, money("-516,46")).text(), "-1000006");
    // 10.000 / 1936,27 = 5,16457...
    EXPECT_EQ(convert_price_to_euro(company, money("10000")).text(), "5,1646");
}

TEST(Amounts, PairsTakeTheWorkingCurrencyAndConvertTheOtherHalf)
{
    // The same call reads its amount as euro here and as lire at the end, once the company works
    // in a previous year kept in lire; the other half of the pair is derived from it.
    CompanySettings company = euro_company();
    EXPECT_EQ(set_amount_pair(company, money("516,46")), pair("1000006", "516,46"));
    company.previous_year = Currency::lire;
    EXPECT_TRUE(is_euro_changeover_year(company));
    EXPECT_EQ(set_amount_pair_prev_year(company, money("1000000")), pair("1000000", "516,46"));
    company.working_in_previous_year = true;
    EXPECT_EQ(company.get_working_currency(), Currency::lire);
    EXPECT_EQ(set_amount_pair(company, money("1000000")), pair("1000000", "516,46"));
}

// A half moves away from zero: -1,005 becomes -1,01, not -1,00. The sign is put back after
// rounding, so 20 / 3 and -20 / 3 differ only by it. Dividing by zero gives 0,00 rather than an
// error.
TEST(Amounts, RoundingIsHalfUpOnTheMagnitude)
{
    CompanySettings company = euro_company();
    struct Case
    {
        const char *a, *b, *product, *quotient;
    };
    for (Case c : {Case{"1,005", "1", "1,01", "1,01"}, Case{"-1,005", "1", "-1,01", "-1,01"},
                   Case{"20", "3", "60,00", "6,67"}, Case{"-20", "3", "-60,00", "-6,67"},
                   Case{"10", "-3", "-30,00", "-3,33"}, Case{"10", "0", "0,00", "0,00"}}) {
        SCOPED_TRACE(std::string(c.a) + " and " + c.b);
        EXPECT_EQ(multiply_amount_by(company, money(c.a), money(c.b)).text(), c.product);
        EXPECT_EQ(divide_amount_by(company, money(c.a), money(c.b)).text(), c.quotient);
    }
}

TEST(Amounts, EachKindOfValueKeepsItsOwnDecimals)
{
    CompanySettings company = euro_company();
    company.previous_year = Currency::lire;
    // The previous year is in lire: adding and subtracting there both keep no decimals.
    EXPECT_EQ(add_amount_for_year(company, money("10,5"), money("1"), true).text(), "12");
    EXPECT_EQ(subtract_amount_for_year(company, money("10,5"), money("-1"), true).text(), "12");
    EXPECT_EQ(add_amount_for_year(company, money("10,555"), money("1"), false).text(), "11,56");
    // Lire keep no decimals, euro amounts two and euro prices four: 1000,4 + 1 gives 1001, 1,005 +
    // 1 gives 2,01, and 1,00005 + 1 gives 2,0001.
    EXPECT_EQ(add_amount_pair_to(company, pair("1000,4", "1,005"), pair("1", "1")), pair("1001", "2,01"));
    EXPECT_EQ(add_price_pair_to(company, pair("1000,4", "1,00005"), pair("1", "1")), pair("1001", "2,0001"));
    // 3 x 1,3333 = 3,9999 euro; 3 x 1000 lire.
    EXPECT_EQ(multiply_amount_pair_by_quantity(company, pair("1000", "1,3333"), qty("3")),
              pair("3000", "4,00"));
    EXPECT_EQ(divide_price_pair_by_quantity(company, pair("1000", "10"), qty("3")), pair("333", "3,3333"));
    EXPECT_EQ(divide_price_pair_by_quantity(company, pair("1000", "10"), qty("0")), pair("0", "0"));
    EXPECT_EQ(divide_quantity_by(company, qty("2"), qty("3")).text(), "0,667");
    // The plain product of the two figures, 22 x 50,5, with no division by 100.
    EXPECT_EQ(multiply_percent(pct("22"), pct("50,5")).text(), "1111,00");
    EXPECT_EQ(add_amount_2d(money("0,005"), money("0")).text(), "0,01");
}

TEST(Amounts, PercentOfAPriceInLireIsRoundedUpToTheLira)
{
    CompanySettings company = lire_company();
    // 12.345 x 10% = 1.234,5, up to 1.235.
    EXPECT_EQ(compute_price_percent_lire(company, pct("10"), money("12345"), false).text(), "1235");
    EXPECT_EQ(compute_percent_lire(company, pct("10"), money("12345")).text(), "1235");
    // 1.234,4 goes down to 1.234, so here only a half or more reaches the next lira.
    EXPECT_EQ(compute_percent_lire(company, pct("10"), money("12344")).text(), "1234");
    EXPECT_EQ(compute_percent_of_amount(company, pct("22"), money("1000")).text(), "220");
    CompanySettings euro = euro_company();
    EXPECT_EQ(compute_percent_of_amount(euro, pct("22"), money("1000,00")).text(), "220,00");
    // 10,25 x 22% = 2,255, whose half is rounded on the magnitude before the sign returns.
    EXPECT_EQ(compute_percent_of_amount(euro, pct("22"), money("-10,25")).text(), "-2,26");
}

// The VAT is gross x rate / (100 + rate): 122 x 22 / 122 = 22. The euro flag picks the rounding,
// whatever the company's currency: to the nearest cent for euro, up to the next whole lira
// otherwise.
TEST(Amounts, VatContainedInAGrossAmount)
{
    CompanySettings company = euro_company();
    struct Case
    {
        const char *rate, *gross;
        bool euro;
        const char* vat;
    };
    for (Case c : {Case{"22", "122,00", true, "22,00"}, Case{"22", "1220", false, "220"},
                   Case{"22", "100,00", true, "18,03"}, // 18,0327...
                   Case{"22", "1000", false, "181"},    // 180,33 lire count as 181
                   Case{"22", "-122,00", true, "-22,00"}, Case{"10", "11,00", true, "1,00"}}) {
        SCOPED_TRACE(c.gross);
        EXPECT_EQ(compute_vat_from_gross(company, pct(c.rate), money(c.gross), c.euro, false).text(), c.vat);
    }
}

TEST(Amounts, PricePairPercentages)
{
    CompanySettings company = euro_company();
    AmountPair price = pair("10000", "5,1646");
    // 5,1646 x 10 is first kept at two decimals (51,65), then divided by 100.
    EXPECT_EQ(compute_price_pair_percent(company, price, pct("10"), 0, {}), pair("1000", "0,5165"));
    EXPECT_EQ(compute_price_pair_percent(company, price, pct("10"), price_plus_percent, {}),
              pair("11000", "5,6811"));
    AmountPair steps = pair("500", "0,05");
    EXPECT_EQ(
        compute_price_pair_percent(company, price, pct("10"), price_plus_percent | price_to_steps, steps),
        pair("11000", "5,70"));
    // With the company's own steps switched on, price_plus_percent alone is enough to round.
    // 10.100 + 10% = 11.110 goes up to 11.500, although 11.000 is the nearer multiple of 500;
    // 5,6811 likewise goes up to 5,70.
    company.round_prices_to_steps = true;
    company.price_steps = steps;
    EXPECT_EQ(apply_percent_to_price_pair(company, pair("10100", "5,1646"), pct("10"), price_plus_percent),
              pair("11500", "5,70"));
}

// The base comes first for markup and share, second for discount. A zero base has no percentage,
// so the result is the limit -999,99 for a discount and 999,99 for a markup, or 0,00 when both
// values are zero.
TEST(Amounts, DiscountMarkupAndSharePercentages)
{
    EXPECT_EQ(compute_discount_percent(money("80"), money("100")).text(), "20,00");
    EXPECT_EQ(compute_discount_percent(money("-80"), money("100")).text(), "20,00");
    EXPECT_EQ(compute_discount_percent(money("80"), money("0")).text(), "-999,99");
    EXPECT_EQ(compute_discount_percent(money("0"), money("0")).text(), "0,00");
    EXPECT_EQ(compute_markup_percent(money("100"), money("150")).text(), "50,00");
    EXPECT_EQ(compute_markup_percent(money("3"), money("4")).text(), "33,33");
    EXPECT_EQ(compute_markup_percent(money("0"), money("150")).text(), "999,99");
    EXPECT_EQ(compute_markup_percent(money("0"), money("0")).text(), "0,00");
    // 2 / 3 is 66,666...%: a share is cut at two decimals, while the markup and discount cases do
    // not show which way they go.
    EXPECT_EQ(compute_share_percent(money("3"), money("2")).text(), "66,66");
    EXPECT_EQ(compute_share_percent(money("0"), money("2")).text(), "0,00");
}

// Up means away from zero, so -12,31 goes to -12,35. At the midpoint, 12,325 between 12,30 and
// 12,35, nearest takes the higher one and keeps the value's three decimals. A zero step returns
// the value unchanged.
TEST(Amounts, RoundingToAStep)
{
    struct Case
    {
        StepRounding mode;
        const char *value, *step, *out;
    };
    for (Case c : {Case{StepRounding::up, "12,31", "0,05", "12,35"},
                   Case{StepRounding::down, "12,34", "0,05", "12,30"},
                   Case{StepRounding::nearest, "12,32", "0,05", "12,30"},
                   Case{StepRounding::nearest, "12,325", "0,05", "12,350"},
                   Case{StepRounding::up, "-12,31", "0,05", "-12,35"},
                   Case{StepRounding::up, "12,31", "0", "12,31"}}) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(round_amount_to_step(c.mode, money(c.value), money(c.step)).text(), c.out);
    }
}

} // namespace
} // namespace velto::business
