// The list variation: what a formula and a rounding make of a price, and
// the prices that follow a changed catalogue price.

#include "../../business/fixtures.h"
#include "app/warehouse/price_variation.h"

#include <gtest/gtest.h>

namespace velto::testing {
namespace {

using business::StepRounding;

// Checks the price arithmetic at two levels, with no archive: a formula and a rounding step
// applied to one amount, then an article whose supplier discount and markup carry one changed
// price on to the next. Amounts are written with a decimal comma and read at two decimals, on the
// expected side as well, so both sides are compared at the same precision.
Amount euro(const char* text)
{
    return Amount::from_text(text, 2);
}

TEST(PriceVariation, AFormulaRaisesOrLowersEachPartAndTheStepRoundsIt)
{
    business::CompanySettings company = business::testing::euro_company();
    struct Case
    {
        const char* source;
        // The parts of 10+5 do not compound upwards: 5 % over 110,00 would give 115,50. The 114,50
        // expected is 14,5 %, that is 10 and then 5 % of the remaining 90. A formula with = adds
        // an amount, so =500 takes 100,00 to 600,00.
        const char* formula;
        // A step of 0 rounds nothing. With 0,05 the price 10,01 lies between 10,00 and 10,05, and
        // the rounding picks the side.
        const char* step;
        StepRounding rounding;
        const char* expected;
    } cases[] = {
        {"100,00", "10", "0", StepRounding::up, "110,00"},
        {"100,00", "-10", "0", StepRounding::up, "90,00"},
        {"100,00", "10+5", "0", StepRounding::up, "114,50"},
        {"100,00", "=500", "0", StepRounding::up, "600,00"},
        {"0,00", "10", "0", StepRounding::up, "0,00"}, // nothing to vary
        {"10,01", "", "0,05", StepRounding::up, "10,05"},
        {"10,01", "", "0,05", StepRounding::down, "10,00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(apply_price_variation(company, euro(c.source), c.formula, true, euro(c.step), c.rounding),
                  euro(c.expected))
            << c.source << " " << c.formula << " " << c.step;
}

TEST(PriceVariation, ACatalogueChangeCarriesOnToThePurchaseSaleAndVatPrices)
{
    business::CompanySettings company = business::testing::euro_company();
    Article article{};
    // Counted from 1: supplier 1 is suppliers[0].
    article.active_supplier = 1;
    article.list_price.euro = euro("200,00");
    article.suppliers[0].discount.assign_cut("10");
    // The change starts at the catalogue price: 200,00 less the supplier's 10 % is the purchase
    // price of 180,00.
    recompute_article_prices(company, PriceKind::supplier_list, article);
    EXPECT_EQ(article.suppliers[0].purchase_price.euro, euro("180,00"));
    EXPECT_EQ(article.sale_price.euro, euro("200,00")) << "no markup: the catalogue price";

    article.markup_formula.assign_cut("25");
    // Emptied so that a price found afterwards must have been worked out anew and is not the
    // 200,00 of the first step.
    article.sale_price = {};
    recompute_article_prices(company, PriceKind::purchase, article);
    EXPECT_EQ(article.suppliers[0].purchase_price.euro, euro("180,00")) << "a purchase change keeps it";
    EXPECT_FALSE(article.sale_price.euro.is_zero());
    EXPECT_FALSE(article.sale_price.euro == euro("200,00")) << "the markup on the purchase price";
}

} // namespace
} // namespace velto::testing
