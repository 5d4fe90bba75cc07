#pragma once
// The warehouse rules of an archive: what the server checks and derives when
// articles, stock movements, lots and their movements, discount classes,
// and fiscal documents (through their stock movement) are written.

#include "database/rules/rule.h"

namespace velto::db {

void add_warehouse_rules(RuleTable& rules);

std::unique_ptr<Rule> article_rule();
std::unique_ptr<Rule> warehouse_causal_rule();
std::unique_ptr<Rule> stock_movement_rule();
std::unique_ptr<Rule> lot_rule();
std::unique_ptr<Rule> lot_movement_rule();
std::unique_ptr<Rule> discount_class_rule();

std::unique_ptr<Rule> fiscal_document_rule();

// A movement that another archive's write makes (a fiscal document's),
// completed as a stock movement sent by a client would be; its rows numbered.
[[nodiscard]] Result complete_derived_movement(RuleStore& store, Card& card);
// Once that movement is stored (`before`: as it was, null when new), the stock follows it.
[[nodiscard]] Result derived_movement_written(RuleStore& store, const Card* before, const Card& after);
// Its rows and master removed already: the stock goes back.
[[nodiscard]] Result derived_movement_removed(RuleStore& store, const Card& before);

} // namespace velto::db
