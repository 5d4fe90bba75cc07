#include "app/tables/tables_area.h"

#include "app/tables/fixed_codes_window.h"
#include "app/tables/system_status_window.h"
#include "app/tables/table_register.h"

namespace velto {

void register_tables_area()
{
    register_code_tables();
    register_rule_tables();
    register_accounting_tables();
    register_goods_tables();
    register_vat_tables();
    register_fixed_codes_window();
    register_system_status_window();
    register_user_rights_card();
}

} // namespace velto
