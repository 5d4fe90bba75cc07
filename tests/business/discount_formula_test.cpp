/*
 * Checks how a discount formula is parsed and then applied to an amount. Parsing turns the text
 * into a value and a result that tells its kind, going through a caller's lookup when the formula
 * names a table entry. The second test takes formulas further, to the money they are worth on a
 * given amount and quantity, in euro or lire.
 */
#include "business/discount_formula.h"
#include "business/fixtures.h"
#include "resources/shell/messages.h"

#include <gtest/gtest.h>

namespace velto::business {
namespace {

using namespace testing;

// Stands in for the stored table. Entries are blank-filled like a fixed-width field, so the parser
// has to cope with trailing blanks; nullopt is what leads to table_code_not_found.
std::optional<std::string> discount_table(std::string_view code)
{
    if (code == "A1")
        return std::string("10+5        ");
    if (code == "B2")
        return std::string("=3          ");
    return std::nullopt;
}

TEST(DiscountFormula, ChainsAmountsCoefficientsAndTableEntries)
{
    CompanySettings company = euro_company();
    // A leading minus turns the whole chain into a surcharge: "-10+5" is -14,5, the opposite of
    // "10+5", and not the -4,5 that 110 x 0,95 would leave. A minus further on affects its own
    // step: "10-5" is 90 x 1,05 = 94,5, hence 5,5.
    struct Case
    {
        const char* formula;
        Result result;
        const char* value;
    };
    // Each discount works on what the previous ones left: 10+5 leaves 90 x 0,95 = 85,5.
    for (Case c :
         {Case{"            ", 0, "0,0000"}, Case{"10", 0, "10,0000"}, Case{"10+5", 0, "14,5000"},
          Case{"10-5", 0, "5,5000"}, Case{"50+50", 0, "75,0000"}, Case{"-10", 0, "-10,0000"},
          Case{"-10+5", 0, "-14,5000"}, Case{"10,5+2", 0, "12,2900"},
          Case{"10+10+10+5,5", 0, "31,1095"}, // 72,9 x 0,945 = 68,8905
          Case{"100", 0, "100,0000"}, Case{"=12,50", 1, "12,5000"}, Case{"*1,2", 0, "1,200"},
          Case{"/A1", 2, "14,5000"}, Case{"/B2", 1, "3,0000"}, Case{"110", msg::discount_over_hundred, "0"},
          Case{"10.5", msg::badly_written_number, "0"}, Case{"=1.5", msg::badly_written_number, "0"},
          Case{"10+5x", msg::badly_written_number, "0"}, Case{"/ZZ", msg::table_code_not_found, "0"}}) {
        SCOPED_TRACE(c.formula);
        ParsedFormula parsed = parse_discount_formula(company, c.formula, discount_table);
        EXPECT_EQ(parsed.result, c.result);
        // Errors are negative results, and their rows carry a placeholder value that is not
        // compared.
        if (c.result >= 0) {
            EXPECT_EQ(parsed.value.text(), c.value);
        }
    }
    // The entry comes back as the table gave it, blanks included.
    EXPECT_EQ(parse_discount_formula(company, "/A1", discount_table).entry_formula, "10+5        ");
}

TEST(DiscountFormula, DiscountValueOfAnAmount)
{
    CompanySettings company = euro_company();
    struct Case
    {
        const char* formula;
        std::optional<Quantity> quantity;
        const char *amount, *value;
        bool is_amount;
    };
    // An "=" discount is an amount per unit: 2,50 on 3 pieces is 7,50. With no quantity, or a
    // quantity of zero, the unit amount itself is returned rather than zero. A percentage ignores
    // the quantity and follows the sign of the amount: 14,5% of -200,00 is -29,00.
    for (Case c :
         {Case{"", qty("3"), "123,45", "0", false},
          Case{"10", qty("3"), "123,45", "12,35", false}, // 12,345 half up
          Case{"10+5", std::nullopt, "-200,00", "-29,00", false},
          Case{"=2,50", qty("3"), "100,00", "7,50", true},
          Case{"=2,50", std::nullopt, "100,00", "2,5000", true},
          Case{"=2,50", qty("0"), "100,00", "2,5000", true}, Case{"110", qty("3"), "100,00", "0", true}}) {
        SCOPED_TRACE(c.formula);
        DiscountValue d =
            compute_discount_value(company, c.formula, c.quantity, money(c.amount), {.euro = true});
        EXPECT_EQ(d.value, money(c.value));
        EXPECT_EQ(d.is_amount, c.is_amount);
    }
    // The lire half of a pair keeps the lire decimals.
    AmountPair gross = pair("58089", "30,00");
    // Ten per cent of 58089 is 5808,9, rounded to whole lire, while the euro half keeps two
    // decimals.
    EXPECT_EQ(compute_discount_value_lire(company, "10", {}, gross, false).value.text(), "5809");
    EXPECT_EQ(compute_discount_value_euro(company, "10", {}, gross, false).value.text(), "3,00");
}

} // namespace
} // namespace velto::business
