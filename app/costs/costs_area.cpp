#include "app/costs/costs_area.h"

namespace velto {

void register_costs_area()
{
    register_allocation_rule_card();
    register_aggregation_card();
    register_movement_card();
}

} // namespace velto
