#pragma once
// "Cespiti": the card of a fixed asset and its movements.

#include "platform/core/error.h"
#include "platform/dates/day_number.h"
#include "records/asset_category.h"

#include <cstdint>
#include <string_view>

namespace velto {

// (year - 1900) x 10000 + the year's counter + 1: the VAT year's counter, or
// the following year's for any other year; the VAT year without a date.
int32_t get_next_asset_number(DayNumber purchase_date);
// The category with that code into `copy`: 1 when found, 0 when not, or the failed read.
[[nodiscard]] Result read_asset_category(std::string_view code, AssetCategory& copy);

} // namespace velto
