#pragma once
// Cost centres: the allocation rules and what splits amounts over centres.

namespace velto {

void register_costs_area();
void register_allocation_rule_card();

} // namespace velto
