#pragma once
// The rules of causals, VAT codes, registers and fixed codes: the fields that
// posted entries depend on.

#include "database/rules/rule.h"

namespace velto::db {

void add_in_use_rules(RuleTable& rules);

} // namespace velto::db
