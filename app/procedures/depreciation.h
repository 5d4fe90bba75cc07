#pragma once
// GEAM: the year's depreciation of every fixed asset still depreciated,
// printed asset by asset with each category's totals and a summary by
// group; when definitive each asset gets its depreciation row and its new
// accumulated values and, when asked, each category's depreciation goes to
// the journal (normal, anticipated, accelerated). The definitive run is one
// transaction: a failure leaves every asset and the journal as they were.

#include "platform/core/error.h"
#include "platform/dates/day_number.h"
#include "platform/numbers/decimal_value.h"

#include <string>
#include <vector>

namespace velto {

struct DepreciationOptions
{
    bool definitive = false;
    bool post_entries = false; // the categories' entries
    bool totals_only = false;  // the categories and the summary, no asset row
    DayNumber date;
};

struct AssetDepreciation
{
    int32_t asset = 0;
    std::string description, category, group;
    Percent normal_rate, anticipated_rate, accelerated_rate, total_rate;
    AmountPair cost, to_depreciate, depreciation, normal, anticipated, accelerated, excess;
    bool completed = false; // fully depreciated by this year's share
};

// The year's depreciation of each asset, in category order; 0 or a failed read.
[[nodiscard]] Result work_out_depreciation(const DepreciationOptions& options,
                                           std::vector<AssetDepreciation>& out);

// Rows, assets and entries, all or nothing: 0 or the failure (not shown).
[[nodiscard]] Result record_depreciation(const DepreciationOptions& options,
                                         const std::vector<AssetDepreciation>& assets);

// GEAM from its window: the checks, the print and, when definitive, the recording.
Result generate_depreciation(const DepreciationOptions& options);

} // namespace velto
