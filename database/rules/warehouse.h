#pragma once
// The warehouse rules of an archive: what the server checks and derives when
// articles, stock movements, lots and their movements, and discount
// classes are written.

#include "database/rules/rule.h"

namespace velto::db {

void add_warehouse_rules(RuleTable& rules);

std::unique_ptr<Rule> article_rule();
std::unique_ptr<Rule> warehouse_causal_rule();
std::unique_ptr<Rule> stock_movement_rule();
std::unique_ptr<Rule> lot_rule();
std::unique_ptr<Rule> lot_movement_rule();
std::unique_ptr<Rule> discount_class_rule();

} // namespace velto::db
