#pragma once
// Cost centres: the allocation rules and what splits amounts over centres,
// the movements that give amounts to centres, and their aggregations.

namespace velto {

void register_costs_area();

} // namespace velto
