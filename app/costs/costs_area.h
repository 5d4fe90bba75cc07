#pragma once
// Cost centres: the allocation rules and what splits amounts over centres,
// the movements that give amounts to centres, and their aggregations.

namespace velto {

void register_costs_area();
void register_allocation_rule_card();
void register_aggregation_card();
void register_movement_card();

} // namespace velto
