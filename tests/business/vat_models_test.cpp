/*
 * Checks the helpers that space text out for the VAT models, join a taxpayer's name and round
 * amounts to whole units; empty text and an empty date give an empty string.
 */
#include "business/fixtures.h"
#include "business/vat_models.h"

#include <gtest/gtest.h>

namespace velto::business {
namespace {

using namespace testing;

TEST(VatModels, SpacesEachCharacterAfterOneBlank)
{
    EXPECT_EQ(spaced_text("AB"), " A B");
    EXPECT_EQ(spaced_text("AB   "), " A B");
    EXPECT_EQ(spaced_text(""), "");
    EXPECT_EQ(spaced_text("    "), "");
    EXPECT_EQ(spaced_amount(money("-1234,50")), " - 1 2 3 4 , 5 0");
    EXPECT_EQ(spaced_integer(2026), " 2 0 2 6");
    EXPECT_EQ(spaced_date(day(5, 3, 2026)), " 0 5 0 3 2 0 2 6");
    EXPECT_EQ(spaced_date(DayNumber{}), "");
}

TEST(VatModels, NamesTheCompanyOrThePerson)
{
    // The name is 9 characters plus 51 blanks, 60 in all, and comes back widened to 80.
    std::string company = taxpayer_name("Rossi Srl" + std::string(51, ' '), "", "");
    EXPECT_EQ(company.size(), 80u);
    EXPECT_EQ(company.substr(0, 10), "Rossi Srl ");
    EXPECT_EQ(taxpayer_name(std::string(60, ' '), "Bianchi   ", "Anna").substr(0, 13), "Bianchi Anna ");
    // A surname that fills its field is followed by the blank at the 25th position.
    std::string full(24, 'X');
    // 24 letters, the blank and the 4 of Anna make the 29 characters compared.
    EXPECT_EQ(taxpayer_name("", full, "Anna").substr(0, 29), full + " Anna");
}

TEST(VatModels, AnnualAmountsGoToWholeUnitsHalfAwayFromZero)
{
    EXPECT_EQ(whole_units(money("12,50")).text(), "13");
    EXPECT_EQ(whole_units(money("-12,50")).text(), "-13");
    EXPECT_EQ(whole_units(money("12,49")).text(), "12");
}

} // namespace
} // namespace velto::business
