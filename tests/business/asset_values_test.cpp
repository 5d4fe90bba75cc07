/*
 * Feeds an opening value and a list of asset movements to compute_asset_values and checks the
 * totals it draws from them: updated, depreciated, used, non-depreciable and residual value. The
 * rows of a test accumulate into one result, so an expected figure can depend on several rows
 * together.
 */
#include "business/asset_values.h"
#include "business/charges.h"
#include "business/fixtures.h"

#include <gtest/gtest.h>

namespace velto::business {
namespace {

using namespace testing;

// The kind is stored as a plain int, which lets a row carry a number outside the enumeration.
AssetMovementFigures movement(AssetMovementKind kind, const char* amount, const char* normal = "0",
                              const char* anticipated = "0")
{
    return {static_cast<int>(kind), pct(normal), pct(anticipated), pct("0"), pair("0", amount)};
}

TEST(AssetValues, EachMovementMovesItsValue)
{
    CompanySettings company = euro_company();
    const AssetMovementFigures rows[] = {
        movement(AssetMovementKind::purchase, "1000,00"),
        movement(AssetMovementKind::increase, "200,00"),
        movement(AssetMovementKind::sale, "100,00"),
        movement(AssetMovementKind::depreciation, "300,00", "20"),
        movement(AssetMovementKind::fund_use, "50,00"),
        movement(AssetMovementKind::depreciated_value_increase, "10,00"),
        {99, {}, {}, {}, pair("0", "7777,00")}, // no such movement: no effect
    };
    AssetValues values = compute_asset_values(company, pair("0", "5000,00"), pct("10"), rows);
    // 5000 + 1000 + 200 - 100 - 50 = 6050. The used fund lowers the updated value but is added
    // back in the residual one: 6050 - 310 + 50 = 5790.
    EXPECT_EQ(values.updated.euro.text(), "6050,00");
    EXPECT_EQ(values.depreciated.euro.text(), "310,00");
    EXPECT_EQ(values.used.euro.text(), "50,00");
    EXPECT_TRUE(values.non_depreciable.euro.is_zero()) << "20 % is above the minimum";
    EXPECT_EQ(values.residual.euro.text(), "5790,00");
}

// Two depreciations of 6 % each, below a minimum of 10 % (half of a fiscal 20 %):
// each leaves 4 % of the updated value for ever undepreciable.
TEST(AssetValues, DepreciationBelowTheMinimumLeavesTheDifference)
{
    CompanySettings company = euro_company();
    Percent minimum = scale_percentage(pct("50"), pct("20"));
    EXPECT_EQ(minimum, pct("10"));
    // The second row reaches 6 % as 3 + 3: the minimum is held against the sum of the percentages,
    // not against the normal one alone.
    const AssetMovementFigures rows[] = {movement(AssetMovementKind::depreciation, "60,00", "6"),
                                         movement(AssetMovementKind::depreciation, "60,00", "3", "3")};
    AssetValues values = compute_asset_values(company, pair("0", "1000,00"), minimum, rows);
    EXPECT_EQ(values.non_depreciable.euro.text(), "80,00");
    // 1000 less 120 depreciated and 80 undepreciable.
    EXPECT_EQ(values.residual.euro.text(), "800,00");
}

} // namespace
} // namespace velto::business
