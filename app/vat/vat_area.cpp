/*
 * Gathers the VAT windows' registrations behind one call, so that the program's start-up need not
 * know each window; register_vat_area just runs the window registrations one after another, with
 * no result to check.
 */
#include "app/vat/vat_area.h"

#include "app/vat/annual_settlement.h"
#include "app/vat/deferred_vat_situation.h"
#include "app/vat/progressive_settlement.h"
#include "app/vat/register_print.h"
#include "app/vat/settlement.h"
#include "app/vat/settlement_print.h"
#include "app/vat/vat_communication.h"

namespace velto {

void register_vat_area()
{
    register_vat_registers_window();
    register_vat_settlement_window();
    register_settlement_print_window();
    register_progressive_settlement_window();
    register_annual_settlement_window();
    register_deferred_vat_situation_window();
    register_vat_communication_windows();
}

} // namespace velto
