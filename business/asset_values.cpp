/*
 * Replays an asset's movements, in the order given, over a starting depreciable value. Each
 * movement shifts one or two running figures, and the residual is worked out once at the end from
 * all of them. The order matters: a shortfall in depreciation is measured on the updated value as
 * it stands at that row.
 */
#include "business/asset_values.h"

#include "business/amounts.h"
#include "business/charges.h"

namespace velto::business {

Percent sum_of_rates(const Percent& normal, const Percent& anticipated, const Percent& accelerated)
{
    return add_percent(add_percent(normal, anticipated), accelerated);
}

AssetValues compute_asset_values(const CompanySettings& company, const AmountPair& depreciable,
                                 const Percent& minimum_rate, std::span<const AssetMovementFigures> movements)
{
    AssetValues values{.updated = depreciable};
    for (const AssetMovementFigures& row : movements) {
        // A kind outside the enum matches no case and changes nothing.
        switch (static_cast<AssetMovementKind>(row.kind)) {
        case AssetMovementKind::depreciation: {
            values.depreciated = add_amount_pair_to(company, values.depreciated, row.amount);
            Percent rates = sum_of_rates(row.normal, row.anticipated, row.accelerated);
            // Depreciation below the minimum leaves the difference for ever undepreciable.
            if (rates < minimum_rate)
                values.non_depreciable = add_amount_pair_to(
                    company, values.non_depreciable,
                    percent_of_pair(company, subtract_percent(minimum_rate, rates), values.updated));
            break;
        }
        case AssetMovementKind::increase:
        case AssetMovementKind::capital_gain:
        case AssetMovementKind::purchase:
            values.updated = add_amount_pair_to(company, values.updated, row.amount);
            break;
        case AssetMovementKind::decrease:
        case AssetMovementKind::capital_loss:
        case AssetMovementKind::sale:
        case AssetMovementKind::elimination:
            values.updated = subtract_amount_pair_from(company, values.updated, row.amount);
            break;
        case AssetMovementKind::fund_use:
            values.updated = subtract_amount_pair_from(company, values.updated, row.amount);
            values.used = add_amount_pair_to(company, values.used, row.amount);
            break;
        // Raises the depreciation without looking at the rates, so no minimum applies.
        case AssetMovementKind::depreciated_value_increase:
            values.depreciated = add_amount_pair_to(company, values.depreciated, row.amount);
            break;
        }
    }
    values.residual = subtract_amount_pair_from(company, values.updated, values.depreciated);
    values.residual = subtract_amount_pair_from(company, values.residual, values.non_depreciable);
    // Using the fund lowers the updated value, and adding it back keeps the residual level: 1000
    // with 400 depreciated leaves 600, and after a use of 100 it is 900 - 400 + 100, still 600.
    values.residual = add_amount_pair_to(company, values.residual, values.used);
    return values;
}

} // namespace velto::business
