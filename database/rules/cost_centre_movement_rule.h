#pragma once
// The rule of cost-centre movements (DBMC with its rows DBRB).

#include "database/rules/rule.h"

#include <memory>

namespace velto::db {

std::unique_ptr<Rule> cost_centre_movement_rule();

} // namespace velto::db
