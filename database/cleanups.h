#pragma once
// Clean-ups of movements' codes that name nothing any more: each reads every
// movement of the current company, then writes those it mends in one
// transaction, so that a refused write leaves every movement as it was. Each
// gives the number of movements it changed.

#include "database/vdx.h"

namespace velto::db {

// A delivery destination that names no customer or supplier becomes the movement's party again.
[[nodiscard]] Result clean_stock_destinations();

// A delivery term that names no row of its table is cleared.
[[nodiscard]] Result clean_stock_delivery_terms();

// A cost-centre row's job or asset that names no job is cleared.
[[nodiscard]] Result clean_cost_centre_jobs();

} // namespace velto::db
