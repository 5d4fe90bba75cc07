/*
 * Checks how prices are built from text formulas: a selling price from a cost, the amounts of a
 * sales row, raises brought to a step, and the choice of a discount row for an article. Settings
 * come from euro_company() and lire_company(), and a test changes its own copy where a case needs
 * another setting. Amounts are written as Italian decimal text and mostly compared as text, so the
 * number of decimals is tested along with the value. A pair holds the lire figure first and the
 * euro figure second, and the two are worked out and rounded separately.
 */
#include "business/fixtures.h"
#include "business/prices.h"

#include <gtest/gtest.h>

namespace velto::business {
namespace {

using namespace testing;

// The formula is a discount on the price still to be found, so the base is divided by what the
// discount leaves: 75 / (1 - 0,25) = 100. With markup_adds_formula the percentage goes on top of
// the base instead: 75 + 10% = 82,50.
TEST(Prices, MarkupGrossesUpSoThatTheDiscountLeavesTheBase)
{
    CompanySettings euro = euro_company();
    CompanySettings lire = lire_company();
    struct Case
    {
        // A pointer, so that a case can choose the euro or the lire company without copying the
        // settings.
        const CompanySettings* company;
        const char *base, *formula, *step;
        bool euro;
        int options;
        const char* price;
    };
    // An empty formula only brings the base to cents. A step acts only if markup_round_to_step is
    // set and the step is not zero: 101,43 then becomes 101,50, which is 203 steps of 0,50.
    for (Case c :
         {Case{&euro, "75", "25", "0", true, 0, "100,00"}, Case{&euro, "70", "30", "0", true, 0, "100,00"},
          Case{&euro, "75", "", "0", true, 0, "75,00"},
          Case{&euro, "71", "30", "0", true, 0, "101,43"}, // 71 / 0,7 = 101,4285...
          Case{&euro, "71", "30", "0,50", true, markup_round_to_step, "101,50"},
          Case{&euro, "71", "30", "0", true, markup_round_to_step, "101,43"},
          Case{&euro, "75", "10", "0", true, markup_adds_formula, "82,5000"},
          Case{&lire, "7500", "25", "0", false, 0, "10000"},
          // A discount of all of the price, or no price at all, leaves the base.
          Case{&euro, "50", "100", "0", true, 0, "50"}, Case{&euro, "50", "=60", "0", true, 0, "50"},
          Case{&euro, "0", "25", "0", true, 0, "0"}}) {
        SCOPED_TRACE(std::string(c.base) + " " + c.formula);
        Amount price = compute_markup_price(*c.company, money(c.base), c.formula, std::nullopt, money(c.step),
                                            c.euro, c.options);
        // Text shows what a comparison of values would hide: a base handed back as it came reads
        // "50", while a computed price reads "100,00".
        EXPECT_EQ(price.text(), c.price);
    }
    // The company setting has the same effect as the option bit, here with no options passed.
    euro.markup_adds_formula = true;
    EXPECT_EQ(apply_markup_formula(euro, money("75"), "10", money("0"), true).text(), "82,5000");
}

TEST(Prices, RowPricesTakeTheRowDiscountSurchargeAndDocumentDiscount)
{
    CompanySettings company = euro_company();
    // Unit price, quantity, row discount, surcharge and document discount, in that order.
    RowPriceInput row{pair("19363", "10,00"), qty("3"), "10", pct("5"), ""};
    RowPrices order = compute_row_prices(company, RowKind::customer_order, row);
    EXPECT_EQ(order.gross, pair("58089", "30,00"));
    // 10% of 58.089 lire is 5.808,9, rounded to 5.809; the euro side is an exact 3,00.
    EXPECT_EQ(order.discount, pair("5809", "3,00"));
    // 27,00 + 5% = 28,35; lire 52.280 + 2.614 = 54.894.
    EXPECT_EQ(order.net, pair("54894", "28,35"));
    // The net unit price is the rounded net divided by the quantity: 54.894 / 3 = 18.298 and 28,35
    // / 3 = 9,45.
    EXPECT_EQ(order.net_unit_price, pair("18298", "9,45"));

    // An offer leaves the 5% surcharge out, so its net stops at 30,00 - 3,00.
    RowPrices offer = compute_row_prices(company, RowKind::offer, row);
    EXPECT_EQ(offer.net.euro.text(), "27,00");

    // Only the document row is computed with this discount, which is taken after the surcharge.
    row.document_formula = "5";
    RowPrices document = compute_row_prices(company, RowKind::document, row);
    // 28,35 less 1,4175 (1,42) = 26,93; 26,93 / 3 = 8,97666...
    EXPECT_EQ(document.net.euro.text(), "26,93");
    EXPECT_EQ(document.net_unit_price.euro.text(), "8,9767");

    // A formula with "=" is an amount off each unit, not a percentage: 1,00 on 3 units takes 3,00
    // off.
    row = {pair("0", "10,00"), qty("3"), "=1", {}, ""};
    EXPECT_EQ(compute_row_prices(company, RowKind::document, row).discount.euro.text(), "3,00");
    // The two formulas act in turn: (10,00 - 1,00) x 3 = 27,00, less 10% = 24,30.
    EXPECT_EQ(compute_discounted_amount(company, pair("0", "10,00"), qty("3"), "=1", "10").euro.text(),
              "24,30");
}

TEST(Prices, SmallPriceRoutines)
{
    CompanySettings company = euro_company();
    EXPECT_EQ(percent_of(money("1"), money("3")).text(), "33,3333");
    // A whole of zero gives a zero percentage instead of a division by zero.
    EXPECT_EQ(percent_of(money("1"), money("0")).text(), "0,0000");
    // The price comes first and the cost second; the result is their difference over the cost,
    // (150 - 100) / 100.
    EXPECT_EQ(compute_markup_percent_exact(money("150"), money("100"))->text(), "50,0000");
    EXPECT_EQ(compute_markup_percent_exact(money("4"), money("3"))->text(), "33,3333");
    // No percentage exists over a zero cost, so the answer is empty and must be tested before it
    // is read.
    EXPECT_FALSE(compute_markup_percent_exact(money("4"), money("0")));
    EXPECT_EQ(compute_markup_percent_exact(money("2"), money("3"))->text(), "-33,3333") << "below the cost";
    EXPECT_EQ(compute_markup_percent_exact(money("70"), money("100"))->text(), "-30,0000");
    EXPECT_EQ(int_power(2, 10), 1024);
    EXPECT_EQ(int_power(5, 0), 1);
    // A negative exponent gives 0, since the integer result cannot hold one half.
    EXPECT_EQ(int_power(2, -1), 0);
    // 2 CF of 12 PZ make 24 PZ. When both units are the same, trailing blanks aside, the quantity
    // comes back unscaled and with its own decimals.
    EXPECT_EQ(scale_quantity_to_unit(company, qty("2"), "CF", qty("12"), "PZ").text(), "24,000");
    EXPECT_EQ(scale_quantity_to_unit(company, qty("2"), "PZ ", qty("12"), "PZ").text(), "2");
    EXPECT_EQ(compare_code_prefix("AB1234", "AB    "), 0);
    EXPECT_EQ(compare_code_prefix("AB1234", "AB12  "), 1);
    EXPECT_EQ(compare_code_prefix("AB1234", "AC"), -1);
    // A zero quantity gives a zero price in both currencies rather than a division.
    EXPECT_EQ(compute_unit_price(company, qty("0"), pair("100", "10")), pair("0", "0"));
}

// The raise is applied first and the result is then brought to a multiple of the step, separately
// for lire and euro. The last argument chooses the step above instead of the one below; empty
// steps leave the raised price as it is.
TEST(Prices, RaisesAreBroughtToTheirSteps)
{
    CompanySettings company = euro_company();
    PriceRaise ten_percent{.percentage = pct("10")};
    EXPECT_EQ(raise_price_pair(company, pair("10000", "10,00"), ten_percent, {}, false),
              pair("11000", "11,00"));
    PriceRaise seven_percent{.percentage = pct("7")};
    AmountPair steps = pair("500", "0,50");
    // 10,70 is 21 steps of 0,50 and a part: down to 10,50, or up to 11,00.
    EXPECT_EQ(raise_price_pair(company, pair("10000", "10,00"), seven_percent, steps, false),
              pair("10500", "10,50"));
    EXPECT_EQ(raise_price_pair(company, pair("10000", "10,00"), seven_percent, steps, true),
              pair("11000", "11,00"));
    // 10,00 + 0,50 and 10.000 + 1.000 already lie on a step, so rounding up must not add another
    // one.
    PriceRaise by_amount{.is_amount = true, .amount = pair("1000", "0,50")};
    EXPECT_EQ(raise_price_pair(company, pair("10000", "10,00"), by_amount, steps, true),
              pair("11000", "10,50"));
}

// A row matches when its filled fields agree with the article. A row naming the article wins over
// one naming its category or producer, category with producer wins over category alone, and a
// producer wins over a shorter category code such as CA, which matches CAT001 by its beginning.
TEST(Prices, ADiscountClassPrefersTheArticleThenTheNarrowestRow)
{
    ClassArticle article{"ART001", "CAT001", "PROD01"};
    ClassRow category{"CAT001", "", "10", "", {}};
    ClassRow both{"CAT001", "", "20", "PROD01", {}};
    ClassRow producer{"", "", "30", "PROD01", {}};
    ClassRow group{"CA", "", "40", "", {}};
    ClassRow plain_article{"", "ART001", "", "", {}};
    ClassRow priced_article{"", "ART001", "", "", pair("0", "9,90")};
    ClassRow other_article{"", "ART002", "50", "", {}};

    struct Case
    {
        std::vector<ClassRow> rows;
        ClassCondition found;
        const char* formula;
    };
    // The first two cases hold the same rows in both orders: the choice must not depend on their
    // order. A row for the article wins even with a blank formula, so an article can be kept out
    // of its category's discount. Formulas come back blank-filled to 12 characters.
    for (const Case& c : {Case{{category, both}, ClassCondition::formula, "20          "},
                          Case{{both, category}, ClassCondition::formula, "20          "},
                          Case{{group, producer}, ClassCondition::formula, "30          "},
                          Case{{group, other_article}, ClassCondition::formula, "40          "},
                          Case{{category, plain_article}, ClassCondition::formula, "            "},
                          Case{{other_article}, ClassCondition::none, "            "}}) {
        ClassAnswer answer = choose_class_condition(c.rows, article);
        EXPECT_EQ(answer.found, c.found);
        EXPECT_EQ(answer.formula, c.formula);
    }
    // A price on the winning row turns the answer from a formula into a net price.
    ClassRow rows[] = {category, priced_article};
    ClassAnswer priced = choose_class_condition(rows, article);
    EXPECT_EQ(priced.found, ClassCondition::net_price);
    EXPECT_EQ(priced.net_price.euro.text(), "9,90");
}

} // namespace
} // namespace velto::business
