/*
 * Chains the registrations of alternative codes, list prices, lot entry, active windows and price
 * variation, so a caller makes one call and gets no result back.
 */
#include "app/warehouse/warehouse_area.h"

#include "app/warehouse/active_windows.h"
#include "app/warehouse/alternative_codes.h"
#include "app/warehouse/list_prices_archive.h"
#include "app/warehouse/lot_entry.h"
#include "app/warehouse/price_variation.h"

namespace velto {

void register_warehouse_area()
{
    register_alternative_codes_window();
    register_list_prices_archive();
    register_lot_entry_window();
    register_active_windows();
    register_price_variation();
}

} // namespace velto
