#pragma once
// The accounting rules of an archive: what the server checks and derives when
// journal entries, accounts, parties, open items and deferred VAT are written.

#include "database/rules/rule.h"

namespace velto::db {

void add_accounting_rules(RuleTable& rules);

} // namespace velto::db
