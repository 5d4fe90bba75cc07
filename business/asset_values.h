#pragma once
// The values of a fixed asset as its movements move them: the updated value,
// the depreciation, the use of the fund, the excess that cannot be
// depreciated, and what is left.

#include "business/company_settings.h"

#include <span>

namespace velto::business {

enum class AssetMovementKind : int
{
    depreciation = 1,
    increase = 2,
    decrease = 3,
    capital_loss = 4,
    sale = 5,
    fund_use = 6,
    elimination = 7,
    capital_gain = 8,
    purchase = 9,
    depreciated_value_increase = 10,
};

struct AssetMovementFigures
{
    int kind = 0;
    Percent normal, anticipated, accelerated;
    AmountPair amount;
};

struct AssetValues
{
    AmountPair updated, depreciated, used, non_depreciable, residual;
};

Percent sum_of_rates(const Percent& normal, const Percent& anticipated, const Percent& accelerated);

// `minimum_rate` is the asset's own: the company's minimum share of its fiscal rate.
AssetValues compute_asset_values(const CompanySettings& company, const AmountPair& depreciable,
                                 const Percent& minimum_rate,
                                 std::span<const AssetMovementFigures> movements);

} // namespace velto::business
