#pragma once
// The rules of the chart of accounts (DBSK) and of customers and suppliers (DBCF).

#include "database/rules/rule.h"

#include <memory>

namespace velto::db {

std::unique_ptr<Rule> ledger_account_rule();
std::unique_ptr<Rule> party_rule();

} // namespace velto::db
