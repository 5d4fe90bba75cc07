#include "app/areas.h"

#include "app/account_reports/account_reports_area.h"
#include "app/accounts/accounts_area.h"
#include "app/cards/card_registry.h"
#include "app/cards/cards_area.h"
#include "app/cards/list_window.h"
#include "app/cashreg/front_end.h"
#include "app/costs/costs_area.h"
#include "app/documents/document_area.h"
#include "app/exchange/exchange_area.h"
#include "app/journal/journal_area.h"
#include "app/maintenance/maintenance_area.h"
#include "app/payments/payments_area.h"
#include "app/print/print_area.h"
#include "app/procedures/procedures_area.h"
#include "app/tables/tables_area.h"
#include "app/vat/vat_area.h"
#include "app/warehouse/warehouse_area.h"

namespace velto {

void register_program_areas()
{
    register_cards_area();
    install_list_windows();
    register_declared_cards();
    register_print_area();
    register_tables_area();
    register_accounts_area();
    register_journal_area();
    register_costs_area();
    register_procedures_area();
    register_account_reports_area();
    register_vat_area();
    register_maintenance_area();
    register_payments_area();
    register_warehouse_area();
    register_document_area();
    register_exchange_area();
    cashreg::install_cash_register_steps();
}

} // namespace velto
