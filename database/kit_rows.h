#pragma once
// A kit typed on a movement row becomes the rows of its components: each
// component's quantity in one kit times the kits moved. The kit itself keeps
// no stock, so a movement posts only its components.

#include "business/company_settings.h"
#include "records/stock_movement_row.h"

#include <vector>

namespace velto::db {

// The component rows of `kits` kits, in the kit's order; a component no longer
// an article is left out. no_record when the code names no kit.
[[nodiscard]] Result kit_movement_rows(const business::CompanySettings& company,
                                       const FixedText<16>& kit_code, const Quantity& kits,
                                       std::vector<StockMovementRow>& rows);

} // namespace velto::db
