#include "app/warehouse/warehouse_area.h"

#include "app/warehouse/alternative_codes.h"
#include "app/warehouse/lot_entry.h"

namespace velto {

void register_warehouse_area()
{
    register_alternative_codes_window();
    register_lot_entry_window();
}

} // namespace velto
