#pragma once
// The rule of fees and withholding payments (DBPM with its rows DBRE).

#include "database/rules/rule.h"

#include <memory>

namespace velto::db {

std::unique_ptr<Rule> fee_payment_rule();

} // namespace velto::db
