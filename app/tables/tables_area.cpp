/*
 * Registers the fixed codes window and the system status window, in turn.
 */
#include "app/tables/tables_area.h"

#include "app/tables/fixed_codes_window.h"
#include "app/tables/system_status_window.h"

namespace velto {

void register_tables_area()
{
    register_fixed_codes_window();
    register_system_status_window();
}

} // namespace velto
